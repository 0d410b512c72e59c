// The per-frame cost of the drawing items: a skeleton of 60 bones posing the
// model at its node (the skin transforms and two morph weights, nothing
// allocated), and the submit of 1,000 level-of-detail items to the console's
// render list, deciding each for itself or sharing one control item per ten.
#include "core/object/FcModule.h"
#include "core/text/CrcOfName.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiModel.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "scene/items/models/FcLODControlItem.h"
#include "scene/items/models/FcLODModelItem.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcBoneItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcSkeletonNode.h"

#include <benchmark/benchmark.h>

// The class definition below names this module's getter, so the module has to be defined first.
FC_DEFINE_MODULE(GetBenchModule, "FSceneItemBench")

// A skinned model that keeps what it is handed, as the console's does.
class bcSkinnedModel : public FiModel {
    FC_DECLARE_CLASS(bcSkinnedModel);

public:
    float GetRadius() override { return 1.0f; }
    const FcBoundingBox& GetBoundingBox() override { return m_box; }
    // Drawing nothing and listing no surfaces keeps the model's own work out of the times.
    void Render(FiRenderContext* context) override {}
    void SetBoneTransforms(const FcTransform* transforms, u32 count) override
    {
        // The transforms are copied, up to the smaller of the count and kMaxBones; further ones
        // are dropped.
        for (u32 i = 0; i < count && i < FiSkeletonNode::kMaxBones; ++i) {
            m_bones[i] = transforms[i];
        }
    }
    // The name is ignored, so with two morphs the weight set last is the one that stays.
    void SetMorphWeight(u32 nameCrc, float weight) override { m_weight = weight; }
    void GetSurfaces(FsSurfaceListView& view) override {}
    // Does nothing when the references run out; the benchmarks end the model's life with their own
    // Destroy calls.
    void OnUnreferenced() override {}

private:
    FcBoundingBox m_box;
    FcTransform m_bones[FiSkeletonNode::kMaxBones];
    float m_weight = 0.0f;
};

FC_DEFINE_CLASS(bcSkinnedModel, FiModel, GetBenchModule) {}

