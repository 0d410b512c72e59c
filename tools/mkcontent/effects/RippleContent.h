#pragma once

#include <string>

// "graphics/bums.dat": the water's ripple animation, 17 frames of a bump
// map (three levels, 128, 64 and 32 texels square, two signed bytes a
// texel) made of a few travelling waves that loop over the 17 frames.
// False when it could not be written (the reason is on standard error).
bool WriteRippleFile(const std::string& dir);
