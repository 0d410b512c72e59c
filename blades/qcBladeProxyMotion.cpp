// The blade proxy's movement: keyframe intake, interpolation between the
// snapshots, local prediction, and the per-frame order.
#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "track/effects/qcDamageIncrementExplosionEffect.h"
#include "core/random/FcRandom.h"
#include "core/time/FcFrameClock.h"
#include "scene/nodes/FiSceneNode.h"
#include "sim/ai/qcAISegment.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/bodies/SimRaceLinks.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "track/qcClientTrack.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Spacing in time units between the made-up snapshots that fill the ring. It must stay above zero,
// because InterpolatePose uses all four keys only when their times are strictly ordered.
constexpr float kPaddingStep = 0.5f;
// Control travel per second during the intro: a full swing from 0 to 1 takes about 0.3 s.
constexpr float kIntroControlRate = 3.3333f;

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float Lerp(float a, float b, float alpha)
{
    return a * (1.0f - alpha) + b * alpha;
}

// Moves by at most one step and lands exactly on the target once the gap is smaller than the step,
// so a control never swings back and forth around it. From 0.2 toward 1 with a step of 0.05 gives
// 0.25.
float MoveToward(float value, float target, float step)
{
    if (std::fabs(target - value) < step) {
        return target;
    }
    return value + (target > value ? step : -step);
}

// Pairs a step length with its inverse. A zero or negative step gets FLT_MAX in place of a
// division by zero.
qsSimFrame FrameOf(float dt)
{
    return {dt, dt > 0.0f ? 1.0f / dt : FLT_MAX};
}

} // namespace

// Blends two rotations along the shorter arc. A quaternion and its negation are the same rotation,
// so a negative dot product flips the end point instead of turning the long way round.
FcQuaternion SlerpShorter(const FcQuaternion& from, const FcQuaternion& to, float alpha)
{
    float dot = from.w * to.w + from.x * to.x + from.y * to.y + from.z * to.z;
    FcQuaternion end = to;
    if (dot < 0.0f) {
        dot = -dot;
        end = {-to.w, -to.x, -to.y, -to.z};
    }
    float a = 1.0f - alpha;
    float b = alpha;
    // Nearly equal rotations keep the plain linear weights, since sin(theta) would be close to
    // zero as a divisor. The normalise below restores unit length in either case.
    if (1.0f - dot > 1e-6f) {
        const float theta = std::acos(std::min(dot, 1.0f));
        const float s = std::sin(theta);
        a = std::sin((1.0f - alpha) * theta) / s;
        b = std::sin(alpha * theta) / s;
    }
    FcQuaternion q{a * from.w + b * end.w, a * from.x + b * end.x, a * from.y + b * end.y, a * from.z + b * end.z};
    q.Normalise();
    return q;
}

// A director's context takes precedence; the blade's own is used only when there is none.
const qsCameraContext* qcBladeProxy::GetCameraContext() const
{
    const qsCameraContext* director = GetDirectorContext();
    return director != nullptr ? director : GetOwnContext(*this);
}

// The shot is reset even when the track is null, while the cursor then keeps its old segment. The
// starting segment comes from the current common track, not from the argument.
void qcBladeProxy::SetTrack(qcClientTrack* track)
{
    ResetProxyShot(*this);
    if (track != nullptr) {
        const qcCommonTrack* common = qcCommonTrack::GetCurrent();
        const qcTrackSegment* first = common != nullptr ? common->GetFirstSegment() : nullptr;
        cursor.p_segment = first != nullptr ? first->GetFirstAISegment() : nullptr;
    }
    qiProxy::SetTrack(track);
}

