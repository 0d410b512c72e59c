#pragma once
// Drawing for the crowd pictures, kept apart from the crowd headers: the
// renderer's render context and the scene's share a name.
#include "core/maths/FcTransform.h"
#include "graphics/camera/FsCameraFrame.h"
#include "platform/graphics/PngImage.h"

#include <vector>

class FiObject;
class fcGraphicsDeviceXbox;

struct sPlacedModel {
    FiObject* model;
    FcTransform world;
};

// Each console model at its placement through frame, over a clear of
// colour; the picture read back, opaque.
platform::PngImage DrawPlacedModels(fcGraphicsDeviceXbox& device, const std::vector<sPlacedModel>& models,
                                    const FsCameraFrame& frame, u32 colour);
