// Generated camera motion: the presets, the channels, the point
// specifications along the track, the placing of camera and look points,
// the unwrapping of angles, and the settling of a shot's beginning.
#include "cameras/motion/GeneratedCameraMotion.h"
#include "cameras/qcCameraDirector.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/track/qcCommonTrack.h"
#include "tests/cameras/CameraTestSupport.h"
#include "tests/sim/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float kDegree = 0.017453292f;
constexpr float kPi = std::numbers::pi_v<float>;

void ExpectSameChannel(const qsCameraChannel& a, const qsCameraChannel& b, const char* what)
{
    EXPECT_EQ(a.mode, b.mode) << what;
    EXPECT_EQ(a.value, b.value) << what;
    EXPECT_EQ(a.rate, b.rate) << what;
    EXPECT_EQ(a.speed_limit, b.speed_limit) << what;
    EXPECT_EQ(a.acceleration, b.acceleration) << what;
    EXPECT_EQ(a.start_delay, b.start_delay) << what;
}

// A straight track of four 10-long sections along z (x 0..2, y 0..1), lap
// 40 world units, current for the fixture's lifetime.
class StraightTrack {
public:
    StraightTrack() : m_previous(qcCommonTrack::GetCurrent()), m_track(MakeStraightTrack(4, 1))
    {
        qcCommonTrack::SetCurrent(m_track);
    }
    ~StraightTrack()
    {
        qcCommonTrack::SetCurrent(m_previous);
        m_track->Destroy();
    }
    StraightTrack(const StraightTrack&) = delete;
    StraightTrack& operator=(const StraightTrack&) = delete;

    qcAISegment* Section(u32 i) const { return m_track->segments[i]->GetFirstAISegment(); }
    float Length() const { return m_track->ai_track_length; }

private:
    qcCommonTrack* m_previous;
    qcCommonTrack* m_track;
};

qsAISegmentCursor At(qcAISegment* section, float lap_distance)
{
    qsAISegmentCursor cursor;
    cursor.p_segment = section;
    cursor.lap_distance = lap_distance;
    return cursor;
}

} // namespace

TEST(CameraPresets, OutOfRangeGivesTheDefaultsAlone)
{
    qsGeneratedCameraState zero;
    qsGeneratedCameraState beyond;
    zero.yaw.value = 5.0f;  // every base member is written
    zero.camera_point = {1.0f, 2.0f, 3.0f};
    zero.block.motion_type = 4;  // the block is not
    zero.phase = 0.5f;
    zero.LoadPreset(0);
    beyond.LoadPreset(17);
    const qsCameraChannel* channels[2][5] = {{&zero.yaw, &zero.pitch, &zero.roll, &zero.distance, &zero.zoom},
                                             {&beyond.yaw, &beyond.pitch, &beyond.roll, &beyond.distance, &beyond.zoom}};
    for (u32 i = 0; i < 5; ++i) {
        ExpectSameChannel(*channels[0][i], qsCameraChannel{}, "preset 0");
        ExpectSameChannel(*channels[1][i], qsCameraChannel{}, "preset 17");
    }
    for (const qsGeneratedCameraState* s : {&zero, &beyond}) {
        EXPECT_EQ(s->min_distance, 0.0f);
        EXPECT_EQ(s->max_distance, 500.0f);
        EXPECT_NEAR(s->min_field_of_view, 10.0f * kDegree, 1e-7f);
        EXPECT_NEAR(s->max_field_of_view, 90.0f * kDegree, 1e-7f);
        EXPECT_EQ(s->camera_point, FcVector{});
    }
    EXPECT_EQ(zero.block.motion_type, 4u);
    EXPECT_EQ(zero.phase, 0.5f);
}

