/*
 * Works out where a generated shot's camera stands, where it looks and how it shakes, one frame at
 * a time. UpdateGeneratedCamera takes a frame from each target, advances the phase and lets
 * PlaceShotPoints evaluate the block's two point specs in world space. It then brings the points
 * into the carrying camera's axes and feeds angles, zoom and distance to the state's channels, and
 * finally fills the shake in the output. State and output carry values from call to call, so the
 * same pair must be passed for the whole shot. Random fractions are settled on a call with a time
 * step of about zero, which has to come before the moving ones.
 */
#include "cameras/motion/GeneratedCameraMotion.h"

#include "cameras/CameraLinks.h"
#include "cameras/items/qiCameraItem.h"
#include "cameras/qcCameraDirector.h"
#include "core/maths/FcQuaternion.h"
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "scene/nodes/FiSceneNode.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAISegment.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegree = 0.017453292f;
constexpr float kSmall = 1e-6f;

bool IsSmall(float x)
{
    return std::fabs(x) < kSmall;
}

// acos of a dot product that rounding may have carried just past +-1.
float SafeAcos(float x)
{
    return std::acos(x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x));
}

float Clamp(float x, float lo, float hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

FcVector UnitOr(const FcVector& v, const FcVector& fallback)
{
    // A vector too short to have a direction would make the normalising divide by about zero, so
    // the caller names the direction to use.
    if (v.IsSmall()) {
        return fallback;
    }
    FcVector u = v;
    u.Normalise();
    return u;
}

// v in the axes whose rows are m's: its components along each row.
FcVector ToAxes(const FcMatrix3x3& m, const FcVector& v)
{
    return {v.Dot(m.Row(0)), v.Dot(m.Row(1)), v.Dot(m.Row(2))};
}

// Local components to world: l.x r0 + l.y r1 + l.z r2.
FcVector FromAxes(const FcMatrix3x3& m, const FcVector& l)
{
    // Vectors are rows here, so multiplying on the left sums m's rows weighted by l. This undoes
    // ToAxes for a rotation.
    return l * m;
}

qcAISegment* FirstAISegment()
{
    const qcCommonTrack* track = qcCommonTrack::GetCurrent();
    const qcTrackSegment* first = track != nullptr ? track->GetFirstSegment() : nullptr;
    return first != nullptr ? first->GetFirstAISegment() : nullptr;
}

// The target's own place within its section as (across, up) fractions,
// up running from the floor (0) to the ceiling (1).
void OwnFractions(const qsAISegmentCursor& track, float& across, float& up)
{
    // Without a section to measure in, the place counts as the middle.
    across = 0.5f;
    up = 0.5f;
    if (track.p_segment == nullptr || !track.p_segment->HasGeometry()) {
        return;
    }
    float fractions[2];
    track.p_segment->OffsetsToFractions(track.offset_x, track.offset_y, track.t, fractions);
    across = fractions[0];
    // The section measures down from the ceiling, so a fraction of 0.2 there is 0.8 up.
    up = 1.0f - fractions[1];
}

} // namespace

qsTargetFrame GetTargetFrame(qiProxy* proxy)
{
    qsTargetFrame frame;
    if (proxy == nullptr) {
        // Without a target the cursor stands at the start of the lap, so points defined along the
        // track can still be found.
        frame.track.p_segment = FirstAISegment();
        frame.track.offset_x = 0.5f;
        frame.track.offset_y = 0.5f;
        frame.track.t = 0.0f;
        frame.track.lap_distance = 0.0f;
        return frame;
    }
    GetProxyOrientation(proxy).ToMatrix(frame.rotation);
    frame.position = GetProxyPosition(proxy);
    if (const qsAISegmentCursor* track = GetProxyTrackPosition(proxy)) {
        frame.track = *track;
    } else {
        // A proxy off the track keeps its own position and rotation, and just its track place
        // falls back to the start of the lap.
        frame.track.p_segment = FirstAISegment();
        frame.track.t = 0.0f;
        frame.track.lap_distance = 0.0f;
    }
    return frame;
}

