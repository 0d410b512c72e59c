// Emitters: capacity, the burst, births and the emission accumulator, the
// displacement words, the pool's block search, cone directions, restarts
// without a trail, retirement, copies and settings files.
#include "ParticleTestSupport.h"

#include "core/maths/FcMatrix3x3.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// One row of settings with the results expected from them. In the rows with an age_limit of 0 or
// less the capacity comes from fixed_count and the rate plays no part; in the others it comes from
// age and rate.
struct sCapacityCase {
    float age_limit;
    float rate;
    u32 fixed_count;
    u32 capacity;
    u32 blocks;
};

} // namespace

TEST_F(ParticleTest, CapacityFromTheSettings)
{
    // The capacity is a little above age times rate: 1.0 x 50 is 50 and gives 53, 2.0 x 30 is 60
    // and gives 62. The upper limit is 120 in both ways of reckoning.
    const sCapacityCase cases[] = {
        {1.0f, 50.0f, 0, 53, 1},     // the defaults
        {2.0f, 30.0f, 0, 62, 1},
        {1.5f, 100.0f, 0, 120, 2},   // 156 cut to 120
        {0.0f, 50.0f, 200, 120, 2},  // a burst of 200
        {0.0f, 50.0f, 7, 7, 1},
        {-1.0f, 50.0f, 100, 100, 2}, // capacity exactly 100: two blocks
        {0.0f, 50.0f, 0, 0, 0},
        {1.0f, 0.0f, 0, 1, 1},       // a zero rate: one slot, never used
        {1.0f, -5.0f, 0, 0, 0},      // a negative capacity counts as 0
        {1.0f, std::nanf(""), 0, 0, 0},
        {1.0f, 1.0e30f, 0, 120, 2},
    };
    for (const sCapacityCase& c : cases) {
        tOwned<FsEmitterSettings> settings(MakeEmitterSettings(c.age_limit, c.rate, c.fixed_count));
        EXPECT_EQ(FcEmitter::ComputeCapacity(*settings), c.capacity) << c.age_limit << " " << c.rate;
        // A block has room for 100 particles, and the ring needs one slot more than its capacity.
        // A capacity of 7 takes 8 slots and one block, while 100 takes 101 slots and so two. For a
        // capacity of 0 the test supplies the 0 itself and does not call BlocksFor.
        EXPECT_EQ(c.capacity == 0 ? 0u : FcEmitter::BlocksFor(c.capacity), c.blocks) << c.capacity;
    }
    tOwned<FcEmitter> emitter = StartEmitter(FsEmitterSettings::Create());
    EXPECT_EQ(emitter->buffer_size, 53u);
    // Start only works out the ring's size. Blocks are taken from the pool with the first birth,
    // so an emitter that has not emitted holds none.
    EXPECT_EQ(emitter->block_count, 0u);
}

TEST_F(ParticleTest, ABurstOf200FillsTwoBlocksAndNeverAges)
{
    tOwned<FcEmitter> emitter = StartEmitter(MakeEmitterSettings(0.0f, 50.0f, 200));
    EXPECT_EQ(emitter->buffer_size, 120u);
    EXPECT_EQ(emitter->live_count, 120u);
    EXPECT_EQ(emitter->block_count, 2u);
    EXPECT_EQ(FcParticlePool::Instance().GetUsedCount(), 2u);
    // The tail is the free slot after the youngest particle. The ring counts as full when the slot
    // after the tail is the head, so one slot always stays empty and a full ring can be told from
    // an empty one.
    EXPECT_EQ(emitter->NextSlot(emitter->tail), emitter->head) << "the ring is full";
    // The distance from the first slot to the last is 120, which makes 121 slots for 120
    // particles.
    EXPECT_EQ(emitter->ring_last - emitter->ring_start, 120);
    // A full ring refuses the birth; it does not overwrite the oldest particle.
    EXPECT_EQ(emitter->Spawn(1.0f, 0.0f), nullptr);
    for (int i = 0; i < 3; ++i) {
        emitter->Step(1.0f);
    }
    u32 n = 0;
    ForEachLive(*emitter, [&](const FsParticle& p) {
        EXPECT_EQ(p.age, 0.0f);
        ++n;
    });
    EXPECT_EQ(n, 120u);
    EXPECT_EQ(emitter->live_count, 120u);
    EXPECT_EQ(emitter->block_count, 2u);
    emitter.reset();
    EXPECT_EQ(FcParticlePool::Instance().GetUsedCount(), 0u);
}

