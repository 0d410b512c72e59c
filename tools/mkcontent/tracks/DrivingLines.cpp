#include "tools/mkcontent/tracks/DrivingLines.h"

#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAIDrivingLine.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/physics/qcPhysicsModel.h"
#include "sim/server/qcServerTrack.h"

#include <cmath>
#include <vector>

namespace {

// Room kept between a line and each wall: a blade's half width and a little.
constexpr float kWallRoom = 4.0f;
// The line settles on every second, fourth ... station before the next
// finer one: from this stride, with this many sweeps at each, taking this
// share of each correction per sweep.
constexpr u32 kCoarsestStride = 64;
constexpr u32 kSweepsPerStride = 200;
constexpr float kRelaxation = 0.5f;
// The lateral step (world units) over which a point's curvature is
// measured against its position.
constexpr float kProbe = 0.05f;
// Stations on either side of a point between which its radius is measured.
constexpr u32 kRadiusSpan = 3;
// The AI's top target speed (world units per second).
constexpr float kTopSpeed = 888.889f;

struct LineShape {
    float share;  // of the room either side of the centre that the line may use
};

// How far a line may go either side of the centre at a station.
float RoomAt(const TrackStation& station, const LineShape& shape)
{
    return (station.width * 0.5f - kWallRoom) * shape.share;
}

// The signed curvature of the path a, b, c (turning about up at b).
float Curvature(const FcVector& a, const FcVector& b, const FcVector& c, const FcVector& up)
{
    const float lengths = (b - a).Length() * (c - b).Length() * (c - a).Length();
    if (!(lengths > 0.0f)) {
        return 0.0f;
    }
    return 2.0f * (b - a).Cross(c - b).Dot(up) / lengths;
}

// Lateral positions (world units, along each station's side) of a racing
// line within the room: each point in turn moves across the track until the
// curvature there is the mean of its neighbours', held within the room, so
// that the curvature changes evenly along the line. It settles first on
// every 64th station, then on every 32nd ... down to every one, each finer
// pass starting from the straight line between the coarser points. The line
// comes into a bend from its outside, runs through it on the inside and
// leaves it wide.
std::vector<float> RacingLine(const TrackStations& track, const LineShape& shape)
{
    const u32 n = track.stations.count;
    std::vector<float> e(n, 0.0f);
    auto point = [&](u32 k, float offset) {
        const TrackLayout::Frame& f = track.stations[k].frame;
        return f.position + f.side * offset;
    };
    auto at = [&](u32 k) { return point(k, e[k]); };
    for (u32 stride = kCoarsestStride; stride >= 1; stride /= 2) {
        std::vector<u32> ring;
        for (u32 k = 0; k < n; k += stride) {
            ring.push_back(k);
        }
        const u32 m = static_cast<u32>(ring.size());
        if (m < 5) {
            continue;
        }
        for (u32 sweep = 0; sweep < kSweepsPerStride; ++sweep) {
            for (u32 j = 0; j < m; ++j) {
                const u32 k = ring[j];
                const u32 before2 = ring[(j + m - 2) % m];
                const u32 before = ring[(j + m - 1) % m];
                const u32 after = ring[(j + 1) % m];
                const u32 after2 = ring[(j + 2) % m];
                const FcVector& up = track.stations[k].frame.up;
                const float wanted = 0.5f * (Curvature(at(before2), at(before), at(k), up) +
                                             Curvature(at(k), at(after), at(after2), up));
                const float now = Curvature(at(before), at(k), at(after), up);
                const float probed = Curvature(at(before), point(k, e[k] + kProbe), at(after), up);
                const float slope = (probed - now) / kProbe;
                if (!(std::fabs(slope) > 1e-9f)) {
                    continue;
                }
                const float moved = e[k] + kRelaxation * (wanted - now) / slope;
                const float room = RoomAt(track.stations[k], shape);
                e[k] = std::fmin(std::fmax(moved, -room), room);
            }
        }
        for (u32 j = 0; j < m && stride > 1; ++j) {
            const u32 from = ring[j];
            const u32 to = j + 1 < m ? ring[j + 1] : n;
            const float a = e[from];
            const float b = e[to % n];
            for (u32 k = from + 1; k < to; ++k) {
                e[k] = a + (b - a) * static_cast<float>(k - from) / static_cast<float>(to - from);
            }
        }
    }
    return e;
}

// The radius of the circle through three points, within the bounds.
float Radius(const FcVector& a, const FcVector& b, const FcVector& c)
{
    const FcVector ab = b - a;
    const FcVector bc = c - b;
    const FcVector ac = c - a;
    const float area2 = ab.Cross(bc).Length();
    const float product = ab.Length() * bc.Length() * ac.Length();
    if (!(area2 * kLineMaxRadius * 2.0f > product)) {
        return kLineMaxRadius;
    }
    return std::fmax(product / (2.0f * area2), kLineMinRadius);
}

qcAIDrivingLine* MakeLine(const TrackStations& track, const LineShape& shape)
{
    const u32 n = track.stations.count;
    const std::vector<float> e = RacingLine(track, shape);
    std::vector<FcVector> points(n);
    for (u32 k = 0; k < n; ++k) {
        const TrackLayout::Frame& f = track.stations[k].frame;
        points[k] = f.position + f.side * e[k];
    }
    qcAIDrivingLine* line = qcAIDrivingLine::Create();
    if (line == nullptr || !line->telemetry.Reserve(n + 1)) {
        if (line != nullptr) {
            line->Destroy();
        }
        return nullptr;
    }
    const float constant = PhysicsModel != nullptr ? PhysicsModel->ai_ideal_centripedal_constant : 0.0f;
    float lapTime = 0.0f;
    FcVector first;
    for (u32 k = 0; k < n; ++k) {
        const float radius = Radius(points[(k + n - kRadiusSpan) % n], points[k], points[(k + kRadiusSpan) % n]);
        const FcVector key{e[k] * TrackDistanceScale, 0.0f, radius};
        if (k == 0) {
            first = key;
        }
        line->telemetry.AddKeyframe(track.stations[k].lapDistance, key, false);
        // The lap as a blade of base mass would drive it at the AI's speeds.
        const float speed = std::fmin(std::sqrt(constant * radius / qcBladeSim::kBaseMass), kTopSpeed);
        if (speed > 0.0f) {
            lapTime += (points[(k + 1) % n] - points[k]).Length() / speed;
        }
    }
    line->telemetry.AddKeyframe(track.lapLength, first, false);
    for (u32 axis = 0; axis < 3; ++axis) {
        line->telemetry.Axis(axis).changed = false;
    }
    line->lap_time = lapTime;
    return line;
}

} // namespace

bool AddDrivingLines(const TrackStations& track, qcServerTrack& server, FcString& error)
{
    const LineShape shapes[] = {{1.0f}, {0.5f}};
    for (const LineShape& shape : shapes) {
        qcAIDrivingLine* line = track.stations.count < 3 ? nullptr : MakeLine(track, shape);
        if (line == nullptr || server.best_lines.Add(line) == nullptr) {
            if (line != nullptr) {
                line->Destroy();
            }
            error = "no room for the driving lines";
            return false;
        }
    }
    return true;
}