void ResolveRandomFractions(qsCameraPointSpec& spec, float lo, float hi)
{
    // In the own-place mode the fractions are added to the target's, so they are not drawn here.
    if (spec.mode != qsCameraPointSpec::kAlongTrack && spec.mode != qsCameraPointSpec::kFromTrackStart) {
        return;
    }
    // The drawn number overwrites the marker in the spec, so later calls keep the same place
    // instead of jumping to a new one each time.
    if (spec.across == qsCameraPointSpec::kRandomFraction) {
        spec.across = FcRandom::Global()->Float(lo, hi);
    }
    if (spec.up == qsCameraPointSpec::kRandomFraction) {
        spec.up = FcRandom::Global()->Float(lo, hi);
    }
}

FcVector EvaluatePointSpec(const qsCameraPointSpec& spec, const FcVector& origin, const FcMatrix3x3& axes,
                           const qsAISegmentCursor& track, float phase)
{
    const float t = phase;
    switch (spec.mode) {
    case qsCameraPointSpec::kBlend:
        // A phase of 0.25 gives three quarters of a and one quarter of b. The phase is not
        // limited, so past 1 the point moves on beyond b.
        return origin + FromAxes(axes, spec.a * (1.0f - t) + spec.b * t);
    case qsCameraPointSpec::kTurn: {
        const FcVector a = UnitOr(spec.a, {0.0f, 0.0f, 1.0f});
        const FcVector b = UnitOr(spec.b, {0.0f, 0.0f, 1.0f});
        // Equal directions have no cross product; their angle is 0, so the fallback axis makes no
        // difference.
        const FcVector axis = UnitOr(a.Cross(b), {0.0f, 0.0f, 1.0f});
        const float angle = SafeAcos(a.Dot(b));
        FcMatrix3x3 turn;
        turn.SetFromAxisAngle(axis, angle * t);
        // Direction and length are blended apart, so the point swings round the origin instead of
        // cutting straight across. Going from length 10 to 20, it is 15 away at phase 0.5.
        const FcVector v = (a * turn) * ((1.0f - t) * spec.a.Length() + t * spec.b.Length());
        return origin + FromAxes(axes, v);
    }
    case qsCameraPointSpec::kAlongTrack:
    case qsCameraPointSpec::kAlongTrackOwnPlace:
    case qsCameraPointSpec::kFromTrackStart:
        break;
    default:
        // Modes that define no point leave it at the frame's origin.
        return origin;
    }

    float across = spec.across;
    float up = spec.up;
    qcAISegment* base = track.p_segment;
    float baseDistance = track.lap_distance;
    if (spec.mode == qsCameraPointSpec::kFromTrackStart) {
        base = FirstAISegment();
        baseDistance = 0.0f;
    } else if (spec.mode == qsCameraPointSpec::kAlongTrackOwnPlace) {
        float ownAcross = 0.0f;
        float ownUp = 0.0f;
        OwnFractions(track, ownAcross, ownUp);
        // Here the spec's fractions are offsets from the target's own place.
        across += ownAcross;
        up += ownUp;
    }
    // The limits keep the point off the section's edges: an own place of 0.8 plus 0.2 across ends
    // at 0.85.
    across = Clamp(across, 0.15f, 0.85f);
    up = Clamp(up, 0.05f, 0.85f);
    // With offsets from 0 to 100, a phase of 1.5 gives 150 when measured from the track's start,
    // while the other modes stop at 100.
    const float s = spec.mode == qsCameraPointSpec::kFromTrackStart ? t : (t > 1.0f ? 1.0f : t);
    const float offset = (1.0f - s) * spec.start_offset + s * spec.end_offset;

    const float length = GetLapLength();
    // Written as a negation, the test also turns away a length that is not a number.
    if (base == nullptr || !(length > 0.0f)) {
        // No track to stand on: the frame's origin.
        return origin;
    }
    // fmod drops whole laps while the offset is still in track units, and the division then gives
    // lap units. Less than one lap remains, so a single wrap is enough: on a lap of 100, a base of
    // 90 plus 25 becomes 115 and then 15.
    float lap = baseDistance + std::fmod(offset, kTrackUnitsToWorld * length) / kTrackUnitsToWorld;
    if (lap < 0.0f) {
        lap += length;
    } else if (lap > length) {
        lap -= length;
    }
    qsAISegmentCursor cursor;
    cursor.p_segment = base;
    // The call moves the cursor to the section holding that lap distance and returns the fraction
    // along it; both are needed for the point.
    const float along = FindAISegmentAtDistance(cursor, base, lap);
    FcVector point;
    if (cursor.p_segment == nullptr || !cursor.p_segment->HasGeometry()) {
        return origin;
    }
    // The section's v runs from the ceiling (0) to the floor (1).
    cursor.p_segment->EvaluatePoint(across, 1.0f - up, along, point);
    return point;
}