TEST_F(ParticleTest, BirthsAndTheAccumulatorAtRate50)
{
    FsEmitterSettings* settings = FsEmitterSettings::Create();
    // With no speed of their own the particles stay where they were born, so their positions show
    // only how births are spread along the emitter's path.
    settings->speed_initial = 0.0f;
    tOwned<FcEmitter> emitter = StartEmitter(settings);
    // The first step moves the emitter from x = 0 to x = 1: the births lie
    // along the way, the first halfway (born half a step ago), the second
    // at the end.
    emitter->SetTransform(PointAt({1.0f, 0.0f, 0.0f}));
    // At 50 a second a birth is due every 0.02 s. A step of 0.05 s pays for two and leaves 0.01 s
    // in the accumulator.
    emitter->Step(0.05f);
    ASSERT_EQ(emitter->live_count, 2u);
    std::vector<float> xs;
    ForEachLive(*emitter, [&](const FsParticle& p) { xs.push_back(p.position.x); });
    EXPECT_EQ(xs, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_NEAR(emitter->emission_accumulator, 0.01f, 1e-6f);

    // Each row starts from the remainder of the one before: 0.01 + 0.05 = 0.06 s makes three
    // births and leaves nothing. All the steps together last 0.28 s, less than the age limit of 1
    // s, so no particle retires and the growth of live_count equals the births.
    struct Case {
        float dt;
        u32 births;
        float accumulator;
    } steps[] = {{0.05f, 3, 0.0f}, {0.05f, 2, 0.01f}, {0.01f, 1, 0.0f}, {0.1f, 5, 0.0f}, {0.02f, 1, 0.0f}};
    u32 live = emitter->live_count;
    for (const Case& c : steps) {
        emitter->Step(c.dt);
        EXPECT_EQ(emitter->live_count - live, c.births) << c.dt;
        EXPECT_NEAR(emitter->emission_accumulator, c.accumulator, 1e-6f) << c.dt;
        live = emitter->live_count;
    }
}

TEST_F(ParticleTest, ACountBeyondTheCapacityAsksForTheCapacityAndTheBacklogIsBounded)
{
    // Capacity 120 (cut from 2,100) at 2,000 particles a second: a 0.1 s
    // step wants 200.
    FsEmitterSettings* settings = MakeEmitterSettings(1.0f, 2000.0f);
    tOwned<FcEmitter> emitter = StartEmitter(settings);
    ASSERT_EQ(emitter->buffer_size, 120u);
    emitter->Step(0.1f);
    EXPECT_EQ(emitter->live_count, 120u);
    // The accumulator may hold at most the time of one full ring of births, 120 / 2000 = 0.06 s.
    // Without the limit, a full ring would let it grow step by step, and the births owed would
    // burst out as soon as slots came free.
    const float most = 120.0f / 2000.0f;
    for (int i = 0; i < 100; ++i) {
        emitter->Step(0.1f);
        EXPECT_LE(emitter->emission_accumulator, most + 1e-7f);
    }
}

TEST_F(ParticleTest, ARateOfZeroOrBelowEmitsNothing)
{
    for (float rate : {0.0f, -5.0f, -1.0e30f}) {
        tOwned<FcEmitter> emitter = StartEmitter(MakeEmitterSettings(1.0f, rate));
        for (int i = 0; i < 10; ++i) {
            emitter->Step(0.1f);
        }
        EXPECT_EQ(emitter->live_count, 0u) << rate;
        EXPECT_EQ(emitter->block_count, 0u) << rate;
        EXPECT_EQ(emitter->emission_accumulator, 0.0f) << rate;
        // A rate set later starts from an empty accumulator, not a backlog.
        emitter->p_settings->emission_rate = 50.0f;
        emitter->Step(0.05f);
        EXPECT_LE(emitter->live_count, emitter->buffer_size) << rate;
        EXPECT_LE(emitter->live_count, 2u) << rate;
    }
}

TEST(FsParticle, DisplacementWords)
{
    // A word is 32767 - 327.67 x the distance moved, cut to a whole number, so no movement gives
    // 32767. A move of 1 gives 32439.33, stored as 32439, and a move of -2 gives 33422. The range
    // is about 100 units either way, and a value that is not a number is stored as 0.
    struct Case {
        FcVector moved; // current - previous
        u16 words[3];
    } cases[] = {
        {{1.0f, -2.0f, 0.0f}, {32439, 33422, 32767}},
        {{100.0f, -100.0f, 0.5f}, {0, 65534, 32603}},
        // Beyond the range: clamped to its ends, not wrapped round.
        {{150.0f, -150.0f, 1.0e9f}, {0, 65535, 0}},
        {{-1.0e9f, std::nanf(""), 0.0f}, {65535, 0, 32767}},
    };
    for (const Case& c : cases) {
        FsParticle p;
        p.position = {5.0f, 5.0f, 5.0f};
        const FcVector previous = p.position;
        p.position += c.moved;
        p.StorePreviousPosition(previous);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p.displacement[i], c.words[i]) << c.moved.x << " axis " << i;
        }
    }
    FsParticle p;
    p.position = {1.0f, -2.0f, 0.0f};
    p.StorePreviousPosition({0.0f, 0.0f, 0.0f});
    const FcVector back = p.GetPreviousPosition();
    // One step of a word is 1 / 327.67, about 0.0031 units. The position read back can be off by
    // up to that much, which the tolerance of 0.004 covers.
    EXPECT_NEAR(back.x, 0.0f, 0.004f);
    EXPECT_NEAR(back.y, 0.0f, 0.004f);
    EXPECT_NEAR(back.z, 0.0f, 0.004f);
}

