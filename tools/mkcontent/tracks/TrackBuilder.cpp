#include "tools/mkcontent/tracks/TrackBuilder.h"
#include "tools/mkcontent/tracks/TrackSurfaces.h"

#include "core/maths/FcMatrix3x3.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAISegment.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackContainer.h"
#include "sim/track/qcTrackSegment.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float kPi = 3.14159265358979f;

// Each station of the track's cross-section: the floor across from its right
// edge to its left (the AI sections' u = 1 to u = 0: lateral offsets grow to
// the right, as steering to the right moves a blade), then the wall on the
// right and the wall on the left from just above the floor to the top. At
// the default detail the floor has vertices at its edges and middle and
// each wall at half and full height; a finer detail cuts each of those
// pieces again, and puts rows of vertices between the stations.
constexpr s8 kSurfaceWall = 1;
// Stations of the neighbouring segments whose triangles a segment repeats.
constexpr u32 kOverlapStations = 1;
constexpr u16 kFloorColour = 0x8410;
constexpr u16 kWallColour = 0xFD20;
constexpr u16 kStartLineColour = 0xFFFF;

FcPlane PlaneThrough(const FcVector& normal, const FcVector& point)
{
    FcPlane plane;
    plane.Set(normal, -normal.Dot(point));
    return plane;
}

FcVector Normalised(FcVector v)
{
    v.Normalise();
    return v;
}

bool Quantise(float value, float step, s16& out)
{
    const float scaled = std::round(value / step);
    if (!(scaled >= -32768.0f && scaled <= 32767.0f)) {
        return false;
    }
    out = static_cast<s16>(scaled);
    return true;
}

class Builder {
public:
    Builder(const TrackDesign& design, FcString& error) : m_design(design), m_error(error) {}

    qcTrackContainer* Build(GridPlace (&grid)[kGridPlaces], TrackStations& stations);

private:
    bool Fail(const char* what)
    {
        char text[200];
        std::snprintf(text, sizeof text, "track \"%s\": %s", m_design.name, what);
        m_error = text;
        return false;
    }
    bool MakeStations();
    bool MakeRows();
    bool AddVertex(const FcVector& world, u16 colour);
    bool AddTriangle(qcTrackSegment& segment, u32 a, u32 b, u32 c, const FcVector& facing, s8 surface);
    bool AddQuad(qcTrackSegment& segment, u32 a, u32 b, u32 c, u32 d, const FcVector& facing, s8 surface);
    // Vertex c of a row's floor, from the right edge (u = 1, c = 0) to the
    // left (u = 0, c = 2 x m_across).
    u32 FloorVertex(u32 row, u32 c) const { return (row % m_rowCount) * m_rowVertices + c; }
    // Vertex h of a row's wall on the right (side 0, u = 1) or the left
    // (side 1, u = 0), from the floor's edge (h = 0) to the top
    // (h = 2 x m_across).
    u32 WallVertex(u32 row, u32 side, u32 h) const
    {
        if (h == 0) {
            return FloorVertex(row, side * 2 * m_across);
        }
        return (row % m_rowCount) * m_rowVertices + (2 * m_across + 1) + side * 2 * m_across + (h - 1);
    }
    qcAISegment* MakeSection(u32 k) const;
    bool MakeSegment(u32 j);
    void SetVolumes(qcTrackSegment& segment, u32 firstStation, u32 lastStation) const;
    void LinkAndMeasure();
    float LapDistanceAt(float distance) const;
    void MakeGrid(GridPlace (&grid)[kGridPlaces]) const;
    bool GiveStations(TrackStations& stations) const;
    void ShiftForTheFile();

    const TrackDesign& m_design;
    FcString& m_error;
    FcArray<TrackLayout::Frame> m_frames;
    u32 m_stationCount = 0;
    float m_spacing = 0.0f;
    // The rows of vertices: m_along rows a station (the first at the station
    // itself), each floor half and wall cut into m_across pieces.
    FcArray<TrackLayout::Frame> m_rowFrames;
    u32 m_along = 1;
    u32 m_across = 1;
    u32 m_rowCount = 0;
    u32 m_rowVertices = 0;
    qcCommonTrack* m_track = nullptr;
};