void PlaceShotPoints(const qsGeneratedCameraBlock& block, const qsTargetFrame& frame1, const qsTargetFrame& frame2,
                     float phase, float field_of_view, FcVector& camera_point, FcVector& look_point)
{
    const auto eval = [phase](const qsCameraPointSpec& spec, const qsTargetFrame& frame) {
        return EvaluatePointSpec(spec, frame.position, frame.rotation, frame.track, phase);
    };
    switch (block.motion_type) {
    case 1:
        // The first target carries the camera and the second is looked at.
        look_point = eval(block.look, frame2);
        camera_point = eval(block.camera, frame1);
        break;
    case 2:
        look_point = eval(block.look, frame1);
        camera_point = eval(block.camera, frame1);
        break;
    case 3: {
        // The default matrix keeps the offsets in world axes, so the points follow the first
        // frame's position but not its turning.
        const FcMatrix3x3 world;
        look_point = EvaluatePointSpec(block.look, frame1.position, world, frame1.track, phase);
        camera_point = EvaluatePointSpec(block.camera, frame1.position, world, frame1.track, phase);
        break;
    }
    case 4:
        // The camera point must come first, because the look point is measured from it.
        camera_point = eval(block.camera, frame1);
        look_point = EvaluatePointSpec(block.look, camera_point, frame1.rotation, frame1.track, phase);
        break;
    case 5:
    case 6: {
        // These types frame two subjects: the camera stands behind the first, on the line from the
        // second, and moves aside so that the first does not cover it.
        const FcVector p2 = eval(block.look, frame2);
        const FcVector up = frame1.rotation.Row(1);
        const FcVector h = up * block.camera.a.y;
        const FcVector d = p2 - frame1.position - h;
        const FcVector q = d * 0.25f;
        // k is how far back the camera stands. With framing_size 0.5 the half width is 3 / 0.5 =
        // 6, and a 90 degree view has a half-angle tangent of 1, so k is 6.
        float k = IsSmall(block.framing_size) ? 3.0f : 3.0f / block.framing_size;
        const float tanHalf = std::tan(field_of_view * 0.5f);
        if (!IsSmall(tanHalf)) {
            k /= tanHalf;
        }
        const FcVector n = UnitOr(up.Cross(d), {1.0f, 0.0f, 0.0f});
        const float dLength = d.Length();
        // A line from the second subject passing 3 beside the first is m to the side once it is k
        // further back. With k 6 and a distance of 12 that is (0.5 + 1) * 3 = 4.5.
        const float m = (IsSmall(dLength) ? 1.0f : k / dLength + 1.0f) * 3.0f;
        float c = n.Dot(frame1.rotation.Row(2));
        if (c > 0.9999f) {
            c = 0.9999f;
        }
        // g is 1 when the first frame faces along the line between the subjects, which leaves no
        // sideways step, and near 0 when it faces across it. At 60 degrees from n, g is 0.67 and
        // the step is 0.56 of m.
        const float g = Clamp(SafeAcos(std::fabs(c)) * 2.0f / kPi, 0.0f, 1.0f);
        FcVector side = n * ((1.0f - g * g) * m);
        // The flip puts the camera on the side the first frame faces.
        if (c < 0.0f) {
            side = -side;
        }
        // The look point lies a quarter of the way to the second subject, without the height h
        // that the camera gets.
        look_point = frame1.position + q;
        const FcVector qUnit = q.IsSmall() ? FcVector{} : UnitOr(q, {});
        camera_point = frame1.position - qUnit * k + side + h;
        break;
    }
    // Other types leave both points as the caller set them, so they must be filled in before the
    // call.
    default:
        break;
    }
    // Coincident points have no view direction, so the look point is moved slightly.
    if (std::fabs(camera_point.x - look_point.x) < kSmall && std::fabs(camera_point.y - look_point.y) < kSmall &&
        std::fabs(camera_point.z - look_point.z) < kSmall) {
        look_point.z += 0.001f;
    }
}

