/*
 * Turns one blade's displayed state into controller vibration each frame, and keeps the player's
 * lap record and sound listener up to date. Rumble builds in layers: control ticks, engine,
 * motion, a playing pattern, damage noise and collision, then a motor threshold and output limits.
 * The layers depend on values remembered from the previous frame, so UpdateRumble is meant to run
 * once per frame. It works only with a proxy attached and the player racing. Patterns are shared
 * static objects told apart by address.
 */
#include "client/session/qcClientPlayer.h"

#include "blades/qcBladeProxy.h"
#include "core/maths/LookupTables.h"
#include "core/time/FcFrameClock.h"
#include "server/race/qiProgressDatabase.h"
#include "services/input/FiInputController.h"
#include "services/sound/FiListener.h"
#include "services/sound/FiSoundDevice.h"
#include "sim/physics/qcPhysicsModel.h"

#include <algorithm>
#include <cmath>

// Of the class's fields, lap_data alone is registered here; the rumble, proxy and listener fields
// are not.
FC_DEFINE_CLASS(qcClientPlayer, qiPlayer, GetGameModule)
{
    FC_FIELD(lap_data);
}

namespace {

// Controls whose motion counts as a change, not noise.
constexpr float kMotionThreshold = 0.01f;
// Demands below this leave the motor still; the first demand above it
// starts the motor with a kick.
constexpr float kMotorThreshold = 0.12f;
constexpr float kStartKick = 0.33f;

qsRumbleProfile MakeProfile(float l0, float l1, float l2, float l3, float r0, float r1, float r2, float r3,
                            float duration)
{
    qsRumbleProfile profile;
    profile.left = FcUnitCurve{l0, l1, l2, l3};
    profile.right = FcUnitCurve{r0, r1, r2, r3};
    profile.duration = duration;
    return profile;
}

}  // namespace

// The function-local static gives the pattern one fixed address for the whole run. UpdateRumble
// compares that address to tell a new pattern from the one already playing, so returning a fresh
// object would restart it each frame.
const qsRumbleProfile& qsRumbleProfile::HighGearEngaged()
{
    static const qsRumbleProfile profile = MakeProfile(0.0f, 0.0f, 0.4f, 0.1f, 0.2f, 0.4f, 0.0f, 0.0f, 0.15f);
    return profile;
}

const qsRumbleProfile& qsRumbleProfile::HighGearReleased()
{
    // The engage pattern with the motors swapped: here the left motor leads and the right follows,
    // over 0.2 s instead of 0.15 s.
    static const qsRumbleProfile profile = MakeProfile(0.2f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.4f, 0.1f, 0.2f);
    return profile;
}

const qsRumbleProfile& qsRumbleProfile::PowerMove()
{
    static const qsRumbleProfile profile = MakeProfile(0.3f, 0.15f, 0.075f, 0.0f, 0.2f, 0.1f, 0.05f, 0.0f, 1.0f);
    return profile;
}

const qsRumbleProfile& qsRumbleProfile::HeavyImpact()
{
    static const qsRumbleProfile profile = MakeProfile(0.3f, 0.15f, 0.075f, 0.0f, 0.5f, 0.4f, 0.2f, 0.0f, 1.0f);
    return profile;
}

const qsRumbleProfile& qsRumbleProfile::LightImpact()
{
    static const qsRumbleProfile profile = MakeProfile(0.2f, 0.15f, 0.075f, 0.0f, 0.4f, 0.2f, 0.1f, 0.0f, 0.6f);
    return profile;
}

const qsRumbleProfile& qsRumbleProfile::Destroyed()
{
    static const qsRumbleProfile profile = MakeProfile(0.4f, 0.3f, 0.0f, 0.0f, 0.6f, 0.4f, 0.0f, 0.0f, 4.0f);
    return profile;
}

// Once full, write_index points at the oldest time. With capacity 3, the fourth push overwrites
// items[0], moves write_index to 1 and leaves count at 3.
void qcClientPlayer::sLapRing::Push(float time)
{
    items[write_index] = time;
    write_index = (write_index + 1) % capacity;
    if (count < capacity) {
        ++count;
    }
}

qcClientPlayer::qcClientPlayer()
{
    lap_data.lap_count = kNoLapCount;
}

// Each field is listed by hand, so a new one left out here would silently take its default in the
// copy. m_ownsListener is deliberately not copied: two owners would destroy the same listener
// twice.
qcClientPlayer::qcClientPlayer(const qcClientPlayer& other)
    : qiPlayer(other),
      lap_data(other.lap_data),
      state(other.state),
      controller_port(other.controller_port),
      proxy(other.proxy),
      lap_times(other.lap_times),
      last_brakes(other.last_brakes),
      last_steer(other.last_steer),
      last_high_gear(other.last_high_gear),
      brakes_motion(other.brakes_motion),
      steer_motion(other.steer_motion),
      rumble_profile(other.rumble_profile),
      profile_time(other.profile_time),
      left_demand(other.left_demand),
      right_demand(other.right_demand),
      left_output(other.left_output),
      right_output(other.right_output),
      listener(other.listener),
      final_place(other.final_place),
      final_flag(other.final_flag),
      m_ownsListener(false)
{
}