// Takes in one state: latches its events, then either feeds the snapshot ring (prediction on) or
// writes the display state directly. With prediction on, Update does the later blending, so this
// must run once per received state.
void qcBladeProxy::ReceiveState(const qsBladeState& state, float serverTime)
{
    // Latch the events until their consumer takes them.
    s32 priority = 0;
    // A gesture or power move that is still pending is not overwritten, and the newcomer is
    // dropped, whereas flags accumulate by OR.
    if (state.gesture != 0 && event_gesture == 0) {
        event_gesture = static_cast<s32>(state.gesture);
        priority = 1;
    }
    if (state.power_move != 0 && event_power_move == 0) {
        event_power_move = static_cast<s32>(state.power_move);
        priority = 2;
    }
    const u32 flags = state.flags.bits;
    if (flags != 0) {
        event_flags |= flags;
        if ((flags & qsBladeState::kFlagExploding) != 0) {
            priority = 3;
        }
    }
    // The time kept belongs to the most important event: gesture 1, power move 2, explosion 3. If
    // a gesture is pending at priority 1 and a power move arrives, event_time moves to the power
    // move's stamp; another gesture would leave it alone.
    if (priority > event_priority) {
        event_time = state.accurate_event_timestamp;
        event_priority = priority;
    }

    const sProxySessionView& session = ProxySessionView();
    if (prediction) {
        const float latency = OneWayLatency();
        if (snapshots.count < kSnapshots) {
            // Fills the empty slots with copies of this state, the last one always half a unit
            // before serverTime. With three slots free the times are serverTime - 1.5, - 1.0 and -
            // 0.5, so the real snapshot pushed next continues a strictly rising series.
            float time = serverTime - static_cast<float>(kSnapshots - snapshots.count) * kPaddingStep;
            while (snapshots.count < kSnapshots) {
                snapshots.Push(qsBladeSnapshot{state, time});
                time += kPaddingStep;
            }
            display_state = state;
            FindNearestAISegment(display_state.position, cursor);
            if (cursor.p_segment != nullptr) {
                UpdateTrackCursor(cursor, display_state.position);
            }
        }
        // For the locally predicted blade the server's state is already old by the one-way
        // latency, so stored inputs are replayed on top of it before it enters the ring. Other
        // blades push the state as it came.
        if (session.network_client && local_sim != nullptr && predicting) {
            ReplayFromServer(state, serverTime, latency);
        } else {
            snapshots.Push(qsBladeSnapshot{state, serverTime});
            // Collisions are copied at once because neither InterpolatePose nor InterpolateScalars
            // carries them over.
            display_state.collisions = state.collisions;
        }
        // Elapsed time in ChooseSnapshots is measured from here, so each new state restarts the
        // blend at zero.
        keyframe_clock = clock;
    } else {
        // During the intro only the motion is taken; ApplyIntroOverrides drives the controls, and
        // a full copy would undo its gradual easing.
        if (session.client_state == sProxySessionView::kStateIntro) {
            display_state.position = state.position;
            display_state.orientation = state.orientation;
            display_state.velocity = state.velocity;
        } else {
            display_state = state;
        }
        UpdateTrackCursor(cursor, display_state.position);
    }

    const float mph = display_state.velocity.Length() * 2.25f;
    // The range tests keep a bad velocity out of the record: a NaN fails them, and so does a fall
    // faster than 400 units per second (400 * 2.25 = 900).
    if (mph > top_speed && mph >= 0.0f && mph < 10000.0f && display_state.velocity.y * 2.25f > -900.0f) {
        top_speed = mph;
    }
}

// Hard placement. ReceiveState goes first because it may replay inputs and move the sim; the sim
// and the predicted state are then set back to exactly the given state.
void qcBladeProxy::ResetToState(const qsBladeState& state, float serverTime)
{
    ReceiveState(state, serverTime);
    if (local_sim != nullptr && predicting) {
        PlaceLocalSim(state.position, state.velocity, state.orientation);
        predicted.state = state;
    }
}

// Mean one-way delay in seconds over the stored samples. Each call on a network client adds a
// sample, so extra calls would skew the mean. With a ping of 80 ms and a divisor of 2, the sample
// is 0.04.
float qcBladeProxy::OneWayLatency()
{
    const sProxySessionView& session = ProxySessionView();
    if (!session.network_client) {
        return 0.0f;
    }
    latencies.Push(static_cast<float>(session.ping_ms) / latency_divisor * 0.001f);
    float sum = 0.0f;
    for (u32 i = 0; i < latencies.count; ++i) {
        sum += latencies.items[i];
    }
    return sum / static_cast<float>(latencies.count);
}

void qcBladeProxy::PlaceLocalSim(const FcVector& position, const FcVector& velocity, const FcQuaternion& orientation)
{
    if (local_sim == nullptr) {
        return;
    }
    local_sim->SetPosition(position);
    local_sim->velocity = velocity;
    local_sim->orientation = orientation;
}

