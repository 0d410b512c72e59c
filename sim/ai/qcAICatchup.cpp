#include "sim/ai/qcAICatchup.h"

FC_DEFINE_CLASS(qcAICatchup, FiObject, GetGameModule)
{
    FC_FIELD(player_best_lap_catchup_modifier);
    FC_FIELD(player_distance_of_catchup_range);
    FC_FIELD(best_lap_catchup_modifier);
    FC_FIELD(slowest_lap_catchup_modifier);
    FC_FIELD(distance_of_catchup_range);
    FC_FIELD(acceleration_factor_multiplier);
    FC_FIELD(braking_factor_multiplier);
    FC_FIELD(braking_factor_constant);
    FC_FIELD(hold_off_time);
    FC_FIELD(p_field);
}

qcAICatchup::qcAICatchup(const qcAICatchup& other)
    : FiObject(),
      player_best_lap_catchup_modifier(other.player_best_lap_catchup_modifier),
      player_distance_of_catchup_range(other.player_distance_of_catchup_range),
      best_lap_catchup_modifier(other.best_lap_catchup_modifier),
      slowest_lap_catchup_modifier(other.slowest_lap_catchup_modifier),
      distance_of_catchup_range(other.distance_of_catchup_range),
      acceleration_factor_multiplier(other.acceleration_factor_multiplier),
      braking_factor_multiplier(other.braking_factor_multiplier),
      braking_factor_constant(other.braking_factor_constant),
      hold_off_time(other.hold_off_time),
      p_field(other.p_field != nullptr ? other.p_field->Clone() : nullptr),
      leader(other.leader)
{
}

qcAICatchup::~qcAICatchup()
{
    if (p_field != nullptr) {
        p_field->Destroy();
        p_field = nullptr;
    }
}

// The three hooks of the AI: isolated here so that the AI's algorithms
// replace their bodies and nothing else.

void qcAICatchup::Update(qcServerTrack&) {}

void qcAICatchup::ResetPacks() {}

void qcAICatchup::ComputeTargets(qcServerTrack&, u32) {}