qcClientPlayer::~qcClientPlayer()
{
    // A listener outliving its device would point into nothing.
    if (m_ownsListener && listener != nullptr && GetSoundDevice() != nullptr) {
        listener->Destroy();
    }
    listener = nullptr;
}

void qcClientPlayer::AttachProxy(qcBladeProxy* newProxy)
{
    // Attaching the same proxy again does nothing, so its cameras are not collected twice. Null
    // detaches, and the former proxy keeps its player_index.
    if (newProxy == proxy) {
        return;
    }
    proxy = newProxy;
    if (proxy != nullptr) {
        proxy->player_index = pid;
        proxy->CollectCameras();
    }
}

void qcClientPlayer::ResetRaceState()
{
    lap_data.last_lap_time = 0.0f;
    lap_data.best_lap_time = 0.0f;
    lap_data.overall_position = 0;
    // Without a physics model the course counts as a circuit, so lap_count becomes -1.
    const bool openCourse = PhysicsModel != nullptr && PhysicsModel->strip_track;
    lap_data.lap_count = openCourse ? 0 : -1;
    // Clear resets only count and write_index; old times stay in items, so readers must go by
    // count.
    lap_times.Clear();
}

void qcClientPlayer::TakeLapData(const sLapData& lap)
{
    lap_data = lap;
    // Each record taken adds an entry, even if it repeats the previous lap time.
    lap_times.Push(lap.last_lap_time);
}

// Rest is reported only at exactly low or high, and one frame after arrival. A pedal going from 0
// to 1 in one frame gives state 1; the next frame, with value and previous both 1, gives state 2.
// A pedal held halfway keeps its rising or falling state.
s32 qcClientPlayer::UpdateMotionState(s32 motion, float value, float previous, float low, float high)
{
    switch (motion) {
    case 0:
        return value > previous ? 1 : 0;
    case 1:
        if (previous > value) {
            return 3;
        }
        return value == high ? 2 : 1;
    case 2:
        return previous > value ? 3 : 2;
    case 3:
        if (value > previous) {
            return 1;
        }
        return value == low ? 0 : 3;
    default:
        return 0;
    }
}

