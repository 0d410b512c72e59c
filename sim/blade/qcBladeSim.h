#pragma once

#include "sim/controls/qcYoke.h"
#include "core/CoreTypes.h"
#include "sim/blade/BladeMaths.h"
#include "sim/blade/qcWakeTrail.h"
#include "sim/bodies/qiRigidBodySim.h"
#include "sim/state/qsBladeCollisionStateContainer.h"

class qcBladeSim;
class qiBladeController;
class qiPlayer;
struct FsTriangle;
class qcTriangleGrid;
struct qsBladeState;

// Makes the AI driver that every blade owns from its construction to its
// destruction. The AI driver installs its maker here; while none is
// installed blades are made without a driver, and nothing thinks for them.
using qtBladeControllerFactory = qiBladeController* (*)(qcBladeSim& blade);
extern qtBladeControllerFactory BladeAIDriverFactory;

// The race server's simulation of one blade: a rigid body with the blade's
// statistics and controls, the drive train and handling state that each step
// advances, the force model, and the race logic of a single blade (AI
// take-over, damage, explosion and respawn, power charge and power moves,
// the grid drop and power start, gestures, the wake trail and the event stamp
// of its race-state record).
class qcBladeSim : public qiRigidBodySim {
    FC_DECLARE_CLASS(qcBladeSim);

public:
    // state_flags bits.
    static constexpr u32 kHeld = 0x01;
    static constexpr u32 kDestroyed = 0x08;
    static constexpr u32 kExploding = 0x10;
    static constexpr u32 kEliminated = 0x20;
    // ai_flags bits.
    static constexpr u32 kAIThinks = 0x01;
    static constexpr u32 kAIDrives = 0x02;
    // power_move values.
    static constexpr u32 kPowerNone = 0;
    static constexpr u32 kPowerBoost = 1;
    static constexpr u32 kPowerRam = 2;
    static constexpr u32 kPowerRepair = 3;
    static constexpr u32 kMaxPowerUses = 3;
    static constexpr u32 kWakePoints = qcWakeTrail::kPoints;
    // Switches of the default switch set that the blade tests.
    static constexpr u32 kSwitchAIDrivesAll = 0x20000;
    static constexpr u32 kSwitchSharedInput = 0x40000;
    // The mass of a blade of weight 1, and the yaw inertia of such a blade
    // that scales the righting and wall torques.
    static constexpr float kBaseMass = 40.0f;
    static constexpr float kBaseYawInertia = 173.33333f;

    // An anti-gravity pad: where the ground probe casts from (body space),
    // and four values the simulation does not read.
    struct sHoverPoint {
        FcVector position;
        float unused[4] = {};
    };

    // Draws the drop timer from the shared generator and makes the AI driver.
    qcBladeSim();
    // Copies the blade's members and its hull. The copy gets an AI driver of
    // its own (never the source's) and no player; like every sim copy it is
    // detached and unnamed.
    qcBladeSim(const qcBladeSim& other);
    // Clears the server player's link, releases the AI driver, leaves the
    // live-object table and detaches from the track.
    ~qcBladeSim() override;

    // The hull and its bounds, then the hover clearance and the three pads.
    void PostLoad() override;

    // One server step (dt = frame.dt): statistics, who drives, the step,
    // timers, power, damage, gestures, wake trail, release from the grid,
    // collision record and event stamp.
    void Update(const qsSimFrame& frame, bool flag) override;
    // IntegrateSubSteps with the controls (neutral ones when null).
    void Integrate(const qcYoke* controls, const qsSimState& from, qsSimState& to, const qsSimFrame& frame,
                   bool flag) override;
    // The rigid body's state, then the ground record and the blade words.
    // Words that are not finite are not taken (neutral values instead).
    void SetState(const qsSimState& in) override;
    void GetState(qsSimState& out) const override;
    void ComputeForces(const qcYoke* controls, const qsSimState& s, const FcVector& v, const FcVector& w,
                       FcVector& force, FcVector& torque) override;
    void CollideWithSegment(const qsTrackContact&, bool&) override {}

    // One step of motion: integrates (or, destroyed, stays), lowers a held
    // blade onto the track, and writes the state back (only the blade words
    // when extras_only).
    virtual void Step(const qsSimFrame& frame, bool extras_only);
    // The drive train and handling once from in, the rigid body in midpoint
    // sub-steps, then the placement on the track; flag is not used.
    void IntegrateSubSteps(const qcYoke& y, const qsSimState& in, qsSimState& out, const float& dt, bool flag);
    // Takes the blade words (engine speed to steering drift) from the state.
    void SetBladeExtras(const qsSimState& in);

