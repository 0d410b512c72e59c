#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcQuaternion.h"
#include "core/maths/FcVector.h"
#include "core/string/FcString.h"
#include "tools/mkcontent/tracks/TrackLayout.h"

#include <vector>

class qcAICatchup;
class qcTrackContainer;

// What a generated track looks like: its centre line and cross-section, how
// finely it is cut, and where the start/finish line and any strip finish lie.
// Lengths are world units.
struct TrackDesign {
    // The floor's width at a distance along the loop.
    struct WidthKey {
        float at;
        float width;
    };

    const char* name = "";
    // The design whose AI marks the track takes (null: its own name's).
    const char* marks = nullptr;
    TrackLayout layout;
    float width = 20.0f;           // floor, wall to wall, where no widths are given
    // When given (in order of distance), the width eases from each key to the
    // next, and from the last round to the first.
    std::vector<WidthKey> widths;
    float wallHeight = 12.0f;      // above a blade's hull at its ride height
    float sectionHeight = 8.0f;    // floor to the AI sections' ceiling side
    float sectionLength = 10.0f;   // aimed at; the loop is cut evenly
    u32 sectionsPerSegment = 4;
    float startFinish = 0.0f;      // distance of the start/finish line
    float finishFrom = -1.0f;      // segments within [finishFrom, finishTo) carry
    float finishTo = -1.0f;        //   the finish flag (strip tracks)
    // How finely the floor and walls are cut: each of their pieces at the
    // default (1) becomes this many (across the largest factor of it not
    // above its square root, the rest along the track), the same shape in
    // more triangles.
    u32 detail = 1;
    // The track's own catch-up tuning, when it has one.
    void (*tuneCatchup)(qcAICatchup&) = nullptr;

    float WidthAt(float distance) const;
};

// One starting place, as the race server's grid holds it.
struct GridPlace {
    FcVector position;
    FcQuaternion orientation;
};

constexpr u32 kGridPlaces = 8;

// The section flag that marks a strip track's finish stretch.
constexpr u32 kFinishSectionFlag = 4;

// The blades' ride height above the floor, for the grid.
constexpr float kGridRideHeight = 1.0f;

// Where each AI section begins, in ring order: the track's frame there (its
// side toward the sections' u = 1, the right), the section's lap distance
// (track units) and the floor's width there; with the lap length. What the
// driving lines are computed from.
struct TrackStation {
    TrackLayout::Frame frame;
    float lapDistance = 0.0f;
    float width = 0.0f;  // the floor's, wall to wall
};
struct TrackStations {
    FcArray<TrackStation> stations;
    float lapLength = 0.0f;
};

// Builds the track's objects: the container, its common track, the ring of
// segments with their triangles and volumes, the ring of AI sections with
// lap distances, with every value as the file holds it (the loader's
// post-load step moves the segment boundaries back to where they belong).
// Also gives the eight grid places behind the start/finish line and the
// stations of the AI sections. Null (with error) when the design does not
// make a valid track.
qcTrackContainer* BuildTrack(const TrackDesign& design, GridPlace (&grid)[kGridPlaces], TrackStations& stations,
                             FcString& error);

// The demo tracks: "oval" (a closed ring of about 3 km with banked turns and
// a hill) and "strip" (a drag strip: a long straight whose last stretch is
// the finish, with a return road that closes the ring of sections).
void MakeOvalDesign(TrackDesign& design);
void MakeStripDesign(TrackDesign& design);
