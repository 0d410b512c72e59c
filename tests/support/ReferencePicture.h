#pragma once

#include "platform/graphics/PngImage.h"

#include <string>

// Compares a picture a test drew with the one kept at path: every channel of
// every pixel within one 8-bit step. With QV_UPDATE_GOLDEN=1 in the
// environment the drawn picture is written there instead. Empty when they match (or the picture was written);
// otherwise what is wrong, naming the file.
std::string CompareWithReference(const platform::PngImage& drawn, const std::string& path);