    // Mass m, the inertia of a 4 x 2 x 6 box of that mass, and the inverses
    // (zero when not invertible).
    void SetMass(float m);
    void UpdateDamage(float dt);
    // Back on the track at the current segment, at respawn speed along the
    // nose, in low gear and without power.
    void Respawn();
    // Fills the race-state record and clears the event.
    void GetBladeState(qsBladeState& out);

    // Power charge and power moves, once a step.
    void UpdatePower(const float& dt, const qcYoke& y);
    void UpdateActivePowerMove(const float& dt);
    void UpdatePowerCharge(const float& dt);
    void TriggerPowerMove(const qcYoke& y);
    float GetPowerChargeRate(const float& dt);
    // The blade's AI skill, 0..1.
    float GetAISkillFactor() const;

    // Collisions (sim/collision/). Two blades whose hulls overlap and close
    // on each other: impulse, ram from behind, damage and the collision
    // records of both (a is the pair pass's outer blade).
    static void CollideWithBlade(qcBladeSim& a, qcBladeSim& b);
    // Damage after armour, added to hit_severity as given.
    void AddDamage(float amount);
    // One contact of this step's sweep with the triangles of the blade's
    // segment (world space): back to the moment of the hit, bounce, wall
    // alignment or impact, damage and record, then the rest of the step with
    // the next contacts along it. A grid built over exactly these triangles
    // finds the contacts without scanning them all.
    void CollideWithTriangles(const qsTrackContact& contact, const FsTriangle* triangles, u32 count, float dt,
                              const qcTriangleGrid* grid = nullptr);
    // The ground probe below the three pads at the given pose: fills
    // up_direction, surface_normal, ground_distance and ground_extra. Without
    // triangles (null) it queries the common track's segment instead. A grid
    // built over exactly these triangles finds the ground without scanning
    // them all.
    void ResolveGroundContact(qcTrackSegment* probeSegment, const FcVector& probePosition,
                              const FcQuaternion& probeOrientation, const qsAISegmentCursor& probeCursor,
                              const FsTriangle* triangles, u32 count, const qcTriangleGrid* grid = nullptr);

    // Whether the other gear pulls harder than the current one by factor.
    static bool ShouldChangeGear(bool high, float rpm, float factor);
    // The wake of source felt by follower: false when there is none.
    static bool ComputeWakeEffect(const qcBladeSim& follower, const qcBladeSim& source, FcVector& force,
                                  float& strength);
    // The number of midpoint sub-steps for a step of dt: the integer part of
    // dt x 48, at least 1.
    static u32 SubStepCount(float dt);
    // The skill factor for a race skill f: (f - 0.45) x 0.833333 within 0..1.
    static float SkillFactorFromSkill(float f);

    // Registered statistics (limits applied by Update).
    float speed_stat = 1.0f;
    float armour_stat = 1.0f;
    float weight_stat = 1.0f;
    float thrust_stat = 1.0f;
    float handling_stat = 1.0f;
    float skid_stat = 1.0f;

