#include "tests/support/tsRecordingModel.h"
#include "tests/support/tsRecordingRenderList.h"

#include "core/text/CrcOfName.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "track/engine/qcEngineConeModelItem.h"
#include "track/engine/qcScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A scene holding one model item (with a model unless empty) one level
// down, under a first item without a model.
FiSceneNode* SceneWith(tsRecordingModel* model)
{
    FcSceneNode* root = FcSceneNode::Create();
    FcSceneNode* child = FcSceneNode::Create();
    FiSceneNode::AddChild(root, child);
    FiSceneNode::AddItem(root, FcModelItem::Create());
    if (model != nullptr) {
        FcModelItem* item = FcModelItem::Create();
        item->p_model = model;
        FiSceneNode::AddItem(child, item);
    }
    return root;
}

// The shared list of three flame scenes (the third without a model), set
// for the fixture's lifetime.
struct tSharedScenes {
    tSharedScenes()
    {
        for (tsRecordingModel*& m : models) {
            m = tsRecordingModel::Create();
            m->AddReference();
        }
        list = qcScenes::Create();
        list->scenes.items[list->scenes.count++] = SceneWith(models[0]);
        list->scenes.items[list->scenes.count++] = SceneWith(models[1]);
        list->scenes.items[list->scenes.count++] = SceneWith(models[2]);
        list->scenes.items[list->scenes.count++] = SceneWith(nullptr);
        qcEngineConeModelItem::SetSharedScenes(list);
    }
    ~tSharedScenes()
    {
        qcEngineConeModelItem::ReleaseSharedScenes();
        for (tsRecordingModel* m : models) {
            m->ReleaseReference();
        }
    }
    tsRecordingModel* models[3];
    qcScenes* list;
};

struct tModelCone {
    tModelCone()
    {
        node = FcSceneNode::Create();
        item = qcEngineConeModelItem::Create();
        item->thrust_channel.crc = CrcOfName("thrust");
        item->afterburner_channel.crc = CrcOfName("afterburner");
        FiSceneNode::AddItem(node, item);
        table.Init(17);
        hub = FcChannelsItem::Create();
        hub->p_driver_table = &table;
        context.p_channels = hub;
    }
    ~tModelCone()
    {
        node->Destroy();
        hub->Destroy();
    }
    void Step(float dt)
    {
        context.time_step = dt;
        node->Update(context);
    }
    FcSceneNode* node;
    qcEngineConeModelItem* item;
    FcChannelsItem* hub;
    FcMap<u32, float> table;
    FsSceneUpdateContext context;
};

} // namespace

TEST(EngineConeModel, ModelsComeFromTheSharedListByIndex)
{
    tSharedScenes shared;
    struct Case {
        u32 inner, outer, burner;
        int expect[3];  // model index, -1 none
    };
    const Case cases[] = {
        {0, 1, 2, {0, 1, 2}},
        {2, 0, 3, {2, 0, -1}},   // a scene without a model gives none
        {0, 4, 99, {0, -1, -1}}, // indices beyond the list leave none
    };
    for (const Case& c : cases) {
        tModelCone t;
        t.item->engine_inner_index = c.inner;
        t.item->engine_outer_index = c.outer;
        t.item->afterburner_index = c.burner;
        t.item->PostLoad();
        FiModel* got[3] = {t.item->p_inner_model, t.item->p_outer_model, t.item->p_afterburner_model};
        for (u32 i = 0; i < 3; ++i) {
            EXPECT_EQ(got[i], c.expect[i] < 0 ? nullptr : shared.models[c.expect[i]]) << c.inner << c.outer << i;
        }
        tsRecordingRenderList list;
        t.item->Submit(&list);
        size_t n = 0;
        for (int e : c.expect) {
            n += e >= 0 ? 1 : 0;
        }
        EXPECT_EQ(list.submissions.size(), n);
    }
    EXPECT_EQ(qcEngineConeModelItem::FindFirstModel(shared.list->scenes.items[3]), nullptr);
}