TEST_F(ParticleTest, BlockAllocationRoundTheCursor)
{
    FcParticlePool& pool = FcParticlePool::Instance();
    // The search starts at the cursor and goes back to block 0 when the run does not fit before
    // block 99. After a success the cursor stands just behind the run, so 97 with two blocks gives
    // 99; after a failure it has not moved.
    struct Case {
        u32 cursor;
        u32 count;
        bool found;
        u32 first;
        u32 cursor_after;
    } cases[] = {
        {98, 2, true, 0, 2},   // 98 and 99 do not fit before block 99
        {50, 1, true, 50, 51},
        {97, 2, true, 97, 99},
        {99, 1, true, 0, 1},   // block 99 is never handed out
        {10, 99, true, 0, 99}, // the whole pool but its last block
        {10, 100, false, 0, 10},
    };
    for (const Case& c : cases) {
        pool.SetCursor(c.cursor);
        // Both outputs start with values the pool would not give, so an untouched output is
        // noticed. On failure the particle pointer must have been set to null, not merely left
        // alone.
        u32 first = 12345;
        FsParticle* particles = reinterpret_cast<FsParticle*>(1);
        EXPECT_EQ(pool.AllocateParticleBlocks(c.count, first, particles), c.found) << c.cursor << " " << c.count;
        EXPECT_EQ(particles != nullptr, c.found);
        EXPECT_EQ(pool.GetCursor(), c.cursor_after) << c.cursor << " " << c.count;
        if (c.found) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(particles, pool.GetBlock(c.first));
            EXPECT_EQ(pool.GetUsedCount(), c.count);
            // Releasing the run gives each case an empty pool. It is the SetCursor at the top of
            // the loop that makes the starting point independent of the case before.
            pool.ReleaseParticleBlocks(first, c.count);
        }
        EXPECT_EQ(pool.GetUsedCount(), 0u);
    }

    // A count of 0 takes nothing and is no failure; a full pool fails and
    // says so, and the cursor stays.
    u32 first = 0;
    FsParticle* particles = nullptr;
    EXPECT_TRUE(pool.AllocateParticleBlocks(0, first, particles));
    EXPECT_EQ(particles, nullptr);
    pool.SetCursor(0);
    ASSERT_TRUE(pool.AllocateParticleBlocks(99, first, particles));
    pool.SetCursor(40);
    FsParticle* more = nullptr;
    u32 moreFirst = 77;
    EXPECT_FALSE(pool.AllocateParticleBlocks(1, moreFirst, more));
    EXPECT_EQ(more, nullptr);
    EXPECT_EQ(pool.GetCursor(), 40u);
    // An emitter finds no run either: its spawn fails, and the next one tries
    // again.
    tOwned<FcEmitter> emitter = StartEmitter(FsEmitterSettings::Create());
    // The emitter's ring still has room, so this null comes from the pool. The failed attempt must
    // leave the emitter able to ask again once blocks are free.
    EXPECT_EQ(emitter->Spawn(0.0f, 0.0f), nullptr);
    pool.ReleaseParticleBlocks(0, 99);
    EXPECT_NE(emitter->Spawn(0.0f, 0.0f), nullptr);
    EXPECT_EQ(emitter->block_count, 1u);
}