    qcYoke yoke;
    float throttle = 0.0f;
    float brake = 0.0f;
    float rpm = 0.0f;
    float skid = 0.0f;
    float steer = 0.0f;
    float steer_wander = 0.0f;
    bool high_gear = false;
    bool eliminated = false;
    float damage = 0.0f;
    float hit_severity = 0.0f;
    float wall_contact_time = 0.0f;
    float wall_side = 0.0f;
    bool wall_contact = false;
    FcVector wall_direction{0.0f, 0.0f, 1.0f};
    FcVector wake_force;
    float wake_strength = 0.0f;
    u32 ai_flags = 0;
    sHoverPoint hover_points[3];
    FcVector up_direction{0.0f, 1.0f, 0.0f};
    FcVector surface_normal{0.0f, 1.0f, 0.0f};
    float ground_distance = 0.0f;
    float ground_extra = 0.0f;
    float hover_clearance = 0.0f;
    qcWakeTrail wake_trail;
    u32 wake_trail_index = 0;
    qiBladeController* ai_driver = nullptr;
    // Kept by the AI catch-up; the factor scales the drag of AI blades.
    float catchup_target = 0.0f;
    u32 catchup_pack = 0;
    u32 catchup_lap = 1;
    float catchup_factor = 1.0f;
    bool held_last_step = true;
    float drop_timer = 0.0f;
    u32 drop_stage = 1;
    qsBladeCollisionStateContainer pending_collision;
    float explode_delay = 0.0f;
    float explosion_time = 0.0f;
    float control_loss_time = 0.0f;
    u32 state_flags = 0;
    qiPlayer* player = nullptr;
    bool prediction = false; // a client's local prediction copy
    u32 laps = 0;
    u32 race_position = 1;
    float power_level = 0.0f;
    float charge_time = 0.0f;
    bool charging = false;
    u32 power_uses = 0;
    u32 power_move = kPowerNone;
    float gesture_cooldown = 0.0f;
    float power_move_time = 0.0f;
    float ram_window = 0.0f;
    float event_time = 0.0f;
    u32 pending_event = 0;

private:
    void LimitStatistics();
    void UpdateGesture(float dt);
    void RecordWakeTrail(float dt);
    void ReleaseFromGrid(bool aiDrives);
    void LowerHeldBlade(float dt, const qsSimState& cur, qsSimState& next);
    FcVector ForwardAxis() const;

    // The force model's terms that depend only on the controls, the state's
    // blade words (which every derivative of a step shares) and the blade
    // itself: the step works them out once for all its derivatives.
    struct sStepTerms {
        float throttle = 0.0f; // the controls' throttle and brake
        float brake = 0.0f;
        float thrust = 0.0f; // along the nose, before a boost
        // The catch-up's scaling of the drag: none, of the nose's drag under
        // throttle, or of every axis's under brakes.
        enum eCatchup : u8 { kNoCatchup, kCatchupNose, kCatchupAll } catchup = kNoCatchup;
        float catchup_scale = 1.0f;
        // Righting: the target up before the turns that follow the motion
        // (tilted off a surface too steep to ride), and the brakes' wobbles.
        FcVector righting_up;
        float roll_wobble = 0.0f;
        float yaw_wobble = 0.0f;
        // The hover springs' push, when the pads are within reach.
        bool springs = false;
        float spring_push = 0.0f;
        // The drag's powers across and along the body, and the shares of the
        // nose's drag.
        float drag_power_xy = 0.0f;
        float drag_power_z = 0.0f;
        float drag_fix = 0.0f;
        float wake_drag_share = 0.0f;
    };
    // The terms for controls (null: none) and s, where pull is the current
    // gear's curve at s's engine speed.
    sStepTerms StepTerms(const qcYoke* controls, const qsSimState& s, float pull);
    // Whether the other gear pulls harder than the current one, whose curve
    // gives pull at this engine speed, by factor.
    static bool OtherGearPullsHarder(bool high, float engineSpeed, float pull, float factor);
    // The wake of source felt by this blade, whose nose points along nose.
    bool WakeFrom(const qcBladeSim& source, const FcVector& nose, FcVector& force, float& strength) const;
    // WakeFrom once the cheap tests have not ruled the wake out; source
    // moves at speedMph.
    bool WakeNear(const qcBladeSim& source, const FcVector& nose, float speedMph, FcVector& force,
                  float& strength) const;

    // The nose turned by the orientation ForwardAxis was last asked for (the
    // blade's own, which changes once a step while every other blade's wake
    // asks for it).
    mutable FcQuaternion m_noseOrientation;
    mutable FcVector m_nose;
    mutable bool m_noseKnown = false;
    // The angle between the ground's normal and the up direction, as the
    // force model last measured it (both its derivatives of a step ask).
    FcRememberedAcos m_surfaceAngle;
    // The mass SetMass was last given and the words it set from it.
    struct sMassWords {
        float m = 0.0f;
        float mass = 0.0f;
        float inverse_mass = 0.0f;
        FcMatrix3x3 inertia;
        FcMatrix3x3 inverse_inertia;
        bool known = false;
    };
    sMassWords m_massWords;
    // The terms of the step whose rigid body is being integrated (null
    // outside it): its derivatives are the only calls of ComputeForces then.
    const sStepTerms* m_stepTerms = nullptr;
};

// A control value as the simulation may use it: finite and within the
// entry's range (0..1 for throttle and brake, -1..1 for steering).
float ThrottleControl(const qcYoke& y);
float BrakeControl(const qcYoke& y);
float SteerControl(const qcYoke& y);
