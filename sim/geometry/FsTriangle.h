#pragma once

#include "core/maths/FcPlane.h"
#include "core/maths/FcVector.h"

// A collision triangle expanded into world space; built on demand from a
// segment's packed triangle and the common track's vertices, never stored.
struct FsTriangle {
    FcVector a;
    FcVector b;
    FcVector c;
    FcPlane plane;
};