namespace {

// The polar step of a particle's direction: its angle from the axis in
// steps of 1.40625 degrees.
int PolarStep(const FcVector& velocity, const FcVector& axis)
{
    // Divides by the velocity's length only, so the axis must have length 1 and the velocity must
    // not be zero.
    const float c = velocity.Dot(axis) / velocity.Length();
    // Rounding can push the cosine slightly past 1 or -1, where acos gives no number; the clamp
    // prevents that. One step is 360 / 256 degrees, so step 128 points straight backwards and step
    // 62 is 87.1875 degrees.
    const double angle = std::acos(std::fmax(-1.0, std::fmin(1.0, double(c)))) * 180.0 / std::numbers::pi;
    return int(std::lround(angle / 1.40625));
}

} // namespace

TEST_F(ParticleTest, ConeDirectionsWithASeededGenerator)
{
    // Turned about two axes, so that the emission axis is none of the world's axes. An emitter
    // that ignored its rotation would miss the narrow cones.
    FcTransform placement = PointAt({});
    placement.rotation.SetRotationX(0.7f);
    placement.rotation.MultiplyInPlace([] {
        FcMatrix3x3 m;
        m.SetRotationY(0.3f);
        return m;
    }());
    // Particles leave along the third row of the rotation, the emitter's own z axis.
    const FcVector axis = placement.rotation.Row(2);
    struct Case {
        float cone;
        int most_step;     // the largest polar step allowed
        int expect_beyond; // a step at least this large turns up
    } cases[] = {
        {0.0f, 0, 0},
        {1.0f, 0, 0},      // below about 1.42 degrees: along the axis
        {90.0f, 62, 55},   // up to 87.1875 degrees off the axis
        {360.0f, 128, 100} // the whole circle: backwards too
    };
    for (const Case& c : cases) {
        SeedRandom(99);
        // An age limit of 0 with a fixed count makes the whole burst at the start, so 120
        // directions can be examined without a step.
        FsEmitterSettings* settings = MakeEmitterSettings(0.0f, 0.0f, 120);
        settings->direction_cone_angle = c.cone;
        settings->speed_initial = 2.0f;
        tOwned<FcEmitter> emitter = StartEmitter(settings, placement);
        int largest = 0;
        ForEachLive(*emitter, [&](const FsParticle& p) {
            EXPECT_NEAR(p.velocity.Length(), 2.0f, 1e-4f);
            const int step = PolarStep(p.velocity, axis);
            largest = step > largest ? step : largest;
        });
        // The two bounds work together: the first catches a cone that is too wide, the second one
        // that is too narrow or does not spread at all.
        EXPECT_LE(largest, c.most_step) << c.cone;
        EXPECT_GE(largest, c.expect_beyond) << c.cone;
    }

    // The same seed gives the same particles, bit for bit.
    auto burst = [&](u32 seed) {
        // The seed has to be set before the emitter starts, because the burst draws its random
        // numbers there. Variance in speed and mass is switched on so that those draws are part of
        // the comparison too.
        SeedRandom(seed);
        FsEmitterSettings* settings = MakeEmitterSettings(0.0f, 0.0f, 50);
        settings->direction_cone_angle = 45.0f;
        settings->speed_variance = 0.5f;
        settings->mass_variance = 0.5f;
        tOwned<FcEmitter> emitter = StartEmitter(settings, placement);
        std::vector<float> values;
        ForEachLive(*emitter, [&](const FsParticle& p) {
            values.insert(values.end(), {p.velocity.x, p.velocity.y, p.velocity.z, p.inverse_mass});
        });
        return values;
    };
    EXPECT_EQ(burst(5), burst(5));
    EXPECT_NE(burst(5), burst(6));
}

