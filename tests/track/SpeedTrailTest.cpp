// The speed streaks: how the skid and slipstream channels switch the
// emitter and set its particles' starting age and the node's scale, and
// what hiding does.
#include "core/maths/LookupTables.h"
#include "core/text/CrcOfName.h"
#include "core/time/FcFrameClock.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/interfaces/FiParticleRenderable.h"
#include "graphics/xbox/renderlist/FsRenderEntry.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "track/effects/qcSpeedTrailItem.h"

#include <gtest/gtest.h>

namespace {

class SpeedTrail : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedGameTime = FcFrameClock::Global().game_total;
        // The skid wobble is noise over the game time, so the global clock is pinned: 12345
        // milliseconds is the 12.345 seconds the channel test passes to NoiseValue.
        FcFrameClock::Global().game_total = 12345;
        root = FcSceneNode::Create();
        channels = FcChannelsItem::Create();
        channels->p_driver_table = &table;
        FiSceneNode::AddItem(root, channels);
        node = FcSceneNode::Create();
        FiSceneNode::AddChild(root, node);
        item = qcSpeedTrailItem::Create();
        item->p_emitter = FcEmitter::Create();
        FsEmitterSettings* settings = FsEmitterSettings::Create();
        settings->emission_rate = 60.0f;
        settings->age_limit = 2.0f;
        // The emitter is running with its settings before the item joins the tree, so the first
        // update already finds it complete.
        item->p_emitter->Start("", settings, FcTransform{});
        FiSceneNode::AddItem(node, item);
    }
    void TearDown() override
    {
        // The tree goes first, while the driver table it points to still exists. The clock is
        // shared by the whole program and has to get its old value back.
        root->Destroy();
        FcFrameClock::Global().game_total = m_savedGameTime;
    }
    void Channels(float skid, float slip)
    {
        table.Set(CrcOfName("skid"), skid);
        table.Set(CrcOfName("slipstream"), slip);
        // The channels are read during the update, so both are set before it. At an emission rate
        // of 60, a step of 0.05 is worth 3 particles.
        root->Update(FsSceneUpdateContext{nullptr, 0.05f});
    }

    tDriverTable table{17};
    FcSceneNode* root = nullptr;
    FcChannelsItem* channels = nullptr;
    FcSceneNode* node = nullptr;
    qcSpeedTrailItem* item = nullptr;

private:
    u32 m_savedGameTime = 0;
};

// Both channels are held to 0..1. The starting age is 1 minus the effect's strength: slipstream
// counts in full, skid less a quarter of itself times the wobble. The scale follows skid alone, at
// a tenth. So slipstream 0.4 gives age 0.6 and scale 0, and skid 0.5 gives scale 0.05.
TEST_F(SpeedTrail, TheChannelsSetActivityStartingAgeAndScale)
{
    const float wobble = NoiseValue(12.345f, 10.0f, 0.1f);
    struct Case {
        float skid, slip;
        bool active;
        float pre_age, scale;
    };
    const Case cases[] = {
        {0.0f, 0.0f, false, 1.0f, 0.0f},
        {0.0f, 1.0f, true, 0.0f, 0.0f},
        {1.0f, 1.0f, true, 0.0f, 0.1f},
        {0.0f, 0.4f, true, 0.6f, 0.0f},
        {0.5f, 0.0f, true, 1.0f - (0.5f - wobble * 0.125f), 0.05f},
        {-1.0f, 0.0f, false, 1.0f, 0.0f},
        {3.0f, -2.0f, true, 1.0f - (1.0f - wobble * 0.25f), 0.1f},
    };
    // The cases share one item without a reset, so the sixth also checks that an emitter already
    // on is switched off again. Its skid of -1 counts as 0, and the 3 after it as 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skid << " " << c.slip);
        Channels(c.skid, c.slip);
        EXPECT_EQ(item->p_emitter->active, c.active);
        EXPECT_NEAR(item->p_emitter->pre_age, c.pre_age, 1e-6f);
        EXPECT_NEAR(node->transform.scaling.x, c.scale, 1e-6f);
        EXPECT_NEAR(node->transform.scaling.z, c.scale, 1e-6f);
    }
}

TEST_F(SpeedTrail, HidingEmptiesTheEmitterAtOnceAndShowingLetsItRunAgain)
{
    Channels(0.0f, 1.0f);
    Channels(0.0f, 1.0f);
    ASSERT_GT(item->p_emitter->live_count, 0u);
    item->SetHidden(true);
    // No update lies between hiding and these checks: the particles must be gone at once, not left
    // to age out.
    EXPECT_EQ(item->p_emitter->live_count, 0u);
    EXPECT_FALSE(item->p_emitter->active);
    EXPECT_TRUE(item->p_emitter->reset_transform_history);
    // Hidden, the channels are not read and the emitter stays off.
    Channels(0.0f, 1.0f);
    EXPECT_EQ(item->p_emitter->live_count, 0u);
    item->SetHidden(false);
    // Showing switches the emitter on by itself, before any channel is read again.
    EXPECT_TRUE(item->p_emitter->active);
    Channels(0.0f, 1.0f);
    EXPECT_GT(item->p_emitter->live_count, 0u);
}

TEST_F(SpeedTrail, TheEmitterFollowsTheNodeAndTheParticlesStayInWorldSpace)
{
    root->transform.translation = FcVector{10, 20, 30};
    node->transform.translation = FcVector{1, 2, 3};
    // Skid 0 scales the node to nothing, but a node's own scaling does not move its translation:
    // 10 + 1, 20 + 2 and 30 + 3 still come out.
    Channels(0.0f, 1.0f);
    EXPECT_EQ(item->p_emitter->current_transform.translation, (FcVector{11, 22, 33}));
    // The item stands where its node is; the particles it hands the render
    // list carry world-space bounds that the list culls as they stand.
    EXPECT_EQ(item->GetTransform()->translation, (FcVector{11, 22, 33}));
    // No renderable is accepted too; if there is one, it must carry the particle bit.
    EXPECT_TRUE(item->GetRenderable() == nullptr ||
                (item->GetRenderable()->type_tag & kRenderParticle) != 0);
}

TEST_F(SpeedTrail, ACopyHasItsOwnEmitterAndTheFixedChannels)
{
    item->SetHidden(true);
    auto* copy = static_cast<qcSpeedTrailItem*>(item->Clone());
    ASSERT_NE(copy, nullptr);
    // Each item needs its own emitter, since the copy is destroyed here and the original later
    // with the tree.
    EXPECT_NE(copy->p_emitter, item->p_emitter);
    EXPECT_TRUE(copy->IsHidden());
    EXPECT_EQ(copy->skid_channel, (FcChannel{0.0f, CrcOfName("skid")}));
    EXPECT_EQ(copy->slipstream_channel, (FcChannel{0.0f, CrcOfName("slipstream")}));
    copy->Destroy();
}

// p_emitter stays null here, so both hiding and updating have to cope without one, and the hidden
// state must still be kept.
TEST(SpeedTrailAlone, WithoutAnEmitterNothingHappens)
{
    qcSpeedTrailItem* item = qcSpeedTrailItem::Create();
    item->SetHidden(true);
    item->Update(nullptr, 0.1f);
    EXPECT_TRUE(item->IsHidden());
    item->Destroy();
}

} // namespace
