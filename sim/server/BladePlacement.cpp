// Putting a blade on the track: the race server's respawn, which the server
// track uses for blades that left the track and every blade uses after its
// explosion, and the placement it shares with the harnesses' grid.
#include "sim/server/BladePlacement.h"

#include "core/maths/FcMatrix3x3.h"
#include "core/string/FcString.h"
#include "sim/ai/qcAISegment.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/bodies/SimRaceLinks.h"
#include "sim/physics/qcPhysicsModel.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

namespace {

// Segments tried backwards from the one asked for.
constexpr u32 kRespawnAttempts = 40;
// How far below a section's centre the floor is looked for.
constexpr float kFloorSearchLength = 200.0f;
// What is kept of the horizontal momentum.
constexpr float kKeptMomentum = 0.175f;
// The track whose segments 176 to 216 are respawned at segment 175.
constexpr const char* kNoFloorTrack = "dezuze";
constexpr u32 kNoFloorFirst = 176;
constexpr u32 kNoFloorLast = 216;
constexpr u32 kNoFloorSegment = 175;

// Whether the race server's event is on the named track (lower case).
bool IsRaceOnTrack(const qcBladeSim& blade, const char* name)
{
    FcString raceTrack = GetRaceTrackName(blade.track);
    raceTrack.ToLower();
    return raceTrack == name;
}

// The mean of the eight corners where the section's planes meet.
FcVector SectionCentre(const qcAISegment& section)
{
    FcVector sum;
    for (u32 corner = 0; corner < 8; ++corner) {
        FcVector p;
        section.EvaluatePoint(static_cast<float>(corner & 1), static_cast<float>((corner >> 1) & 1),
                              static_cast<float>(corner >> 2), p);
        sum += p;
    }
    return sum * 0.125f;
}

// The rotation whose nose is forward and whose up is up (forward made
// square to up first); the identity when they give no frame.
FcQuaternion OrientationAlong(const FcVector& forward, const FcVector& up)
{
    FcVector f = forward - up * up.Dot(forward);
    if (f.LengthSquared() < 1e-12f || up.LengthSquared() < 1e-12f) {
        return {};
    }
    f.Normalise();
    FcVector side = up.Cross(f);
    side.Normalise();
    const FcVector u = f.Cross(side);
    FcQuaternion q;
    q.SetFromMatrix({side.x, side.y, side.z, u.x, u.y, u.z, f.x, f.y, f.z});
    q.Normalise();
    return q;
}

}  // namespace

float BladeHoverHeight(const qcBladeSim& blade)
{
    return blade.hover_clearance + PhysicsModel->antigrav_ride_height;
}

void PlaceBladeAboveFloor(qcBladeSim& blade, qsSimState& s, const FcVector& floor, const FcVector& up,
                          qcTrackSegment* start)
{
    const float height = BladeHoverHeight(blade);
    s.position = floor + up * height;
    if (start == nullptr) {
        const qcCommonTrack* common = qcCommonTrack::GetCurrent();
        start = common != nullptr ? common->GetFirstSegment() : nullptr;
    }
    s.segment = start != nullptr ? FindTrackSegment(s.position, start) : nullptr;
    s.cursor = qsAISegmentCursor{};
    s.cursor.p_segment = s.segment != nullptr ? s.segment->GetFirstAISegment() : nullptr;
    if (s.cursor.p_segment != nullptr) {
        UpdateTrackCursor(s.cursor, s.position);
    }
    s.up_direction = up;
    s.surface_normal = up;
    s.ground_distance = height;
    s.ground_extra = height;
    blade.SetState(s);
    blade.previous_position = blade.position;
    blade.previous_orientation = blade.orientation;
    // The pads find the floor they are over (the whole segment's triangles).
    blade.ResolveGroundContact(blade.segment, blade.position, blade.orientation, blade.cursor, nullptr, 0);
}

void RespawnBladeAtSegment(qcTrackSegment* segment, qcBladeSim& blade)
{
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    if (common == nullptr || segment == nullptr) {
        return;
    }
    // One stretch of that track has no floor to put a blade back on: such
    // respawns go to the segment before it.
    if (!blade.prediction && segment->index >= kNoFloorFirst && segment->index <= kNoFloorLast &&
        kNoFloorSegment < common->segments.count && IsRaceOnTrack(blade, kNoFloorTrack)) {
        segment = common->segments[kNoFloorSegment];
    }
    for (u32 attempt = 0; attempt < kRespawnAttempts && segment != nullptr; ++attempt) {
        const qcAISegment* section = segment->GetFirstAISegment();
        if (section == nullptr || section->p_next == nullptr || !section->HasGeometry()) {
            segment = segment->p_prev;
            continue;
        }
        const FcVector centre = SectionCentre(*section);
        FcVector heading = SectionCentre(*section->p_next) - centre;
        const FcVector up = section->planes[qcAISegment::kFloor].n;
        qsTrackContact contact;
        const FsRay down{centre, up * -1.0f, kFloorSearchLength};
        if (heading.LengthSquared() < 1e-12f || !common->QueryContact(contact, down, segment, true)) {
            segment = segment->p_prev;
            continue;
        }
        heading.Normalise();
        qsSimState s;
        blade.GetState(s);
        s.orientation = OrientationAlong(heading, up);
        s.angular_momentum = {};
        if (IsServerPlayerFinished(blade.player)) {
            s.linear_momentum.y = 0.0f;
        } else {
            s.linear_momentum = {s.linear_momentum.x * kKeptMomentum, 0.0f, s.linear_momentum.z * kKeptMomentum};
        }
        PlaceBladeAboveFloor(blade, s, contact.point, up, segment);
        return;
    }
}
