// Blades driven for many steps: on an endless flat floor, where the tuning
// alone decides the terminal speed and the ride height, and round the
// generated oval.
#include "sim/blade/qcBladeSim.h"

#include "core/maths/FsRay.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAISegment.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "tests/sim/BladeTestSupport.h"
#include "tests/sim/GeneratedTrackSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const qsSimFrame kFrame60 = qsSimFrame::FromSeconds(1.0f / 60.0f);

// What the ground probe reports over a flat floor at y = 0: the pads lie in
// the body's y = 0 plane, so they are the blade's height above it.
void ProbeFlatFloor(qcBladeSim& blade)
{
    blade.up_direction = {0.0f, 1.0f, 0.0f};
    blade.surface_normal = {0.0f, 1.0f, 0.0f};
    blade.ground_distance = blade.position.y;
}

// The speed at which the full thrust of a gear meets the forward air drag and
// the hover drag of a blade flying straight (the revs follow the speed up to
// the top of the curve).
float TerminalSpeed(const qcPhysicsModel& m, const qcBladeSim& b, bool highGear)
{
    const FcUnitCurve& curve = highGear ? m.high_gear : m.low_gear;
    const float ratio = highGear ? m.high_gear_ratio : m.low_gear_ratio;
    auto surplus = [&](float v) {
        const float thrust = curve.Evaluate(std::fmin(v / m.max_rpm * ratio, 1.0f)) * m.engine_thrust * b.thrust_stat;
        const float drag = m.air_density * m.airframe_drag_z_front * std::pow(v, m.normal_drag_power_z) / b.speed_stat;
        return thrust - drag - 200.0f;
    };
    float lo = 1.0f;
    float hi = 5000.0f;
    for (int i = 0; i < 60; ++i) {
        const float mid = 0.5f * (lo + hi);
        (surplus(mid) > 0.0f ? lo : hi) = mid;
    }
    return lo;
}

// Where the hover spring carries the blade's weight.
float RideHeight(const qcPhysicsModel& m, const qcBladeSim& b)
{
    const float h = b.hover_clearance + m.antigrav_ride_height;
    return h * (1.0f - m.gravitational_constant * b.mass / (m.antigrav_stiffness * qcBladeSim::kBaseMass));
}

// What the ground probe reports on a track (a ray down the floor normal of
// the blade's AI section against the triangles of its segment and the
// segments beside it), standing in for the track collision pass.
void ProbeTrack(qcBladeSim& blade, const qcCommonTrack& track)
{
    const FcVector n = blade.cursor.p_segment->planes[qcAISegment::kFloor].n;
    blade.surface_normal = n;
    blade.up_direction = n;
    blade.ground_distance = 20.0f;
    if (blade.segment == nullptr) {
        return;
    }
    const FsRay ray{blade.position, n * -1.0f, 20.0f};
    for (qcTrackSegment* segment : {blade.segment, blade.segment->p_next, blade.segment->p_prev}) {
        qsTrackContact contact;
        if (track.QueryContact(contact, ray, segment, false)) {
            blade.ground_distance = contact.t * 20.0f;
            blade.up_direction = contact.normal;
            return;
        }
    }
}

// Puts the blade on the floor's centre line at the start of the section,
// nose along the track, at the given height.
void PlaceOnSection(qcBladeSim& blade, qcTrackSegment* segment, qcAISegment* section, float height)
{
    FcVector a;
    FcVector b;
    section->EvaluatePoint(0.5f, 1.0f, 0.0f, a);
    section->EvaluatePoint(0.5f, 1.0f, 1.0f, b);
    FcVector f = b - a;
    f.Normalise();
    const FcVector n = section->planes[qcAISegment::kFloor].n;
    const FcVector side = n.Cross(f);
    FcQuaternion q;
    q.SetFromMatrix({side.x, side.y, side.z, n.x, n.y, n.z, f.x, f.y, f.z});
    q.Normalise();
    PlaceBlade(blade, a + n * height, q, {}, height);
    blade.segment = segment;
    blade.cursor.p_segment = section;
    blade.SetPosition(blade.position);
}

// Steers for a point on the centre line a little ahead, measured from the
// direction of travel, at full throttle.
void FullThrottleAlongTheCentreLine(qcBladeSim& b, qcYoke& y)
{
    y.throttle.value = 1.0f;
    qsAISegmentCursor ahead = b.cursor;
    const float look = 20.0f + 0.3f * b.velocity.Length();
    const float offsets[2] = {0.0f, 0.0f};
    FcVector target;
    PointAtTrackDistance(ahead, WrapTrackDistance(b.cursor.lap_distance + look * TrackDistanceScale), offsets, target);
    FcVector heading = b.velocity;
    if (heading.Length() < 1.0f) {
        FcQuaternion::RotateVector(heading, {0, 0, 1}, b.orientation);
    }
    heading.Normalise();
    const FcVector side = b.up_direction.Cross(heading);
    const FcVector to = target - b.position;
    y.steer.value = std::fmax(-1.0f, std::fmin(1.0f, 6.0f * std::atan2(to.Dot(side), to.Dot(heading))));
}

}  // namespace

