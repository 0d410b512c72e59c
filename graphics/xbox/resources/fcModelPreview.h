#pragma once

#include "core/maths/FcTransform.h"
#include "graphics/interfaces/FiRenderContext.h"

class fcGraphicsDeviceXbox;
class fiModelXbox;

// Draws one model straight through its surfaces, without a render list:
// the camera orbits the model's bounding box at a yaw angle, a little from
// above, the default light, every surface with its shader chain (a soft
// model's morph targets and bones bound before each surface). For tools,
// tests and benchmarks; the game draws through its render lists.
class fcModelPreview : public FiRenderContext {
public:
    const FcTransform& GetTransform() override { return m_world; }

    // Places the camera and uploads the view constants for the model at the
    // device's current viewport, at distanceScale times the radius of the
    // model's box from its centre. False for a model without bounds.
    bool SetCamera(fcGraphicsDeviceXbox& device, const fiModelXbox& model, float yawRadians,
                   float distanceScale = 1.7f);
    // Clears colour (ARGB) and depth, then draws the model.
    void Draw(fcGraphicsDeviceXbox& device, fiModelXbox& model, u32 clearColour);

private:
    FcTransform m_world;
};