void qcClientPlayer::UpdateRumble(FiInputController* controller, float dt)
{
    if (controller == nullptr) {
        return;
    }
    // Vibration off: the motors are left as they are.
    if (const qiProgressDatabase* database = GetProgressDatabase()) {
        if (!database->IsVibrationOn(controller->GetPort())) {
            return;
        }
    }
    if (proxy == nullptr || state != kStateRacing) {
        return;
    }
    const qsBladeState& blade = proxy->display_state;

    const u8 highGear = blade.high_gear ? 1 : 0;
    const bool gearChange = highGear != last_high_gear;
    // Updated before a pattern is chosen, so a gear change is seen for one frame only. If an
    // impact or a power move wins that frame, the gear pattern is not played later.
    last_high_gear = highGear;

    const bool collided = blade.collisions.count != 0;
    float impact = 0.0f;
    if (collided) {
        const qsBladeCollisionState& collision = blade.collisions.collisions[0];
        // Only the first collision counts. The factors multiply to 0.01125, so a dot product of
        // 100 gives 1.125, a light impact.
        impact = collision.normal.Dot(collision.velocity) * 2.25f * 0.005f;
    }
    // Maps speeds from 100 upwards onto 0 to 0.75: 450 gives 0.5, and 625 or more gives 0.75.
    const float speed = std::clamp((blade.velocity.Length() - 100.0f) * 0.0014285714f, 0.0f, 0.75f);

    const qsRumbleProfile* chosen = nullptr;
    // Tested in order of priority; the first match wins.
    if (blade.flags.IsSet(qsBladeState::kFlagDestroyed)) {
        chosen = &qsRumbleProfile::Destroyed();
    } else if (impact > 1.4f) {
        chosen = &qsRumbleProfile::HeavyImpact();
    } else if (impact > 0.8f) {
        chosen = &qsRumbleProfile::LightImpact();
    } else if (blade.power_move == qsBladeState::kPowerBoost) {
        chosen = &qsRumbleProfile::PowerMove();
    } else if (gearChange) {
        chosen = highGear != 0 ? &qsRumbleProfile::HighGearEngaged() : &qsRumbleProfile::HighGearReleased();
    }
    // A condition that lasts several frames must not rewind its own pattern, while a different
    // pattern replaces the current one at once.
    if (chosen != nullptr && chosen != rumble_profile) {
        rumble_profile = chosen;
        profile_time = 0.0f;
    }

    float left = 0.0f;
    float right = 0.0f;

    // Brakes: a moving pedal ticks the left motor, a pedal that came to rest
    // knocks the right one.
    const s32 brakes = UpdateMotionState(brakes_motion, blade.brakes, last_brakes, 0.0f, 1.0f);
    const bool brakesMoving = brakes == 1 || brakes == 3;
    const bool brakesRested = (brakes == 0 || brakes == 2) && brakes != brakes_motion;
    // The state alone is not enough, since a pedal held halfway still reads as moving; the
    // threshold stops the tick.
    if (brakesMoving && std::fabs(blade.brakes - last_brakes) > kMotionThreshold) {
        left = 0.2f;
    }
    if (brakesRested) {
        right = 0.4f;
    }
    brakes_motion = brakes;
    last_brakes = blade.brakes;

    // Steering is felt only at low speed.
    const s32 steer = UpdateMotionState(steer_motion, blade.steer, last_steer, -1.0f, 1.0f);
    if (speed < 0.2f) {
        const bool steerMoving = steer == 1 || steer == 3;
        const bool steerRested = (steer == 0 || steer == 2) && steer != steer_motion;
        if (steerMoving && std::fabs(blade.steer - last_steer) > kMotionThreshold) {
            left += (0.2f - speed) * 0.79999995f;
        }
        if (steerRested) {
            right += 0.2f - speed;
        }
    }
    steer_motion = steer;
    last_steer = blade.steer;

    // Engine.
    const float r = blade.rpm;
    float engineLeft = 0.0f;
    float engineRight = 0.0f;
    if (highGear != 0) {
        engineLeft = 0.1f * r * r + 0.1f * r;
        engineRight = 0.1f * r * r + 0.05f * r;
    } else {
        engineLeft = 0.1f * r * r + 0.15f * r;
        engineRight = 0.15f * r * r + 0.1f * r;
    }
    // The caps cover ticks and engine together, so the 0.4 brake knock adds at most 0.2 on the
    // right.
    const float leftBase = std::min(left + engineLeft, 0.25f);
    const float rightBase = std::min(right + engineRight, 0.2f);

    // Motion.
    left = std::min(0.4f * blade.slipstream * speed + leftBase, 0.45f);
    right = std::min((0.6f * blade.brakes + 0.1f * blade.slipstream + blade.skid) * speed + rightBase +
                         0.05f * speed * speed,
                     0.4f);

    // The pattern playing.
    if (rumble_profile != nullptr) {
        if (profile_time <= rumble_profile->duration) {
            // Duration must be above zero. Time advances after evaluation, so a new pattern starts
            // at fraction 0.
            const float f = profile_time / rumble_profile->duration;
            left += rumble_profile->left.Evaluate(f);
            right += rumble_profile->right.Evaluate(f);
            profile_time += dt;
        } else {
            // Clearing the pointer lets the same pattern start again if its condition still holds.
            rumble_profile = nullptr;
        }
    }

    // Damage shakes the pad irregularly.
    const float d = std::clamp((blade.damage - 0.3f) * 1.4285715f, 0.0f, 1.0f);
    const float t = static_cast<float>(FcFrameClock::Global().game_total) * 0.001f;
    const float d2 = d * d;
    left += NoiseValue(t, 1.0f, 0.2f) * d2 * 0.3f;
    right += (NoiseValue(t, 2.0f, 0.1f) + NoiseValue(t, 3.0f, 0.1f)) * d2 * 0.1f;
    if (d2 == 1.0f) {
        left *= 1.5f;
        right *= 1.4f;
    }

    if (collided) {
        const bool scrape = blade.collisions.collisions[0].type == 3;
        float c = scrape ? impact * 0.5f : impact;
        // Even a weak contact is felt: a scrape with impact 0.2 halves to 0.1 and is raised to
        // 0.15.
        c = std::max(c, scrape ? 0.15f : 0.25f);
        c = std::min(c, 1.0f);
        left += c;
        right += c;
    }

    // Scaling comes before the motor threshold, so a demand of 0.05 becomes 0.15 on a wheel and
    // passes 0.12.
    if (controller->GetType() == FiInputController::kTypeWheel) {
        left *= 3.0f;
        right *= 3.0f;
    }

    // The kick lasts one frame. With the motor still, a demand of 0.2 sends 0.33; the next frame
    // left_output is 0.33, so 0.2 goes through as it is.
    const float leftOut = left < kMotorThreshold ? 0.0f : (left_output < kMotorThreshold ? kStartKick : left);
    const float rightOut = right < kMotorThreshold ? 0.0f : (right_output < kMotorThreshold ? kStartKick : right);
    controller->SetRumble(std::clamp(leftOut, 0.0f, 0.6f), std::min(rightOut, 0.5f));
    left_demand = left;
    right_demand = right;
    left_output = leftOut;
    right_output = rightOut;
}

// Only the position is limited, per axis: an x of 60000 becomes 50000, while velocity and
// orientation pass unchanged.
void qcClientPlayer::PlaceListener(const FcVector& position, const FcMatrix3x3& orientation, const FcVector& velocity)
{
    if (listener == nullptr || proxy == nullptr) {
        return;
    }
    // Far outside any track the sound device's distances stop making sense.
    constexpr float kLimit = 50000.0f;
    const FcVector placed{std::clamp(position.x, -kLimit, kLimit), std::clamp(position.y, -kLimit, kLimit),
                          std::clamp(position.z, -kLimit, kLimit)};
    listener->Set(placed, velocity, orientation);
}
