/*
 * Tests of the small explosion shown when damage increases, run on objects built by hand, with no
 * device and no content. The effect is driven by its timer: -1 means idle, a test writes 0 to
 * start it, Update adds the time step and links the scene under the effect, and the run's end or
 * Stop puts -1 back and unlinks it. IsActive answers from that timer, given the CRC of an
 * emitter's control name, and for smoke it also writes the emission rate from the speed kept by
 * the last Update. The remaining tests cover taking markers out of a scene tree, cloning, and the
 * shared constants.
 */
#include "core/text/CrcOfName.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "track/effects/qcDamageIncrementExplosion.h"
#include "track/effects/qcDamageIncrementExplosionEffect.h"
#include "track/effects/qcMiniExplosionConstants.h"

#include <gtest/gtest.h>

namespace {

using Effect = qcDamageIncrementExplosionEffect;

// An effect whose scene is one node with one controlled emitter item, the
// emitter holding settings and a live particle count.
struct EffectWithScene {
    // The controller is given only the scene and the effect, not the item, so the item is added to
    // the scene before it is attached.
    EffectWithScene()
    {
        effect = Effect::Create();
        effect->scene = FcSceneNode::Create();
        item = FcControlledParticleEmitterItem::Create();
        item->control_tag = "smoke";
        item->p_emitter = FcEmitter::Create();
        // The smoke window writes its rate into these settings, so the emitter needs its own
        // before IsActive is called with this item.
        item->p_emitter->p_settings = FsEmitterSettings::Create();
        FiSceneNode::AddItem(effect->scene, item);
        AttachEmitterController(effect->scene, effect);
    }
    // Only the effect is destroyed here. A test that links it under another node must unlink it
    // before destroying that node, or the effect would be destroyed twice.
    ~EffectWithScene() { effect->Destroy(); }
    // A copy would hold the same effect and destroy it a second time.
    EffectWithScene(const EffectWithScene&) = delete;
    EffectWithScene& operator=(const EffectWithScene&) = delete;

    Effect* effect = nullptr;
    FcControlledParticleEmitterItem* item = nullptr;
};

} // namespace

TEST(MiniExplosion, SmokeRateFollowsTheCurveAndSlowsWithTheBlade)
{
    // The rate is the curve's value at t times speed / 200, with that factor held between 0.1 and
    // 1. At speed 5 the quotient is 0.025, raised to 0.1, so 100 becomes 10. At 3.75 s, halfway
    // from 3.0 to 4.5, the curve is halfway from 100 to 1, which is 50.5.
    struct Case {
        float t, speed, rate;
    } cases[] = {
        {1.0f, 100.0f, 50.0f},   // half the drop speed: half the rate
        {1.0f, 5.0f, 10.0f},     // below the smallest factor: 0.1
        {1.0f, 0.0f, 10.0f},     // a standing blade still smokes a little
        {1.0f, 300.0f, 100.0f},  // above the drop speed: the full curve
        {3.0f, 300.0f, 100.0f},  // the curve holds 100 to 3.0 s
        {3.75f, 300.0f, 50.5f},  // then falls linearly to 1 at 4.5 s
        {6.0f, 300.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << " speed " << c.speed);
        EXPECT_NEAR(Effect::SmokeRate(c.t, c.speed), c.rate, 1e-3f);
    }
}

TEST(MiniExplosion, EmitterWindowsIncludeBothEnds)
{
    // No item is passed, so these cases test the windows alone. The last two rows show that an
    // idle timer of -1 is outside even the smoke window, which starts at 0, and that an unknown
    // CRC is never active.
    Effect* effect = Effect::Create();
    struct Case {
        u32 crc;
        float t;
        bool active;
    } cases[] = {
        {Effect::kFlameCrc, 0.14f, false},      {Effect::kFlameCrc, 0.15f, true},
        {Effect::kFlameCrc, 2.15f, true},       {Effect::kFlameCrc, 2.16f, false},
        {Effect::kSmokeCrc, 0.0f, true},        {Effect::kSmokeCrc, 4.5f, true},
        {Effect::kSmokeCrc, 4.51f, false},      {Effect::kPaintFlakesCrc, 0.3f, true},
        {Effect::kPaintFlakesCrc, 0.31f, false}, {Effect::kBlackFlakesCrc, 0.0f, false},
        {Effect::kBlackFlakesCrc, 0.01f, true}, {Effect::kBlackFlakesCrc, 0.76f, false},
        {Effect::kClodsCrc, 1.0f, true},        {Effect::kClodsCrc, 1.01f, false},
        {Effect::kSmokeCrc, -1.0f, false},      {0x12345678u, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.crc << std::dec << " at " << c.t);
        effect->timer = c.t;
        EXPECT_EQ(effect->IsActive(c.crc, nullptr), c.active);
    }
    effect->Destroy();
}