namespace {

// Four limbs of fifteen bones from the skeleton node.
FcSkeletonNode* BuildSkeleton(FiModel* model)
{
    // Each limb is a chain: it starts at the skeleton and each new node becomes the parent of the
    // next, so a limb is fifteen nodes deep.
    FcSkeletonNode* skeleton = FcSkeletonNode::Create();
    for (u32 limb = 0; limb < 4; ++limb) {
        FiSceneNode* parent = skeleton;
        for (u32 k = 0; k < 15; ++k) {
            FcSceneNode* node = FcSceneNode::Create();
            node->transform.translation = {limb == 0 ? 0.2f : 0.0f, 0.1f, limb == 2 ? 0.2f : 0.0f};
            node->transform.rotation.SetFromAngles(0.05f * static_cast<float>(k), 0.02f, 0.0f);
            FiSceneNode::AddChild(parent, node);
            FcBoneItem* bone = FcBoneItem::Create();
            // Limb 3 with k = 14 gives 59, so the indices fill 0 to 59 without gaps, and the bones
            // are added to the skeleton in that same order.
            bone->bone_index = static_cast<u8>(limb * 15 + k);
            // Each node sits 0.1 above its parent, so the node with k = 4 is 0.5 up the chain and
            // its inverse moves by -0.5. Rotations and sideways offsets are left out of it.
            bone->inverse_rest_transform.translation = {0.0f, -0.1f * static_cast<float>(k + 1), 0.0f};
            FiSceneNode::AddItem(node, bone);
            skeleton->bones.Add(bone);
            parent = node;
        }
    }
    for (const char* name : {"smile", "blink"}) {
        FcEnvelope envelope;
        envelope.AddKeyframe(0.0f, 0.0f);
        envelope.AddKeyframe(1.0f, 1.0f);
        // The names, values and envelopes are parallel arrays, so one entry must go into each for
        // a morph. The envelope runs from 0 at time 0 to 1 at time 1.
        skeleton->morph_crcs.Add(CrcOfName(name));
        skeleton->morph_values.Add(0.0f);
        skeleton->morph_envelopes.Add(envelope);
    }
    FcModelItem* item = FcModelItem::Create();
    item->p_model = model;
    FiSceneNode::AddItem(skeleton, item);
    return skeleton;
}

void SkeletonUpdate(benchmark::State& state)
{
    bcSkinnedModel* model = bcSkinnedModel::Create();
    FcSkeletonNode* skeleton = BuildSkeleton(model);
    float t = 0.0f;
    for (auto _ : state) {
        skeleton->time_channel.value = t;
        // The time climbs in steps of 0.01 and drops back to 0 once it has reached 1, so the
        // envelopes keep giving new weights.
        t = t < 1.0f ? t + 0.01f : 0.0f;
        skeleton->Update({nullptr, 0.016f});
        // Bone 59 is the last of the sixty; reading it keeps the compiler from dropping the
        // result.
        benchmark::DoNotOptimize(skeleton->GetBoneTransforms()[59]);
    }
    // The skeleton goes first because its model item points to the model.
    skeleton->Destroy();
    model->Destroy();
}
BENCHMARK(SkeletonUpdate);

// 1,000 items on a grid in front of the camera, near and far; with
// controllers, one per ten items decides for them.
void LevelOfDetailSubmit(benchmark::State& state)
{
    const bool shared = state.range(0) != 0;
    bcSkinnedModel* near = bcSkinnedModel::Create();
    bcSkinnedModel* far = bcSkinnedModel::Create();
    FcSceneNode* root = FcSceneNode::Create();
    FcLODControlItem* control = nullptr;
    for (u32 i = 0; i < 1000; ++i) {
        FcSceneNode* node = FcSceneNode::Create();
        // Rows of 40, 8 apart, with x from -20 to 19. Number 85 gets x = 5 - 20 = -15 and z = 5 +
        // 2 * 8 = 21; the last row is at z = 197.
        node->transform.translation = {static_cast<float>(i % 40) - 20.0f, 0.0f, 5.0f + static_cast<float>(i / 40) * 8.0f};
        FiSceneNode::AddChild(root, node);
        // A new control is made at each tenth node and serves that node and the next nine, so
        // items 20 to 29 share the one made at 20. It is added to its node ahead of that node's
        // model item.
        if (shared && i % 10 == 0) {
            control = FcLODControlItem::Create();
            control->radius = 2.0f;
            FiSceneNode::AddItem(node, control);
        }
        FcLODModelItem* lod = FcLODModelItem::Create();
        lod->radius = 2.0f;
        // The thousand items share the same two models, so what differs between them is their
        // place and, with sharing, their controller.
        lod->models_l0.Add(near);
        lod->models_l1.Add(far);
        lod->p_controller = shared ? control : nullptr;
        FiSceneNode::AddItem(node, lod);
    }
    // One update places the nodes in the world. Nothing moves after that, so the loop times the
    // submit alone.
    root->Update({nullptr, 0.016f});
    fcRenderListXbox* list = fcRenderListXbox::Create();
    // There are no static instances here, hence the 0, and 2,048 leaves room above the 1,000
    // items.
    list->Init(0, 2048);
    FsCameraFrame camera;
    for (auto _ : state) {
        list->BeginFrame();
        list->SetCamera(camera);
        root->Submit(list);
        benchmark::DoNotOptimize(list->GetInstanceCount());
    }
    // Read before the list is destroyed; it shows how many instances the list held after the last
    // frame.
    state.counters["submitted"] = static_cast<double>(list->GetInstanceCount());
    // The list and the scene go before the two models they refer to.
    list->Destroy();
    root->Destroy();
    near->Destroy();
    far->Destroy();
}
BENCHMARK(LevelOfDetailSubmit)->Arg(0)->Arg(1);

} // namespace