bool Builder::MakeStations()
{
    const float length = m_design.layout.GetLength();
    const u32 perSegment = m_design.sectionsPerSegment;
    const u32 segments = static_cast<u32>(std::round(length / (m_design.sectionLength * perSegment)));
    if (segments < 3 || perSegment == 0) {
        return Fail("too short for a ring of segments");
    }
    m_stationCount = segments * perSegment;
    m_spacing = length / m_stationCount;
    if (!m_frames.SetCapacity(m_stationCount)) {
        return Fail("out of memory");
    }
    for (u32 k = 0; k < m_stationCount; ++k) {
        m_frames.Add(m_design.layout.Evaluate(m_spacing * k));
    }
    return MakeRows();
}

bool Builder::MakeRows()
{
    // The detail's pieces as near square as its factors allow: across the
    // largest factor not above its square root, the rest along.
    const u32 detail = m_design.detail;
    if (detail == 0) {
        return Fail("a detail of 0");
    }
    m_across = 1;
    for (u32 f = 1; f * f <= detail; ++f) {
        m_across = detail % f == 0 ? f : m_across;
    }
    m_along = detail / m_across;
    m_rowCount = m_stationCount * m_along;
    m_rowVertices = 6 * m_across + 1;
    if (static_cast<u64>(m_rowCount) * m_rowVertices > 65536) {
        return Fail("too many vertices for 16-bit indices");
    }
    if (!m_rowFrames.SetCapacity(m_rowCount)) {
        return Fail("out of memory");
    }
    const float rowSpacing = m_spacing / static_cast<float>(m_along);
    const float pieces = static_cast<float>(m_across);
    for (u32 row = 0; row < m_rowCount; ++row) {
        const u32 k = row / m_along;
        const u32 j = row % m_along;
        const float distance = j == 0 ? m_spacing * k : m_spacing * (k + static_cast<float>(j) / m_along);
        const float half = m_design.WidthAt(distance) * 0.5f;
        const TrackLayout::Frame& f = *m_rowFrames.Add(j == 0 ? m_frames[k] : m_design.layout.Evaluate(distance));
        const bool startLine = std::fabs(distance - m_design.startFinish) < rowSpacing * 0.5f;
        const u16 floor = startLine ? kStartLineColour : kFloorColour;
        for (u32 c = 0; c <= 2 * m_across; ++c) {
            const float u = static_cast<float>(static_cast<s32>(c) - static_cast<s32>(m_across)) / pieces;
            if (!AddVertex(f.position + f.side * (half * u), floor)) {
                return false;
            }
        }
        for (const float edge : {-half, half}) {
            const FcVector foot = f.position + f.side * edge;
            for (u32 h = 1; h <= 2 * m_across; ++h) {
                if (!AddVertex(foot + f.up * (m_design.wallHeight * (static_cast<float>(h) / (2.0f * pieces))),
                               kWallColour)) {
                    return false;
                }
            }
        }
    }
    return true;
}

bool Builder::AddVertex(const FcVector& world, u16 colour)
{
    qsCollisionVertex vertex;
    vertex.colour = colour;
    if (!Quantise(world.x, qsCollisionVertex::kHorizontalStep, vertex.position.x) ||
        !Quantise(world.y, qsCollisionVertex::kVerticalStep, vertex.position.y) ||
        !Quantise(world.z, qsCollisionVertex::kHorizontalStep, vertex.position.z)) {
        return Fail("a vertex lies outside the packed coordinate range");
    }
    if (m_track->collision_vertices.Add(vertex) == nullptr) {
        return Fail("out of memory");
    }
    return true;
}

