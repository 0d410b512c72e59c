#pragma once

// The headless device the device's own pixel tests draw with. Free of any
// test framework.
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/GraphicsSystem.h"
#include <cstdint>
#include <memory>
#include <string>

// Opens the headless system and a device of side x side with a depth
// buffer, drawing into its back buffer over the whole of it, positions
// meaning pixels (the half-pixel offset taken out) and no depth test. On
// failure the reason is in error and the pointers are left empty.
bool OpenHeadlessPixelDevice(std::uint32_t side, std::unique_ptr<platform::GraphicsSystem>& system,
                             std::unique_ptr<platform::GraphicsDevice>& device, std::string& error);
