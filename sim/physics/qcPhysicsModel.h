#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcUnitCurve.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"

// The tuning record of blade physics: every switch, constant, rate, limit and
// curve that the force model, the blade step, the collision responses, the
// power logic and the AI's cornering estimate read. One instance is made
// before main and reached through PhysicsModel; readers take fields at the
// moment of use and never keep a copy, so a changed value counts at once.
//
// Units: angles in degrees; speeds named *_mph in display units (one world
// unit per second is 2.25 mph); times in seconds; rates per second. The
// registered fields are listed in their file order; three members are not
// registered (steer_dead_zone, steer_response_power, catchup_enabled) and keep
// their defaults when a model is read from a file.
class qcPhysicsModel : public FiObject {
    FC_DECLARE_CLASS(qcPhysicsModel);

public:
    // Stores the defaults and enters the live-object table when it has room.
    qcPhysicsModel();
    // Copies every member; the copy does not enter the live-object table.
    qcPhysicsModel(const qcPhysicsModel& other);
    qcPhysicsModel& operator=(const qcPhysicsModel&) = default;
    // Leaves the live-object table.
    ~qcPhysicsModel() override;

    bool gravity_enabled = true;
    float gravitational_constant = 200.0f;
    float hill_strength = 0.25f;
    bool antigrav_enabled = true;
    float antigrav_ride_height = 4.0f;
    float antigrav_stiffness = 2373.0f;
    float antigrav_damping = 27.24f;
    bool antigrav_drag_enabled = true;
    float antigrav_drag_strength = 1.5f; // not read: the hover drag uses fixed values
    bool yaw_enabled = true;
    float max_yaw_rate = 100.0f;
    float yaw_torque_strength = 40.0f;
    float steer_dead_zone = 0.1f;        // not registered
    float steer_response_power = 1.0f;   // not registered
    float max_proportional_steer_speed_mph = 1243.0f;
    float min_proportional_steer_scale = 0.25f;
    bool righting_enabled = true;
    float max_roll_angle = 60.0f; // not read
    float max_roll_speed_mph = 528.0f;
    float min_roll_speed_mph = 0.0f;
    float max_pitch_angle = 12.5f;
    float max_pitch_speed_mph = 124.0f;
    float max_braking_pitch_angle = 3.0f;
    float max_braking_pitch_speed_mph = 1120.0f;
    float max_braking_roll_wobble_angle = 12.0f;
    float max_braking_yaw_wobble_angle = 5.0f;
    float max_wallride_angle = 45.0f;
    float max_righting_angle = 135.0f;
    float righting_torque_strength = 20.0f;
    bool line_righting_enabled = false;
    float line_righting_lookahead = 0.7f;
    float line_correction_rate = 10.0f;
    float min_line_righting_lookahead = 100.0f;
    bool skid_enabled = true;
    float min_skid_angle = 10.0f;
    float max_skid_angle = 35.0f;
    float min_skid_speed_mph = 62.0f;
    float max_skid_speed_mph = 311.0f;
    float skid_entry_rate = 1.0f;
    float skid_recovery_rate = 4.0f;
    float thrust_skid_recovery_rate = 0.1f;
    float brake_skid_rate = 2.0f;
    float skid_thrust_boost = 0.5f;
    bool drag_enabled = true;
    float air_density = 0.3f;
    float airframe_drag_x = 50.0f;
    float airframe_drag_y = 1.0f;
    float airframe_drag_z_front = 0.4f;
    float airframe_drag_z_rear = 20.0f;
    float z_drag_fix = 0.2f;
    float normal_drag_power_xy = 1.65f;
    float skid_drag_power_xy = 1.4f;
    float normal_drag_power_z = 1.65f;
    float braking_drag_power_z = 1.9f;
    float scraping_drag_power_z = 1.9f;
    bool wake_enabled = true;
    float min_wake_speed_mph = 62.0f;
    float max_wake_speed_mph = 994.0f;
    float wake_length = 500.0f;
    float min_wake_width = 4.0f;
    float max_wake_width = 30.0f;
    float wake_drag_damping = 1500.0f;
    float wake_drag_max = 1.2f;
    float wake_z_drag_reduction = 0.55f;
    float wake_front_length = 0.2f;
    float engine_thrust = 1500.0f;
    float low_gear_ratio = 1.3333334f;
    float high_gear_ratio = 1.0f;
    FcUnitCurve low_gear{3.2f, 3.4f, 2.1f, 1.4f};
    FcUnitCurve high_gear{0.8f, 0.8f, 1.6f, 2.45f};
    float max_rpm = 444.4f;
    bool wall_align_enabled = true;
    float wall_align_time = 0.15f;
    float wall_align_strength = 75.0f;
    float glancing_impact_threshold_angle = 50.0f;
    float bounce_speed_scale = 0.1f;
    float min_bounce_speed = 1.0f;
    float rear_collision_arc = 80.0f;
    float rear_collision_max_speed_mph = 200.0f;
    float rear_collision_max_spin = 40.0f;
    float rear_collision_max_control_loss_time = 0.3f;
    float fatal_impact_speed_mph = 650.0f;
    float fatal_glancing_impact_speed_mph = 2500.0f;
    float armour = 0.74f;
    float max_steer_wander_penalty = 0.25f;
    float max_thrust_penalty = 0.2f;
    float pre_explosion_length = 1.0f;
    float explosion_length = 3.0f;
    float debris_break_off_speed_mph = 90.0f; // not read
    float respawn_speed_mph = 450.0f;
    bool catchup_enabled = true; // not registered: set by the race server at track load
    bool strip_track = false; // not registered: set by the race server at track load
    float charge_start_speed_mph = 700.0f;
    float charge_stop_speed_mph = 300.0f;
    float min_charge_time = 1.0f;
    float speed_charge_rate = 0.25f;
    float slipstream_charge_start_speed_mph = 600.0f;
    float slipstream_charge_rate = 0.1f;
    float discharge_rate = 1.0f;
    float power_boost_time = 0.15f;
    float power_boost_thrust = 6000.0f;
    float power_ram_time = 0.5f;
    float power_ram_damage_multiplier = 1.25f; // not read
    float power_repair_time = 1.0f;
    float power_repair_rate = 0.5f;
    float power_move_armour = 0.9f; // not read
    float power_start_rpm_rate = 2.0f;
    float power_start_twitchiness = 1.5f;
    float power_start_rpm_decay_rate = 0.5f;
    float power_start_charge_threshold = 0.2f;
    float power_start_charge_rate = 0.75f;
    float power_start_charge_decay_rate = 0.75f;
    float power_start_time = 1.5f;
    float ai_ideal_centripedal_constant = 20030.0f;
};

// The one model of the run, made before main; readers dereference it afresh
// on every use. Tests may point it at a model of their own for a while.
extern qcPhysicsModel* PhysicsModel;

// Conversions that every reader of the tuning uses.
inline constexpr float kMphToWorldSpeed = 0.44444445f; // world units per second per mph
inline constexpr float kWorldSpeedToMph = 2.25f;
inline constexpr float kDegreesToRadians = 0.0174532924f;