bool Builder::AddTriangle(qcTrackSegment& segment, u32 a, u32 b, u32 c, const FcVector& facing, s8 surface)
{
    // The plane comes from the packed positions, so that it holds the
    // triangle exactly as the queries expand it; the normal faces the side
    // the triangle is hit from.
    const FcVector pa = m_track->collision_vertices[a].GetWorldPosition();
    const FcVector pb = m_track->collision_vertices[b].GetWorldPosition();
    const FcVector pc = m_track->collision_vertices[c].GetWorldPosition();
    FcVector normal = (pb - pa).Cross(pc - pa);
    if (!(normal.LengthSquared() > 0.0f)) {
        return Fail("a collision triangle has no area");
    }
    if (normal.Dot(facing) < 0.0f) {
        normal = -normal;
    }
    qsCollisionTriangle triangle;
    triangle.plane.Set(normal, 0.0f);
    triangle.plane.d = -triangle.plane.n.Dot(pa);
    triangle.indices[0] = static_cast<u16>(a);
    triangle.indices[1] = static_cast<u16>(b);
    triangle.indices[2] = static_cast<u16>(c);
    triangle.surface_type = surface;
    if (segment.collision_tris.Add(triangle) == nullptr) {
        return Fail("out of memory");
    }
    return true;
}

bool Builder::AddQuad(qcTrackSegment& segment, u32 a, u32 b, u32 c, u32 d, const FcVector& facing, s8 surface)
{
    return AddTriangle(segment, a, b, c, facing, surface) && AddTriangle(segment, a, c, d, facing, surface);
}

qcAISegment* Builder::MakeSection(u32 k) const
{
    qcAISegment* section = qcAISegment::Create();
    if (section == nullptr || !section->planes.SetCapacity(qcAISegment::kPlaneCount)) {
        return section;
    }
    const TrackLayout::Frame& a = m_frames[k];
    const TrackLayout::Frame& b = m_frames[(k + 1) % m_stationCount];
    const FcVector along = Normalised(b.position - a.position);
    const FcVector up = Normalised(a.up + b.up);
    const FcVector floorNormal = Normalised(up - along * along.Dot(up));
    const FcVector side = Normalised(floorNormal.Cross(along));  // toward u = 1, the right
    const FcVector middle = (a.position + b.position) * 0.5f;
    const float half = (m_design.WidthAt(m_spacing * k) + m_design.WidthAt(m_spacing * (k + 1))) * 0.25f;

    FcPlane planes[qcAISegment::kPlaneCount];
    planes[qcAISegment::kCeiling] = PlaneThrough(-floorNormal, middle + floorNormal * m_design.sectionHeight);
    planes[qcAISegment::kSideU0] = PlaneThrough(side, middle - side * half);
    planes[qcAISegment::kFloor] = PlaneThrough(floorNormal, middle);
    planes[qcAISegment::kSideU1] = PlaneThrough(-side, middle + side * half);
    planes[qcAISegment::kEnd] = PlaneThrough(-b.forward, b.position);
    planes[qcAISegment::kStart] = PlaneThrough(a.forward, a.position);
    for (const FcPlane& plane : planes) {
        section->planes.Add(plane);
    }
    section->base_line_start_x = 0.5f;
    section->base_line_start_y = 1.0f - kGridRideHeight / m_design.sectionHeight;
    return section;
}

