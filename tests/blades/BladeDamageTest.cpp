/*
 * Checks how a blade's damage value sets off explosions and side bursts. DamagedBlade takes two
 * markers out of a small hull, and its Run feeds one damage value a frame to
 * UpdateDamageExplosions and notes when an explosion starts. The band test calls the static
 * DamageBand without a blade, and the burst test steps UpdateDamageBursts directly.
 */
#include "blades/qcBladeProxy.h"
#include "scene/nodes/FcSceneNode.h"
#include "track/effects/qcDamageIncrementExplosion.h"
#include "track/effects/qcDamageIncrementExplosionEffect.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr u32 kLeftBurst = 0x6585EE8Fu;
constexpr u32 kRightBurst = 0xFC8CBF35u;

// A blade proxy holding two markers taken out of a small hull scene.
struct DamagedBlade {
    DamagedBlade()
    {
        proxy = qcBladeProxy::Create();
        hull = FcSceneNode::Create();
        FiSceneNode::AddChild(hull, qcDamageIncrementExplosion::Create());
        FiSceneNode::AddChild(hull, qcDamageIncrementExplosion::Create());
        proxy->TakeDamageMarkers(hull);
    }
    ~DamagedBlade()
    {
        proxy->Destroy();  // unlinks its effect from the hull first
        hull->Destroy();
    }
    // The destructor destroys both objects, so a copy would destroy them twice.
    DamagedBlade(const DamagedBlade&) = delete;
    DamagedBlade& operator=(const DamagedBlade&) = delete;

    // The times (from 0) at which an explosion started, over a damage
    // profile given per frame.
    std::vector<float> Run(const std::vector<float>& damagePerFrame, float dt)
    {
        std::vector<float> starts;
        float clock = 0.0f;
        for (float damage : damagePerFrame) {
            proxy->display_state.damage = damage;
            proxy->UpdateDamageExplosions(dt);
            // A fresh start has run exactly one step.
            if (proxy->damage_explosion->timer == dt) {
                // The exact comparison holds because 0 + dt is dt. The clock is stepped
                // afterwards, so a start in the first frame is noted as 0.
                starts.push_back(clock);
            }
            clock += dt;
        }
        return starts;
    }

    qcBladeProxy* proxy = nullptr;
    FcSceneNode* hull = nullptr;
};

} // namespace

TEST(BladeDamage, Bands)
{
    // A limit belongs to the band below it: 0.5 gives 0, 0.7 gives 1 and 0.9 gives 2. The values
    // tried outside 0 to 1 give band 0.
    struct Case {
        float damage;
        s32 band;
    } cases[] = {{-0.1f, 0}, {0.0f, 0}, {0.4f, 0}, {0.5f, 0}, {0.6f, 1}, {0.7f, 1},
                 {0.8f, 2},  {0.9f, 2}, {0.95f, 3}, {1.0f, 3}, {1.1f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        EXPECT_EQ(qcBladeProxy::DamageBand(c.damage), c.band);
    }
}

TEST(BladeDamage, MarkersAreTakenAndTheEffectCreated)
{
    DamagedBlade blade;
    EXPECT_EQ(blade.proxy->damage_point_count, 2u);
    EXPECT_EQ(blade.hull->p_first_child, nullptr);
    // The point still names the hull as its parent although it no longer hangs under it.
    EXPECT_EQ(blade.proxy->damage_points[0].parent, blade.hull);
    ASSERT_NE(blade.proxy->damage_explosion, nullptr);
}

TEST(BladeDamage, ExplosionsByBand)
{
    const float dt = 1.0f / 60.0f;
    // An explosion answers a rise into a higher band: 0.4 to 0.95 crosses three limits in one
    // frame and gives one, while 0.6, 0.3, 0.6 gives two, as falling back re-arms the first band.
    // 0.999 held for 300 frames gives one, since the repeats need the full 1.0.
    struct Case {
        const char* name;
        std::vector<std::pair<float, int>> profile;  // damage, frames
        size_t explosions;
    } cases[] = {
        {"one step over three bands", {{0.4f, 10}, {0.95f, 60}}, 1},
        {"each band in turn", {{0.6f, 10}, {0.8f, 10}, {0.95f, 10}}, 3},
        {"below the first band", {{0.5f, 120}}, 0},
        {"falling and rising again", {{0.6f, 10}, {0.3f, 10}, {0.6f, 10}}, 2},
        {"just short of destroyed", {{0.999f, 300}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DamagedBlade blade;
        std::vector<float> frames;
        for (auto [damage, count] : c.profile) {
            frames.insert(frames.end(), count, damage);
        }
        EXPECT_EQ(blade.Run(frames, dt).size(), c.explosions);
    }
}

TEST(BladeDamage, FullDamageRetriggersEvery04To07Seconds)
{
    const float dt = 1.0f / 60.0f;
    DamagedBlade blade;
    // One second at 0.95, then ten destroyed.
    std::vector<float> frames(60, 0.95f);
    frames.insert(frames.end(), 600, 1.0f);
    const std::vector<float> starts = blade.Run(frames, dt);
    // Even at the longest gap allowed below, 0.75 s, the ten destroyed seconds hold the first
    // repeat and 13 more, which with the start at 0 makes 15.
    ASSERT_GE(starts.size(), 15u);  // 10 s at 0.7 s at most apart
    EXPECT_EQ(starts[0], 0.0f);
    // The re-arm timer starts at 0: the first repeat comes a frame after
    // the damage reaches 1.0.
    EXPECT_NEAR(starts[1], 61.0f * dt, 1e-3f);
    for (size_t i = 2; i < starts.size(); ++i) {
        SCOPED_TRACE(i);
        const float gap = starts[i] - starts[i - 1];
        // Whole frames: the timer counts down past 0 before it re-arms.
        EXPECT_GE(gap, 0.4f);
        EXPECT_LE(gap, 0.7f + 3.0f * dt);
    }
}

TEST(BladeDamage, BurstsOnlyAboveSevenTenths)
{
    const float dt = 0.05f;
    struct Case {
        float damage;
        bool bursts;
    } cases[] = {{0.6f, false}, {0.7f, false}, {1.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        DamagedBlade blade;
        qcBladeProxy& p = *blade.proxy;
        p.display_state.damage = c.damage;
        float longestBurst = 0.0f;
        bool any = false;
        for (int frame = 0; frame < 400; ++frame) {
            p.UpdateDamageBursts(dt);
            for (u32 side = 0; side < 2; ++side) {
                longestBurst = std::max(longestBurst, p.burst_length[side]);
                // At damage 1.0 the timer may stand at 6.6 s at most; the 400 frames of 0.05 s
                // make 20 s, about three such waits.
                EXPECT_LE(p.burst_timer[side], 5.0f * c.damage + 1.6f);
            }
            any = any || p.IsActive(kLeftBurst, nullptr) || p.IsActive(kRightBurst, nullptr);
        }
        EXPECT_EQ(any, c.bursts);
        EXPECT_LE(longestBurst, 1.2f);
    }
}