TEST(EngineConeModel, HeatOuterFlameAndGatedAfterburner)
{
    tSharedScenes shared;
    tModelCone t;
    t.item->PostLoad();
    // Thrust 0: the outer flame is flattened whole and the heat stays 0.
    t.Step(0.1f);
    EXPECT_EQ(t.item->outer_placement.transform.scaling, (FcVector{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(t.item->heat, 0.0f);
    EXPECT_EQ(t.item->GetOpacity(), 0.0f);

    // Thrust 0.9 held: heat 1.5 after 1.5 s, the inner flame showing from
    // 0.75 and opaque at 1.5; the outer flame 0.765 to 0.9 long.
    t.table.Set(CrcOfName("thrust"), 0.9f);
    struct Mark {
        u32 steps;
        float heat;
        float opacity;
    };
    const Mark marks[] = {{5, 0.5f, 0.0f}, {3, 0.8f, 0.8f * 1.3333334f - 1.0f}, {7, 1.5f, 1.0f}, {5, 1.5f, 1.0f}};
    for (const Mark& m : marks) {
        for (u32 i = 0; i < m.steps; ++i) {
            t.Step(0.1f);
            const float z = t.item->outer_placement.transform.scaling.z;
            EXPECT_GE(z, 0.765f - 1e-6f);
            EXPECT_LE(z, 0.9f + 1e-6f);
            EXPECT_EQ(t.item->outer_placement.transform.scaling.x, 1.0f);
        }
        EXPECT_NEAR(t.item->heat, m.heat, 1e-5f);
        EXPECT_NEAR(t.item->GetOpacity(), m.opacity, 1e-5f);
    }
    // The inner and outer models flicker through their four morph targets.
    EXPECT_EQ(shared.models[0]->morph_calls.size(), 4u * 21u);
    EXPECT_EQ(shared.models[0]->morph_calls[3].first, CrcOfName("jitter4"));
    // Thrust 0.6 with afterburner 1: gated off, no flare.
    t.table.Set(CrcOfName("thrust"), 0.6f);
    t.table.Set(CrcOfName("afterburner"), 1.0f);
    for (u32 i = 0; i < 10; ++i) {
        t.Step(0.1f);
    }
    EXPECT_EQ(t.item->flare_state, 0u);
    EXPECT_EQ(t.item->afterburner_placement.transform.scaling, (FcVector{0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(shared.models[2]->morph_calls.empty());
    // Above 0.65 the flare waits, swells, holds; heat rises during it
    // whatever the thrust. Dropping to 0.6 fades it.
    t.table.Set(CrcOfName("thrust"), 0.7f);
    for (u32 i = 0; i < 100; ++i) {
        t.Step(0.01f);
    }
    EXPECT_EQ(t.item->flare_state, 3u);
    EXPECT_NEAR(t.item->afterburner_placement.transform.scaling.z, 0.9f, 0.1f + 1e-6f);
    EXPECT_FALSE(shared.models[2]->morph_calls.empty());
    // Thrust 0.7 alone would cool the engine; the flare heats it.
    const float heat = t.item->heat;
    t.Step(0.01f);
    EXPECT_NEAR(t.item->heat, std::min(heat + 0.01f, 1.5f), 1e-6f);
    t.table.Set(CrcOfName("thrust"), 0.6f);
    t.Step(0.01f);
    EXPECT_EQ(t.item->flare_state, 4u);
    for (u32 i = 0; i < 30; ++i) {
        t.Step(0.01f);
    }
    EXPECT_EQ(t.item->flare_state, 0u);
}

TEST(EngineConeModel, CloneKeepsTheModelsAndWithoutAListNothingIsDrawn)
{
    tModelCone t;
    t.item->PostLoad();  // no shared list
    EXPECT_EQ(t.item->p_inner_model, nullptr);
    t.Step(0.1f);
    tsRecordingRenderList list;
    t.item->Submit(&list);
    EXPECT_TRUE(list.submissions.empty());
    {
        tSharedScenes shared;
        t.item->PostLoad();
        t.item->heat = 1.0f;
        auto* copy = static_cast<qcEngineConeModelItem*>(t.item->Clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->p_outer_model, shared.models[1]);
        EXPECT_EQ(copy->thrust_channel.crc, CrcOfName("thrust"));
        EXPECT_EQ(copy->heat, 0.0f);
        copy->Destroy();
        t.item->p_inner_model = t.item->p_outer_model = t.item->p_afterburner_model = nullptr;
    }
    EXPECT_EQ(qcEngineConeModelItem::GetSharedScenes(), nullptr);
}
