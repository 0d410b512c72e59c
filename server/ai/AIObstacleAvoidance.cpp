#include "server/ai/AIObstacleAvoidance.h"

#include "core/switches/FcSwitchSet.h"
#include "server/ai/AIDriverSupport.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAICatchup.h"
#include "sim/ai/qcAISegment.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcTrackSegment.h"

#include <cmath>

namespace {

// World units: what counts as near a wall, and how far an obstacle there
// is taken to reach towards it; the clearance round every obstacle.
constexpr float kNearWall = 40.0f;
constexpr float kWallReach = 205.0f;
constexpr float kClearance = 15.0f;
// The nearest obstacle counts as at least this far (world units); beyond
// the second distance a swerve asks for no brake.
constexpr float kLeastNearest = 0.1f;
constexpr float kBrakeDistance = 50.0f;
constexpr float kBrakeScale = 4.5f / 3.14159265f;
constexpr float kSteepnessScale = 2.0f;
constexpr float kLeastAhead = 0.001f;
constexpr float kLeastClosing = 0.5f;
constexpr float kMostClosing = 1.25f;
constexpr float kMostCloseness = 2.0f;

}  // namespace

float ObstacleLookAhead()
{
    return 500.0f * TrackDistanceScale;
}

void RefreshBodyBox(qiRigidBodySim& body)
{
    qcAIAvoidanceKnowledge& record = body.avoidance;
    record.min_x = body.track_extent[0];
    record.min_y = body.track_extent[1];
    record.min_z = body.track_extent[2];
    record.max_x = body.track_extent[3];
    record.max_y = body.track_extent[4];
    record.max_z = body.track_extent[5];
}

namespace {

// Each segment from segment on while the look-ahead (less the length of each
// segment's first section) is above 0, once round at most.
template <typename Visit>
void WalkLookAhead(float lookAhead, qcTrackSegment* segment, Visit visit)
{
    qcTrackSegment* const start = segment;
    float remaining = lookAhead;
    while (segment != nullptr && remaining > 0.0f) {
        visit(*segment);
        const qcAISegment* section = segment->GetFirstAISegment();
        remaining -= section != nullptr ? section->length : 0.0f;
        segment = segment->p_next;
        // Sections without length would never use the look-ahead up.
        if (segment == start) {
            break;
        }
    }
}

void AddObstacles(qtAIObstacleList& list, qcTrackSegment& segment)
{
    for (qcAIAvoidanceKnowledge& record : segment.obstacles) {
        list.Add(&record);
    }
}

// Of two standing blades, by how far each one's front is ahead of the
// blade's front: one still ahead comes before one already reached; of those
// ahead the nearest, of those reached the last reached.
bool PassesFirst(float candidate, float current)
{
    const bool candidateAhead = candidate > 0.0f;
    if (candidateAhead != (current > 0.0f)) {
        return candidateAhead;
    }
    return candidateAhead ? candidate < current : candidate > current;
}

}  // namespace

bool CollectObstacles(qtAIObstacleList& list, qcBladeSim& blade)
{
    list.count = 0;
    RefreshBodyBox(blade);
    const qcAISegment* first = blade.segment != nullptr ? blade.segment->GetFirstAISegment() : nullptr;
    const bool collect = first == nullptr || (first->flags & kNoObstaclesSectionFlag) == 0;
    if (collect) {
        CollectStaticObstacles(list, ObstacleLookAhead(), blade.segment);
        CollectBodyObstacles(list, blade);
    }
    SortObstacles(list);
    return collect;
}

void CollectStaticObstacles(qtAIObstacleList& list, float lookAhead, qcTrackSegment* segment)
{
    if (GetDefaultSwitchSet().Contains(kSwitchNoStaticObstacles) || !(lookAhead > 0.0f)) {
        return;
    }
    if (segment == nullptr) {
        return;
    }
    // The walk, once per segment and look-ahead: after that only the
    // segments it found obstacles in are visited.
    if (segment->obstacles_ahead_reach != lookAhead) {
        FcPOD32Array<qcTrackSegment*>& ahead = segment->obstacles_ahead;
        ahead.count = 0;
        bool kept = true;
        WalkLookAhead(lookAhead, segment, [&](qcTrackSegment& holder) {
            if (holder.obstacles.count != 0) {
                kept = ahead.Add(&holder) != nullptr && kept;
            }
        });
        if (!kept) {
            // Out of memory: walked each time.
            ahead.count = 0;
            segment->obstacles_ahead_reach = -1.0f;
            WalkLookAhead(lookAhead, segment, [&](qcTrackSegment& holder) { AddObstacles(list, holder); });
            return;
        }
        segment->obstacles_ahead_reach = lookAhead;
    }
    for (qcTrackSegment* holder : segment->obstacles_ahead) {
        AddObstacles(list, *holder);
    }
}

