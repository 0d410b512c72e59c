/*
 * Checks how an engine trail item turns its node's movement into a starting age for its emitter's
 * particles and a colour for its renderable's settings. The rules are first tested as plain
 * functions of distance, time and damage, then through a node whose updates move the item from
 * frame to frame. The item measures speed from its previous position, so the order of moves
 * matters: a first update, or one after re-enabling, restarts the trail and ignores the distance.
 */
#include "core/text/CrcOfName.h"
#include "graphics/interfaces/FiParticleRenderable.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsTrailSettings.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "track/engine/qcEngineTrailItem.h"

#include <gtest/gtest.h>

#include <new>

namespace {

// A trail renderable that only holds its settings.
class tTrailLook : public FiParticleRenderable {
public:
    tTrailLook() { settings = FsTrailSettings::Create(); }
    ~tTrailLook() override { settings->Destroy(); }
    FiObject* Clone() const override { return nullptr; }
    FiClass* GetClass() const override { return nullptr; }
    void Render(FiRenderContext*) override {}
    FiObject* GetSettings() override { return settings; }
    void ApplySettings() override {}
    void LoadSettings(const FcString&) override {}
    FsTrailSettings* settings;
};

// A trail item on a node, with an emitter and the look above.
struct tTrail {
    tTrail()
    {
        node = FcSceneNode::Create();
        trail = qcEngineTrailItem::Create();
        FiSceneNode::AddItem(node, trail);
        // The emitter and look are handed to the trail; the destructor below destroys only the
        // node and the hub.
        trail->p_emitter = FcEmitter::Create();
        look = new (std::nothrow) tTrailLook;
        trail->p_renderable = look;
        table.Init(17);
        hub = FcChannelsItem::Create();
        hub->p_driver_table = &table;
        context.p_channels = hub;
    }
    ~tTrail()
    {
        node->Destroy();
        hub->Destroy();
    }
    // z is a position, not a distance: the speed is the change from the last call over dt.
    void MoveTo(float z, float dt)
    {
        // The node's update moves it and updates its items.
        node->GetTransform()->translation = FcVector{0.0f, 0.0f, z};
        context.time_step = dt;
        node->Update(context);
    }
    FcVector Colour() const
    {
        // Each component is read from a different value slot, so a colour written to just one slot
        // would not pass.
        return {look->settings->red.value0, look->settings->green.value2, look->settings->blue.value3};
    }

    FcSceneNode* node;
    qcEngineTrailItem* trail;
    tTrailLook* look;
    FcChannelsItem* hub;
    FcMap<u32, float> table;
    FsSceneUpdateContext context;
};

} // namespace

TEST(EngineTrail, StartingAgeFractionAndColourBySpeed)
{
    struct Case {
        float speed;  // units a second
        float fraction;
        float damage;
        FcVector colour;
    };
    // The fraction is 1 up to speed 1 and 0 from speed 20, linear between: (20 - 10.5) / 19 = 0.5.
    // The colour blends by speed / 2000 towards pure blue and is then scaled by 1 - damage, so
    // damage 0.5 at rest halves 0.72 to 0.36.
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, {0.72f, 0.765f, 0.9f}},
        {1.0f, 1.0f, 0.0f, {0.72f * 0.9995f, 0.765f * 0.9995f, 0.9f + 0.1f * 0.0005f}},
        {10.5f, 0.5f, 0.0f, {0.72f * (1 - 10.5f / 2000), 0.765f * (1 - 10.5f / 2000), 0.9f + 0.1f * 10.5f / 2000}},
        {20.0f, 0.0f, 0.0f, {0.72f * 0.99f, 0.765f * 0.99f, 0.9f + 0.001f}},
        {2000.0f, 0.0f, 0.0f, {0.0f, 0.0f, 1.0f}},
        {0.0f, 1.0f, 0.5f, {0.36f, 0.3825f, 0.45f}},
        {0.0f, 1.0f, 1.0f, {0.0f, 0.0f, 0.0f}},
    };
    // The same speed at three frame lengths must give the same answers: 10.5 units a second is
    // 1.05 units in 0.1 s and 0.105 in 0.01 s.
    for (const float dt : {0.01f, 1.0f / 60.0f, 0.1f}) {
        for (const Case& c : cases) {
            const float moved = c.speed * dt;
            EXPECT_NEAR(qcEngineTrailItem::StartingAgeFraction(moved, dt), c.fraction, 1e-4f) << c.speed;
            const FcVector colour = qcEngineTrailItem::TrailColour(moved, dt, c.damage);
            EXPECT_NEAR(colour.x, c.colour.x, 1e-5f) << c.speed;
            EXPECT_NEAR(colour.y, c.colour.y, 1e-5f) << c.speed;
            EXPECT_NEAR(colour.z, c.colour.z, 1e-5f) << c.speed;
        }
    }
}

