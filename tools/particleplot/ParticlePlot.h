#pragma once

#include "tools/particleplot/ParticleTrace.h"

#include <string>

// The trace as a picture of two views side by side, for a person to look
// at: on the left from the side (x across, y up), on the right from above
// (x across, z up the picture). Every particle of every frame is a dot,
// yellow when young, red and dark as it ages (for a burst, as time passes);
// the emitter is a white cross and a field's box is outlined in blue. Each
// view is scaled to what it shows, the same in both directions. False with
// the reason when the file cannot be written.
bool WriteTracePng(const sTrace& trace, unsigned frames, const std::string& path, std::string& error);