void CollectBodyObstacles(qtAIObstacleList& list, qcBladeSim& blade)
{
    if (GetDefaultSwitchSet().Contains(kSwitchNoBodyObstacles) || blade.track == nullptr) {
        return;
    }
    for (qiSim* sim : blade.track->sims) {
        // Mostly blades: their own type answers the first cast at once.
        qcBladeSim* const other = CastToClass<qcBladeSim>(sim);
        qiRigidBodySim* body = other != nullptr ? other : CastObject<qiRigidBodySim>(sim);
        if (body == nullptr || !body->collides_with_sims) {
            continue;
        }
        RefreshBodyBox(*body);
        qcAIAvoidanceKnowledge& record = body->avoidance;
        qcAIAvoidanceKnowledge::sMeasure& measure = record.measure;
        const qcAISegment* section = body->cursor.p_segment;
        const float brake = other != nullptr ? other->yoke.brake.value : 0.0f;
        const bool held = other != nullptr && other->held_last_step;
        const bool idle = other != nullptr && !held && (other->ai_flags & qcBladeSim::kAIDrives) == 0 &&
                          other->yoke.throttle.value == 0.0f && brake == 0.0f && other->yoke.steer.value == 0.0f;
        if (!(measure.known && measure.section == section && measure.position == body->position &&
              measure.velocity == body->velocity && measure.brake == brake && measure.held == held &&
              measure.idle == idle)) {
            measure.flags = 0;
            if (section != nullptr && section->planes.count >= qcAISegment::kPlaneCount) {
                if (section->planes[qcAISegment::kSideU1].Distance(body->position) < kNearWall) {
                    measure.flags |= kObstacleNearWallU1;
                }
                if (section->planes[qcAISegment::kSideU0].Distance(body->position) < kNearWall) {
                    measure.flags |= kObstacleNearWallU0;
                }
            }
            if (other != nullptr && BrakeControl(other->yoke) > 0.0f) {
                measure.flags |= kObstacleBraking;
            }
            measure.speed = body->velocity.Length();
            // A blade held at the start is about to go: it is not in the way.
            if (other != nullptr && measure.speed < kStandingSpeed && !held) {
                measure.flags |= kObstacleStandingBlade;
            }
            if (idle) {
                measure.flags |= kObstacleIdleBlade;
            }
            measure.section = section;
            measure.position = body->position;
            measure.velocity = body->velocity;
            measure.brake = brake;
            measure.held = held;
            measure.idle = idle;
            measure.known = true;
        }
        record.flags = measure.flags;
        record.speed = measure.speed;
        record.speed_factor = other != nullptr ? qcAICatchup::GetEffectiveFactor(*other) : 1.0f;
        list.Add(&record);
    }
}

void SortObstacles(qtAIObstacleList& list)
{
    for (u32 i = 1; i < list.count; ++i) {
        qcAIAvoidanceKnowledge* record = list[i];
        u32 j = i;
        while (j > 0 && list[j - 1]->min_z > record->min_z) {
            list[j] = list[j - 1];
            --j;
        }
        list[j] = record;
    }
}

float StandingPassOffset(const qcAISegment& section, float t, float y, float centre, float margin)
{
    constexpr float kFar = 1.0e6f;
    float lo[2] = {-kFar, y};
    float hi[2] = {kFar, y};
    section.ClampLateralOffset(t, lo, margin);
    section.ClampLateralOffset(t, hi, margin);
    return centre - lo[0] > hi[0] - centre ? lo[0] : hi[0];
}

float ComputeSwerveSteepness(const qtAIObstacleList& list, float lapDistance, float side, float offset)
{
    const float lap = CurrentLapLength();
    float steepest = 0.0f;
    for (const qcAIAvoidanceKnowledge* record : list) {
        if ((record->flags & kObstacleTaken) == 0 || WrapHalfLap(record->max_z - lapDistance, lap) < 0.0f) {
            continue;
        }
        const float edge = side < 0.0f ? record->min_x : record->max_x;
        float ahead = WrapHalfLap(record->min_z - lapDistance, lap);
        if (!(ahead > 0.0f)) {
            ahead = kLeastAhead;
        }
        steepest = Larger(steepest, std::fabs(edge - offset) / ahead * kSteepnessScale);
    }
    return steepest;
}

