/*
 * Builds the tuning model that the simulation reads, tells the registry's live-object table when a
 * model is constructed or destroyed, and registers the members that can be read from a file. The
 * defaults come from the header's member initialisers, so a new model is usable before anything is
 * loaded. Readers such as BladeHoverHeight go through the pointer at each use, so a loaded value
 * counts from their next read.
 */
#include "sim/physics/qcPhysicsModel.h"

#include "core/object/FcModuleRegistry.h"

// Runs during static initialisation. The order between source files is not fixed, so another
// file's static initialiser may still find this pointer null; code that runs from main on finds it
// set.
qcPhysicsModel* PhysicsModel = qcPhysicsModel::Create();

qcPhysicsModel::qcPhysicsModel()
{
    // The member initialisers have run by now, so the model enters the table with its defaults in
    // place. Since the model above is made before main, the registry's Instance has to work that
    // early too.
    FcModuleRegistry::Instance()->AddLiveObject(this);
}

// Being defaulted, this skips the body of the default constructor, which is why a copy stays out
// of the table.
qcPhysicsModel::qcPhysicsModel(const qcPhysicsModel& other) = default;

qcPhysicsModel::~qcPhysicsModel()
{
    // Also runs for copies and for models the table had no room for, so the pointer passed may
    // never have been added.
    FcModuleRegistry::Instance()->RemoveLiveObject(this);
}

// File order; steer_dead_zone, steer_response_power and catchup_enabled are
// members only.
FC_DEFINE_CLASS(qcPhysicsModel, FiObject, GetGameModule)
{
    FC_FIELD(gravity_enabled);
    FC_FIELD(gravitational_constant);
    FC_FIELD(hill_strength);
    FC_FIELD(antigrav_enabled);
    // BladeHoverHeight adds this to the blade's hover clearance: with the default 4, a clearance
    // of 1 places a blade 5 units above the floor.
    FC_FIELD(antigrav_ride_height);
    FC_FIELD(antigrav_stiffness);
    FC_FIELD(antigrav_damping);
    FC_FIELD(antigrav_drag_enabled);
    FC_FIELD(antigrav_drag_strength);
    FC_FIELD(yaw_enabled);
    FC_FIELD(max_yaw_rate);
    FC_FIELD(yaw_torque_strength);
    FC_FIELD(max_proportional_steer_speed_mph);
    FC_FIELD(min_proportional_steer_scale);
    FC_FIELD(righting_enabled);
    FC_FIELD(max_roll_angle);
    FC_FIELD(max_roll_speed_mph);
    FC_FIELD(min_roll_speed_mph);
    FC_FIELD(max_pitch_angle);
    FC_FIELD(max_pitch_speed_mph);
    FC_FIELD(max_braking_pitch_angle);
    FC_FIELD(max_braking_pitch_speed_mph);
    FC_FIELD(max_braking_roll_wobble_angle);
    FC_FIELD(max_braking_yaw_wobble_angle);
    FC_FIELD(max_wallride_angle);
    FC_FIELD(max_righting_angle);
    FC_FIELD(righting_torque_strength);
    FC_FIELD(line_righting_enabled);
    FC_FIELD(line_righting_lookahead);
    FC_FIELD(line_correction_rate);
    FC_FIELD(min_line_righting_lookahead);
    FC_FIELD(skid_enabled);
    FC_FIELD(min_skid_angle);
    FC_FIELD(max_skid_angle);
    FC_FIELD(min_skid_speed_mph);
    FC_FIELD(max_skid_speed_mph);
    FC_FIELD(skid_entry_rate);
    FC_FIELD(skid_recovery_rate);
    FC_FIELD(thrust_skid_recovery_rate);
    FC_FIELD(brake_skid_rate);
    FC_FIELD(skid_thrust_boost);
    FC_FIELD(drag_enabled);
    FC_FIELD(air_density);
    FC_FIELD(airframe_drag_x);
    FC_FIELD(airframe_drag_y);
    FC_FIELD(airframe_drag_z_front);
    FC_FIELD(airframe_drag_z_rear);
    FC_FIELD(z_drag_fix);
    FC_FIELD(normal_drag_power_xy);
    FC_FIELD(skid_drag_power_xy);
    FC_FIELD(normal_drag_power_z);
    FC_FIELD(braking_drag_power_z);
    FC_FIELD(scraping_drag_power_z);
    FC_FIELD(wake_enabled);
    FC_FIELD(min_wake_speed_mph);
    FC_FIELD(max_wake_speed_mph);
    FC_FIELD(wake_length);
    FC_FIELD(min_wake_width);
    FC_FIELD(max_wake_width);
    FC_FIELD(wake_drag_damping);
    FC_FIELD(wake_drag_max);
    FC_FIELD(wake_z_drag_reduction);
    FC_FIELD(wake_front_length);
    FC_FIELD(engine_thrust);
    FC_FIELD(low_gear_ratio);
    FC_FIELD(high_gear_ratio);
    // The two gears are FcUnitCurve members of four values each, unlike the bool and float fields
    // around them.
    FC_FIELD(low_gear);
    FC_FIELD(high_gear);
    FC_FIELD(max_rpm);
    FC_FIELD(wall_align_enabled);
    FC_FIELD(wall_align_time);
    FC_FIELD(wall_align_strength);
    FC_FIELD(glancing_impact_threshold_angle);
    FC_FIELD(bounce_speed_scale);
    FC_FIELD(min_bounce_speed);
    FC_FIELD(rear_collision_arc);
    FC_FIELD(rear_collision_max_speed_mph);
    FC_FIELD(rear_collision_max_spin);
    FC_FIELD(rear_collision_max_control_loss_time);
    FC_FIELD(fatal_impact_speed_mph);
    FC_FIELD(fatal_glancing_impact_speed_mph);
    FC_FIELD(armour);
    FC_FIELD(max_steer_wander_penalty);
    FC_FIELD(max_thrust_penalty);
    FC_FIELD(pre_explosion_length);
    FC_FIELD(explosion_length);
    FC_FIELD(debris_break_off_speed_mph);
    // Held in mph: the default 450 times kMphToWorldSpeed is 200 world units per second.
    // RespawnBladeAtSegment does not read it; it works from the blade's existing momentum.
    FC_FIELD(respawn_speed_mph);
    // In the class, catchup_enabled and strip_track stand just before this member; neither has an
    // entry here, as the race server sets them at track load.
    FC_FIELD(charge_start_speed_mph);
    FC_FIELD(charge_stop_speed_mph);
    FC_FIELD(min_charge_time);
    FC_FIELD(speed_charge_rate);
    FC_FIELD(slipstream_charge_start_speed_mph);
    FC_FIELD(slipstream_charge_rate);
    FC_FIELD(discharge_rate);
    FC_FIELD(power_boost_time);
    FC_FIELD(power_boost_thrust);
    FC_FIELD(power_ram_time);
    FC_FIELD(power_ram_damage_multiplier);
    FC_FIELD(power_repair_time);
    FC_FIELD(power_repair_rate);
    FC_FIELD(power_move_armour);
    FC_FIELD(power_start_rpm_rate);
    FC_FIELD(power_start_twitchiness);
    FC_FIELD(power_start_rpm_decay_rate);
    FC_FIELD(power_start_charge_threshold);
    FC_FIELD(power_start_charge_rate);
    FC_FIELD(power_start_charge_decay_rate);
    FC_FIELD(power_start_time);
    FC_FIELD(ai_ideal_centripedal_constant);
}
