#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcVector.h"

// A vector of components in -1..1 (clamped) packed as the vertex programs
// read a packed normal: x and y in 11 bits, z in 10, each signed and
// normalised, x in the lowest bits. Normals and morph offsets use it.
u32 PackNormal(const FcVector& n);