qsAIAvoidanceResult AvoidObstacles(qtAIObstacleList& list, qcBladeSim& blade, float& x, float& y, float slope,
                                   float lookDistance)
{
    const float u = TrackDistanceScale;
    qsAIAvoidanceResult result;
    const qcAIAvoidanceKnowledge& own = blade.avoidance;
    const float lap = CurrentLapLength();
    const float start = WrapLap(own.min_z);
    const float speed = blade.velocity.Length();
    const float o = blade.cursor.offset_x;
    const float w = blade.cursor.offset_y;
    // The corridor from the blade to its target, and the span blocked so far.
    const float e1 = Smaller(o, x);
    const float g1 = Larger(o, x);
    const float c1 = Smaller(w, y);
    const float h1 = Larger(w, y);
    float spanLeft = x;
    float spanRight = x;
    float spanBottom = y;
    float spanTop = y;
    const float reach = WrapHalfLap(lookDistance - start, lap);
    const float width = own.max_x - own.min_x;

    bool firstPass = true;
    bool took = true;
    float standingFrontAhead = 0.0f;
    while (took) {
        took = false;
        for (qcAIAvoidanceKnowledge* record : list) {
            if (firstPass) {
                record->flags &= static_cast<u8>(~kObstacleTaken);
            }
            // A standing blade is measured round the lap: the grid lies
            // just past the start line, and a blade short of the line must
            // see one standing there. What moves is compared as it is, as
            // the field's tactics expect.
            const bool stands = (record->flags & kObstacleStandingBlade) != 0;
            const bool inReach = stands
                                     ? WrapHalfLap(record->max_z - start, lap) > 0.0f &&
                                           WrapHalfLap(record->min_z - lookDistance, lap) < 0.0f
                                     : start < record->max_z && lookDistance > record->min_z;
            if (!inReach || record == &own || (record->flags & kObstacleTaken) != 0) {
                continue;
            }
            const float ahead = WrapHalfLap(record->min_z - start, lap);
            float closeness = reach != 0.0f ? Larger(0.0f, 1.0f - ahead / reach) : 1.0f;
            if (record->speed != 0.0f) {
                const float closing = speed / record->speed;
                closeness *= Smaller(Larger(closing, kLeastClosing), kMostClosing);
            }
            closeness = Smaller(closeness, kMostCloseness);

            // The obstacle's lateral span grows as it comes closer.
            const float centre = (record->min_x + record->max_x) * 0.5f;
            float left = (record->min_x - centre) * closeness + centre - kClearance * u;
            float right = (record->max_x - centre) * closeness + centre + kClearance * u;
            if ((record->flags & kObstacleNearWallU0) != 0) {
                left -= kWallReach * u;
            }
            if ((record->flags & kObstacleNearWallU1) != 0) {
                right += kWallReach * u;
            }

            const float steep = Larger(h1 - c1, g1 - e1) * slope;
            bool take;
            if (ahead < steep) {
                take = left < Larger(g1, spanRight) && right > Smaller(e1, spanLeft) &&
                       record->max_y > Smaller(c1, spanBottom) && record->min_y < Larger(h1, spanTop);
            } else {
                // A standing blade is met at the blade's own height too: the
                // line's height alone misses a blade that hovers below a
                // line laid at the floor.
                take = left < spanRight && right > spanLeft &&
                       record->max_y > (stands ? Smaller(c1, spanBottom) : spanBottom) &&
                       record->min_y < (stands ? Larger(h1, spanTop) : spanTop);
            }
            if (!take) {
                continue;
            }
            spanLeft = Smaller(spanLeft, left - width);
            spanRight = Larger(spanRight, right + width);
            spanBottom = Smaller(spanBottom, record->min_y);
            spanTop = Larger(spanTop, record->max_y);
            result.count += 1;
            result.nearest = Smaller(result.nearest, ahead);
            if (stands) {
                // The standing blade to pass next: the nearest whose front
                // is still ahead of the blade's; one alongside gives way to
                // the next in a row of them, so the blade can cross over in
                // time.
                const float frontAhead = WrapHalfLap(record->max_z - own.max_z, lap);
                if (frontAhead > 0.0f && own.min_x < record->max_x + kPassClearance * u &&
                    own.max_x > record->min_x - kPassClearance * u && ahead < result.standing_blocking) {
                    result.standing_blocking = Larger(ahead, 0.0f);
                    result.blocking_centre = centre;
                }
                if (!result.standing || PassesFirst(frontAhead, standingFrontAhead)) {
                    standingFrontAhead = frontAhead;
                    result.standing = true;
                    result.standing_ahead = ahead;
                    result.standing_centre = centre;
                }
            }
            record->flags |= kObstacleTaken;
            took = true;
        }
        firstPass = false;
    }
    if (result.count == 0) {
        return result;
    }

    const float gapLeft = std::fabs(o - spanLeft);
    const float gapRight = std::fabs(o - spanRight);
    result.gap = Smaller(gapLeft, gapRight);
    result.nearest = Larger(result.nearest, kLeastNearest * u);
    const float d = blade.cursor.lap_distance;
    result.side = gapLeft < gapRight ? -1 : 1;
    if (result.side < 0) {
        result.brake = ComputeSwerveSteepness(list, d, -1.0f, o);
        x = Smaller(x, spanLeft);
    } else {
        result.brake = ComputeSwerveSteepness(list, d, 1.0f, o);
        x = Larger(x, spanRight);
    }
    result.brake = result.nearest < kBrakeDistance * u ? std::atan(result.brake) * kBrakeScale : 0.0f;
    return result;
}
