#include "server/ai/qcAIDriver.h"

#include "core/random/FcRandomGenerator.h"
#include "core/switches/FcSwitchSet.h"
#include "server/ai/AIDriverSupport.h"
#include "server/ai/qcAIPersonalityData.h"
#include "server/race/qcServer.h"
#include "server/race/qcServerPlayer.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAICatchup.h"
#include "sim/ai/qcAIDrivingLine.h"
#include "sim/ai/qcAIRuntimeTuning.h"
#include "sim/ai/qcAISegment.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/bodies/SimRaceLinks.h"
#include "sim/physics/qcPhysicsModel.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"

#include <cmath>
#include <new>

namespace {

// Every blade the race server makes gets an AI driver.
const bool s_installed = [] {
    BladeAIDriverFactory = [](qcBladeSim&) -> qiBladeController* { return new (std::nothrow) qcAIDriver(); };
    return true;
}();

constexpr u32 kObstacleRoom = 30;
// The speed control.
constexpr float kLeastSpeedShare = 0.5f;
constexpr float kSpeedShare = 1.02f;
constexpr float kSpeedGain = 2.25f;
constexpr float kThrottleGain = 0.05f;
constexpr float kBrakeOffset = 80.0f;
constexpr float kBrakeGain = -0.02f;
constexpr float kSteeringLoad = 0.3f;
// The launch delay.
constexpr float kGridSpread = 0.2f;
constexpr float kSkillDelay = 0.6f;
constexpr float kBaseDelay = 0.2f;
// Look-ahead distances (world units) and the rejoin and wall rules.
constexpr float kLookAhead = 500.0f;
constexpr float kWallLookAhead = 200.0f;
constexpr float kWallMargin = 20.0f;
// The wall margin (world units) of the target past a standing blade.
constexpr float kStandingPassMargin = 4.0f;
constexpr float kFarOffset = 1.0e6f;
// Behind a standing blade in its way, this close (world units), the blade
// creeps while it steers round: at speed it would carry the other along.
constexpr float kCreepDistance = 15.0f;
constexpr float kCreepSpeed = 4.0f;
// The angle (radians) a creeping blade turns from the track, and its steer
// for each radian off it.
constexpr float kCreepHeading = 1.25f;
constexpr float kCreepHeadingGain = 3.0f;
// A blade this far behind (world units) and faster than a standing one
// holds a creeping blade back from its lane.
constexpr float kLaneWatchBehind = 80.0f;
// Held up this long (seconds), a blade creeps on through.
constexpr float kPatience = 5.0f;
// A blade slower than this (world units a second), or one whose pilot is
// idle, this close ahead in line sets the speed: its own, more by the gain
// for each unit of gap beyond the least. An idle blade is followed even when
// a push has set it going: pushing it on would carry it off.
constexpr float kSlowBladeSpeed = 20.0f;
constexpr float kFollowDistance = 30.0f;
constexpr float kFollowGap = 8.0f;
constexpr float kFollowGain = 1.0f;
constexpr float kFollowBrakeGain = 0.2f;
// Within this distance (world units) of a standing blade to pass, the
// blade passes it with care.
constexpr float kCautionDistance = 400.0f;
// Not yet clear of it: at most this speed for each world unit of distance
// to it.
constexpr float kPassSpeedPerUnit = 0.5f;
// The steer past a standing blade: per world unit off the target, and per
// world unit a second across the road.
constexpr float kPassSteerGain = 0.25f;
constexpr float kPassSteerDamping = 0.1f;
// Slower than this the table's steer holds: the blade would spin round.
constexpr float kPassSteerSpeed = 15.0f;
constexpr float kRejoinLineError = 20.0f;
constexpr float kFreeRejoinSlope = 0.17633f;  // tan 10 degrees
constexpr float kWayClearGap = 4.0f;
// Steering.
constexpr float kSteerScale = 0.4f;
constexpr float kLeastDenominator = 0.001f;
constexpr float kHeadingLimit = 0.2f;
constexpr float kHeadingGain = 10.0f;
// Line crossings (world units): a line this close is a candidate.
constexpr float kCrossingHeight = 3.0f;
constexpr float kCrossingWidth = 1.0f;
// Catch-up factor bounds and the rate of the throttle and brake (per second).
constexpr float kLeastCatchup = 0.7f;
constexpr float kMostCatchup = 1.05f;
constexpr float kPedalRate = 1.6f;
constexpr float kInsignificantThrottle = 1e-6f;
// Gestures of a finished blade.
constexpr u32 kGestureWon = 5;
constexpr u32 kGestureLost = 6;

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The entry's rule for a pressed button: both bytes 1.
void Press(FsInputControlState& entry)
{
    entry.changed = 1;
    entry.pressed = 1;
}

// The race server's settings, when the blade races on one.
const qsRaceSettings* SettingsOf(const qcBladeSim& sim)
{
    return sim.track != nullptr && sim.track->race_server != nullptr ? &sim.track->race_server->GetSettings()
                                                                      : nullptr;
}

FcVector Forward(const FcQuaternion& q)
{
    FcVector f;
    FcQuaternion::RotateVector(f, {0.0f, 0.0f, 1.0f}, q);
    return f;
}

}  // namespace