void ComputeBladeShake(const FcVector& local_velocity, float dt, FcMatrix3x3& rotation)
{
    // Speed drives the strength, full at 1609. At half that, yaw and pitch reach 0.5 degrees and
    // roll 0.25. A time step of about zero gives no shake, yet the three numbers are still drawn.
    const float a = IsSmall(dt) ? 0.0f : Clamp(local_velocity.ApproxLength() / 1609.0f, 0.0f, 1.0f);
    FcRandom* random = FcRandom::Global();
    const float r1 = random->Float(-1.0f, 1.0f);
    const float r2 = random->Float(-1.0f, 1.0f);
    const float r3 = random->Float(-1.0f, 1.0f);
    rotation.SetFromAngles(r3 * a * kDegree, r2 * a * kDegree, r1 * a * 0.5f * kDegree);
}

void ComputeTrackShake(qiProxy* const* proxies, u32 count, const FcVector& position, float dt,
                       FcMatrix3x3& rotation)
{
    float a = 0.0f;
    if (!IsSmall(dt)) {
        for (u32 i = 0; i < count; ++i) {
            qiProxy* proxy = proxies[i];
            if (AsBladeProxy(proxy) == nullptr) {
                continue;
            }
            const float s = GetProxyVelocity(proxy).ApproxLength();
            const FcQuaternion q = GetProxyOrientation(proxy);
            FcVector behind;
            // The shake zone is a box centred 0.2 * s behind the blade and as long again to each
            // end. At a speed of 500 it runs from the blade to 200 behind it.
            FcQuaternion::RotateVector(behind, FcVector{0.0f, 0.0f, -0.2f * s}, q);
            const FcVector b = GetProxyPosition(proxy) + behind;
            FcVector w;
            // The conjugate quaternion undoes the blade's rotation, so the box can be tested axis
            // by axis.
            FcQuaternion::RotateVector(w, b - position, FcQuaternion{q.w, -q.x, -q.y, -q.z});
            if (std::fabs(w.x) < 10.0f && std::fabs(w.y) < 3.0f && std::fabs(w.z) < 0.2f * s) {
                // The first blade whose box holds the point sets the strength and ends the search,
                // so blades do not add up. A speed of 500 gives 0.62.
                a = Clamp(s * 2.0f / 1609.0f, 0.0f, 1.0f);
                break;
            }
        }
    }
    FcRandomGenerator& generator = FcRandomGenerator::Shared();
    const auto draw = [&generator] {
        // Scales the generator's range from 0..Max to -1..1.
        return 2.0f * (static_cast<float>(generator.NextU32()) / static_cast<float>(generator.Max())) - 1.0f;
    };
    const float g1 = draw();
    const float g2 = draw();
    const float g3 = draw();
    rotation.SetFromAngles(g3 * a * 0.75f * kDegree, g2 * a * 0.75f * kDegree, g1 * a * 0.2f * kDegree);
}

namespace {

// Brings value within half a turn of target by one whole turn, so that the
// channel turns the short way.
void Unwrap(qsCameraChannel& channel, float target)
{
    // A value of 3.0 with a target of -3.0 becomes -3.28, leaving 0.28 to travel instead of 6. One
    // turn is enough while the two are at most a turn and a half apart.
    if (std::fabs(channel.value - target) > kPi) {
        channel.value += channel.value < target ? 2.0f * kPi : -2.0f * kPi;
    }
}

} // namespace