TEST(EngineTrail, FirstUpdateRestartsThenSpeedRules)
{
    tTrail t;
    t.table.Set(CrcOfName("damage"), 0.5f);
    // Far from the origin: the first update makes no trail whatever the
    // distance, and leaves the colours as they were.
    t.MoveTo(500.0f, 0.1f);
    EXPECT_EQ(t.trail->trail_mode, qcEngineTrailItem::kRunning);
    EXPECT_EQ(t.trail->p_emitter->pre_age, 1.0f);
    EXPECT_EQ(t.Colour(), (FcVector{1.0f, 1.0f, 1.0f}));
    // The position is recorded even on a restart, so the next update measures from here and not
    // from the origin.
    EXPECT_EQ(t.trail->previous_position, (FcVector{0.0f, 0.0f, 500.0f}));

    t.MoveTo(501.05f, 0.1f);  // 10.5 units a second
    EXPECT_NEAR(t.trail->p_emitter->pre_age, 0.5f, 1e-3f);
    // Blue is 0.9 + 0.1 x 0.00525 = 0.900525, halved by the damage of 0.5 set at the start.
    EXPECT_NEAR(t.Colour().z, 0.5f * (0.9f + 0.1f * 10.5f / 2000.0f), 1e-5f);

    // A paused frame: the colours stay as they were, nothing divides by 0.
    const FcVector before = t.Colour();
    t.MoveTo(501.05f, 0.0f);
    EXPECT_EQ(t.Colour(), before);

    // Switched off around a cut: emptied and stopped; on again, the next
    // update restarts as at first.
    t.trail->SetEnabled(false);
    EXPECT_EQ(t.trail->trail_mode, qcEngineTrailItem::kOff);
    EXPECT_FALSE(t.trail->p_emitter->active);
    EXPECT_EQ(t.trail->p_emitter->live_count, 0u);
    // Enabling by way of the node only marks a restart; the emitter is checked as active after the
    // next update.
    qcEngineTrailItem::SetEnabledUnder(t.node, true);
    EXPECT_EQ(t.trail->trail_mode, qcEngineTrailItem::kRestart);
    // By the speed rule this jump, 398.95 units in 0.1 s, would give a starting age of 0. The 1
    // below shows that the restart skips the rule.
    t.MoveTo(900.0f, 0.1f);
    EXPECT_TRUE(t.trail->p_emitter->active);
    EXPECT_EQ(t.trail->p_emitter->pre_age, 1.0f);
}

TEST(EngineTrail, WithoutAnEmitterOnlyThePositionIsKept)
{
    qcEngineTrailItem* trail = qcEngineTrailItem::Create();
    FcSceneNode* node = FcSceneNode::Create();
    FiSceneNode::AddItem(node, trail);
    node->GetTransform()->translation = FcVector{1.0f, 2.0f, 3.0f};
    FsSceneUpdateContext context;
    context.time_step = 0.1f;
    node->Update(context);
    EXPECT_EQ(trail->previous_position, (FcVector{1.0f, 2.0f, 3.0f}));
    // With no emitter the restart stays pending, although the position is already tracked.
    EXPECT_EQ(trail->trail_mode, qcEngineTrailItem::kRestart);
    EXPECT_EQ(trail->GetRadius(), 0.0f);
    auto* copy = static_cast<qcEngineTrailItem*>(trail->Clone());
    ASSERT_NE(copy, nullptr);
    // Unlike the cone's clone, which starts from zero, a trail's clone keeps the position it was
    // copied at.
    EXPECT_EQ(copy->previous_position, trail->previous_position);
    EXPECT_EQ(copy->damage.crc, CrcOfName("damage"));
    // The copy is on no node, so destroying the node would not reach it.
    copy->Destroy();
    node->Destroy();
}
