// The visor drops: the drop rate of a splash and of spray from blades ahead,
// the emitter's pace, what a paused or inactive effect leaves alone, and how
// drops slide.
#include "core/random/FcRandomGenerator.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "tests/track/TrackTestSupport.h"
#include "track/effects/qcVisorEffects.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace {

// A blade that counts how often its position is asked for.
class tCountedBlade : public qcBladeProxy {
public:
    // The override passes the real position through, so the visor behaves as with a plain blade
    // while each request made through the virtual call is counted.
    const FcVector* GetPosition() const override
    {
        // Counting comes first and does not touch the result.
        ++asked;
        return qcBladeProxy::GetPosition();
    }
    // Mutable because GetPosition is const and still has to count.
    mutable u32 asked = 0;
};

// Each test gets a fresh track, an own blade at the origin at rest over surface 0, and an active
// visor bound to both. Blade() registers further blades on the same track, which is where the
// visor finds the ones ahead.
class VisorEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared generator supplies the jitter, so a fixed seed makes every run draw the same
        // values.
        FcRandomGenerator::Shared().Reset(5);
        track = qcClientTrack::Create();
        own = Blade({0, 0, 0}, 0.0f, 0);
        visor = qcVisorEffects::Create();
        ASSERT_NE(visor, nullptr);
        ASSERT_NE(visor->p_water_settings, nullptr);
        visor->track = track;
        visor->blade = own;
        // A created visor starts inactive, and an inactive one leaves its emitter alone in Update.
        visor->active = true;
        FsCameraFrame camera;
        visor->SetCamera(camera);
    }
    void TearDown() override
    {
        // The visor goes first because it holds pointers to the own blade and the track.
        visor->Destroy();
        for (qcBladeProxy* b : blades) {
            b->Destroy();
        }
        // The blades are already destroyed here, so the list is emptied before the track goes and
        // no stale entry is left in it.
        track->proxies.count = 0;
        track->Destroy();
    }
    // A blade at a place, moving along +z at a scaled speed, over a surface.
    qcBladeProxy* Blade(const FcVector& at, float scaledSpeed, s32 surface, s32 previous = 1)
    {
        // Every blade is a counting one, which is what makes the casts to tCountedBlade in the
        // loop test valid.
        qcBladeProxy* b = new (std::nothrow) tCountedBlade;
        b->display_state.position = at;
        // The visor's speeds are velocity times 2.25, so the division lets tests write the scaled
        // figure: 250 here becomes a velocity of about 111.1.
        b->display_state.velocity = FcVector{0, 0, scaledSpeed / 2.25f};
        b->surface_type = surface;
        b->previous_surface_type = previous;
        blades.push_back(b);
        // Eight slots are enough for the fullest test, which registers seven blades: the own one,
        // five cases and a last one. The append below does not check the capacity, so a test with
        // more must raise it.
        track->proxies.SetCapacity(8);
        track->proxies.items[track->proxies.count++] = b;
        return b;
    }
    // The jitter the next update draws.
    static float NextJitter()
    {
        // Drawing from a copy leaves the shared generator where it was, so the next Update draws
        // this very number. Call it right before that Update, with no other draw in between.
        FcRandomGenerator copy;
        copy.CopyStateFrom(FcRandomGenerator::Shared());
        // Maps a draw of 0 to -0.05 and a draw of Max() to +0.05.
        return -0.05f + 0.1f * (static_cast<float>(copy.NextU32()) / static_cast<float>(copy.Max()));
    }

    qcClientTrack* track = nullptr;
    qcBladeProxy* own = nullptr;
    qcVisorEffects* visor = nullptr;
    std::vector<qcBladeProxy*> blades;
};