const qcAIDriver::sCountField qcAIDriver::kCountFields[] = {
    {"thinks", &sCounts::thinks},
    {"skipped", &sCounts::skipped},
    {"line switches", &sCounts::line_switches},
    {"line keeps", &sCounts::line_keeps},
    {"free holds", &sCounts::free_holds},
    {"nothing to avoid", &sCounts::no_obstacle_steps},
    {"obstacles", &sCounts::obstacle_steps},
    {"static", &sCounts::static_taken},
    {"blades", &sCounts::blades_taken},
    {"passes left", &sCounts::passes_left},
    {"passes right", &sCounts::passes_right},
    {"obstacle brakes", &sCounts::obstacle_brakes},
    {"rejoin limits", &sCounts::rejoin_limits},
    {"wall clearances", &sCounts::wall_clearances},
    {"standing passes", &sCounts::standing_passes},
    {"standing creeps", &sCounts::standing_creeps},
    {"power starts dropped", &sCounts::power_starts_dropped},
    {"slow follows", &sCounts::slow_follows},
    {"reversed", &sCounts::reversed},
    {"heading corrections", &sCounts::heading_corrections},
    {"launch holds", &sCounts::launch_holds},
    {"power presses", &sCounts::power_presses},
    {"repair presses", &sCounts::repair_presses},
    {"gestures", &sCounts::gestures},
    {"strip finish brakes", &sCounts::strip_finish_brakes},
    {"stuck respawns", &sCounts::stuck_respawns},
};
const u32 qcAIDriver::kCountFieldCount = sizeof kCountFields / sizeof kCountFields[0];

qcAIDriver::qcAIDriver()
{
    m_obstacles.SetCapacity(kObstacleRoom);
    m_yoke.Reset();
    m_gestures.last_tactic = m_tactics.tactic;
    gesture_request = 0;
    gesture_request_timer = 0.0f;
}

qcAIDriver::sSpeedControl qcAIDriver::SpeedControl(float speed, float targetSpeed, float steeringLoad)
{
    const float e = (std::fmax(kLeastSpeedShare, kSpeedShare - steeringLoad) * targetSpeed - speed) * kSpeedGain;
    return {Clamp(e * kThrottleGain, 0.0f, 1.0f), Clamp((e + kBrakeOffset) * kBrakeGain, 0.0f, 1.0f)};
}

float qcAIDriver::LaunchDelay(u32 gridPlace, u32 playerCount, float storedSkill)
{
    const float skill = Clamp(storedSkill - 0.5f, 0.0f, 1.0f);
    const float n = static_cast<float>(playerCount != 0 ? playerCount : 1);
    const float spread = 2.0f * static_cast<float>(gridPlace) / n - 1.0f;
    return Clamp(spread * kGridSpread + (1.0f - skill) * kSkillDelay + kBaseDelay, 0.0f, 1.0f);
}

