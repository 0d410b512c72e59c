// The client track's scenery files: the render list of its static models and
// the sky dome.
#include "track/qcClientTrack.h"

#include "core/objectfile/FcBinaryObjectReader.h"
#include "graphics/interfaces/FiModel.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "track/qcSkyNode.h"

#include <string>

namespace {

constexpr const char* kSkyDome = "graphics/models/sky_dome.fab";

// The first model item of the subtree without a model.
FcModelItem* EmptyModelItem(FiSceneNode* root)
{
    for (FcSceneNodeIterator it(root); it.current != nullptr; it.Next()) {
        for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
            FcModelItem* model = CastObject<FcModelItem>(item);
            if (model != nullptr && model->GetModel() == nullptr) {
                return model;
            }
        }
    }
    return nullptr;
}

} // namespace

bool qcClientTrack::LoadScenery()
{
    const std::string name = std::string("tracks/") + track_name.GetChars() + "/" + track_name.GetChars() +
                             "_render.fab";
    FiObject* loaded = LoadBinaryObjectFile(name.c_str(), fcRenderListXbox::GetStaticClass());
    fcRenderListXbox* list = CastObject<fcRenderListXbox>(loaded);
    if (list == nullptr) {
        if (loaded != nullptr) {
            loaded->Destroy();
        }
        return false;
    }
    // Room for the static instances and as many dynamic ones as a race
    // submits.
    list->Init(list->static_instances.count + 8, 2048);
    list->PrepareStaticInstances();
    if (p_render_list != nullptr) {
        p_render_list->Destroy();
    }
    p_render_list = list;
    for (u32 i = 0; i < skies.count; ++i) {
        FcModelItem* dome = skies.items[i] != nullptr ? EmptyModelItem(skies.items[i]) : nullptr;
        if (dome != nullptr) {
            dome->p_model = CastObject<FiModel>(LoadBinaryObjectFile(kSkyDome, FiModel::GetStaticClass()));
        }
    }
    return true;
}