TEST(CameraPresets, AnglesAndZoomOfEachKind)
{
    const float kMax = 3.40282347e38f;
    const struct Case {
        u32 preset;
        u32 angle_mode;
        float angle_speed;
        float angle_acceleration;
        u32 zoom_mode;
        float zoom_speed;
        float zoom_delay;
        float min_fov_degrees;
    } cases[] = {
        {1, 3, 5, 0.5f, 0, 0, 0, 10},       {2, 3, 10, 3, 2, 0.6f, 0, 10},
        {3, 3, 10, 3, 2, 0.6f, 1, 3},       {8, 3, 50, 10, 0, 0, 0, 10},
        {9, 3, 50, 10, 2, 1.0f, 0, 10},     {11, 1, kMax, kMax, 0, 0, 0, 10},
        {12, 1, kMax, kMax, 1, kMax, 0, 3}, {15, 1, kMax, kMax, 2, 0.6f, 1, 6},
        {16, 1, kMax, kMax, 1, kMax, 0, 10},
    };
    for (const Case& c : cases) {
        qsGeneratedCameraState state;
        state.LoadPreset(c.preset);
        for (const qsCameraChannel* angle : {&state.yaw, &state.pitch, &state.roll}) {
            EXPECT_EQ(angle->mode, c.angle_mode) << c.preset;
            EXPECT_EQ(angle->speed_limit, c.angle_speed) << c.preset;
            EXPECT_EQ(angle->acceleration, c.angle_acceleration) << c.preset;
        }
        EXPECT_EQ(state.zoom.mode, c.zoom_mode) << c.preset;
        EXPECT_EQ(state.zoom.speed_limit, c.zoom_speed) << c.preset;
        EXPECT_EQ(state.zoom.start_delay, c.zoom_delay) << c.preset;
        EXPECT_EQ(state.zoom.value, 0.0f) << c.preset;
        EXPECT_EQ(state.distance.mode, 0u) << c.preset;
        EXPECT_NEAR(state.min_field_of_view, c.min_fov_degrees * kDegree, 1e-7f) << c.preset;
    }
}

TEST(CameraChannel, SnapConstantRateAndStartDelay)
{
    // Zoom channels of three presets, from a camera's 1.2 toward 0.5.
    const struct Case {
        u32 preset;
        float elapsed;
        float value;  // after one 0.1 s update
    } cases[] = {
        {12, 0.0f, 0.5f},    // snaps
        {2, 0.0f, 1.14f},    // 0.6 rad/s
        {5, 0.5f, 1.2f},     // still inside its 1 s delay
        {5, 1.0f, 1.14f},    // then 0.6 rad/s
        {9, 0.0f, 1.1f},     // 1.0 rad/s
    };
    for (const Case& c : cases) {
        qsGeneratedCameraState state;
        state.LoadPreset(c.preset);
        state.zoom.value = 1.2f;
        state.zoom.Update(0.5f, 0.1f, c.elapsed, kDegree, kPi / 2, false);
        EXPECT_NEAR(state.zoom.value, c.value, 1e-6f) << c.preset << " at " << c.elapsed;
    }
    // A constant rate never passes its target.
    qsCameraChannel channel;
    channel.mode = qsCameraChannel::kConstant;
    channel.speed_limit = 10.0f;
    channel.value = 0.0f;
    channel.Update(0.3f, 0.1f, 0.0f, 0.0f, 0.0f, false);
    EXPECT_EQ(channel.value, 0.3f);
    EXPECT_NEAR(channel.rate, 3.0f, 1e-5f);
    // dt 0: the rate of a snap is 0, not a division by zero.
    channel.Update(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, true);
    EXPECT_EQ(channel.value, 1.0f);
    EXPECT_EQ(channel.rate, 0.0f);
}

TEST(GeneratedCameraMotion, YawTurnsTheShortWayRound)
{
    // Camera at the origin looking along yaw -3.0; the channel at 3.0 is
    // first moved to 3.0 - 2 pi, then moves up toward -3.0.
    qsGeneratedCameraState state;
    state.block.motion_type = 2;
    state.block.look.a = FcVector{std::sin(-3.0f), 0.0f, std::cos(-3.0f)} * 10.0f;
    state.block.look.b = state.block.look.a;
    state.yaw.mode = qsCameraChannel::kConstant;
    state.yaw.speed_limit = 0.5f;
    state.yaw.value = 3.0f;
    qsGeneratedCameraOutput out;
    UpdateGeneratedCamera(state, 0.1f, out, {}, 0.0f, false);
    EXPECT_NEAR(state.yaw.value, 3.0f - 2.0f * kPi + 0.05f, 1e-5f);
    for (int i = 0; i < 10; ++i) {
        UpdateGeneratedCamera(state, 0.1f, out, {}, 0.0f, false);
    }
    EXPECT_NEAR(state.yaw.value, -3.0f, 1e-5f);
}