float qcAIDriver::LineTargetSpeed(float radius, float mass, float skill, float centripetalConstant)
{
    float speed = mass > 0.0f ? std::sqrt(std::fmax(centripetalConstant * std::fabs(radius) / mass, 0.0f)) : 0.0f;
    speed = std::fmin(speed, kLineSpeedCap);
    speed *= 0.8f * skill + 0.4f;
    return Clamp(speed, kLeastTargetSpeed, kMostTargetSpeed);
}

float qcAIDriver::SteerTowards(float mean, float left, float right, float target, bool& reversed)
{
    reversed = left > mean && right < mean;
    if (reversed) {
        return 1.0f;
    }
    float steer;
    if (target > mean) {
        float denominator = right - mean;
        if (denominator < 0.0f) {
            denominator = kLeastDenominator;
        }
        steer = denominator != 0.0f ? (target - mean) / denominator : 0.0f;
    } else {
        float denominator = mean - left;
        if (denominator < 0.0f) {
            denominator = kLeastDenominator;
        }
        steer = denominator != 0.0f ? -(mean - target) / denominator : 0.0f;
    }
    return Clamp(steer * kSteerScale, -1.0f, 1.0f);
}

bool qcAIDriver::IsCrossingLine(float x, float y, float xj, float yj)
{
    return std::fabs(yj - y) * kTrackUnitsToWorld < kCrossingHeight &&
           std::fabs(xj - x) * kTrackUnitsToWorld < kCrossingWidth;
}

float qcAIDriver::CorrectHeading(float steer, const FcVector& forward, const FcVector& startNormal)
{
    const float kappa = forward.Dot(startNormal);
    if (!(kappa > 0.0f && kappa < kHeadingLimit)) {
        return steer;
    }
    const float delta = (kHeadingLimit - kappa) * kHeadingGain;
    if (forward.Cross(startNormal).y > 0.0f) {
        return std::fmin(steer + delta, 1.0f);
    }
    return std::fmax(steer - delta, -1.0f);
}

void qcAIDriver::OnGridPlace(qcBladeSim& sim, u32 gridPlace, u32 playerCount, bool startFlag)
{
    if ((sim.ai_flags & qcBladeSim::kAIDrives) == 0) {
        return;
    }
    const qsRaceSettings* settings = SettingsOf(sim);
    start_delay = 0.0f;
    if (settings != nullptr && ServerPlayerOf(sim) != nullptr && sim.track->sims.count != 0) {
        start_delay = LaunchDelay(gridPlace, playerCount, settings->ai_skill);
    }
    m_startValue = startFlag ? 1.0f : 0.0f;
    if (startFlag) {
        sim.power_uses = 1;
    }
}

void qcAIDriver::PredictBoth(qcBladeSim& sim, qcYoke& working, const sHeading& heading, sPrediction& left,
                             sPrediction& right) const
{
    constexpr float kLeft = -1.0f;
    constexpr float kRight = 1.0f;
    const auto end = [](sPrediction& out) {
        out.offset_x = out.cursor.offset_x;
        out.lap_distance = out.cursor.lap_distance;
    };
    if (GetDefaultSwitchSet().Contains(kSwitchPhysicsPrediction)) {
        for (sPrediction* out : {&left, &right}) {
            working.steer.Update(out == &left ? kLeft : kRight);
            qsSimState state;
            sim.GetState(state);
            state.steer = 0.0f;
            state.steer_wander = 0.0f;
            IntegrateAhead(sim, working, state);
            out->cursor = state.cursor;
            end(*out);
        }
        return;
    }
    // The blade moved by the steering table's displacement for the controls;
    // only the steer differs between the two, so the table's other inputs
    // are stepped once.
    working.steer.Update(kLeft);
    working.steer.Update(kRight);
    const float throttle = working.throttle.value;
    const float pedal = std::fabs(throttle) < kInsignificantThrottle ? -working.brake.value : throttle;
    FcVector cells[2];
    qcAIRuntimeTuning::Instance().LookupSteeringPair(heading.forward_speed, heading.lateral_speed, kLeft, kRight,
                                                     pedal, cells[0], cells[1]);
    sPrediction* outs[2] = {&left, &right};
    for (u32 i = 0; i < 2; ++i) {
        FcVector displacement;
        FcQuaternion::RotateVector(displacement, cells[i], sim.orientation);
        FcVector position = sim.position;
        position += displacement;
        sPrediction& out = *outs[i];
        out.cursor = sim.cursor;
        UpdateTrackCursor(out.cursor, position);
        end(out);
    }
}