TEST_F(ParticleTest, NoTrailAfterATeleport)
{
    // The second step at rate 50 makes three births, born 2/3, 1/3 and 0 of
    // the step ago.
    struct Case {
        bool restarted;
        float xs[3];
    } cases[] = {
        {false, {100.0f / 3.0f, 200.0f / 3.0f, 100.0f}}, // spread along the jump
        {true, {100.0f, 100.0f, 100.0f}},                 // switched off and on: all at the new place
    };
    for (const Case& c : cases) {
        FsEmitterSettings* settings = FsEmitterSettings::Create();
        settings->speed_initial = 0.0f;
        tOwned<FcEmitter> emitter = StartEmitter(settings);
        // Makes two births and leaves 0.01 s over. The next 0.05 s brings that to 0.06 s, enough
        // for three births.
        emitter->Step(0.05f);
        const u32 before = emitter->live_count;
        if (c.restarted) {
            // Switching off drops the transform history, so the next step has no old place to
            // spread its births from.
            emitter->SetActive(false);
            emitter->SetActive(true);
        }
        emitter->SetTransform(PointAt({100.0f, 0.0f, 0.0f}));
        emitter->Step(0.05f);
        ASSERT_EQ(emitter->live_count - before, 3u);
        u32 n = 0;
        ForEachLive(*emitter, [&](const FsParticle& p) {
            // The ring is walked from the oldest to the youngest, so the first particles belong to
            // the earlier step and the new births follow in order. Nothing retires within 0.1 s,
            // which keeps this numbering right.
            if (n >= before) {
                EXPECT_NEAR(p.position.x, c.xs[n - before], 1e-4f) << c.restarted << " birth " << n - before;
            }
            ++n;
        });
    }
}

TEST_F(ParticleTest, AnInactiveEmitterAgesOutAndGivesItsBlocksBack)
{
    FsEmitterSettings* settings = FsEmitterSettings::Create();
    tOwned<FcEmitter> emitter = StartEmitter(settings);
    for (int i = 0; i < 10; ++i) {
        emitter->Step(0.05f);
    }
    // Ten steps of 0.05 s at 50 a second make 25 births, and none has reached the age limit of 1 s
    // yet.
    ASSERT_EQ(emitter->live_count, 25u);
    emitter->SetActive(false);
    EXPECT_TRUE(emitter->reset_transform_history);
    EXPECT_TRUE(emitter->reset_velocity_history);
    const float accumulator = emitter->emission_accumulator;
    FcVector firstPosition = emitter->head->position;
    // The oldest particle is about 0.475 s old here and passes the limit in this step, while the
    // youngest reaches only about 0.58 s. The following 0.6 s takes that one past the limit as
    // well.
    emitter->Step(0.58f);
    // An inactive emitter collects no time, so switching it on again does not release births for
    // the pause.
    EXPECT_EQ(emitter->emission_accumulator, accumulator);
    EXPECT_LT(emitter->live_count, 25u);
    EXPECT_NE(emitter->head->position.z, firstPosition.z) << "particles keep moving";
    emitter->Step(0.6f);
    EXPECT_EQ(emitter->live_count, 0u);
    // The blocks go back to the pool when the last particle retires, without waiting for the
    // emitter to be destroyed.
    EXPECT_EQ(emitter->block_count, 0u);
    EXPECT_EQ(emitter->head, nullptr);
    EXPECT_EQ(FcParticlePool::Instance().GetUsedCount(), 0u);
}

TEST_F(ParticleTest, RetirementKeepsBirthOrder)
{
    FsEmitterSettings* settings = MakeEmitterSettings(1.0f, 50.0f);
    tOwned<FcEmitter> emitter = StartEmitter(settings);
    emitter->Step(0.05f);
    ASSERT_EQ(emitter->live_count, 2u);
    // The younger particle is past the limit, the older one not yet: neither
    // goes before the older one.
    FsParticle* older = emitter->head;
    FsParticle* younger = emitter->NextSlot(older);
    older->age = 0.2f;
    younger->age = 5.0f;
    // Stops further births, which would otherwise hide a retirement in the count. The emitter
    // holds this same settings object, so the change takes effect at once.
    settings->emission_rate = 0.0f;
    // Retirement looks at the head and stops at the first particle still within the limit. The
    // head is 0.3 s old after this step, so the younger one behind it stays although it is 5.1 s
    // old.
    emitter->Step(0.1f);
    EXPECT_EQ(emitter->live_count, 2u);
    // With the next step the head is 1.05 s old and goes. The younger particle then becomes the
    // head and goes in the same step.
    older->age = 0.95f;
    emitter->Step(0.1f);
    EXPECT_EQ(emitter->live_count, 0u);
}

