#pragma once

// Console models drawn straight through their surfaces, for the pictures of
// the tests, kept apart from the scene's headers: the renderer's render
// context and the scene's share a name. Free of any test framework.
#include "core/maths/FcTransform.h"
#include "graphics/camera/FsCameraFrame.h"
#include "platform/graphics/PngImage.h"

#include <string>
#include <vector>

class FiObject;
class fcGraphicsDeviceXbox;

struct sPlacedModel {
    FiObject* model;
    FcTransform world;
};

// The device's back buffer read into the picture as shown: opaque, since the
// display has no alpha. False when it cannot be read.
bool ReadShownPicture(fcGraphicsDeviceXbox& device, platform::PngImage& image);

// Each console model at its placement through frame, over a clear of
// colour, with depth tested; the picture read back, opaque. False, with what
// went wrong in error, when something could not be drawn or read (what could
// be is drawn all the same).
bool DrawPlacedModels(fcGraphicsDeviceXbox& device, const std::vector<sPlacedModel>& models,
                      const FsCameraFrame& frame, u32 colour, platform::PngImage& image, std::string& error);
