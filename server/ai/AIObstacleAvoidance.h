#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "sim/ai/qcAIAvoidanceKnowledge.h"

class qcAISegment;
class qcBladeSim;
class qcTrackSegment;
class qiRigidBodySim;

// How an AI driver steers round what is ahead of its blade: the boxes the
// track segments carry and every other moving body on the track. Once a
// step the driver collects them, finds the span of the track they block,
// chooses the side to pass on, moves its target lateral offset out of the
// span and measures how hard the swerve is. Everything is in AI-section
// coordinates (track units); u below is TrackDistanceScale, so "k u" is k
// world units.

using qtAIObstacleList = FcArray<qcAIAvoidanceKnowledge*>;

// Flags of an avoidance record.
inline constexpr u8 kObstacleNearWallU0 = 0x1;
inline constexpr u8 kObstacleNearWallU1 = 0x2;
inline constexpr u8 kObstacleBraking = 0x4;
inline constexpr u8 kObstacleTaken = 0x8;
// A blade that stands (slower than kStandingSpeed): one left on the grid
// or stopped, which the field must pass rather than follow.
inline constexpr u8 kObstacleStandingBlade = 0x10;
// A blade a player drives who touches no control (no throttle, brake or
// steer): one who has left the pad, whatever speed a push has given it.
inline constexpr u8 kObstacleIdleBlade = 0x20;
inline constexpr float kStandingSpeed = 5.0f;
// World units across the track a blade keeps from a standing one it passes.
inline constexpr float kPassClearance = 3.0f;

// Switches of the default switch set.
inline constexpr u32 kSwitchNoStaticObstacles = 0x80000;
inline constexpr u32 kSwitchNoBodyObstacles = 0x40000020;

// The look-ahead of the collection (500 u) and the slope limit of the pass
// (tan 87 degrees).
float ObstacleLookAhead();
inline constexpr float kAvoidanceSlope = 19.081f;

// What an avoidance pass found: how many obstacles it took, the distance to
// the nearest (track units; the largest float when none), the brake of the
// swerve (0 to 2.25) and the gap between the blade and the nearer edge of
// the blocked span (0 when nothing was taken).
struct qsAIAvoidanceResult {
    u32 count = 0;
    float nearest = 3.40282347e38f;
    float brake = 0.0f;
    float gap = 0.0f;
    s32 side = 0;  // the side passed on: -1 left, +1 right, 0 none
    // The standing blade to pass next among those taken (the nearest whose
    // front is ahead of the blade's, else the last reached): how far ahead
    // it starts (track units) and its centre's lateral offset.
    bool standing = false;
    float standing_ahead = 0.0f;
    float standing_centre = 0.0f;
    // The nearest standing blade taken whose front is ahead and that the
    // blade is not yet clear of across the track by kPassClearance: how far
    // ahead it starts (the largest float when none) and its centre.
    float standing_blocking = 3.40282347e38f;
    float blocking_centre = 0.0f;
};

// The body's own record: its box (the placement's track extent) as it is now.
void RefreshBodyBox(qiRigidBodySim& body);

// The collection of a step: empties the list and, unless the first section
// of the blade's track segment says there is nothing to avoid there (false
// then), adds the static obstacles up to the look-ahead and the bodies,
// then sorts.
bool CollectObstacles(qtAIObstacleList& list, qcBladeSim& blade);
// Every record of the track segments from segment on, while the look-ahead
// (less the length of each segment's first section) is above 0; nothing
// under switch 0x80000 or for a look-ahead not above 0. Stops after one lap
// of segments. The segments the walk finds obstacles in are kept in the
// first one (qcTrackSegment::obstacles_ahead) for the next time.
void CollectStaticObstacles(qtAIObstacleList& list, float lookAhead, qcTrackSegment* segment);
// The record of every rigid body on the blade's track that takes part in
// collisions (the blade's own included), with its box, wall flags (within
// 40 world units of a side wall), braking flag, speed and speed factor
// refreshed; nothing under switch 0x40000020.
void CollectBodyObstacles(qtAIObstacleList& list, qcBladeSim& blade);
// By min_z, ascending; equal keys keep their order.
void SortObstacles(qtAIObstacleList& list);

// The avoidance pass: takes the obstacles ahead of the blade (within the
// look distance) that block its corridor to the target offsets (x, y) or
// the span already blocked, repeating until a pass takes nothing; then
// moves x to the edge of the blocked span on the side with the smaller gap
// (the right on equal gaps) and measures the swerve.
qsAIAvoidanceResult AvoidObstacles(qtAIObstacleList& list, qcBladeSim& blade, float& x, float& y, float slope,
                                   float lookDistance);

// The target lateral offset past a standing blade centred at centre: the
// wall on the side of the road with more room, margin world units off it,
// measured t along section.
float StandingPassOffset(const qcAISegment& section, float t, float y, float centre, float margin);

// The steepest swerve the taken obstacles ask for on a side (-1 left, +1
// right): the largest |edge - o| / h x 2 over the taken records that do not
// end behind the blade, h being how far ahead each starts (0.001 when it
// has started).
float ComputeSwerveSteepness(const qtAIObstacleList& list, float lapDistance, float side, float offset);