bool Builder::MakeSegment(u32 j)
{
    qcTrackSegment* segment = qcTrackSegment::Create();
    if (segment == nullptr || m_track->segments.Add(segment) == nullptr) {
        if (segment != nullptr) {
            segment->Destroy();
        }
        return Fail("out of memory");
    }
    segment->index = j;
    const u32 per = m_design.sectionsPerSegment;
    const u32 first = j * per;
    const u32 last = first + per;  // the station where the segment ends
    const float start = m_spacing * first;
    const float end = m_spacing * last;
    const bool finish = start < m_design.finishTo && end > m_design.finishFrom;

    for (u32 k = first; k < last; ++k) {
        qcAISegment* section = MakeSection(k);
        if (section == nullptr || section->planes.count != qcAISegment::kPlaneCount ||
            segment->ai_segments.Add(section) == nullptr) {
            if (section != nullptr) {
                section->Destroy();
            }
            return Fail("out of memory");
        }
        section->flags = finish ? kFinishSectionFlag : 0;
    }

    // Walls first: the respawn's query passes over a segment's first
    // triangles, and must still find the floor. A segment also holds the
    // walls and floor of one station on either side of it: a blade is tested
    // against its own segment only, and its hull reaches over the boundary.
    const u32 from = (first + m_stationCount - kOverlapStations) * m_along;
    const u32 to = (last + m_stationCount + kOverlapStations) * m_along;
    const u32 height = 2 * m_across;
    for (u32 row = from; row < to; ++row) {
        const FcVector& side = m_rowFrames[row % m_rowCount].side;
        const u32 next = row + 1;
        for (u32 wall = 0; wall < 2; ++wall) {
            const FcVector facing = wall == 0 ? side : -side;
            for (u32 h = 0; h < height; ++h) {
                if (!AddQuad(*segment, WallVertex(row, wall, h), WallVertex(row, wall, h + 1),
                             WallVertex(next, wall, h + 1), WallVertex(next, wall, h), facing, kSurfaceWall)) {
                    return false;
                }
            }
        }
    }
    if (segment->collision_tris.count < qcTrackSegment::kRespawnSkippedTriangles) {
        return Fail("fewer wall triangles than the respawn passes over");
    }
    for (u32 row = from; row < to; ++row) {
        const FcVector& up = m_rowFrames[row % m_rowCount].up;
        const u32 next = row + 1;
        for (u32 c = 0; c < 2 * m_across; ++c) {
            if (!AddQuad(*segment, FloorVertex(row, c), FloorVertex(row, c + 1), FloorVertex(next, c + 1),
                         FloorVertex(next, c), up, FloorSurfaceAt((row % m_rowCount) / m_along, m_stationCount))) {
                return false;
            }
        }
    }

    const TrackLayout::Frame& exit = m_frames[last % m_stationCount];
    segment->exit_plane = PlaneThrough(exit.forward, exit.position);
    SetVolumes(*segment, first, last);
    return true;
}

void Builder::SetVolumes(qcTrackSegment& segment, u32 firstStation, u32 lastStation) const
{
    // Every corner of the AI sections' cross-sections at the segment's
    // stations: the volumes hold whatever the sections hold.
    const u32 cornerCount = (lastStation - firstStation + 1) * 4;
    FcArray<FcVector> corners;
    corners.SetCapacity(cornerCount);
    for (u32 k = firstStation; k <= lastStation; ++k) {
        const TrackLayout::Frame& f = m_frames[k % m_stationCount];
        const float half = m_design.WidthAt(m_spacing * k) * 0.5f;
        const FcVector ceiling = f.up * m_design.sectionHeight;
        corners.Add(f.position - f.side * half);
        corners.Add(f.position + f.side * half);
        corners.Add(f.position - f.side * half + ceiling);
        corners.Add(f.position + f.side * half + ceiling);
    }
    const float margin = 1.0f;
    FcVector lo = corners[0];
    FcVector hi = corners[0];
    for (const FcVector& c : corners) {
        lo = {std::fmin(lo.x, c.x), std::fmin(lo.y, c.y), std::fmin(lo.z, c.z)};
        hi = {std::fmax(hi.x, c.x), std::fmax(hi.y, c.y), std::fmax(hi.z, c.z)};
    }
    segment.bounding_box.Set(lo.x - margin, lo.y - margin, lo.z - margin, hi.x + margin, hi.y + margin,
                             hi.z + margin);
    const FcVector centre = (lo + hi) * 0.5f;
    float radius = 0.0f;
    for (const FcVector& c : corners) {
        radius = std::fmax(radius, (c - centre).Length());
    }
    radius += margin;
    segment.bounding_sphere = {centre, radius, radius * radius};

    const TrackLayout::Frame& a = m_frames[firstStation];
    const TrackLayout::Frame& b = m_frames[lastStation % m_stationCount];
    FcBox& box = segment.box;
    box.centre = centre;
    box.z_axis = Normalised(b.position - a.position);
    box.y_axis = Normalised((a.up + b.up) - box.z_axis * box.z_axis.Dot(a.up + b.up));
    box.x_axis = box.y_axis.Cross(box.z_axis);
    box.extents = {};
    for (const FcVector& c : corners) {
        const FcVector d = c - centre;
        box.extents = {std::fmax(box.extents.x, std::fabs(d.Dot(box.x_axis))),
                       std::fmax(box.extents.y, std::fabs(d.Dot(box.y_axis))),
                       std::fmax(box.extents.z, std::fabs(d.Dot(box.z_axis)))};
    }
    box.extents += FcVector{margin, margin, margin};
}

