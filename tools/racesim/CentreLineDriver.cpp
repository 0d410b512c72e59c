#include "tools/racesim/CentreLineDriver.h"

#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/track/qcCommonTrack.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Steering: how hard the driver turns per radian off its aim, and how far
// ahead it aims (world units, plus seconds of travel).
constexpr float kSteerGain = 5.0f;
constexpr float kAimBase = 25.0f;
constexpr float kAimTime = 0.3f;
// Braking: the bend is judged over this many seconds of travel ahead, and
// taken at no more than the speed that this sideways acceleration allows
// (world units per second squared).
constexpr float kBendTime = 1.2f;
constexpr float kBendBase = 40.0f;
constexpr float kGrip = 260.0f;

FcVector Flat(FcVector v, const FcVector& up)
{
    v -= up * v.Dot(up);
    v.Normalise();
    return v;
}

// The direction of the base line at a lap distance.
FcVector LineDirection(qsAISegmentCursor& cursor, float distance, float offset)
{
    const float offsets[2] = {offset, 0.0f};
    const float step = 2.0f * TrackDistanceScale;
    FcVector a;
    FcVector b;
    PointAtTrackDistance(cursor, WrapTrackDistance(distance - step), offsets, a);
    PointAtTrackDistance(cursor, WrapTrackDistance(distance + step), offsets, b);
    FcVector d = b - a;
    d.Normalise();
    return d;
}

}  // namespace

void CentreLineDriver::Think(qcBladeSim& blade, const qsSimFrame&, const qcYoke&)
{
    m_yoke.Reset();
    if (blade.cursor.p_segment == nullptr || GetLapLength() <= 0.0f) {
        return;
    }
    const float speed = blade.velocity.Length();
    const FcVector up = blade.up_direction;
    FcVector heading = blade.velocity;
    if (speed < 1.0f) {
        FcQuaternion::RotateVector(heading, {0.0f, 0.0f, 1.0f}, blade.orientation);
    }
    heading = Flat(heading, up);

    // Steer for the lane a little ahead.
    qsAISegmentCursor cursor = blade.cursor;
    const float here = cursor.lap_distance;
    const float aim = (kAimBase + kAimTime * speed) * TrackDistanceScale;
    const float offsets[2] = {lane, 0.0f};
    FcVector target;
    PointAtTrackDistance(cursor, WrapTrackDistance(here + aim), offsets, target);
    const FcVector to = target - blade.position;
    const FcVector side = up.Cross(heading);
    const float angle = std::atan2(to.Dot(side), to.Dot(heading));
    m_yoke.steer.value = std::clamp(kSteerGain * angle, -1.0f, 1.0f);

    // The bend ahead: how far the line turns over the stretch the blade
    // covers soon, as a radius; too fast for it, brake.
    const float reach = kBendBase + kBendTime * speed;
    const FcVector now = Flat(LineDirection(cursor, here, lane), up);
    const FcVector later = Flat(LineDirection(cursor, here + reach * TrackDistanceScale, lane), up);
    const float turn = std::acos(std::clamp(now.Dot(later), -1.0f, 1.0f));
    const float radius = turn > 0.001f ? reach / turn : 1e9f;
    const float fastest = std::sqrt(kGrip * radius);
    if (speed > fastest) {
        m_yoke.brake.value = 1.0f;
        m_yoke.throttle.value = 0.0f;
    } else {
        m_yoke.throttle.value = 1.0f;
    }
}

ScopedCentreLineDrivers::ScopedCentreLineDrivers() : m_previous(BladeAIDriverFactory)
{
    BladeAIDriverFactory = [](qcBladeSim&) -> qiBladeController* { return new (std::nothrow) CentreLineDriver(); };
}

ScopedCentreLineDrivers::~ScopedCentreLineDrivers()
{
    BladeAIDriverFactory = m_previous;
}