TEST(BladeDriving, OnAFlatFloorABladeHoversAtItsRideHeightAndReachesTheTerminalSpeedOfItsTuning)
{
    ScopedPhysicsModel model;
    SeedSharedRandom(7);
    // The numbers of the default tuning, worked out by hand: at the top of
    // the high gear's curve the thrust is 2.45 x 1500 x the thrust stat; less
    // the 200 of hover drag it meets the air drag 0.3 x 0.4 x v^1.65 / the
    // speed stat at v = (3475 / 0.12)^(1 / 1.65) = 505.95 for the standard
    // blade, (5312.5 x 1.25 / 0.12)^(1 / 1.65) = 749.14 for the fast one.
    // The hover spring carries the weight 200 x 40 at (2.238 + 4) x
    // (1 - 200 / 2373) = 5.7125 above the floor.
    struct Case {
        const char* what;
        float thrust_stat;
        float speed_stat;
        float terminal;
    } cases[] = {{"standard", 1.0f, 1.0f, 505.95f}, {"fast", 1.5f, 1.25f, 749.14f}};
    for (const Case& c : cases) {
        BladePtr blade = MakeLoadedBlade();
        blade->thrust_stat = c.thrust_stat;
        blade->speed_stat = c.speed_stat;
        EXPECT_NEAR(TerminalSpeed(*model, *blade, true), c.terminal, 0.01f) << c.what;
        EXPECT_NEAR(RideHeight(*model, *blade), 5.7125f, 1e-4f) << c.what;
        PlaceBlade(*blade, {0.0f, 8.0f, 0.0f}, Heading(0.4f), {}, 8.0f);

        // Idle: it settles at the ride height and stays where it is.
        for (int i = 0; i < 300; ++i) {
            ProbeFlatFloor(*blade);
            blade->Update(kFrame60, false);
        }
        EXPECT_NEAR(blade->position.y, RideHeight(*model, *blade), 0.02f) << c.what;
        EXPECT_NEAR(blade->position.x, 0.0f, 1e-3f) << c.what;
        EXPECT_NEAR(blade->position.z, 0.0f, 1e-3f) << c.what;

        // Full throttle, straight: it accelerates, changes up, and levels off.
        blade->yoke = MakeYoke(1.0f);
        float previous = 0.0f;
        bool accelerating = true;
        for (int i = 0; i < 60 * 10; ++i) {
            ProbeFlatFloor(*blade);
            blade->Update(kFrame60, false);
            if (i % 60 == 59) {
                accelerating &= blade->velocity.Length() > previous;
                previous = blade->velocity.Length();
            }
        }
        EXPECT_TRUE(accelerating) << c.what;
        EXPECT_TRUE(blade->high_gear) << c.what;
        for (int i = 0; i < 60 * 40; ++i) {
            ProbeFlatFloor(*blade);
            blade->Update(kFrame60, false);
        }
        const float terminal = TerminalSpeed(*model, *blade, true);
        EXPECT_NEAR(blade->velocity.Length(), terminal, terminal * 0.01f) << c.what;
        EXPECT_NEAR(blade->position.y, RideHeight(*model, *blade), 0.05f) << c.what;
        // Along the nose it was pointing at the start.
        EXPECT_NEAR(blade->velocity.x / blade->velocity.z, std::tan(0.4f), 1e-3f) << c.what;
        EXPECT_EQ(blade->rpm, 1.0f) << c.what;
    }
}

TEST(BladeDriving, TheSameInputsGiveTheSameRunBitForBit)
{
    ScopedPhysicsModel model;
    FcVector ends[2];
    for (FcVector& end : ends) {
        SeedSharedRandom(11);
        BladePtr blade = MakeLoadedBlade();
        blade->damage = 0.5f; // the steering drift draws from the generator
        PlaceBlade(*blade, {0.0f, 6.0f, 0.0f}, {}, {}, 6.0f);
        for (int i = 0; i < 600; ++i) {
            blade->yoke = MakeYoke(1.0f, 0.0f, std::sin(i * 0.01f));
            ProbeFlatFloor(*blade);
            blade->Update(kFrame60, false);
        }
        end = blade->position;
    }
    EXPECT_EQ(ends[0], ends[1]);
}