void qcAIDriver::ChooseLine(qcBladeSim& sim, float distance, float skill, float& x, float& y)
{
    const qcServerTrack& track = *sim.track;
    float offsets[2] = {0.0f, 0.0f};
    float radius = 0.0f;
    LineSampler(m_lineIndex, kAhead).Sample(*track.best_lines[m_lineIndex], distance, offsets, radius);
    // A line crossing this one here: a risky driver keeps to its own.
    u32 candidate = track.best_lines.count;
    for (u32 j = 0; j < track.best_lines.count && candidate == track.best_lines.count; ++j) {
        if (j == m_lineIndex || track.best_lines[j] == nullptr) {
            continue;
        }
        float other[2] = {0.0f, 0.0f};
        LineSampler(j, kAhead).Offsets(*track.best_lines[j], distance, other);
        if (IsCrossingLine(offsets[0], offsets[1], other[0], other[1])) {
            candidate = j;
        }
    }
    if (candidate != track.best_lines.count) {
        FcRandomGenerator& random = FcRandomGenerator::Shared();
        const float r = static_cast<float>(random.NextU32()) / static_cast<float>(random.Max());
        const qcServerPlayer* player = ServerPlayerOf(sim);
        const float risk = GetAIPersonalityData().GetRisk(player != nullptr ? player->profile.character : ~0u);
        if (!KeepsLine(risk, r)) {
            m_lineIndex = candidate;
            LineSampler(m_lineIndex, kAhead).Sample(*track.best_lines[m_lineIndex], distance, offsets, radius);
            m_counts.line_switches += 1;
        } else {
            m_counts.line_keeps += 1;
        }
    }
    x = offsets[0];
    y = offsets[1];
    const float constant = PhysicsModel != nullptr ? PhysicsModel->ai_ideal_centripedal_constant : 0.0f;
    m_targetSpeed = LineTargetSpeed(radius, sim.mass, skill, constant);

    // On a free section the driver holds its own offsets.
    const qsRaceSettings* settings = SettingsOf(sim);
    const bool launchMode = settings != nullptr && settings->IsLaunchMode();
    const qcAISegment* section = sim.cursor.p_segment;
    if (!GetDefaultSwitchSet().Contains(kSwitchNoFreeSections) && !launchMode && section != nullptr &&
        (section->flags & kFreeSectionFlag) != 0) {
        x = sim.cursor.offset_x;
        y = sim.cursor.offset_y;
        m_counts.free_holds += 1;
    }
}

void qcAIDriver::CountAvoidance()
{
    const qsAIAvoidanceResult& avoidance = m_lastAvoidance;
    if (avoidance.count == 0) {
        return;
    }
    m_counts.obstacle_steps += 1;
    bool statics = false;
    bool moving = false;
    for (const qcAIAvoidanceKnowledge* record : m_obstacles) {
        if ((record->flags & kObstacleTaken) != 0) {
            statics = statics || record->speed == 0.0f;
            moving = moving || record->speed != 0.0f;
        }
    }
    m_counts.static_taken += statics ? 1 : 0;
    m_counts.blades_taken += moving ? 1 : 0;
    m_counts.passes_left += avoidance.side < 0 ? 1 : 0;
    m_counts.passes_right += avoidance.side > 0 ? 1 : 0;
}

void qcAIDriver::CheckStuck(qcBladeSim& sim, float dt, bool waiting)
{
    // Waiting behind a blade in line, or creeping round a standing one, is
    // not being stuck: a respawn would drop the blade into the line.
    if (m_stuckTimer == -1.0f || waiting) {
        m_stuckPosition = sim.position;
        m_stuckTimer = kStuckPeriod;
        return;
    }
    m_stuckTimer -= dt;
    if (m_stuckTimer < 0.0f) {
        m_stuckTimer = kStuckPeriod;
        if ((sim.position - m_stuckPosition).Length() < kStuckDistance) {
            RespawnBladeAtSegment(sim.segment, sim);
            m_counts.stuck_respawns += 1;
        }
        m_stuckPosition = sim.position;
    }
}