void Builder::LinkAndMeasure()
{
    LinkTrackRings(*m_track);
    // Lap distances from the lengths the loaded sections will measure.
    float distance = 0.0f;
    for (qcTrackSegment* segment : m_track->segments) {
        for (qcAISegment* section : segment->ai_segments) {
            section->start_z = distance;
            section->length = section->ComputeLength();
            distance += section->length;
        }
    }
    m_track->ai_track_length = distance;
}

float Builder::LapDistanceAt(float distance) const
{
    const float stations = distance / m_spacing;
    const u32 k = static_cast<u32>(stations) % m_stationCount;
    const float t = stations - std::floor(stations);
    const qcAISegment* section = m_track->segments[k / m_design.sectionsPerSegment]
                                     ->ai_segments[k % m_design.sectionsPerSegment];
    return section->start_z + t * section->length;
}

void Builder::MakeGrid(GridPlace (&grid)[kGridPlaces]) const
{
    // Two staggered columns behind the line, 12 units between rows.
    for (u32 i = 0; i < kGridPlaces; ++i) {
        const u32 row = i / 2;
        const u32 column = i % 2;
        const float behind = 10.0f + 12.0f * row + 6.0f * column;
        const TrackLayout::Frame f = m_design.layout.Evaluate(m_design.startFinish - behind);
        const float across = (column == 0 ? -0.2f : 0.2f) * m_design.WidthAt(m_design.startFinish - behind);
        grid[i].position = f.position + f.side * across + f.up * kGridRideHeight;
        const FcVector right = f.up.Cross(f.forward);
        FcMatrix3x3 m;
        m.m00 = right.x;
        m.m01 = right.y;
        m.m02 = right.z;
        m.m10 = f.up.x;
        m.m11 = f.up.y;
        m.m12 = f.up.z;
        m.m20 = f.forward.x;
        m.m21 = f.forward.y;
        m.m22 = f.forward.z;
        grid[i].orientation.SetFromMatrix(m);
    }
}

void Builder::ShiftForTheFile()
{
    // The loader's post-load step moves these by the boundary shift; the
    // file holds them moved the other way.
    const float shift = qcCommonTrack::kBoundaryShift;
    for (qcTrackSegment* segment : m_track->segments) {
        segment->exit_plane.d -= shift;
        qcAISegment* first = segment->GetFirstAISegment();
        first->planes[qcAISegment::kEnd].d += shift;
        first->planes[qcAISegment::kStart].d -= shift;
    }
}

bool Builder::GiveStations(TrackStations& out) const
{
    out.stations.count = 0;
    if (!out.stations.SetCapacity(m_stationCount)) {
        return false;
    }
    const u32 per = m_design.sectionsPerSegment;
    for (u32 k = 0; k < m_stationCount; ++k) {
        const qcAISegment* section = m_track->segments[k / per]->ai_segments[k % per];
        // The driving lines measure their offsets as the sections do.
        TrackLayout::Frame frame = m_frames[k];
        frame.side = -frame.side;
        out.stations.Add({frame, section->start_z, m_design.WidthAt(m_spacing * k)});
    }
    out.lapLength = m_track->ai_track_length;
    return true;
}

