// The client track's scenery files: the render list of its static models and
// the sky dome.
#include "track/qcClientTrack.h"

#include "core/objectfile/FcBinaryObjectReader.h"
#include "graphics/interfaces/FiModel.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "services/resource/FiResource.h"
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

// The sky dome's model; null, said, when it cannot be had.
FiModel* LoadSkyDome()
{
    FsObjectLoadReport report;
    FiObject* loaded = LoadBinaryObjectFile(kSkyDome, FiModel::GetStaticClass(), report);
    FiModel* model = CastObject<FiModel>(loaded);
    if (model == nullptr && loaded != nullptr) {
        loaded->Destroy();
        WarnContentUnusable(kSkyDome, "damaged", "it holds no model");
    } else if (model == nullptr) {
        WarnContentUnusable(kSkyDome, report);
    }
    return model;
}

} // namespace

bool qcClientTrack::LoadScenery()
{
    const std::string name = std::string("tracks/") + track_name.GetChars() + "/" + track_name.GetChars() +
                             "_render.fab";
    FsObjectLoadReport report;
    FiObject* loaded = LoadBinaryObjectFile(name.c_str(), fcRenderListXbox::GetStaticClass(), report);
    fcRenderListXbox* list = CastObject<fcRenderListXbox>(loaded);
    if (list == nullptr) {
        // Without it the race has no floor, walls or scenery to draw: said.
        if (loaded != nullptr) {
            loaded->Destroy();
            WarnContentUnusable(name.c_str(), "damaged", "it holds no render list");
        } else {
            WarnContentUnusable(name.c_str(), report);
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
            dome->p_model = LoadSkyDome();
        }
    }
    return true;
}
