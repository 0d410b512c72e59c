#pragma once

#include <string>

// Loads "scenes/particle_looks.fab" (one emitter of each particle look),
// steps it frames frames of 1/30 s from the seed, and draws each look on
// the console graphics device (headless unless the graphics setting says
// otherwise) from a camera in front of its emitter: every 15th frame and the
// last are written to out as look_<look>_<frame>.png. False with the reason
// in error when the device, the scene or a file fails.
bool RenderParticleLooks(const std::string& out, unsigned frames, unsigned seed, std::string& error);
