#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcVector.h"
#include "server/ai/AIObstacleAvoidance.h"
#include "server/ai/qcAILineSampler.h"
#include "server/ai/qsAIGestureState.h"
#include "server/ai/qsAITacticState.h"
#include "sim/blade/qiBladeController.h"
#include "sim/bodies/qsSimState.h"
#include "sim/controls/qcYoke.h"

class qcAISegment;

// The AI pilot of a blade: every blade the race server races owns one (the
// blade's maker is installed from here). Once a step it reads the track
// ahead, its driving line and its neighbours, and sets its yoke as a
// human's controller would: throttle and brake toward a target speed taken
// from the line's curvature, the skill and the catch-up, steer so that the
// point where full left and full right would carry the blade lands on the
// wanted offset, round obstacles and other blades, clear of the walls, with
// the tactics' moves, power buttons and gestures on top. The blade uses
// the yoke while the AI drives it.
class qcAIDriver final : public qiBladeController {
public:
    // Switches of the default switch set that the driver tests.
    static constexpr u32 kSwitchCopyInput = 0x20000;
    static constexpr u32 kSwitchNoObstacleBrake = 0x100000;
    static constexpr u32 kSwitchNoRejoinLimit = 0x200000;
    static constexpr u32 kSwitchNoWallClearance = 0x400000;
    static constexpr u32 kSwitchNoTactics = 0x800000;
    static constexpr u32 kSwitchPhysicsPrediction = 0x20000000;
    static constexpr u32 kSwitchNoPowerButtons = 0x40000080;
    static constexpr u32 kSwitchNoFreeSections = 0x40000100;

    // The target speed before the first step, and the bounds of the target
    // speed taken from a line (world units per second).
    static constexpr float kInitialTargetSpeed = 100.0f;
    static constexpr float kNoLineTargetSpeed = 400.0f;
    static constexpr float kLineSpeedCap = 888.889f;
    static constexpr float kLeastTargetSpeed = 44.0f;
    static constexpr float kMostTargetSpeed = 893.0f;
    // The stuck check: a blade that moves less than this (world units) in
    // this many seconds is put back on its segment.
    static constexpr float kStuckPeriod = 5.0f;
    static constexpr float kStuckDistance = 222.222f;
    // The brake of a blade that has finished on a strip.
    static constexpr float kStripFinishBrake = 4.0f;

    qcAIDriver();
    ~qcAIDriver() override = default;
    qcAIDriver(const qcAIDriver&) = delete;
    qcAIDriver& operator=(const qcAIDriver&) = delete;

    // The launch delay of an AI blade put on grid place gridPlace of
    // playerCount: (2 i / n - 1) x 0.2 + (1 - s) x 0.6 + 0.2 within 0..1, s
    // the race's AI skill; a start flag gives the blade a power use for the
    // power start. Nothing for a blade the AI does not drive.
    void OnGridPlace(qcBladeSim& sim, u32 gridPlace, u32 playerCount, bool startFlag) override;
    // One decision step (see the numbered steps in the source).
    void Think(qcBladeSim& sim, const qsSimFrame& frame, const qcYoke& input) override;
    qcYoke& GetYoke() override { return m_yoke; }
    s32 GetTactic() const override { return m_tactics.tactic; }
    // |mean prediction - target offset| after the last step (track units).
    float GetSteeringError() const { return m_steeringError; }

    // The rules of a step, public for the tests.
    struct sSpeedControl {
        float throttle;
        float brake;
    };
    // Throttle and brake for speed v, target speed T and steering load c:
    // e = (max(0.5, 1.02 - c) x T - v) x 2.25, throttle = e x 0.05 and brake
    // = (e + 80) x -0.02, each within 0..1.
    static sSpeedControl SpeedControl(float speed, float targetSpeed, float steeringLoad);
    // The launch delay of grid place i of n at the race's stored AI skill.
    static float LaunchDelay(u32 gridPlace, u32 playerCount, float storedSkill);
    // The steer that puts the predictions' mean on the target offset
    // (scaled by 0.4, within -1..1), or full steer and brake when the
    // predictions are reversed (left right of the mean); reversed is set then.
    static float SteerTowards(float mean, float left, float right, float target, bool& reversed);
    // The heading correction of a blade nearly across the track: with
    // kappa = forward . start-plane normal in (0, 0.2), steer moves by
    // (0.2 - kappa) x 10 toward the side the cross product's height names.
    static float CorrectHeading(float steer, const FcVector& forward, const FcVector& startNormal);
    // Target speed on a line of curvature radius r for a blade of mass m at
    // skill factor s: sqrt(constant x |r| / m) capped at 888.889, x (0.8 s +
    // 0.4), within 44..893.
    static float LineTargetSpeed(float radius, float mass, float skill, float centripetalConstant);

