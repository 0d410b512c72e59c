#pragma once

#include "core/CoreTypes.h"

#include <string>
#include <vector>

class fcTextureXbox;

// A 32-bit texture of width x height texels given as ARGB words, rows from
// the top; null when it cannot be made.
fcTextureXbox* MakeTexture(u32 width, u32 height, const std::vector<u32>& argb);

// MakeTexture's texture written as the object file dir/file; false, with the
// reason on standard error, when it could not be made or written.
bool WriteTextureFile(const std::string& dir, const char* file, u32 width, u32 height, const std::vector<u32>& argb);
