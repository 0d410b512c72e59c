#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/maths/FcVector.h"
#include "graphics/interfaces/FsPrimitiveList.h"

class qcAISegment;
class qcBladeProxy;
class qcCommonTrack;

// The outline of the whole track for the HUD's map, built once a race: a
// filled strip between the two edges, the two edge lines and a quad across
// the start line, in map coordinates (a track point (x, y, z) maps to
// (x, -z)). Each frame only the window of segments around the viewer is
// drawn.
class qsHudTrackMap {
public:
    static constexpr u32 kMaxSegments = 768;
    static constexpr float kMinWidth = 50.0f;
    // How far the window reaches behind and ahead of the viewer (track
    // units).
    static constexpr float kWindowReach = 1700.0f / 120.0f;

    // Builds from the start edges of each segment (world points); segments
    // beyond kMaxSegments are left out. A strip track's fill starts at
    // segment 0; a circuit's first pair repeats the last segment's so that
    // the fill closes the loop. False for no segments.
    bool Build(const FcVector* leftEdges, const FcVector* rightEdges, u32 segments, bool strip);
    // The same from the current track's AI sections, with the start line
    // from its start/finish coordinate (or the end of its last run of
    // sections flagged 4).
    bool BuildTrackMap(const qcCommonTrack& track, bool strip);
    // The start line quad from the four corner points.
    void SetStartLine(const FcVector corners[4]);

    // The parts of the fill to draw for a window from segment first to
    // segment last (wrapping past the end when last < first), as pairs of
    // {first vertex, vertex count} of the fill strip; 1 or 2 parts, 0 when
    // nothing of it is on the map.
    u32 WindowParts(u32 first, u32 last, u32 parts[2][2]) const;
    // The window around a section at fraction t (ring indexes of the
    // sections); the whole loop when it is shorter than the window.
    static void FindWindow(const qcAISegment& section, float t, u32& first, u32& last);

    static FcVector ToMap(const FcVector& world) { return FcVector{world.x, -world.z, 0.0f}; }
    // A blade's arrow in map coordinates: the tip length ahead along its
    // heading, the back corners width apart a fifth of the length behind,
    // and the position itself. False when the blade points straight up or
    // down (no heading on the map).
    static bool MakeMapArrow(const qcBladeProxy& proxy, float width, float length, FcVector& tip, FcVector& backL,
                             FcVector& position, FcVector& backR);

    u32 segment_count = 0;
    bool strip = false;
    FcArray<FsPrimitiveVertex> fill;   // 2n + 2 vertices, gold
    FcArray<FsPrimitiveVertex> edges[2];  // n + 1 each, black
    FsPrimitiveVertex start_line[4];
    bool has_start_line = false;
};
