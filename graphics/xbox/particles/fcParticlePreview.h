#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcVector.h"

#include <cstdint>
#include <vector>

class FiParticleRenderable;
class fcGraphicsDeviceXbox;

// Draws one particle renderable on its own, for a person or a test to look
// at: a camera a few units in front of and above a point, a clear, the
// renderable inside the blended pass's states, and a readback. The camera
// stands still, so the view's previous view-projection (which streaks
// read) is the current one.
class fcParticlePreview {
public:
    // Looks at target from eye (a 640 x 480 view). False when the device is
    // not open or the eye is at the target.
    bool SetCamera(fcGraphicsDeviceXbox& device, const FcVector& eye, const FcVector& target);
    // Clears to the colour (ARGB) and draws the renderable.
    void Draw(fcGraphicsDeviceXbox& device, FiParticleRenderable& renderable, u32 clearColour);
    // The back buffer as opaque ARGB words, rows from the top; false when it
    // cannot be read.
    bool Capture(fcGraphicsDeviceXbox& device, std::vector<std::uint32_t>& argb, u32& width, u32& height);
};
