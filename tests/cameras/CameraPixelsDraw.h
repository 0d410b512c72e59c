#pragma once

// Drawing for the camera pictures, kept apart from the scene's headers: the
// renderer's render context and the scene's share a name.

#include "core/maths/FcTransform.h"
#include "graphics/camera/FsCameraFrame.h"
#include "platform/graphics/PngImage.h"

class FiObject;
class fcGraphicsDeviceXbox;

// model (a console model) drawn at each of count placements through frame,
// over a clear of colour; the picture read back, opaque.
platform::PngImage DrawModelCopies(fcGraphicsDeviceXbox& device, FiObject& model, const FsCameraFrame& frame,
                                   const FcTransform* placements, u32 count, u32 colour);