TEST_F(VisorEffects, EnteringWaterFastSplashesForOneFrame)
{
    struct Case {
        float speed;
        s32 surface, previous;
        float base; // before the jitter
    };
    // A splash needs surface 1 now, another surface before and enough speed: 250 passes and 200
    // does not. Staying on surface 1 gives nothing, nor does entering surface 2. The base does not
    // grow with speed, as 900 still gives 0.2.
    const Case cases[] = {
        {250.0f, 1, 0, 0.2f}, {250.0f, 1, 1, 0.0f}, {200.0f, 1, 0, 0.0f}, {250.0f, 2, 0, 0.0f}, {900.0f, 1, 3, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        own->display_state.velocity = FcVector{0, 0, c.speed / 2.25f};
        own->surface_type = c.surface;
        own->previous_surface_type = c.previous;
        // Jitter is added only to a rate above zero, so the dry cases expect exactly their base of
        // 0.
        const float jitter = c.base != 0.0f ? NextJitter() : 0.0f;
        visor->Update(0.02f);
        EXPECT_NEAR(visor->rate, c.base + jitter, 1e-6f);
        // The emitter runs at twenty times the rate: a rate of 0.2 becomes an emission rate of 4.
        EXPECT_NEAR(visor->p_water_settings->emission_rate, visor->rate * 20.0f, 1e-5f);
    }
}

TEST_F(VisorEffects, SprayFromBladesAheadOverWater)
{
    // Spray counts only with slipstream. The own blade is at rest and was already over surface 1,
    // so no splash mixes into the rate.
    own->display_state.slipstream = 1.0f;
    own->surface_type = 1;
    own->previous_surface_type = 1;
    struct Case {
        const char* name;
        FcVector at;
        float speed;
        s32 surface;
        float base;
    };
    // Only the first case sprays, with 0.5 x 140/190, about 0.368. Each of the others breaks one
    // condition: too near, too far, wrong surface or too slow.
    const Case cases[] = {
        {"150 away at 500", {0, 0, 150}, 500.0f, 1, 0.5f * (140.0f / 190.0f)},
        {"5 away", {0, 0, 5}, 700.0f, 1, 0.0f},
        {"650 away", {0, 0, 650}, 700.0f, 1, 0.0f},
        {"not over water", {0, 0, 150}, 500.0f, 0, 0.0f},
        {"slow", {0, 0, 150}, 300.0f, 1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The blade stays in the track's list until TearDown, so later cases still loop over it.
        qcBladeProxy* other = Blade(c.at, c.speed, c.surface);
        const float jitter = c.base != 0.0f ? NextJitter() : 0.0f;
        visor->Update(0.02f);
        EXPECT_NEAR(visor->rate, c.base + jitter, 1e-5f);
        other->surface_type = 0; // out of the way of the next case
    }
    // Without slipstream nobody ahead counts.
    own->display_state.slipstream = 0.0f;
    // Faster than the first case at the same distance, so only the missing slipstream can bring
    // the rate to exactly 0.
    Blade({0, 0, 150}, 700.0f, 1);
    visor->Update(0.02f);
    EXPECT_EQ(visor->rate, 0.0f);
}

TEST_F(VisorEffects, TheLoopOverBladesStopsOnceTheRateReachesOne)
{
    own->display_state.slipstream = 1.0f;
    own->surface_type = 1;
    // Both blades are equal, and one alone is enough to bring the rate to one. List order decides
    // which of them is looked at.
    qcBladeProxy* first = Blade({0, 0, 300}, 800.0f, 1);
    qcBladeProxy* second = Blade({0, 0, 300}, 800.0f, 1);
    visor->Update(0.02f);
    EXPECT_EQ(static_cast<tCountedBlade*>(first)->asked, 1u);
    // A count of zero shows that the loop ended before the second blade, not merely that its share
    // was dropped.
    EXPECT_EQ(static_cast<tCountedBlade*>(second)->asked, 0u);
    EXPECT_LE(visor->rate, 1.0f);
    // The base is 1 and the jitter at least -0.05, which gives the lower limit of 0.95. A positive
    // jitter is cut off at 1.
    EXPECT_GE(visor->rate, 0.95f);
}

TEST_F(VisorEffects, ThePaceOfTheEmitterAndThePausedOrInactiveFrames)
{
    own->surface_type = 1;
    own->previous_surface_type = 0;
    own->display_state.velocity = FcVector{0, 0, 700.0f / 2.25f};
    // A long age limit keeps drops from expiring, so a changed count could come only from an
    // update that should have done nothing.
    visor->p_water_settings->age_limit = 10.0f;
    // The splash rate lies between 0.15 and 0.25, so the emission rate is 3 to 5 and half a second
    // yields at least one drop.
    visor->Update(0.5f);
    const u32 live = visor->GetEmitter()->live_count;
    EXPECT_GT(live, 0u);
    EXPECT_EQ(visor->drops.live_count, live);
    EXPECT_EQ(visor->drops.emitter, visor->GetEmitter());
    EXPECT_EQ(visor->drops.opacity, &visor->water_alpha);

    struct Case {
        float dt;
        bool active;
    };
    // Zero time, negative time and an inactive visor with a valid time step must all leave the
    // emitter as it is.
    const Case still[] = {{0.0f, true}, {-0.1f, true}, {0.5f, false}};
    for (const Case& c : still) {
        visor->active = c.active;
        // Sets up the splash again, so a frame that wrongly ran would emit or move drops.
        own->previous_surface_type = 0;
        // Taken by value, since a reference into the particle would change along with it.
        const FcVector first = visor->GetEmitter()->head->position;
        // A wrong count on purpose: the update must write the emitter's count back even when it
        // moves nothing.
        visor->drops.live_count = 999;
        visor->Update(c.dt);
        EXPECT_EQ(visor->GetEmitter()->live_count, live);
        EXPECT_EQ(visor->GetEmitter()->head->position, first);
        EXPECT_EQ(visor->drops.live_count, live);
    }
    // Reset removes the live drops and also stops the emission, so no drops follow from the old
    // rate.
    visor->Reset();
    EXPECT_EQ(visor->GetEmitter()->live_count, 0u);
    EXPECT_EQ(visor->p_water_settings->emission_rate, 0.0f);
}

TEST_F(VisorEffects, DropsSlideOutwardBySizeAndOnlySinkAtRest)
{
    // Drops to slide: a splash's worth, laid out by hand.
    own->surface_type = 1;
    own->previous_surface_type = 0;
    own->display_state.velocity = FcVector{0, 0, 700.0f / 2.25f};
    visor->p_water_settings->age_limit = 10.0f;
    // One second at an emission rate of at least 3 gives the two or more drops needed below.
    visor->Update(1.0f);
    FcEmitter* e = visor->GetEmitter();
    ASSERT_GE(e->live_count, 2u);
    const auto lay = [&](float size) {
        // Live particles run from head up to, but not including, tail. NextSlot has to do the
        // stepping, as the slots belong to the emitter.
        for (FsParticle* p = e->head; p != e->tail; p = e->NextSlot(p)) {
            p->position = FcVector{0.6f, 0.9f, 0.0f};
            p->size_offset = size;
        }
    };
    const auto slide = [&](float size) {
        lay(size);
        // The same seed before each slide gives equal random draws, so results differ only by size
        // and velocity.
        FcRandomGenerator::Shared().Reset(3);
        visor->SlideDrops(0.1f);
        return e->head->position;
    };
    // Heading straight into the view: the focus is (0, 0.5).
    const FcVector small = slide(0.0f);
    const FcVector large = slide(0.01f);
    const FcVector larger = slide(0.5f);
    EXPECT_GT(large.x, 0.6f);
    // A drop of size offset 0 moves half as far from the focus as one of 0.01, on both axes.
    EXPECT_NEAR(small.x - 0.6f, (large.x - 0.6f) * 0.5f, 1e-6f);
    EXPECT_NEAR(small.y - 0.9f, (large.y - 0.9f) * 0.5f, 1e-6f);
    // The effect of size is capped: 0.5 slides no farther than 0.01.
    EXPECT_EQ(larger, large);

    // Without velocity there is no outward push, so x stays exactly 0.6 and y sinks by 0.01 x 0.1
    // = 0.001 to 0.899.
    own->display_state.velocity = FcVector{};
    const FcVector resting = slide(0.01f);
    EXPECT_EQ(resting.x, 0.6f);
    EXPECT_NEAR(resting.y, 0.9f - 0.01f * 0.1f, 1e-7f);
}

TEST_F(VisorEffects, TheCameraAxesAreInvertedAndAFlatFrameKeepsTheLastInverse)
{
    FsCameraFrame turned;
    ASSERT_TRUE(FsCameraFrame::LookAt(turned, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, 1.0f));
    visor->SetCamera(turned);
    // Rows right, up, forward: (0,0,-1), (0,1,0), (1,0,0); its inverse is
    // its transpose.
    const FcMatrix3x3& inv = visor->inverse_view_axes;
    // Row by row, the transpose of the axes above: the first row collects the x parts 0, 0 and 1.
    const float expected[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    const float got[9] = {inv.m00, inv.m01, inv.m02, inv.m10, inv.m11, inv.m12, inv.m20, inv.m21, inv.m22};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(got[i], expected[i], 1e-6f) << i;
    }
    // Axes that span nothing have no inverse: the last one stays rather
    // than a division by zero.
    FsCameraFrame flat = turned;
    // All three axes zero make the determinant zero.
    flat.right = flat.up = flat.forward = FcVector{};
    visor->SetCamera(flat);
    const FcMatrix3x3& kept = visor->inverse_view_axes;
    const float now[9] = {kept.m00, kept.m01, kept.m02, kept.m10, kept.m11, kept.m12, kept.m20, kept.m21, kept.m22};
    for (int i = 0; i < 9; ++i) {
        // Compared with the same expected values as before, so neither a zero nor an identity
        // matrix would pass.
        EXPECT_NEAR(now[i], expected[i], 1e-6f) << i;
    }
}

TEST(VisorEffectsAlone, StartsQuietAndCannotBeCopied)
{
    qcVisorEffects* visor = qcVisorEffects::Create();
    EXPECT_FALSE(visor->active);
    EXPECT_EQ(visor->rate, 0.0f);
    // Drops are fully opaque at 1, half faded at 2.5 and gone at 3.
    EXPECT_FLOAT_EQ(visor->water_alpha.Evaluate(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(visor->water_alpha.Evaluate(2.5f), 0.5f);
    EXPECT_FLOAT_EQ(visor->water_alpha.Evaluate(3.0f), 0.0f);
    visor->Update(0.1f); // no blade: nothing but the count
    EXPECT_EQ(visor->drops.live_count, 0u);
    // Cloning yields null instead of a second visor.
    EXPECT_EQ(visor->Clone(), nullptr);
    visor->Destroy();
}

} // namespace
