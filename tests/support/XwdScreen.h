#pragma once

// Reads the screen a virtual X server keeps in its frame-buffer file (the X
// window dump form: a big-endian header, a colour map, then the pixel rows),
// so that a test can look at what a windowed program drew.
#include "platform/graphics/PngImage.h"

#include <string>

// False, with the reason in error, when the file is not a 24- or 32-bit
// true-colour dump whose rows lie inside it.
bool ReadXwdScreen(const std::string& path, platform::PngImage& screen, std::string& error);

// The part of the screen at (x, y) of the given size, clipped to the screen.
platform::PngImage CropImage(const platform::PngImage& image, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                             std::uint32_t height);