float qcAIDriver::FollowSpeed(const qcBladeSim& sim) const
{
    const qcAIAvoidanceKnowledge& own = sim.avoidance;
    const float lap = CurrentLapLength();
    float speed = kFarOffset;
    for (const qcAIAvoidanceKnowledge* record : m_obstacles) {
        const bool slow = record->speed < kSlowBladeSpeed || (record->flags & kObstacleIdleBlade) != 0;
        if (record == &own || !slow || !record->measure.known ||
            !(record->min_x < own.max_x && record->max_x > own.min_x)) {
            continue;
        }
        const float gap = WrapHalfLap(record->min_z - own.max_z, lap) / TrackDistanceScale;
        if (gap > -kFollowGap && gap < kFollowDistance) {
            speed = Smaller(speed, Larger(0.0f, record->speed + (gap - kFollowGap) * kFollowGain));
        }
    }
    return speed;
}

bool qcAIDriver::LaneComesUpBehind(const qcBladeSim& sim, float x) const
{
    const qcAIAvoidanceKnowledge& own = sim.avoidance;
    const float lap = CurrentLapLength();
    const float left = Smaller(own.min_x, x - (own.max_x - own.min_x) * 0.5f);
    const float right = Larger(own.max_x, x + (own.max_x - own.min_x) * 0.5f);
    for (const qcAIAvoidanceKnowledge* record : m_obstacles) {
        if (record == &own || !(record->speed > kStandingSpeed)) {
            continue;
        }
        const float behind = WrapHalfLap(own.min_z - record->max_z, lap);
        if (behind > -(own.max_z - own.min_z) && behind < kLaneWatchBehind * TrackDistanceScale &&
            record->min_x < right && record->max_x > left) {
            return true;
        }
    }
    return false;
}

qcAIDriver::sSlowBladePlan qcAIDriver::PlanAroundSlowBlades(const qcBladeSim& sim, const qsAIAvoidanceResult& avoidance,
                                                            bool passStanding, float speed, float dt, float x,
                                                            qcYoke& working)
{
    sSlowBladePlan plan;
    plan.creep = passStanding && avoidance.standing_blocking < kCreepDistance * TrackDistanceScale;
    const float follow = FollowSpeed(sim);
    plan.following = follow < kSlowBladeSpeed;
    // Held up for long, the blade goes on at a creep whatever is in the way:
    // standing blades across the whole road leave it no way round.
    m_heldUpTime = (plan.creep || plan.following) && speed < kCreepSpeed ? m_heldUpTime + dt : 0.0f;
    const bool patient = m_heldUpTime < kPatience;
    if (plan.creep) {
        // Round a standing blade just ahead at a creep, out into the other
        // lane only once nothing comes up it from behind.
        m_targetSpeed = patient && LaneComesUpBehind(sim, x) ? 0.0f : Smaller(m_targetSpeed, kCreepSpeed);
        m_counts.standing_creeps += 1;
    } else if (follow < m_targetSpeed) {
        // A slow blade just ahead in line is followed, not pushed.
        m_targetSpeed = patient ? follow : Smaller(m_targetSpeed, Larger(follow, kCreepSpeed));
        m_counts.slow_follows += 1;
    }
    plan.cautious =
        passStanding && !plan.creep && avoidance.standing_ahead < kCautionDistance * TrackDistanceScale;
    if (plan.cautious && avoidance.standing_blocking < kFarOffset) {
        // Towards a standing blade it is not yet clear of, the blade slows
        // the nearer it comes, so that the steer can take it across.
        const float most = avoidance.standing_blocking / TrackDistanceScale * kPassSpeedPerUnit;
        m_targetSpeed = Smaller(m_targetSpeed, Larger(kCreepSpeed, most));
    }
    if (speed > m_targetSpeed && (plan.creep || plan.following || plan.cautious)) {
        // The speed control hardly brakes at these speeds: a hover blade
        // coasts on into the one ahead.
        working.throttle.Update(0.0f);
        working.brake.Update(Larger(working.brake.value, Smaller((speed - m_targetSpeed) * kFollowBrakeGain, 1.0f)));
    }
    return plan;
}