// Restarts the local sim from the server's state and steps it with stored inputs. The caller must
// have checked local_sim, which is dereferenced here. With no inputs stored, the server's state
// goes into the ring unchanged.
void qcBladeProxy::ReplayFromServer(const qsBladeState& state, float serverTime, float latency)
{
    replayed.state = state;
    replayed.time = serverTime;
    PlaceLocalSim(state.position, state.velocity, state.orientation);

    if (inputs.count != 0) {
        // The inputs of the last one-way latency, newest first.
        u32 k = 0;
        float sum = 0.0f;
        // Counts the whole inputs that fit inside the latency. With inputs of 0.016 each and a
        // latency of 0.04, k stops at 2 and sum at 0.032.
        while (k < inputs.count && latency > sum + inputs.FromNewest(k).time) {
            sum += inputs.FromNewest(k).time;
            ++k;
        }
        if (k > 0) {
            --k;
        }
        // Age counts down so that older inputs are stepped before newer ones, each step starting
        // from the pose the last one left.
        for (u32 age = k; age >= 1; --age) {
            const qsStoredInput& input = inputs.FromNewest(age);
            const qsSimFrame frame = FrameOf(input.time);
            LocalStep(true, *local_sim, input.yoke, &frame.dt, replayed);
        }
        if (latency > sum) {
            const qsSimFrame frame = FrameOf(latency - sum);
            LocalStep(true, *local_sim, inputs.FromNewest(0).yoke, &frame.dt, replayed);
        }
        // Only the orientation is corrected directly. Position and velocity reach the predicted
        // state through the ring, in PredictLocalBlade, which spreads a correction over time
        // instead of jumping.
        predicted.state.orientation = replayed.state.orientation;
    }
    snapshots.Push(replayed);
    keyframe_clock = clock;
}

// One sim step shared by replay and live prediction. The frame pointer must lead to two adjacent
// floats, the step and its inverse. Only position, orientation and velocity are written to out;
// its other fields keep what the caller put there.
void qcBladeProxy::LocalStep(bool resolveGround, qcBladeSim& sim, const qcYoke& controls, const float* frame,
                             qsBladeSnapshot& out)
{
    if (resolveGround) {
        sim.ResolveGroundContact(sim.segment, sim.position, sim.orientation, sim.cursor, nullptr, 0);
    }
    sim.yoke = controls;
    sim.Update(qsSimFrame{frame[0], frame[1]}, false);

    const FcVector& v = sim.velocity;
    const float largestVelocity = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    const FcVector moved = sim.position - sim.previous_position;
    const float largestMove = std::max({std::fabs(moved.x), std::fabs(moved.y), std::fabs(moved.z)});
    // The limits are 2000 and 4000 in the 2.25-scaled speed that ReceiveState uses, plus a cap on
    // the distance moved in one step. The comparisons are negated so that a NaN vertical speed
    // also counts as runaway.
    const bool runaway = !(v.y >= -888.8889f) || !(largestVelocity <= 1777.7778f) || !(largestMove <= 50000.0f);
    if (runaway) {
        // Falls back to the position before the step, then respawns at the nearest segment if a
        // track is present.
        FcVector back = sim.previous_position;
        const qcCommonTrack* common = qcCommonTrack::GetCurrent();
        qcTrackSegment* first = common != nullptr ? common->GetFirstSegment() : nullptr;
        qcTrackSegment* nearest = first != nullptr ? qcTrackSegment::FindNearestSegment(first, back) : nullptr;
        sim.SetPosition(back);
        if (nearest != nullptr) {
            RespawnBladeAtSegment(nearest, sim);
        }
    }
    out.state.position = sim.position;
    out.state.orientation = sim.orientation;
    out.state.velocity = sim.velocity;
}

void qcBladeProxy::SetLocalSim(qcBladeSim* sim)
{
    local_sim = sim;
    control = FindLocalControl(*this);
}

// Advances the player's own blade by one frame. The sim step supplies the orientation at once,
// while position and velocity follow the interpolated snapshots.
void qcBladeProxy::PredictLocalBlade(const float* frame)
{
    // The local controls are known once the session has published its
    // players' blades, which is after the blades were loaded: looked up
    // each step, or the blade would never leave the grid.
    control = FindLocalControl(*this);
    if (control == nullptr || !predicting || local_sim == nullptr) {
        return;
    }
    // Update advances the clock only when not predicting, so the two methods never both add the
    // same frame.
    clock += frame[0];
    // The sim may have been left elsewhere by a replay or the previous step, so it starts again
    // from the predicted pose.
    PlaceLocalSim(predicted.state.position, predicted.state.velocity, predicted.state.orientation);
    qsBladeSnapshot scratch;
    LocalStep(false, *local_sim, *control, frame, scratch);
    predicted.state.orientation = scratch.state.orientation;
    if (clock - keyframe_clock > 0.0f && snapshots.count == kSnapshots) {
        float displayTime = 0.0f;
        float alpha = 0.0f;
        bool interpolate = false;
        ChooseSnapshots(displayTime, alpha, interpolate, true);
        if (interpolate) {
            qsBladeState pose = predicted.state;
            InterpolatePose(displayTime, alpha, pose);
            predicted.state.position = pose.position;
            predicted.state.velocity = pose.velocity;
        }
        // Puts the sim on the blended pose, since the step above left it at its own result.
        PlaceLocalSim(predicted.state.position, predicted.state.velocity, predicted.state.orientation);
    }
}

