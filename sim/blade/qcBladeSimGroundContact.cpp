// The ground probe: three rays down the track's up direction from the hover
// pads find the height above the ground and the ground's normal.
#include "sim/blade/qcBladeSim.h"

#include "sim/blade/BladeMaths.h"
#include "sim/collision/CollisionMaths.h"
#include "sim/collision/qsGroundRecord.h"
#include "sim/geometry/qcTriangleGrid.h"
#include "sim/physics/qcPhysicsModel.h"
#include "sim/track/qcCommonTrack.h"

#include <cmath>

namespace {

constexpr float kNoGround = qsGroundRecord::kProbeLength;

}  // namespace

void qcBladeSim::ResolveGroundContact(qcTrackSegment* probeSegment, const FcVector& probePosition,
                                      const FcQuaternion& probeOrientation, const qsAISegmentCursor& probeCursor,
                                      const FsTriangle* triangles, u32 count, const qcTriangleGrid* grid)
{
    qsGroundRecord ground{up_direction, surface_normal, ground_distance, ground_extra};
    ResetGroundFromAISegment(probeCursor, ground);
    const FcVector up = ground.surface_normal;
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();

    float heights[3] = {kNoGround, kNoGround, kNoGround};
    FcVector points[3];
    FcVector normals[3] = {up, up, up};
    // The pads turned by the probe's orientation, the three together.
    const FcVector pads[3] = {hover_points[0].position, hover_points[1].position, hover_points[2].position};
    FcVector turned[3];
    FcQuaternion::RotateVectors(turned, pads, 3, probeOrientation);
    for (u32 i = 0; i < 3; ++i) {
        const FcVector reach = up * kNoGround;
        if (reach.IsSmall()) {
            continue;
        }
        const FcVector p = turned[i] + probePosition;
        FsRay ray;
        ray.SetFromPoints(p, p - reach);
        if (triangles != nullptr) {
            // The ground lies near where it lay at the last probe: looked
            // for there first.
            const float reach = (ground_distance + 1.0f) * (1.25f / kNoGround);
            float t = qsTrackContact::kNoContact;
            u32 triangle = 0;
            if (qcTriangleGrid::RayCastWithin(grid, triangles, count, ray, t, triangle, reach)) {
                heights[i] = t * kNoGround;
                points[i] = ray.PointAt(t);
                normals[i] = triangles[triangle].plane.n;
            }
        } else if (common != nullptr && probeSegment != nullptr) {
            qsTrackContact contact;
            if (common->QueryContact(contact, ray, probeSegment, false)) {
                heights[i] = contact.t * kNoGround;
                points[i] = contact.point;
                normals[i] = contact.normal;
            }
        }
    }

    // A pad over a surface steeper than the blade can ride counts as level
    // ground and not as grounded.
    const float limit = PhysicsModel->max_wallride_angle * kDegreesToRadians;
    FcVector sum;
    u32 grounded = 0;
    FcRememberedAcos acos;
    for (u32 i = 0; i < 3; ++i) {
        const float a = acos(ClampValue(up.Dot(normals[i]), 0.0f, 1.0f));
        if (a < limit) {
            sum += normals[i];
            grounded += heights[i] != kNoGround ? 1u : 0u;
        } else {
            sum += FcVector{0.0f, 1.0f, 0.0f};
        }
    }

    // With all three pads down the ground is the plane through their hits:
    // rear left to rear right, crossed with nose to rear, points up.
    FcVector normal;
    if (grounded == 3) {
        FcVector e1 = NormalisedUnlessSmall(points[1] - points[0]);
        FcVector e2 = NormalisedUnlessSmall((points[0] + points[1]) * 0.5f - points[2]);
        if (e1.IsSmall()) {
            e1 = {1.0f, 0.0f, 0.0f};
        }
        if (e2.IsSmall()) {
            e2 = {0.0f, 0.0f, 1.0f};
        }
        normal = e1.Cross(e2);
    } else {
        normal = NormalisedUnlessSmall(sum);
    }
    ground.up_direction = NormalisedUnlessSmall(normal.IsSmall() ? up : normal);
    if (ground.up_direction.IsSmall()) {
        ground.up_direction = {0.0f, 1.0f, 0.0f};
    }

    // The nose pad first, else the rear pads.
    const bool hit0 = heights[0] != kNoGround;
    const bool hit1 = heights[1] != kNoGround;
    if (heights[2] != kNoGround) {
        ground.ground_distance = heights[2];
    } else if (hit0 && hit1) {
        ground.ground_distance = (heights[0] + heights[1]) * 0.5f;
    } else if (hit0 || hit1) {
        ground.ground_distance = hit0 ? heights[0] : heights[1];
    } else {
        ground.ground_distance = kNoGround;
    }

    up_direction = ground.up_direction;
    surface_normal = ground.surface_normal;
    ground_distance = ground.ground_distance;
    ground_extra = ground.ground_extra;
}