TEST(MiniExplosion, SparksEmitInTheBurstAtTheEndOfEachCycle)
{
    // Sparks need two things: the timer inside their window, and a countdown no greater than the
    // burst length. With a burst of 0.2, a countdown of 0.4 is still waiting and 0.2 already
    // emits.
    Effect* effect = Effect::Create();
    struct Case {
        float t, countdown, burst;
        bool active;
    } cases[] = {
        {0.5f, 0.4f, 0.2f, false},  // early in the cycle
        {0.5f, 0.2f, 0.2f, true},   // the burst has begun
        {0.11f, 0.0f, 0.3f, false}, // before the sparks window
        {2.0f, 0.0f, 0.3f, true},   // its end is included
        {2.01f, 0.0f, 0.3f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << " countdown " << c.countdown);
        effect->timer = c.t;
        effect->spark_countdown = c.countdown;
        effect->spark_burst = c.burst;
        EXPECT_EQ(effect->IsActive(Effect::kSparksCrc, nullptr), c.active);
    }

    // A new cycle: countdown in [0.1, 0.6], burst in [0.1, 0.3].
    effect->timer = 0.0f;
    // The lengths are drawn at random, so the range is checked over many draws. A countdown below
    // zero forces a new cycle on each pass, and the zero time step keeps Update from eating into
    // the value just drawn.
    for (int i = 0; i < 200; ++i) {
        effect->timer = 0.5f;
        effect->spark_countdown = -1.0f;
        effect->Update(0.0f, 0.0f, FcVector{});
        ASSERT_GE(effect->spark_countdown, 0.1f);
        ASSERT_LE(effect->spark_countdown, 0.6f);
        ASSERT_GE(effect->spark_burst, 0.1f);
        ASSERT_LE(effect->spark_burst, 0.3f);
    }
    effect->Destroy();
}

TEST(MiniExplosion, OneExplosionFromMarkerToIdle)
{
    FcSceneNode* hull = FcSceneNode::Create();
    qcDamageIncrementExplosion* marker = qcDamageIncrementExplosion::Create();
    marker->transform.translation = {1.0f, 2.0f, 3.0f};
    marker->colour = {0.9f, 0.1f, 0.2f};
    EffectWithScene fx;
    Effect* effect = fx.effect;
    ASSERT_EQ(fx.item->GetControlCrc(), CrcOfName("smoke"));

    // Attaching links the effect under the hull and copies the marker's place and colour; the
    // marker itself stays with the test, which destroys it at the end.
    effect->Attach(marker, hull);
    EXPECT_EQ(effect->p_parent, hull);
    EXPECT_EQ(hull->p_first_child, effect);
    EXPECT_EQ(effect->transform.translation.z, 3.0f);
    EXPECT_EQ(effect->colour, marker->colour);

    // Idle: nothing happens.
    effect->Update(0.1f, 0.0f, FcVector{});
    EXPECT_EQ(effect->scene->p_parent, nullptr);
    EXPECT_EQ(effect->timer, -1.0f);

    // Writing 0 is all it takes to start; the next Update links the scene and keeps the speed for
    // the smoke rate.
    effect->timer = 0.0f;
    effect->Update(0.5f, 100.0f, FcVector{});
    EXPECT_EQ(effect->scene->p_parent, effect);
    EXPECT_FLOAT_EQ(effect->timer, 0.5f);
    EXPECT_EQ(effect->speed, 100.0f);

    // The smoke window writes its rate into the emitter's settings.
    effect->timer = 1.0f;
    // At 1 s the curve gives 100, and the speed of 100 kept by the earlier Update halves it to 50.
    EXPECT_TRUE(effect->IsActive(Effect::kSmokeCrc, fx.item));
    EXPECT_NEAR(fx.item->p_emitter->p_settings->emission_rate, 50.0f, 1e-3f);

    // The timer stops at the first step past 10 s; the scene unlinks.
    effect->timer = 9.95f;
    effect->Update(0.1f, 0.0f, FcVector{});
    EXPECT_EQ(effect->timer, -1.0f);
    EXPECT_EQ(effect->scene->p_parent, nullptr);
    EXPECT_EQ(effect->p_parent, hull);  // stays at the last marker

    // Stop: idle at once, particles cleared.
    effect->timer = 0.0f;
    // This step links the scene again, so that Stop has something to unlink.
    effect->Update(0.1f, 0.0f, FcVector{});
    fx.item->p_emitter->live_count = 7;
    effect->Stop();
    EXPECT_EQ(effect->timer, -1.0f);
    EXPECT_EQ(effect->scene->p_parent, nullptr);
    EXPECT_EQ(fx.item->p_emitter->live_count, 0u);

    // The effect belongs to fx, which destroys it when the test ends, so it must leave the hull
    // before the hull is destroyed with its children.
    FiSceneNode::RemoveChild(hull, effect);
    hull->Destroy();
    marker->Destroy();
}