// Picks the display time between the third and second newest snapshots; the newest and fourth
// newest only shape the curve. Callers must check that the ring is full. When interpolate comes
// back false, the other outputs are not to be used.
void qcBladeProxy::ChooseSnapshots(float& displayTime, float& alpha, bool& interpolate, bool live)
{
    const qsBladeSnapshot& s1 = snapshots.FromNewest(2);
    const qsBladeSnapshot& s2 = snapshots.FromNewest(1);
    const float interval = std::fabs(s2.time - s1.time);
    const sProxySessionView& session = ProxySessionView();
    interpolate = false;
    if (live || !(session.playing_recording || session.time_trial)) {
        const float elapsed = clock - keyframe_clock;
        if (elapsed <= 0.0f) {
            return;
        }
        alpha = interval > 0.0f ? Clamp01(elapsed / interval) : 1.0f;
        // Stops at the second snapshot rather than running past it. With times 10.0 and 10.5, an
        // elapsed 0.2 gives alpha 0.4 and time 10.2, and 0.8 gives 1 and 10.5. Falling times, as
        // in reversed playback, count downward instead.
        displayTime = s1.time <= s2.time ? s1.time + std::min(elapsed, interval)
                                         : s1.time - std::min(elapsed, s1.time - s2.time);
    } else {
        if (p_track == nullptr) {
            return;
        }
        p_track->AdvancePlaybackClock(this);
        // The clock may have read new frames into the ring.
        const qsBladeSnapshot& n1 = snapshots.FromNewest(2);
        const qsBladeSnapshot& n2 = snapshots.FromNewest(1);
        const float span = std::fabs(n2.time - n1.time);
        const float a = p_track->playback_accumulator;
        alpha = span > 0.0f ? Clamp01(a / span) : 1.0f;
        displayTime = n1.time > n2.time ? n1.time - a : n1.time + a;
    }
    interpolate = true;
}

// Position and velocity are evaluated from four keys, while orientation blends only the middle
// two. The key tracks are members rebuilt on each call, so nothing may rely on their contents
// between calls.
void qcBladeProxy::InterpolatePose(float displayTime, float alpha, qsBladeState& out)
{
    const qsBladeSnapshot* s[4] = {&snapshots.FromNewest(3), &snapshots.FromNewest(2), &snapshots.FromNewest(1),
                                   &snapshots.FromNewest(0)};
    position_keys.Clear(true);
    velocity_keys.Clear(true);
    const bool rising = s[0]->time < s[1]->time && s[1]->time < s[2]->time && s[2]->time < s[3]->time;
    const bool falling = s[0]->time > s[1]->time && s[1]->time > s[2]->time && s[2]->time > s[3]->time;
    if (rising || falling) {
        for (u32 i = 0; i < 4; ++i) {
            // Keys are added in ascending time, so a falling series is read from its newest entry
            // backwards.
            const qsBladeSnapshot* key = s[rising ? i : 3 - i];
            position_keys.AddKeyframe(key->time, key->state.position, true);
            velocity_keys.AddKeyframe(key->time, key->state.velocity, true);
        }
    } else {
        // Repeated or mixed times give no usable order, so just the start snapshot of the pair is
        // used as a key.
        position_keys.AddKeyframe(s[1]->time, s[1]->state.position, true);
        velocity_keys.AddKeyframe(s[1]->time, s[1]->state.velocity, true);
    }
    out.position = position_keys.Evaluate(displayTime);
    out.velocity = velocity_keys.Evaluate(displayTime);
    out.orientation = SlerpShorter(s[1]->state.orientation, s[2]->state.orientation, alpha);
}