TEST(BladeDriving, RoundTheOvalAtFullThrottleABladeHoversSettlesAndLaps)
{
    LoadedDemoTrack loaded;
    loaded.Load("oval");
    ASSERT_NE(loaded.Track(), nullptr) << loaded.Error();
    const qcCommonTrack& track = *loaded.Track();
    ScopedPhysicsModel model;
    ScopedScriptedDrivers drivers;
    SeedSharedRandom(3);

    // The slowest blade the statistics allow: its terminal speed is one the
    // oval's half circles (radius 240) can be taken at.
    BladePtr blade = MakeLoadedBlade();
    blade->thrust_stat = 0.5f;
    blade->speed_stat = 0.5f;
    const float ride = RideHeight(*model, *blade);
    qcTrackSegment* first = track.GetFirstSegment();
    PlaceOnSection(*blade, first, first->GetFirstAISegment(), ride);
    blade->ai_flags = qcBladeSim::kAIThinks | qcBladeSim::kAIDrives;
    DriverOf(*blade)->SetScript(FullThrottleAlongTheCentreLine);

    const float halfWidth = 10.0f * TrackDistanceScale; // the oval's floor is 20 wide
    const float lapLength = track.ai_track_length;
    float lastDistance = blade->cursor.lap_distance;
    float speedAtSecond[5] = {};
    std::vector<int> lapSteps;
    std::vector<float> lapPeaks;
    float peak = 0.0f;
    float worstRide = 0.0f;
    const int steps = 60 * 75;
    for (int i = 1; i <= steps; ++i) {
        ProbeTrack(*blade, track);
        blade->Update(kFrame60, false);
        const float speed = blade->velocity.Length();
        if (i % 60 == 0 && i / 60 < 5) {
            speedAtSecond[i / 60] = speed;
        }
        ASSERT_LT(blade->ground_distance, 20.0f) << "off the floor after " << i << " steps";
        ASSERT_LT(std::fabs(blade->cursor.offset_x), halfWidth) << "beside the track after " << i << " steps";
        peak = std::fmax(peak, speed);
        // On the main straight, once moving, the blade rides at its height.
        if (i > 60 && blade->cursor.lap_distance > 0.5f && blade->cursor.lap_distance < 5.0f) {
            worstRide = std::fmax(worstRide, std::fabs(blade->ground_distance - ride));
        }
        if (blade->cursor.lap_distance < lastDistance - 0.5f * lapLength) {
            lapSteps.push_back(i);
            lapPeaks.push_back(peak);
            peak = 0.0f;
        }
        lastDistance = blade->cursor.lap_distance;
    }

    for (int s = 1; s < 5; ++s) {
        EXPECT_GT(speedAtSecond[s], speedAtSecond[s - 1] + 10.0f) << "second " << s;
    }
    EXPECT_LT(worstRide, 0.05f);
    ASSERT_GE(lapSteps.size(), 4u);
    // Lap after lap the same: the same time, the same top speed, just short
    // of the terminal speed of the gear it runs in (the straights end first).
    const float terminal = TerminalSpeed(*model, *blade, blade->high_gear);
    for (size_t lap = 2; lap < lapSteps.size(); ++lap) {
        const int time = lapSteps[lap] - lapSteps[lap - 1];
        const int previous = lapSteps[lap - 1] - lapSteps[lap - 2];
        EXPECT_NEAR(time, previous, previous / 100) << "lap " << lap;
        EXPECT_NEAR(lapPeaks[lap], lapPeaks[lap - 1], terminal * 0.01f) << "lap " << lap;
        EXPECT_LE(lapPeaks[lap], terminal * 1.001f) << "lap " << lap;
        EXPECT_GE(lapPeaks[lap], terminal * 0.97f) << "lap " << lap;
    }
}

TEST(BladeDriving, AHeldBladeOnTheOvalStaysPutAndDropsToItsRideHeight)
{
    LoadedDemoTrack loaded;
    loaded.Load("oval");
    ASSERT_NE(loaded.Track(), nullptr) << loaded.Error();
    const qcCommonTrack& track = *loaded.Track();
    ScopedPhysicsModel model;
    ScopedScriptedDrivers drivers;
    SeedSharedRandom(4);

    BladePtr blade(qcBladeSim::Create());
    blade->PostLoad();
    blade->state_flags = qcBladeSim::kHeld;
    const float ride = RideHeight(*model, *blade);
    qcTrackSegment* first = track.GetFirstSegment();
    PlaceOnSection(*blade, first, first->GetFirstAISegment(), ride + 3.0f);
    const FcVector start = blade->position;
    // Held on the grid the pilot may rev: it must not move the blade.
    blade->yoke = MakeYoke(0.5f, 0.0f, 1.0f);
    for (int i = 0; i < 60 * 8; ++i) {
        ProbeTrack(*blade, track);
        blade->Update(kFrame60, false);
        ASSERT_EQ(blade->position.x, start.x) << i;
        ASSERT_EQ(blade->position.z, start.z) << i;
    }
    EXPECT_EQ(blade->drop_stage, 3u);
    EXPECT_NEAR(blade->ground_distance, ride, 0.05f);
    EXPECT_EQ(DriverOf(*blade)->thinks, 0u);
}