TEST_F(ParticleTest, MotionDragForceAndBounds)
{
    FsEmitterSettings* settings = MakeEmitterSettings(0.0f, 0.0f, 1);
    settings->force = {0.0f, -10.0f, 0.0f};
    settings->drag = 0.5f;
    settings->speed_initial = 4.0f;
    tOwned<FcEmitter> emitter = StartEmitter(settings, PointAt({1.0f, 2.0f, 3.0f}));
    // A reference into the ring, so it shows the values of each later step. It holds as long as
    // the particle does not retire, and with an age limit of 0 it does not.
    FsParticle& p = *emitter->head;
    EXPECT_EQ(p.velocity, (FcVector{0.0f, 0.0f, 4.0f}));
    // In z, 4 x 0.95 = 3.8 and 3 + 3.8 x 0.1 = 3.38. In y, -10 x 0.1 = -1 and 2 - 0.1 = 1.9. The
    // new velocity does the moving, not the old one.
    emitter->Step(0.1f);
    // velocity x (1 - 0.5 x 0.1), plus force x 0.1, then moved by it.
    EXPECT_FLOAT_EQ(p.velocity.z, 3.8f);
    EXPECT_FLOAT_EQ(p.velocity.y, -1.0f);
    EXPECT_FLOAT_EQ(p.position.z, 3.38f);
    EXPECT_FLOAT_EQ(p.position.y, 1.9f);
    ASSERT_TRUE(emitter->bounds.valid);
    // The box covers the starting place as well as the new one, with 0.5 added all round. In y it
    // runs from 1.9 - 0.5 = 1.4 to 2 + 0.5 = 2.5.
    EXPECT_FLOAT_EQ(emitter->bounds.xmin, 0.5f);
    EXPECT_FLOAT_EQ(emitter->bounds.xmax, 1.5f);
    EXPECT_FLOAT_EQ(emitter->bounds.ymin, 1.4f);
    EXPECT_FLOAT_EQ(emitter->bounds.ymax, 2.5f);
    EXPECT_FLOAT_EQ(emitter->bounds.zmin, 2.5f);
    EXPECT_FLOAT_EQ(emitter->bounds.zmax, 3.88f);
    EXPECT_EQ(emitter->Spawn(0.0f, 0.0f), nullptr) << "the ring of one particle is full";

    // A mass of 0 or less feels no force.
    FsEmitterSettings* massless = MakeEmitterSettings(0.0f, 0.0f, 1);
    massless->mass_initial = 0.0f;
    massless->force = {0.0f, -10.0f, 0.0f};
    tOwned<FcEmitter> floating = StartEmitter(massless);
    floating->Step(0.1f);
    // The inverse mass is set to 0 instead of dividing by zero. Force has no effect through it, so
    // the velocity stays as it was at birth.
    EXPECT_EQ(floating->head->inverse_mass, 0.0f);
    EXPECT_EQ(floating->head->velocity, (FcVector{0.0f, 0.0f, 1.0f}));
}

TEST_F(ParticleTest, ACopyOwnsItsSettingsAndNoBlocks)
{
    FsEmitterSettings* settings = FsEmitterSettings::Create();
    settings->emission_rate = 20.0f;
    tOwned<FcEmitter> source = StartEmitter(settings, PointAt({1.0f, 0.0f, 0.0f}), "copied");
    source->local_offset = {1.0f, 2.0f, 3.0f};
    source->pre_age = 0.25f;
    source->Step(0.5f);
    ASSERT_NE(source->block_count, 0u);
    tOwned<FcEmitter> copy(static_cast<FcEmitter*>(source->Clone()));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->p_settings, nullptr);
    // The copy has a settings object of its own, so destroying either emitter leaves the other's
    // settings in place.
    EXPECT_NE(copy->p_settings, source->p_settings);
    EXPECT_EQ(copy->p_settings->emission_rate, 20.0f);
    EXPECT_EQ(copy->buffer_size, source->buffer_size);
    EXPECT_EQ(copy->local_offset, source->local_offset);
    EXPECT_EQ(copy->pre_age, 0.25f);
    EXPECT_EQ(copy->current_transform, source->current_transform);
    EXPECT_EQ(copy->bounds, source->bounds);
    EXPECT_EQ(copy->emission_accumulator, source->emission_accumulator);
    // Particles and blocks are not copied: two emitters holding the same run would both release
    // it. The copy takes its own run with its first birth.
    EXPECT_EQ(copy->block_count, 0u);
    EXPECT_EQ(copy->head, nullptr);
    EXPECT_EQ(copy->live_count, 0u);
    copy->Step(0.5f);
    EXPECT_NE(copy->block_count, 0u);
    EXPECT_NE(copy->first_block, source->first_block);
    const u32 held = FcParticlePool::Instance().GetUsedCount();
    source.reset();
    // The source's ring fits in one block, so exactly one comes back and the copy keeps its own.
    EXPECT_EQ(FcParticlePool::Instance().GetUsedCount(), held - 1);
}

