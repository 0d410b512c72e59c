#pragma once

#include "core/CoreTypes.h"
#include "core/archive/PlainBinaryForm.h"

#include <cstddef>

class FcTextSink;
class FcTextSource;
class FiInputArchive;
class FiOutputArchive;

// Red, green and blue as floats.
struct FcColour {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    bool operator==(const FcColour&) const = default;
};

// Stored as its members in order, as they lie in memory (PlainBinaryForm.h).
template <>
inline constexpr u32 FcPlainBinarySize<FcColour> = FcPlainRecordSize<FcColour>(12);
static_assert(sizeof(FcColour) == 12 &&
              offsetof(FcColour, r) == 0 &&
              offsetof(FcColour, g) == 4 &&
              offsetof(FcColour, b) == 8);

// Value form: block "FcColour" with r, g, b.
FiOutputArchive& Write(FiOutputArchive& archive, const FcColour& colour);
// Leaves the colour as it was when the block is absent.
FiInputArchive& Read(FiInputArchive& archive, FcColour& colour);

// Text form: "(r , g , b)".
FcTextSink& PrintText(FcTextSink& sink, const FcColour& value);
// Reads a parenthesised list of three numbers.
FcTextSource& ParseText(FcTextSource& source, FcColour& value);
