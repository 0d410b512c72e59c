/*
 * Keeps a lens flare at its node's world position and adds it to the render list at submit.
 */
#include "scene/items/lights/FcLensFlareItem.h"

#include "core/maths/FcTransform.h"
#include "core/object/fields/FtRecord.h"
#include "graphics/interfaces/FiRenderList.h"
#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcLensFlareItem, FiSceneItem, GetSceneGraphModule)
{
    FC_FIELD(lens_flare);
}

FcLensFlareItem::FcLensFlareItem(const FcLensFlareItem& other) : FiSceneItem(other), lens_flare(other.lens_flare)
{
    // Differing key counts are the sign that the deep copy of the keys did not succeed.
    m_copiedWhole = lens_flare.intensity.keyframes.count == other.lens_flare.intensity.keyframes.count;
}

void FcLensFlareItem::Submit(FiRenderList* list)
{
    if (list == nullptr) {
        return;
    }
    lens_flare.position = GetTransform()->translation;
    list->AddFlare(&lens_flare);
}
