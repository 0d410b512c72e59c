#pragma once

#include "core/maths/FcColour.h"
#include "core/maths/FcVector.h"

class FiInputArchive;
class FiOutputArchive;

// A light handed to render lists (the record behind a light item). The
// renderer gives type its meaning.
struct FsLight {
    s32 type = 0;
    FcColour colour;
    FcVector position;
    FcVector direction;
    float range = 0.0f;
};

// Value form: block "FsLight" with type, a colour block, the position and
// direction blocks and range.
FiOutputArchive& Write(FiOutputArchive& archive, const FsLight& light);
// Named form: block "FsLight"; the light stays as it was without it.
FiInputArchive& Read(FiInputArchive& archive, FsLight& light);
