#pragma once

#include <string>

// The front end's definition files: "structure/championship.xml" (ten events
// of all six kinds, what opens each and two pilots) and
// "structure/gallery.xml" (categories nested under "0", pictures and films,
// open and locked).
bool WriteStructureContent(const std::string& dir);

// The gold target of the first event, a hot lap of dud-azu (seconds): a
// steady computer lap beats it.
inline constexpr float kFirstHotLapGold = 14.0f;