void qcBladeProxy::InterpolateScalars(float alpha)
{
    const qsBladeState& a = snapshots.FromNewest(2).state;
    const qsBladeState& b = snapshots.FromNewest(1).state;
    qsBladeState& d = display_state;
    d.throttle = Lerp(a.throttle, b.throttle, alpha);
    d.brakes = Lerp(a.brakes, b.brakes, alpha);
    d.rpm = Lerp(a.rpm, b.rpm, alpha);
    d.steer = Lerp(a.steer, b.steer, alpha);
    d.skid = Lerp(a.skid, b.skid, alpha);
    d.slipstream_edge = Lerp(a.slipstream_edge, b.slipstream_edge, alpha);
    d.slipstream = Lerp(a.slipstream, b.slipstream, alpha);
    d.damage = Lerp(a.damage, b.damage, alpha);
    // Switches, counters and flags have no meaningful halfway value, so they come from the later
    // snapshot of the pair as soon as that pair is in use.
    d.high_gear = b.high_gear;
    d.change_gear = b.change_gear;
    d.power_move = b.power_move;
    d.power_level = b.power_level;
    d.power_uses = b.power_uses;
    d.gesture = b.gesture;
    d.ai_target_player = b.ai_target_player;
    d.flags = b.flags;
}

// Per-frame order: pose and scalars first, then intro overrides and gesture filtering, then the
// channels and effects that read the result. A step of zero skips the middle part but still runs
// the effects.
void qcBladeProxy::Update(const float* frame)
{
    const float dt = frame[0];
    if (!predicting) {
        clock += dt;
    }
    if (prediction && snapshots.count == kSnapshots) {
        float displayTime = 0.0f;
        float alpha = 0.0f;
        bool interpolate = false;
        ChooseSnapshots(displayTime, alpha, interpolate, false);
        if (interpolate) {
            if (local_sim != nullptr && predicting) {
                if (control != nullptr) {
                    // Stores the controls with their step length; ReplayFromServer later uses
                    // these to carry a server state forward.
                    inputs.Push(qsStoredInput{*control, dt});
                }
                qsBladeState simState;
                local_sim->GetBladeState(simState);
                // The predicted state replaces the whole display state, so collisions are fetched
                // from the sim and InterpolateScalars must run afterwards to restore the controls
                // and flags.
                display_state = predicted.state;
                display_state.collisions = simState.collisions;
            } else {
                InterpolatePose(displayTime, alpha, display_state);
            }
            UpdateTrackCursor(cursor, display_state.position);
            InterpolateScalars(alpha);
            if (local_sim != nullptr && !predicting) {
                // A sim that is not predicting is carried along with the displayed pose.
                PlaceLocalSim(display_state.position, display_state.velocity, display_state.orientation);
            }
        }
    }

    if (dt > 0.0f) {
        ApplyIntroOverrides(dt);
        // Lets a gesture through only on the frame it changes, since InterpolateScalars writes it
        // again every frame. A run of 0, 3, 3, 0 comes out as 0, 3, 0, 0. The intro script must
        // have written its gesture before this.
        if (static_cast<s32>(display_state.gesture) == last_gesture) {
            display_state.gesture = 0;
        } else {
            last_gesture = static_cast<s32>(display_state.gesture);
        }
        if (!channels_linked) {
            LinkChannels();
        }
        UpdateChannels(dt);
        if (display_state.power_move == qsBladeState::kPowerBoost ||
            display_state.power_move == qsBladeState::kPowerRam) {
            // Held at 0.6 while the boost or ram lasts, then counts down and continues below zero.
            power_flash = 0.6f;
        } else {
            power_flash -= dt;
        }
        speed = display_state.velocity.Length();
        UpdateEngineFlare();
        UpdateSegment();
    }
    UpdateDamageExplosions(dt);
    UpdateDamageBursts(dt);
    UpdateContacts(dt);
    UpdateGestureChatter(dt);
    UpdateExplosionSequence(dt);
    UpdateSpray(dt);
    fade_pulse = std::max(0.0f, fade_pulse - dt);
    // On a stopped frame the gesture has not been through the change filter, so zero is passed
    // instead.
    DrivePilot(dt > 0.0f ? static_cast<s32>(display_state.gesture) : 0, dt > 0.0f ? dt : 0.0f, dt <= 0.0f);
}

