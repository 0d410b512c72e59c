/*
 * Decides once per submit whether a place is drawn in high or low detail, and keeps the answer in
 * level for other items to read.
 */
#include "scene/items/models/FcLODControlItem.h"

#include "core/maths/FcTransform.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiRenderList.h"
#include "scene/SceneModules.h"

#include <cmath>

FC_DEFINE_CLASS(FcLODControlItem, FiSceneItem, GetSceneGraphModule)
{
    FC_FIELD(radius);
}

u32 FcLODControlItem::SelectLevel(const FcTransform& place, float radius, const FsCameraFrame& camera)
{
    // The cheap length estimate: the decision runs for every item each frame.
    const float d = (place.translation - camera.position).ApproxLength();
    const FcVector& scaling = place.scaling;
    float s = scaling.z > scaling.y ? scaling.z : scaling.y;
    s = s > scaling.x ? s : scaling.x;
    // With radius 10, scaling 2 and field of view 1, distance 200 gives 0.1, level 0, and distance
    // 500 gives 0.04, level 1.
    const float ratio = (radius * s) / (d * camera.field_of_view);
    // NaN fails the comparison, so it needs its own test.
    return ratio < kLowDetailRatio || std::isnan(ratio) ? 1u : 0u;
}

void FcLODControlItem::Submit(FiRenderList* list)
{
    if (list != nullptr) {
        level = SelectLevel(*GetTransform(), radius, list->GetCamera());
    }
}