TEST(MiniExplosion, WithoutSceneTheTimerStillRuns)
{
    Effect* effect = Effect::Create();
    effect->Load();  // no content mounted: no scene
    effect->timer = 0.0f;
    // Update and Stop must both cope with a null scene.
    effect->Update(0.25f, 10.0f, FcVector{});
    EXPECT_FLOAT_EQ(effect->timer, 0.25f);
    effect->Stop();
    EXPECT_EQ(effect->timer, -1.0f);
    effect->Destroy();
}

TEST(MiniExplosion, MarkersAreTakenDepthFirstUpToTheLimit)
{
    // root -> a -> 3 markers; root -> b -> 3 markers; root -> 2 markers.
    FcSceneNode* root = FcSceneNode::Create();
    FcSceneNode* a = FcSceneNode::Create();
    FcSceneNode* b = FcSceneNode::Create();
    for (int i = 0; i < 3; ++i) {
        FiSceneNode::AddChild(a, qcDamageIncrementExplosion::Create());
        FiSceneNode::AddChild(b, qcDamageIncrementExplosion::Create());
    }
    FiSceneNode::AddChild(root, qcDamageIncrementExplosion::Create());
    FiSceneNode::AddChild(root, qcDamageIncrementExplosion::Create());
    FiSceneNode::AddChild(root, b);
    FiSceneNode::AddChild(root, a);  // a first in the child list

    // Room for five of the eight markers: three come from a, two from b, and the walk stops before
    // root's own two.
    sDamageMarker taken[5];
    ASSERT_EQ(TakeDamageMarkers(root, taken, 5), 5u);
    const FiSceneNode* parents[5] = {a, a, a, b, b};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(taken[i].parent, parents[i]);
        // A taken marker is unlinked from the tree, which is why its former parent is recorded
        // beside it.
        EXPECT_EQ(taken[i].marker->p_parent, nullptr);
    }
    EXPECT_EQ(a->p_first_child, nullptr);
    ASSERT_NE(b->p_first_child, nullptr);  // the sixth stays
    EXPECT_EQ(b->p_first_child->p_next_sibling, nullptr);

    // Destroying root no longer reaches the taken markers, so whoever took them destroys them.
    for (sDamageMarker& m : taken) {
        m.marker->Destroy();
    }
    root->Destroy();
}

TEST(MiniExplosion, MarkerClonesAreDeepAndEffectClonesRefused)
{
    qcDamageIncrementExplosion* marker = qcDamageIncrementExplosion::Create();
    marker->colour = {0.25f, 0.5f, 0.75f};
    FiSceneNode::AddChild(marker, FcSceneNode::Create());
    auto* copy = CastObject<qcDamageIncrementExplosion>(marker->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->colour, marker->colour);
    ASSERT_NE(copy->p_first_child, nullptr);
    // The child must be a separate object, since copy and marker are each destroyed below.
    EXPECT_NE(copy->p_first_child, marker->p_first_child);
    copy->Destroy();
    marker->Destroy();

    EffectWithScene fx;
    // A refused clone comes back as null.
    EXPECT_EQ(fx.effect->Clone(), nullptr);
}

TEST(MiniExplosion, ConstantsDefaultsAndCopies)
{
    const qcMiniExplosionConstants* shared = qcMiniExplosionConstants::Shared();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetClass()->GetName(), FcString("qcMiniExplosionConstants"));
    EXPECT_EQ(shared->smoke_emission_rate.min_t, 0.0f);
    EXPECT_EQ(shared->smoke_emission_rate.max_t, 4.5f);
    // The shared object is left alone; only the clone is destroyed.
    auto* copy = CastObject<qcMiniExplosionConstants>(shared->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->sparks_burst_max_interval, 0.6f);
    EXPECT_EQ(copy->smoke_emission_rate, shared->smoke_emission_rate);
    copy->Destroy();
}