// Must run after InterpolateScalars, whose values it replaces. Controls ease toward the script (a
// dt of 0.03 moves them about 0.1), and rpm follows the throttle target.
void qcBladeProxy::ApplyIntroOverrides(float dt)
{
    if (ProxySessionView().client_state != sProxySessionView::kStateIntro || p_track == nullptr) {
        return;
    }
    qcYoke yoke;
    PlayScriptedYoke(yoke, yoke_script, dt);
    const float step = dt * kIntroControlRate;
    display_state.high_gear = yoke.gear_up.pressed != 0;
    display_state.throttle = MoveToward(display_state.throttle, yoke.throttle.value, step);
    display_state.rpm = MoveToward(display_state.rpm, yoke.throttle.value, step);
    display_state.brakes = MoveToward(display_state.brakes, yoke.brake.value, step);
    display_state.steer = MoveToward(display_state.steer, yoke.steer.value, step);
    display_state.gesture = yoke.gesture;
}

void qcBladeProxy::UpdateSegment()
{
    if (segment == nullptr) {
        const qcCommonTrack* common = qcCommonTrack::GetCurrent();
        segment = common != nullptr ? common->GetFirstSegment() : nullptr;
    }
    if (segment != nullptr) {
        FcVector p = display_state.position;
        // The search starts from the last known segment, which is kept when nothing is found.
        qcTrackSegment* found = FindTrackSegment(p, segment);
        if (found != nullptr) {
            segment = found;
        }
    }
}

void qcBladeProxy::UpdateHover()
{
    if (model_node != nullptr && p_avatar != nullptr) {
        // The model is attached only while the blade is neither exploded nor eliminated. Testing
        // the parent avoids attaching or detaching it twice.
        if (!exploded && !eliminated) {
            if (model_node->p_parent == nullptr) {
                FiSceneNode::AddChild(p_avatar, model_node);
            }
        } else if (model_node->p_parent != nullptr) {
            FiSceneNode::RemoveChild(model_node->p_parent, model_node);
        }
    }
    const float a = Clamp01(display_state.velocity.Length() * 0.0005f);
    const float d = Clamp01((display_state.damage - 0.5f) * 2.0f);
    // Speed reaches full effect at 2000 units, and damage counts only above one half. Speed 1000
    // with damage 0.75 gives a = 0.5, d = 0.5 and an amplitude of 0.5 * 1.425 = 0.7125. A blade at
    // rest does not bob.
    const float amplitude = a * (1.0f + 1.7f * d * d);
    const float phase = (amplitude * 0.07f + 0.001f) * static_cast<float>(FcFrameClock::Global().application_total);
    const float offset = (FcRandom::Global()->Float(-0.01f, 0.01f) + (std::sin(phase) + 1.0f) * 0.02f) * amplitude;
    FcVector up;
    FcQuaternion::RotateVector(up, FcVector{0.0f, 1.0f, 0.0f}, display_state.orientation);
    // The bob runs along the blade's own up axis and goes only to the avatar; the display position
    // stays as it was.
    PlaceAvatar(display_state.orientation, display_state.position + up * offset, display_state.velocity);
}

void qcBladeProxy::SetCharacterVisible(bool visible)
{
    if (model_node == nullptr) {
        // A blade whose avatar is its loaded scene (no separate model node):
        // only the pilot leaves the view, the hull and effects stay.
        ShowPilot(visible);
        return;
    }
    if (visible) {
        if (model_node->p_parent == nullptr && p_avatar != nullptr) {
            FiSceneNode::AddChild(p_avatar, model_node);
        }
    } else if (model_node->p_parent != nullptr) {
        FiSceneNode::RemoveChild(model_node->p_parent, model_node);
    }
}

// Turns the countdown in Update into a triangle: 2 gives 0, 1.5 gives 0.5, 1 gives the peak of 1,
// and 0 gives 0. Starting values above 2 would come out negative.
float qcBladeProxy::GetFadePulse() const
{
    return fade_pulse == 0.0f ? 0.0f : 1.0f - std::fabs(fade_pulse - 1.0f);
}

void qcBladeProxy::ShowPilot(bool visible)
{
    if (p_character == nullptr || p_avatar == nullptr) {
        return;
    }
    if (visible) {
        // Only a pilot detached by this method is attached again; one removed elsewhere stays out,
        // because pilot_hidden was not set for it.
        if (pilot_hidden && p_character->p_parent == nullptr) {
            FiSceneNode::AddChild(p_avatar, p_character);
        }
        pilot_hidden = false;
    } else if (p_character->p_parent != nullptr) {
        FiSceneNode::RemoveChild(p_character->p_parent, p_character);
        pilot_hidden = true;
    }
}