qcTrackContainer* Builder::Build(GridPlace (&grid)[kGridPlaces], TrackStations& stations)
{
    m_track = qcCommonTrack::Create();
    qcTrackContainer* container = qcTrackContainer::Create();
    if (m_track == nullptr || container == nullptr) {
        Fail("out of memory");
    } else if (MakeStations()) {
        bool made = true;
        for (u32 j = 0; made && j < m_stationCount / m_design.sectionsPerSegment; ++j) {
            made = MakeSegment(j);
        }
        if (made) {
            LinkAndMeasure();
            m_track->ai_start_finish_z = LapDistanceAt(m_design.startFinish);
            FcString reason;
            if (!m_track->Validate(reason)) {
                Fail(reason.GetChars());
            } else if (!GiveStations(stations)) {
                Fail("out of memory");
            } else {
                MakeGrid(grid);
                ShiftForTheFile();
                container->p_common_track = m_track;
                container->p_first_segment = m_track->segments[0];
                return container;
            }
        }
    }
    if (m_track != nullptr) {
        m_track->Destroy();
    }
    if (container != nullptr) {
        container->Destroy();
    }
    return nullptr;
}

}  // namespace

float TrackDesign::WidthAt(float distance) const
{
    if (widths.empty()) {
        return width;
    }
    const float length = layout.GetLength();
    if (length > 0.0f) {
        distance = std::fmod(distance, length);
        distance += distance < 0.0f ? length : 0.0f;
    }
    // The keys before and after the distance, round the loop.
    size_t next = 0;
    while (next < widths.size() && widths[next].at <= distance) {
        ++next;
    }
    const WidthKey& from = widths[(next + widths.size() - 1) % widths.size()];
    const WidthKey& to = widths[next % widths.size()];
    float span = to.at - from.at;
    float along = distance - from.at;
    if (span <= 0.0f) {
        span += length;
    }
    if (along < 0.0f) {
        along += length;
    }
    if (!(span > 0.0f)) {
        return from.width;
    }
    const float ease = 0.5f * (1.0f - std::cos(kPi * std::fmin(along / span, 1.0f)));
    return from.width + (to.width - from.width) * ease;
}

qcTrackContainer* BuildTrack(const TrackDesign& design, GridPlace (&grid)[kGridPlaces], TrackStations& stations,
                             FcString& error)
{
    Builder builder(design, error);
    return builder.Build(grid, stations);
}

void MakeOvalDesign(TrackDesign& design)
{
    // Two 700-unit straights joined by banked half circles of radius 240:
    // about 2.9 km. The start/finish line lies 150 units into the main
    // straight, and the back straight climbs a gentle hill.
    design = TrackDesign{};
    design.name = "oval";
    const float straight = 700.0f;
    const float radius = 240.0f;
    const float bank = 12.0f * kPi / 180.0f;
    design.layout.AddStraight(straight);
    design.layout.AddArc(radius, kPi, bank, 80.0f);
    design.layout.AddStraight(straight);
    design.layout.AddArc(radius, kPi, bank, 80.0f);
    const float backStraight = straight + radius * kPi;
    design.layout.AddHill(backStraight + 50.0f, 600.0f, 10.0f);
    design.startFinish = 150.0f;
}

void MakeStripDesign(TrackDesign& design)
{
    // A 1200-unit drag strip whose last 200 units are the finish, and a
    // return road (two hairpins of radius 40 and the way back) that closes
    // the ring of sections. The race starts 100 units down the strip.
    design = TrackDesign{};
    design.name = "strip";
    const float strip = 1200.0f;
    const float radius = 40.0f;
    design.layout.AddStraight(strip);
    design.layout.AddArc(radius, kPi, 0.0f, 0.0f);
    design.layout.AddStraight(strip);
    design.layout.AddArc(radius, kPi, 0.0f, 0.0f);
    design.startFinish = 100.0f;
    design.finishFrom = strip - 200.0f;
    design.finishTo = strip;
}