float qcAIDriver::SteerAroundStanding(const sSlowBladePlan& plan, const sHeading& heading, const qcAISegment& section,
                                      float o, float x, float speed, float dt, float steer) const
{
    if (plan.cautious && speed > kPassSteerSpeed) {
        // Past a standing blade the steer follows where the blade is and
        // how fast it crosses the road: the table's prediction of the drift
        // out of a bend is a few units out, as much as the room to pass.
        // Slower, the table's steer holds: this one would spin the blade.
        const float across =
            m_lastOffsetKnown && dt > 0.0f ? (o - m_lastOffset) * kTrackUnitsToWorld / dt : 0.0f;
        return Clamp((x - o) * kTrackUnitsToWorld * kPassSteerGain - across * kPassSteerDamping, -1.0f, 1.0f);
    }
    if (plan.creep && m_targetSpeed > 0.0f && section.planes.count > qcAISegment::kStart) {
        // At a creep the table's short look-ahead asks for little steer:
        // the blade turns out of the standing blade's way to a set angle
        // from the track and holds it; turned further it would spin.
        const FcVector& along = section.planes[qcAISegment::kStart].n;
        const float towardsLeft = std::atan2(heading.forward.Cross(along).y, heading.forward.Dot(along));
        const float wanted = x < o ? kCreepHeading : -kCreepHeading;
        return Clamp((towardsLeft - wanted) * kCreepHeadingGain, -1.0f, 1.0f);
    }
    return steer;
}