    // What the driver has done since it was made, step by step, for the
    // harness and the tests (each count goes up once per step it applies to).
    struct sCounts {
        u32 thinks = 0;
        u32 skipped = 0;            // steps without a player, track or section
        u32 line_switches = 0;      // crossings where the driver took the other line
        u32 line_keeps = 0;         // crossings where it kept its own
        u32 free_holds = 0;         // steps on a free section, holding its offsets
        u32 no_obstacle_steps = 0;  // steps where the section said there is nothing to avoid
        u32 obstacle_steps = 0;     // steps with obstacles taken
        u32 static_taken = 0;       // steps with a static box among them
        u32 blades_taken = 0;       // steps with a moving body among them
        u32 passes_left = 0;
        u32 passes_right = 0;
        u32 obstacle_brakes = 0;    // steps whose swerve asked for brake
        u32 rejoin_limits = 0;      // steps where the rejoin limit moved the target
        u32 wall_clearances = 0;    // steps where the walls moved the target
        u32 standing_passes = 0;    // steps passing a standing blade on the roomier side
        u32 standing_creeps = 0;    // steps creeping round a standing blade close ahead
        u32 power_starts_dropped = 0;  // power starts given up behind a standing blade
        u32 slow_follows = 0;       // steps following a slow blade just ahead
        u32 reversed = 0;           // steps with reversed predictions
        u32 heading_corrections = 0;
        u32 launch_holds = 0;       // steps held by the launch delay
        u32 power_presses = 0;
        u32 repair_presses = 0;
        u32 gestures = 0;           // gestures started
        u32 strip_finish_brakes = 0;
        u32 stuck_respawns = 0;
    };
    const sCounts& GetCounts() const { return m_counts; }
    // Each count's name (as the harness prints it) and member, in order.
    struct sCountField {
        const char* name;
        u32 sCounts::*member;
    };
    static const sCountField kCountFields[];
    static const u32 kCountFieldCount;

    // Whether another line at offsets (xj, yj) crosses the driver's at (x,
    // y): less than 1 world unit across and 3 up or down (strictly).
    static bool IsCrossingLine(float x, float y, float xj, float yj);
    // Whether a driver of the given risk keeps its line at a crossing, r
    // drawn in [0, 1]: risk > r.
    static bool KeepsLine(float risk, float draw) { return risk > draw; }

    // What the last step decided, for tests and tools.
    float GetTargetSpeed() const { return m_targetSpeed; }
    float GetLaunchDelay() const { return start_delay; }
    u32 GetLineIndex() const { return m_lineIndex; }
    const qsAITacticState& GetTactics() const { return m_tactics; }
    qsAITacticState& GetTactics() { return m_tactics; }
    const qtAIObstacleList& GetObstacles() const { return m_obstacles; }
    float GetStuckTimer() const { return m_stuckTimer; }
    const qsAIAvoidanceResult& GetLastAvoidance() const { return m_lastAvoidance; }
    float GetStartValue() const { return m_startValue; }
    // How many times the stuck check has put the blade back.
    u32 GetStuckRespawns() const { return m_counts.stuck_respawns; }

private:
    // Where a prediction ends: its cursor on the track.
    struct sPrediction {
        qsAISegmentCursor cursor;
        float offset_x = 0.0f;
        float lap_distance = 0.0f;
    };
    // The blade's axes and its speed along them: the same for both
    // predictions of a step and for the heading correction.
    struct sHeading {
        FcVector forward;
        float forward_speed = 0.0f;
        float lateral_speed = 0.0f;
    };
    // Where full left (steer -1) and full right (+1) would carry the blade;
    // the working steer is left at full right.
    void PredictBoth(qcBladeSim& sim, qcYoke& working, const sHeading& heading, sPrediction& left,
                     sPrediction& right) const;
    void ChooseLine(qcBladeSim& sim, float distance, float skill, float& x, float& y);
    // The sampler of a line at the blade's distance or at the predictions'.
    enum : u32 { kAtBlade = 0, kAhead = 1 };
    qcAILineSampler& LineSampler(u32 index, u32 where)
    {
        return index < kSampledLines ? m_lineSamplers[index][where] : m_spareSamplers[where];
    }
    void CheckStuck(qcBladeSim& sim, float dt, bool waiting);
    // Whether a blade faster than a standing one comes up behind, within
    // the lane from the blade to the target offset x.
    bool LaneComesUpBehind(const qcBladeSim& sim, float x) const;
    // The speed a slow blade just ahead in line allows (a large value when
    // there is none).
    float FollowSpeed(const qcBladeSim& sim) const;
    // What a slow or standing blade ahead asks of the blade this step: it
    // creeps round a standing one just ahead, follows a slow one in line, or
    // passes a standing one with care; the target speed, and the pedals when
    // it must slow, follow.
    struct sSlowBladePlan {
        bool creep = false;
        bool following = false;
        bool cautious = false;
    };
    sSlowBladePlan PlanAroundSlowBlades(const qcBladeSim& sim, const qsAIAvoidanceResult& avoidance, bool passStanding,
                                        float speed, float dt, float x, qcYoke& working);
    // The steer of the plan, or steer as it came.
    float SteerAroundStanding(const sSlowBladePlan& plan, const sHeading& heading, const qcAISegment& section, float o,
                              float x, float speed, float dt, float steer) const;
    void CountAvoidance();

    qsAIGestureState m_gestures;
    qtAIObstacleList m_obstacles;
    qsAITacticState m_tactics;
    float m_steeringError = 0.0f;
    // The lateral offset of the last step, for the rate across the road.
    float m_lastOffset = 0.0f;
    bool m_lastOffsetKnown = false;
    // How long the blade has been held up behind slow or standing blades.
    float m_heldUpTime = 0.0f;
    float m_startValue = 0.0f;
    float m_targetSpeed = kInitialTargetSpeed;
    qcYoke m_yoke;
    u32 m_lineIndex = 0;
    FcVector m_stuckPosition;
    float m_stuckTimer = -1.0f;
    sCounts m_counts;
    qsAIAvoidanceResult m_lastAvoidance;
    // The lines sampled step by step, each of the first few with its own
    // samplers (any further one shares the spares).
    static constexpr u32 kSampledLines = 8;
    qcAILineSampler m_lineSamplers[kSampledLines][2];
    qcAILineSampler m_spareSamplers[2];
};