void UpdateGeneratedCamera(qsGeneratedCameraState& state, float dt, qsGeneratedCameraOutput& out,
                           const qsGeneratedShot& shot, float elapsed, bool first)
{
    const qsTargetFrame frameA = GetTargetFrame(shot.target);
    const qsTargetFrame frameB = GetTargetFrame(shot.second_target);

    // rc and pc are the axes and place that the state's local points are measured in: the shot
    // camera's, or the target's without one.
    FcMatrix3x3 rc = frameA.rotation;
    FcVector pc = frameA.position;
    if (shot.camera != nullptr) {
        const FcTransform& world = *shot.camera->GetTransform();
        rc = world.rotation;
        pc = world.translation;
    }

    float inverseDt = 0.0f;
    // Leaving inverseDt at 0 makes the acceleration below zero instead of dividing by the tiny
    // step.
    if (IsSmall(dt)) {
        ResolveRandomFractions(state.block.look, 0.1f, 0.9f);
        ResolveRandomFractions(state.block.camera, 0.1f, 0.9f);
    } else {
        inverseDt = 1.0f / dt;
    }
    // With a duration of 4, a step of 0.02 adds 0.005, so the phase goes from 0 to 1 over the
    // shot. Without a duration it counts seconds.
    state.phase += shot.duration > 0.0f ? dt / shot.duration : dt;

    // These are the points that stay when the motion type sets none: the camera at its own place,
    // looking forward.
    FcVector c = pc;
    FcVector l = pc + rc.Row(2);

    FcVector up{0.0f, 1.0f, 0.0f};
    if (state.block.camera_space == qsGeneratedCameraBlock::kBladeSpace) {
        up = frameA.rotation.Row(1);
    } else if (state.block.camera_space == qsGeneratedCameraBlock::kReferenceUp) {
        if (const qcBladeProxy* blade = AsBladeProxy(shot.target)) {
            up = GetBladeReferenceUp(blade);
        }
    }
    const FcVector upLocal = ToAxes(rc, up);

    // A zoom of 0 means not set yet, so it starts from the camera's own field of view. The points
    // are then placed with this value, before the zoom channel moves on.
    if (IsSmall(state.zoom.value) && shot.camera != nullptr) {
        state.zoom.value = shot.camera->GetFirstFieldOfView();
    }
    const float f = state.zoom.value;

    qsTargetFrame frame1 = frameA;
    // Points are measured from the shot's camera, except for this type, which uses the target's
    // position and rotation. The track place stays the target's in both cases.
    if (!(shot.camera != nullptr && shot.camera->type == FcString("CAM_GeneratedTrack"))) {
        frame1.rotation = rc;
        frame1.position = pc;
    }
    PlaceShotPoints(state.block, frame1, frameB, state.phase, f, c, l);

    state.camera_point = c;
    state.look_point_world = l;
    state.look_point = ToAxes(rc, l - pc);
    // A fixed position is taken on the first call and then held in the camera's axes, while the
    // look point goes on following.
    if (!(state.block.fixed_position != 0 && !first)) {
        state.camera_position = ToAxes(rc, c - pc);
    }

    const FcVector v = state.look_point - state.camera_position;
    const float vLength = v.Length();
    const FcVector dir = v.IsSmall() ? FcVector{0.0f, 0.0f, 1.0f} : v * (1.0f / vLength);

    const float angleTolerance = kDegree;
    const float rateTolerance = kPi * 0.5f;
    if (state.roll.mode != qsCameraChannel::kOff && state.block.camera_space != qsGeneratedCameraBlock::kNoRoll) {
        FcVector u{0.0f, 1.0f, 0.0f};
        // An up vector lying along the forward axis gives no roll angle, so the roll then aims at
        // 0.
        if (!(IsSmall(upLocal.x) && IsSmall(upLocal.y))) {
            u = UnitOr(FcVector{upLocal.x, upLocal.y, 0.0f}, {0.0f, 1.0f, 0.0f});
        }
        state.roll.Update(std::atan2(u.x, u.y), dt, elapsed, angleTolerance, rateTolerance, first);
    }
    if (state.yaw.mode != qsCameraChannel::kOff) {
        const float target = std::atan2(dir.x, dir.z);
        Unwrap(state.yaw, target);
        state.yaw.Update(target, dt, elapsed, angleTolerance, rateTolerance, first);
    }
    if (state.pitch.mode != qsCameraChannel::kOff) {
        // Looking up is a negative pitch: a direction with equal y and z gives -45 degrees.
        const float target = -std::atan2(dir.y, std::sqrt(dir.x * dir.x + dir.z * dir.z));
        Unwrap(state.pitch, target);
        state.pitch.Update(target, dt, elapsed, angleTolerance, rateTolerance, first);
    }

    const float framing = IsSmall(state.block.framing_size) ? 0.0f : 3.0f / state.block.framing_size;
    if (state.zoom.mode != qsCameraChannel::kOff) {
        float target = 1.2f;
        if (IsSmall(state.block.framing_size)) {
            target = 1.2f;
        } else if (state.block.motion_type == 5 || state.block.motion_type == 6) {
            // These types choose their view once, on the first call, and hold it through the
            // channel's value afterwards.
            if (first) {
                const float s1 = framing;
                const float s2 =
                    IsSmall(state.block.second_framing_size) ? 3.0f : 3.0f / state.block.second_framing_size;
                const float g = s2 - s1;
                // r is the distance at which a half width of s1, and one of s2 vLength further on,
                // fill the same angle. With s1 3, s2 6 and vLength 15, r is 15 and the view 2 *
                // atan(0.2), about 22.6 degrees, within the limits of 20 to 30.
                const float r = IsSmall(g) ? vLength : vLength * s1 / g;
                const float half = IsSmall(r) ? kPi * 0.5f : std::atan(s1 / r);
                target = Clamp(2.0f * half, 20.0f * kDegree, 30.0f * kDegree);
                state.zoom.value = target;
            } else {
                target = state.zoom.value;
            }
        } else {
            // A camera on its look point sees the widest view the limits
            // allow rather than dividing by a zero distance.
            target = IsSmall(vLength) ? kPi : 2.0f * std::atan(framing / vLength);
        }
        target = Clamp(target, state.min_field_of_view, state.max_field_of_view);
        // The distance channel is reached just when the zoom is off, so a shot either zooms or
        // dollies to keep its framing.
        state.zoom.Update(target, dt, elapsed, angleTolerance, rateTolerance, first);
    } else if (state.distance.mode != qsCameraChannel::kOff) {
        const float tanHalf = std::tan(f * 0.5f);
        // This is how far to move toward the look point so that the framing fills the current
        // view. With vLength 30, framing 3 and a tangent of 0.2 the camera has to be 15 away, so
        // it moves 15.
        float target = IsSmall(tanHalf) ? vLength : vLength - framing / tanHalf;
        target = Clamp(target, state.min_distance, state.max_distance);
        // These tolerances are lengths, unlike the angles passed to the other channels.
        state.distance.Update(target, dt, elapsed, 0.1f, 2.0f, first);
        state.dolly_offset = dir * state.distance.value;
    } else {
        state.dolly_offset = {};
    }

    const FcVector velocity = shot.target != nullptr ? GetProxyVelocity(shot.target) : FcVector{};
    const FcVector localVelocity = ToAxes(frameA.rotation, velocity);
    out.velocity = velocity;
    // The order matters: the old acceleration is saved before it is replaced, and the new one
    // needs the last call's local velocity, which is overwritten last.
    out.previous_local_acceleration = out.local_acceleration;
    out.local_acceleration = (localVelocity - out.local_velocity) * inverseDt;
    out.local_velocity = localVelocity;

    switch (state.block.shot_kind) {
    case qsGeneratedCameraBlock::kTrackShake: {
        qcCameraDirector* director = qcCameraDirector::Get();
        if (director != nullptr && director->client_track != nullptr) {
            qiProxy* proxies[64];
            const u32 count = GetTrackProxies(director->client_track, proxies, 64);
            ComputeTrackShake(proxies, count, state.camera_position, dt, out.shake_rotation);
        } else {
            out.shake_rotation.SetIdentity();
        }
        out.shake_offset = {};
        break;
    }
    case qsGeneratedCameraBlock::kBladeShake:
        // Uses the local velocity stored just above, so the shake has to follow that update.
        ComputeBladeShake(out.local_velocity, dt, out.shake_rotation);
        out.shake_offset = {};
        break;
    case qsGeneratedCameraBlock::kCameraShake:
        if (shot.camera != nullptr) {
            // The camera fills the shake itself; the base class's Notify writes nothing, so the
            // output then keeps its earlier values.
            shot.camera->Notify(dt, shot.target, out);
        } else {
            out.shake_rotation.SetIdentity();
            out.shake_offset = {};
        }
        break;
    default:
        // Other kinds clear the shake, so none is left over from an earlier call.
        out.shake_rotation.SetIdentity();
        out.shake_offset = {};
        break;
    }
}
