#pragma once

#include "core/string/FcString.h"
#include "tools/mkcontent/tracks/TrackBuilder.h"

class qcServerTrack;

// The bounds of the radius of curvature the lines carry (world units): on a
// straight the radius is as large as the AI's speed formula can use, and no
// bend is tighter than the smallest. Between them the AI's target speed,
// sqrt(ai_ideal_centripedal_constant x radius / mass), stays within the range
// it clamps to for every blade's mass.
inline constexpr float kLineMaxRadius = 1200.0f;
inline constexpr float kLineMinRadius = 10.0f;

// The AI's driving lines of a generated track, appended to the server
// track's best_lines: first the racing line (its curvature changing evenly,
// a blade's width from the walls), then the same within half that room,
// which runs alongside it and crosses it.
// Each is keyed at every AI section's start, and once more at the lap length
// with the first key's values, so that the lap closes. False (with error)
// when memory runs out.
bool AddDrivingLines(const TrackStations& track, qcServerTrack& server, FcString& error);
