// Power charge and power moves of a blade, and its AI skill factor.
#include "sim/blade/qcBladeSim.h"

#include "sim/blade/qiBladeController.h"
#include "sim/blade/BladeMaths.h"
#include "sim/bodies/SimRaceLinks.h"
#include "sim/physics/qcPhysicsModel.h"

#include <cmath>

namespace {

// The race-mode byte that stops all power charging and power moves.
constexpr u32 kNoPowerModeByte = 2;
// The launch-mode byte in which a server blade takes no damage and starts no
// repair.
constexpr u32 kNoRepairModeByte = 0;

}  // namespace

float qcBladeSim::SkillFactorFromSkill(float f)
{
    // 0.833333 as the float it has always been: slightly below 5/6.
    return ClampValue((f - 0.45f) * 0.833333f, 0.0f, 1.0f);
}

float qcBladeSim::GetAISkillFactor() const
{
    float f = 1.0f;
    if (track != nullptr && player != nullptr) {
        f = GetRaceSkill(track, GetPlayerCharacter(player));
        if (IsServerPlayerFinished(player)) {
            f = 1.5f;
        }
    }
    return SkillFactorFromSkill(f);
}

// A move in progress takes the whole step: nothing charges and no new move starts until the step
// after it ends. Charging comes before the trigger, so a use earned in this step can be spent in
// it.
void qcBladeSim::UpdatePower(const float& dt, const qcYoke& y)
{
    if (power_move != kPowerNone) {
        UpdateActivePowerMove(dt);
        return;
    }
    if (prediction || GetRaceModeByte(track, kNoPowerModeByte)) {
        return;
    }
    UpdatePowerCharge(dt);
    TriggerPowerMove(y);
}

void qcBladeSim::UpdateActivePowerMove(const float& dt)
{
    if (power_move == kPowerRepair && (state_flags & kEliminated) == 0) {
        damage = ClampValue(damage - PhysicsModel->power_repair_rate * dt, 0.0f, 1.0f);
    }
    power_move_time -= dt;
    // Written as a negated test so that a NaN time also ends the move.
    if (!(power_move_time > 0.0f)) {
        power_move_time = 0.0f;
        power_move = kPowerNone;
    }
}

// Once charging stops, the level must drain to zero before it can build again: a step that drains
// never asks for the rate, so charging stays false and charge_time stands still meanwhile.
void qcBladeSim::UpdatePowerCharge(const float& dt)
{
    const qcPhysicsModel& model = *PhysicsModel;
    bool discharged = false;
    if (!charging && power_level > 0.0f) {
        power_level -= model.discharge_rate * dt;
        discharged = true;
    }
    if (power_uses >= kMaxPowerUses) {
        charging = false;
        return;
    }
    if (!discharged) {
        const float rate = GetPowerChargeRate(dt);
        if (rate > 0.0f) {
            power_level += dt * rate;
            charging = true;
        } else {
            charging = false;
        }
    }
    power_level = ClampValue(power_level, 0.0f, 1.0f);
    // The clamp makes the exact comparison sound: an overshoot such as 1.03 becomes 1.0, and the
    // excess is lost rather than carried into the next use.
    if (power_level == 1.0f) {
        power_uses += 1;
        power_level = 0.0f;
        charge_time = 0.0f;
        charging = false;
    }
}

// Advances or resets charge_time as well as working out the rate, so a second call in one step
// would count the time twice.
float qcBladeSim::GetPowerChargeRate(const float& dt)
{
    const qcPhysicsModel& model = *PhysicsModel;
    const bool aiDriven = (ai_flags & kAIDrives) != 0;
    const float speedSquared = velocity.LengthSquared();
    const float start = wake_strength != 0.0f ? model.slipstream_charge_start_speed_mph : model.charge_start_speed_mph;
    const float startSpeed = start * kMphToWorldSpeed;
    const float stopSpeed = model.charge_stop_speed_mph * kMphToWorldSpeed;
    // Between the stop and start speeds charge_time keeps its value, so a brief slowdown does not
    // lose the run. An AI pilot's clock runs at 0.5 to 1.5 times the normal pace, by skill.
    if (speedSquared > startSpeed * startSpeed) {
        charge_time += dt * (aiDriven ? GetAISkillFactor() + 0.5f : 1.0f);
    } else if (speedSquared < stopSpeed * stopSpeed) {
        charge_time = 0.0f;
    }
    // A collision in the last step starts the clean run over.
    if (pending_collision.count != 0) {
        charge_time = 0.0f;
    }
    float rate = 0.0f;
    if (charge_time > model.min_charge_time) {
        const float b = aiDriven ? GetAISkillFactor() * 0.6f + 0.8f : 1.0f;
        // Rises from 0 at the stop speed to 1 at the start speed: with 100 and 200 mph, 150 gives
        // 0.5. The slipstream term below is scaled by neither this nor the AI factor.
        float x = (kWorldSpeedToMph * std::sqrt(speedSquared) - model.charge_stop_speed_mph) /
                  (start - model.charge_stop_speed_mph);
        x = ClampValue(x, 0.0f, 1.0f);
        rate = x * model.speed_charge_rate * b + model.slipstream_charge_rate * wake_strength;
    }
    return rate;
}

void qcBladeSim::TriggerPowerMove(const qcYoke& y)
{
    const qcPhysicsModel& model = *PhysicsModel;
    if ((ai_flags & kAIDrives) != 0 && ai_driver != nullptr && ai_driver->start_delay > 0.0f) {
        return;
    }
    if (power_uses == 0) {
        return;
    }
    bool started = false;
    // Boost wins when both are pressed in the same step.
    if (qcYoke::IsPressEdge(y.power)) {
        power_move = kPowerBoost;
        power_move_time = model.power_boost_time;
        ram_window = model.power_ram_time;
        started = true;
    } else if (qcYoke::IsPressEdge(y.repair) && !GetRaceModeByte(track, kNoRepairModeByte) &&
               (state_flags & (kDestroyed | kExploding | kEliminated)) == 0) {
        power_move = kPowerRepair;
        power_move_time = model.power_repair_time;
        started = true;
    }
    // A refused repair costs no use.
    if (started) {
        power_uses -= 1;
    }
}