TEST(GeneratedCameraMotion, CoincidentPointsKeepTheLookPointAhead)
{
    qsGeneratedCameraBlock block;
    block.motion_type = 2;  // both specs: blends of zero vectors
    qsTargetFrame frame;
    frame.position = {5.0f, 6.0f, 7.0f};
    FcVector camera;
    FcVector look;
    PlaceShotPoints(block, frame, frame, 0.0f, 1.0f, camera, look);
    EXPECT_EQ(camera, (FcVector{5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(look, (FcVector{5.0f, 6.0f, 7.001f}));

    // And the whole update gives a defined view direction.
    qsGeneratedCameraState state;
    state.LoadPreset(11);
    state.block = block;
    qsGeneratedCameraOutput out;
    UpdateGeneratedCamera(state, 0.0f, out, {}, 0.0f, true);
    EXPECT_TRUE(std::isfinite(state.yaw.value));
    EXPECT_TRUE(std::isfinite(state.pitch.value));
    EXPECT_NEAR(state.yaw.value, 0.0f, 1e-6f);
}

TEST(GeneratedCameraMotion, MotionTypesPlaceFromTheirFrames)
{
    qsTargetFrame a;
    a.position = {10.0f, 0.0f, 0.0f};
    a.rotation.SetFromAngles(kPi / 2, 0.0f, 0.0f);  // forward is world +x
    qsTargetFrame b;
    b.position = {0.0f, 0.0f, 20.0f};
    qsGeneratedCameraBlock block;
    block.camera.a = block.camera.b = {0.0f, 1.0f, -2.0f};
    block.look.a = block.look.b = {0.0f, 0.0f, 5.0f};
    const struct Case {
        u32 type;
        FcVector camera;
        FcVector look;
    } cases[] = {
        {1, {8.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 25.0f}},    // look from the second frame
        {2, {8.0f, 1.0f, 0.0f}, {15.0f, 0.0f, 0.0f}},    // both from the first
        {3, {10.0f, 1.0f, -2.0f}, {10.0f, 0.0f, 5.0f}},  // world axes at the first
        {4, {8.0f, 1.0f, 0.0f}, {13.0f, 1.0f, 0.0f}},    // look from the camera point
        {9, {-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}},  // places nothing
    };
    for (const Case& c : cases) {
        block.motion_type = c.type;
        FcVector camera{-1.0f, -1.0f, -1.0f};
        FcVector look{1.0f, 1.0f, 1.0f};
        PlaceShotPoints(block, a, b, 0.0f, 1.0f, camera, look);
        ExpectNear(camera, c.camera, 1e-5f, "camera");
        ExpectNear(look, c.look, 1e-5f, "look");
    }
}

TEST(GeneratedCameraMotion, ABlendOrTurnGoesOnPastItsEnd)
{
    qsCameraPointSpec spec;
    spec.a = {0.0f, 0.0f, 2.0f};
    spec.b = {4.0f, 0.0f, 0.0f};
    const FcMatrix3x3 axes;
    const qsAISegmentCursor track;
    spec.mode = qsCameraPointSpec::kBlend;
    ExpectNear(EvaluatePointSpec(spec, {}, axes, track, 0.5f), {2.0f, 0.0f, 1.0f}, 1e-6f, "blend");
    ExpectNear(EvaluatePointSpec(spec, {}, axes, track, 2.0f), {8.0f, 0.0f, -2.0f}, 1e-6f, "blend past b");
    spec.mode = qsCameraPointSpec::kTurn;
    // Half way round the quarter turn, half way from length 2 to 4.
    const float r = 3.0f * std::sqrt(0.5f);
    ExpectNear(EvaluatePointSpec(spec, {}, axes, track, 0.5f), {r, 0.0f, r}, 1e-5f, "turn");
    ExpectNear(EvaluatePointSpec(spec, {}, axes, track, 1.0f), {4.0f, 0.0f, 0.0f}, 1e-5f, "turn end");
}

TEST(GeneratedCameraMotion, AnArccosineOfADotJustPastOneStaysFinite)
{
    // Find a direction whose unit vector dotted with itself rounds above 1:
    // the turn between two equal directions must not be NaN.
    FcVector a;
    bool found = false;
    for (int i = 1; i < 20000 && !found; ++i) {
        a = {0.001f * i, 0.37f, 0.0013f * (i % 97) + 0.2f};
        FcVector unit = a;
        unit.Normalise();
        found = unit.Dot(unit) > 1.0f;
    }
    ASSERT_TRUE(found);
    qsCameraPointSpec spec;
    spec.mode = qsCameraPointSpec::kTurn;
    spec.a = a;
    spec.b = a;
    const FcVector p = EvaluatePointSpec(spec, {}, FcMatrix3x3{}, qsAISegmentCursor{}, 0.5f);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    ExpectNear(p, a, 1e-4f, "equal directions stay put");
}

TEST(GeneratedCameraMotion, AlongTheTrackTheOffsetWrapsOnce)
{
    StraightTrack track;
    qsCameraPointSpec spec;
    spec.mode = qsCameraPointSpec::kAlongTrack;
    spec.across = 0.5f;  // x 1
    spec.up = 0.5f;      // y 0.5
    const float w = TrackDistanceScale;
    const struct Case {
        u32 section;
        float lap_distance;  // world units
        float offset;        // world units
        float z;
    } cases[] = {
        {0, 5.0f, 10.0f, 15.0f},
        {3, 35.0f, 10.0f, 5.0f},    // past the lap's end: wraps to the start
        {0, 5.0f, -15.0f, 30.0f},   // before its start: wraps to the end
        {1, 12.0f, 40.0f, 12.0f},   // a whole lap adds nothing
        {1, 12.0f, 130.0f, 22.0f},  // whole laps drop out first
        {1, 12.0f, -80.0f, 12.0f},
    };
    for (const Case& c : cases) {
        spec.start_offset = spec.end_offset = c.offset;
        const FcVector p = EvaluatePointSpec(spec, {}, FcMatrix3x3{}, At(track.Section(c.section), c.lap_distance * w), 0.0f);
        ExpectNear(p, {1.0f, 0.5f, c.z}, 1e-3f, "point");
    }
}

TEST(GeneratedCameraMotion, AlongTheTrackFractionsAreHeldInsideAndProgressStops)
{
    StraightTrack track;
    qsCameraPointSpec spec;
    spec.mode = qsCameraPointSpec::kAlongTrack;
    spec.across = 0.0f;  // held at 0.15: x 0.3
    spec.up = 1.0f;      // held at 0.85: y 0.85
    spec.start_offset = 0.0f;
    spec.end_offset = 10.0f;
    const qsAISegmentCursor at = At(track.Section(0), 2.0f * TrackDistanceScale);
    const struct Case {
        u32 mode;
        float phase;
        float z;
    } cases[] = {
        {qsCameraPointSpec::kAlongTrack, 0.5f, 7.0f},
        {qsCameraPointSpec::kAlongTrack, 2.0f, 12.0f},       // keeps its end offset
        {qsCameraPointSpec::kFromTrackStart, 0.5f, 5.0f},    // from lap distance 0
        {qsCameraPointSpec::kFromTrackStart, 2.0f, 20.0f},   // goes on moving
    };
    for (const Case& c : cases) {
        spec.mode = c.mode;
        const FcVector p = EvaluatePointSpec(spec, {}, FcMatrix3x3{}, at, c.phase);
        ExpectNear(p, {0.3f, 0.85f, c.z}, 1e-3f, "point");
    }
}

TEST(GeneratedCameraMotion, WithoutATrackAlongTrackPointsStayAtTheOrigin)
{
    qcCommonTrack* previous = qcCommonTrack::GetCurrent();
    qcCommonTrack::SetCurrent(nullptr);
    qsCameraPointSpec spec;
    spec.mode = qsCameraPointSpec::kAlongTrack;
    spec.start_offset = spec.end_offset = 50.0f;
    const FcVector p = EvaluatePointSpec(spec, {3.0f, 4.0f, 5.0f}, FcMatrix3x3{}, qsAISegmentCursor{}, 0.5f);
    qcCommonTrack::SetCurrent(previous);
    EXPECT_EQ(p, (FcVector{3.0f, 4.0f, 5.0f}));
}

TEST(GeneratedCameraMotion, RandomFractionsOnlyForTrackModes)
{
    RestartRandom();
    for (u32 mode : {0u, 1u, 4u, 3u, 5u}) {
        qsCameraPointSpec spec;
        spec.mode = mode;
        spec.across = -1.0f;
        spec.up = 0.3f;
        ResolveRandomFractions(spec, 0.1f, 0.9f);
        if (mode == 3 || mode == 5) {
            EXPECT_GE(spec.across, 0.1f) << mode;
            EXPECT_LE(spec.across, 0.9f) << mode;
        } else {
            EXPECT_EQ(spec.across, -1.0f) << mode;
        }
        EXPECT_EQ(spec.up, 0.3f) << mode;
    }
    EXPECT_EQ(DrawsSinceRestart(), 2);
}

TEST(GeneratedCameraMotion, TwoTargetFramingWithEqualSizesUsesTheDistance)
{
    // Framing sizes 0.5 and 0.5: g = 0, so r = |v| and the zoom is set at
    // once to twice atan(6 / |v|), held within 20 to 30 degrees.
    qsGeneratedCameraState state;
    state.LoadPreset(12);
    state.block.motion_type = 6;
    state.block.framing_size = 0.5f;
    state.block.second_framing_size = 0.5f;
    state.block.camera.a = state.block.camera.b = {0.0f, 1.0f, 0.0f};
    state.zoom.value = 1.0f;
    qsGeneratedCameraOutput out;
    UpdateGeneratedCamera(state, 0.0f, out, {}, 0.0f, true);
    const float v = (state.look_point - state.camera_position).Length();
    ASSERT_GT(v, 0.0f);
    float expected = 2.0f * std::atan(6.0f / v);
    expected = expected < 20.0f * kDegree ? 20.0f * kDegree : (expected > 30.0f * kDegree ? 30.0f * kDegree : expected);
    EXPECT_NEAR(state.zoom.value, expected, 1e-5f);
}

TEST(GeneratedCameraMotion, ShakesOfEachKind)
{
    const struct Case {
        u32 kind;
        float speed;
        int draws;
        bool identity;
    } cases[] = {
        {qsGeneratedCameraBlock::kNoShake, 500.0f, 0, true},
        {qsGeneratedCameraBlock::kBladeShake, 0.0f, 3, true},      // drawn, but no amplitude
        {qsGeneratedCameraBlock::kTrackShake, 500.0f, 0, true},    // no director: none
        {qsGeneratedCameraBlock::kCameraShake, 500.0f, 0, true},   // no camera: none
    };
    for (const Case& c : cases) {
        qsGeneratedCameraState state;
        state.block.shot_kind = c.kind;
        qsGeneratedCameraOutput out;
        out.shake_rotation.SetFromAngles(0.1f, 0.1f, 0.1f);
        RestartRandom();
        UpdateGeneratedCamera(state, 0.1f, out, {}, 0.0f, false);
        EXPECT_EQ(DrawsSinceRestart(), c.draws) << c.kind;
        EXPECT_EQ(out.shake_rotation.IsIdentity(), c.identity) << c.kind;
    }
    // The blade's own speed: a full amplitude turns by at most a degree.
    FcMatrix3x3 rotation;
    RestartRandom();
    ComputeBladeShake({0.0f, 0.0f, 3000.0f}, 0.1f, rotation);
    EXPECT_EQ(DrawsSinceRestart(), 3);
    EXPECT_FALSE(rotation.IsIdentity());
    EXPECT_LE(std::fabs(rotation.m21), std::sin(kDegree) + 1e-6f);
    // A track shake draws its three numbers even with nothing passing.
    RestartRandom();
    ComputeTrackShake(nullptr, 0, {}, 0.1f, rotation);
    EXPECT_EQ(DrawsSinceRestart(), 3);
    EXPECT_TRUE(rotation.IsIdentity());
}

TEST(GeneratedCameraMotion, TwoTargetFramingOfTargetsInOnePlaceStaysFinite)
{
    qsGeneratedCameraBlock block = qsGeneratedCameraBlock::BuiltIn(0);  // G0: type 6, height 1
    block.camera.a = block.camera.b = FcVector{};  // no height: d is zero
    qsTargetFrame frame;
    frame.position = {3.0f, 0.0f, 3.0f};
    FcVector camera;
    FcVector look;
    PlaceShotPoints(block, frame, frame, 0.5f, 1.0f, camera, look);
    for (float v : {camera.x, camera.y, camera.z, look.x, look.y, look.z}) {
        EXPECT_TRUE(std::isfinite(v));
    }
    EXPECT_NE(camera, look);
}
