// Scene files come from the content volumes like any content file, and their
// node, item and channel links are plain object references. The scene loader
// either refuses a file with an error, leaving nothing behind, or hands over
// a sound tree: updating it (with channels in scope), submitting (to no list
// and to a list that renders), measuring, walking, copying and destroying it
// all stay within its objects and end. The models its items hold (recording
// models here) go with the tree.
#include "core/files/FcMemoryInputFile.h"
#include "core/object/FcModuleRegistry.h"
#include "core/string/FcString.h"
#include "core/text/CrcOfName.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiModel.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/items/FiCameraItem.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "scene/nodes/FiSceneNode.h"
#include "scene/nodes/SceneFiles.h"
#include "tests/support/tsRecordingModel.h"
#include "tests/support/tsRecordingRenderList.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Live instances are counted by each object's own class: the sum over the
// scene's node, item and expression classes and the models.
u32 CountLive()
{
    u32 live = 0;
    for (const FiClass* c = FcModuleRegistry::Instance()->GetClasses(); c != nullptr; c = c->GetNext()) {
        if (c->IsDerivedFrom(FiSceneNode::GetStaticClass()) || c->IsDerivedFrom(FiSceneItem::GetStaticClass()) ||
            c->IsDerivedFrom(FiExpression::GetStaticClass()) || c->IsDerivedFrom(FiModel::GetStaticClass())) {
            live += c->GetLiveInstances();
        }
    }
    return live;
}

void Exercise(FiSceneNode* root)
{
    tDriverTable table(7);
    for (const char* name : {"glow", "speed", "throttle", "boost", "time"}) {
        table.Set(CrcOfName(name), 0.5f);
    }
    FcChannelsItem* scope = FcChannelsItem::Create();
    if (scope != nullptr) {
        scope->p_driver_table = &table;
    }
    for (int frame = 0; frame < 3; ++frame) {
        root->Update({scope, 0.25f});
    }
    root->Submit(nullptr);
    // A list whose camera stands off the origin, so that level tests meet
    // ordinary numbers as well as those of the file.
    tsRecordingRenderList list;
    list.camera.position = FcVector{3.0f, 4.0f, -20.0f};
    for (int frame = 0; frame < 2; ++frame) {
        list.BeginFrame();
        root->Submit(&list);
        list.Render(nullptr);
    }
    FiSceneNode::ComputeBoundingRadius(root);
    for (FcSceneNodeIterator it(root); it.current != nullptr; it.Next()) {
        FcTransform world;
        FiSceneNode::ComputeWorldTransform(it.current, world);
        FcVector velocity;
        FiSceneNode::GetWorldVelocity(it.current, velocity);
        for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
            item->GetTransform();
            if (FiCameraItem* camera = CastObject<FiCameraItem>(item)) {
                FsCameraFrame view;
                camera->GetViewTransform(view, nullptr);
                FsCameraFrame::IsSphereVisible(view, world.translation, 1.0f);
            }
            if (FcChannelsItem* channels = CastObject<FcChannelsItem>(item)) {
                channels->GetChannelValue(CrcOfName("glow"));
            }
        }
    }
    FiObject* copy = root->Clone();
    if (copy != nullptr) {
        CastObject<FiSceneNode>(copy)->Update({scope, 0.0f});
        list.BeginFrame();
        CastObject<FiSceneNode>(copy)->Submit(&list);
        list.Render(nullptr);
        copy->Destroy();
    }
    if (scope != nullptr) {
        scope->Destroy();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const u32 before = CountLive();
    FcMemoryInputFile file(data, static_cast<u32>(size));
    FcString error;
    FiSceneNode* root = ReadSceneFile(&file, "fuzz.fab", error);
    if (root == nullptr) {
        if (error.IsEmpty() || CountLive() != before) {
            std::abort(); // a refusal says why and leaves nothing behind
        }
        return 0;
    }
    Exercise(root);
    root->Destroy();
    if (CountLive() != before) {
        std::abort(); // the tree owned everything the load made
    }
    return 0;
}