void qcAIDriver::Think(qcBladeSim& sim, const qsSimFrame& frame, const qcYoke& input)
{
    const float dt = frame.dt;
    const FcSwitchSet& switches = GetDefaultSwitchSet();
    const qcServerPlayer* player = ServerPlayerOf(sim);
    // A blade whose player has gone (or that is on no track) is not driven:
    // its controls are let go.
    if (player == nullptr || sim.track == nullptr || sim.cursor.p_segment == nullptr) {
        m_yoke.Reset();
        m_counts.skipped += 1;
        return;
    }
    m_counts.thinks += 1;
    const qcServerTrack& track = *sim.track;
    qcAIRuntimeTuning::Instance().PrepareSteeringFunction(sim);
    if (m_lineIndex >= track.best_lines.count || track.best_lines[m_lineIndex] == nullptr) {
        m_lineIndex = 0;
    }
    const bool hasLines = track.best_lines.count != 0 && track.best_lines[m_lineIndex] != nullptr;

    // 2-3. Where the blade is against its line, and how fast it goes.
    const float d = sim.cursor.lap_distance;
    const float o = sim.cursor.offset_x;
    float lineX = 0.0f;
    if (hasLines) {
        lineX = LineSampler(m_lineIndex, kAtBlade).Lateral(*track.best_lines[m_lineIndex], d);
    }
    const float lineError = std::fabs(lineX - o) * kTrackUnitsToWorld;
    const float speed = sim.velocity.Length();

    // 4-6. Throttle and brake toward the previous step's target speed.
    qcYoke working;
    const sSpeedControl pedals = SpeedControl(speed, m_targetSpeed, std::fabs(m_yoke.steer.value) * kSteeringLoad);
    working.throttle.Update(pedals.throttle);
    working.brake.Update(pedals.brake);
    if (switches.Contains(kSwitchCopyInput)) {
        working = input;
    }

    // 7-8. What is ahead.
    const float lookDistance = d + kLookAhead * TrackDistanceScale;
    if (!CollectObstacles(m_obstacles, sim)) {
        m_counts.no_obstacle_steps += 1;
    }

    // 9-10. Where full left and full right would carry the blade.
    sHeading heading;
    heading.forward = Forward(sim.orientation);
    FcVector lateral;
    FcQuaternion::RotateVector(lateral, {1.0f, 0.0f, 0.0f}, sim.orientation);
    heading.forward_speed = sim.velocity.Dot(heading.forward);
    heading.lateral_speed = sim.velocity.Dot(lateral);
    working.steer.Update(0.0f);
    sPrediction left;
    sPrediction right;
    PredictBoth(sim, working, heading, left, right);
    const float meanX = (left.offset_x + right.offset_x) * 0.5f;
    // Measured across the start line the two distances are a lap apart.
    const float meanD = WrapLap(left.lap_distance + WrapHalfLap(right.lap_distance - left.lap_distance) * 0.5f);

    // 11. The line, the target offsets and the target speed. The skill
    // factor serves the tactics too: nothing in the step changes it.
    const float skill = sim.GetAISkillFactor();
    float x = 0.0f;
    float y = 0.0f;
    if (hasLines) {
        ChooseLine(sim, meanD, skill, x, y);
    } else {
        m_targetSpeed = kNoLineTargetSpeed;
    }
    m_targetSpeed *= Clamp(qcAICatchup::GetEffectiveFactor(sim), kLeastCatchup, kMostCatchup);

    // 12. Round what is in the way.
    m_lastAvoidance = AvoidObstacles(m_obstacles, sim, x, y, kAvoidanceSlope, lookDistance);
    const qsAIAvoidanceResult& avoidance = m_lastAvoidance;
    CountAvoidance();
    const u32 ownFlags = avoidance.gap < kWayClearGap * TrackDistanceScale ? qsAITacticState::kWayClear : 0u;

    // 13-14. The tactics.
    u32 request = qsAITacticState::kRequestNone;
    if (!switches.Contains(kSwitchNoTactics)) {
        if (avoidance.count == 0) {
            m_tactics.ApplyEffects(sim, m_targetSpeed, x, y);
        }
        request = m_tactics.Update(sim, dt, ownFlags, skill);
    }

    // 15-16. How sharply the target may swing back to the line.
    float slope = kFreeRejoinSlope;
    if (avoidance.count != 0) {
        if (!switches.Contains(kSwitchNoObstacleBrake) && avoidance.brake > 0.0f) {
            working.brake.Update(std::fmin(working.brake.value + avoidance.brake, 1.0f));
            m_counts.obstacle_brakes += 1;
        }
        slope = std::fabs(x - o) / avoidance.nearest;
    }
    if (!switches.Contains(kSwitchNoRejoinLimit) && lineError > kRejoinLineError) {
        const float reach = WrapHalfLap(meanD - d) * slope;
        const float wanted = x;
        x = o > x ? std::fmax(x, o - reach) : std::fmin(x, o + reach);
        m_counts.rejoin_limits += x != wanted ? 1 : 0;
    }

    // 17. Clear of the walls a little ahead.
    const bool passStanding = avoidance.standing && !switches.Contains(kSwitchNoWallClearance);
    if (!switches.Contains(kSwitchNoWallClearance)) {
        qcAISegment* from = left.cursor.p_segment != nullptr ? left.cursor.p_segment : sim.cursor.p_segment;
        qsAISegmentCursor cursor;
        const float t = FindAISegmentAtDistance(cursor, from, WrapLap(d + kWallLookAhead * TrackDistanceScale));
        if (cursor.p_segment != nullptr && cursor.p_segment->HasGeometry()) {
            float offsets[2] = {x, y};
            float margin = kWallMargin;
            if (passStanding) {
                // A standing blade is passed on the side of the road with
                // more room, near that wall: on a road narrower than twice
                // the margin the full margin holds every target on the
                // middle, into a blade standing a little off it.
                margin = kStandingPassMargin;
                // Just behind one in line, round that one first.
                const bool close = avoidance.standing_blocking < kCreepDistance * TrackDistanceScale;
                const float centre = close ? avoidance.blocking_centre : avoidance.standing_centre;
                offsets[0] = StandingPassOffset(*cursor.p_segment, t, y, centre, margin);
                m_counts.standing_passes += 1;
            }
            m_counts.wall_clearances += cursor.p_segment->ClampLateralOffset(t, offsets, margin) ? 1 : 0;
            x = offsets[0];
        }
    }

    const sSlowBladePlan plan = PlanAroundSlowBlades(sim, avoidance, passStanding, speed, dt, x, working);

    // 18. The steer.
    bool reversed = false;
    float steer = SteerTowards(meanX, left.offset_x, right.offset_x, x, reversed);
    if (reversed) {
        working.throttle.Update(0.0f);
        working.brake.Update(1.0f);
        m_counts.reversed += 1;
    }
    const qcAISegment* section = sim.cursor.p_segment;
    if (section->planes.count > qcAISegment::kStart) {
        const float corrected = CorrectHeading(steer, heading.forward, section->planes[qcAISegment::kStart].n);
        m_counts.heading_corrections += corrected != steer ? 1 : 0;
        steer = corrected;
    }
    if (!reversed) {
        steer = SteerAroundStanding(plan, heading, *section, o, x, speed, dt, steer);
    }
    working.steer.Update(steer);
    m_lastOffset = o;
    m_lastOffsetKnown = true;

    // 19-22. Gestures.
    if (!switches.Contains(kSwitchNoTactics)) {
        m_tactics.ApplyGestures(sim);
    }
    m_steeringError = std::fabs(meanX - x);
    if (player->finished != 0) {
        qsAIGestureState::Request(player->final_place == 1 ? kGestureWon : kGestureLost, *this);
    }
    gesture_request_timer -= dt;
    if (gesture_request_timer <= 0.0f) {
        gesture_request = 0;
    }
    working.gesture = gesture_request;
    m_counts.gestures += working.gesture != 0 && working.gesture != m_yoke.gesture ? 1 : 0;

    // 23. Held at the start.
    if (!(start_delay < 0.0f)) {
        m_counts.launch_holds += 1;
        start_delay -= dt;
        if (!(start_delay > 0.0f) && plan.creep && sim.power_uses != 0) {
            // No power start into a blade standing just ahead.
            sim.power_uses = 0;
            m_counts.power_starts_dropped += 1;
        }
        working.throttle.Update(0.0f);
        working.steer.Update(0.0f);
        working.brake.Update(0.0f);
    }

    // 24-25. The pedals move at a limited rate.
    const float step = kPedalRate * dt;
    const float throttle = Clamp(working.throttle.value, m_yoke.throttle.value - step, m_yoke.throttle.value + step);
    const float brake = Clamp(working.brake.value, m_yoke.brake.value - step, m_yoke.brake.value + step);
    m_yoke = working;
    m_yoke.throttle.Update(throttle);
    m_yoke.brake.Update(brake);

    // 26. Power buttons.
    const qsRaceSettings* settings = SettingsOf(sim);
    const bool timeTrial = settings != nullptr && settings->time_trial != 0;
    if (!switches.Contains(kSwitchNoPowerButtons) && !timeTrial && (sim.state_flags & qcBladeSim::kEliminated) == 0) {
        if (request == qsAITacticState::kRequestPower || request == qsAITacticState::kRequestAttack) {
            Press(m_yoke.power);
            m_counts.power_presses += 1;
        } else if (request == qsAITacticState::kRequestRepair) {
            Press(m_yoke.repair);
            m_counts.repair_presses += 1;
        }
    }

    // 27. A finished blade stops on a strip.
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    if (player->finished != 0 && common != nullptr && common->strip_track) {
        m_yoke.throttle.Update(0.0f);
        m_yoke.brake.Update(kStripFinishBrake);
        m_counts.strip_finish_brakes += 1;
    }

    // 28. A new tactic starts without a gesture.
    if (m_tactics.tactic != m_gestures.last_tactic) {
        m_gestures.last_tactic = m_tactics.tactic;
        gesture_request = 0;
        gesture_request_timer = 0.0f;
    }

    // 29. Not getting anywhere: back onto the track.
    if ((sim.ai_flags & qcBladeSim::kAIDrives) != 0) {
        CheckStuck(sim, dt, plan.creep || plan.following);
    }
}