TEST_F(ParticleTest, SettingsFromFilesOrTheDefaults)
{
    tSettingsFiles files("particle-emitter-settings");
    tOwned<FsEmitterSettings> stored(MakeEmitterSettings(2.0f, 30.0f));
    stored->direction_cone_angle = 45.0f;
    stored->force = {0.0f, -1.0f, 0.0f};
    files.WriteBinary("particles/spray.fab", stored.get());
    files.Mount();

    // Taken while stored is alive, so that object is part of the baseline. The count then stays at
    // one more through every load, which shows that LoadSettings destroys the settings it
    // replaces.
    const u32 before = FsEmitterSettings::GetStaticClass()->GetLiveInstances();
    tOwned<FcEmitter> emitter(FcEmitter::Create());
    struct Case {
        const char* name;
        float rate;
        float cone;
    } cases[] = {
        {"PARTICLES\\Spray.ptl", 30.0f, 45.0f},
        {"particles/spray", 30.0f, 45.0f},
        {"particles/missing.fab", 50.0f, 0.0f},
    };
    for (const Case& c : cases) {
        emitter->LoadSettings(c.name);
        ASSERT_NE(emitter->p_settings, nullptr) << c.name;
        EXPECT_EQ(emitter->p_settings->emission_rate, c.rate) << c.name;
        EXPECT_EQ(emitter->p_settings->direction_cone_angle, c.cone) << c.name;
        EXPECT_EQ(FsEmitterSettings::GetStaticClass()->GetLiveInstances(), before + 1) << "one settings object";
    }
    emitter->LoadSettings("particles/spray.fab");
    // Start is given the settings the emitter already holds, so it must not destroy them as the
    // old ones before it reads them.
    emitter->Start("", emitter->p_settings, PointAt({}));
    EXPECT_EQ(emitter->buffer_size, 62u);
}

TEST_F(ParticleTest, AnEmitterReadFromAFileMakesItsBurst)
{
    tOwned<FcEmitter> written(FcEmitter::Create());
    written->p_settings = MakeEmitterSettings(0.0f, 0.0f, 30);
    // Set by hand, because Start is not called on this emitter. The 30 live particles found later
    // must therefore have been made while the file was read.
    written->buffer_size = 30;
    tbBytes bytes;
    ASSERT_TRUE(WriteObjectFile(written.get(), bytes));
    tOwned<FcEmitter> read(CastObject<FcEmitter>(ReadObjectFile(bytes, FcEmitter::GetStaticClass())));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->live_count, 30u);
    EXPECT_EQ(read->current_transform, FcTransform{});
    // A capacity beyond what the pool can hold takes no blocks.
    read->Reset();
    // Adding the ring's spare slot to this capacity goes past what 32 bits hold. The request has
    // to be refused, not taken for a tiny one.
    read->buffer_size = 0xFFFFFFFFu;
    EXPECT_EQ(read->Spawn(0.0f, 0.0f), nullptr);
    // 9,900 particles need 9,901 slots and so 100 blocks, one more than the pool hands out. With
    // 9,899 the ring has exactly 9,900 slots, which fill the 99 blocks.
    read->buffer_size = 9900;
    EXPECT_EQ(read->Spawn(0.0f, 0.0f), nullptr);
    read->buffer_size = 9899;
    EXPECT_NE(read->Spawn(0.0f, 0.0f), nullptr);
    EXPECT_EQ(read->block_count, 99u);
}
