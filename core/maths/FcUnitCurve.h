#pragma once

#include "core/CoreTypes.h"

class FcTextSink;
class FcTextSource;
class FiInputArchive;
class FiOutputArchive;

// Four equally spaced samples over the parameter range 0 to 1, interpolated
// linearly and held constant outside it.
struct FcUnitCurve {
    float value0 = 0.0f;
    float value1 = 0.0f;
    float value2 = 0.0f;
    float value3 = 0.0f;

    float Evaluate(float t) const;

    bool operator==(const FcUnitCurve&) const = default;
};

// Value form: block "FcUnitCurve" with value0 to value3.
FiOutputArchive& Write(FiOutputArchive& archive, const FcUnitCurve& curve);
// Leaves the curve as it was when the block is absent.
FiInputArchive& Read(FiInputArchive& archive, FcUnitCurve& curve);

// Text form: "(value0, value1, value2, value3)".
FcTextSink& PrintText(FcTextSink& sink, const FcUnitCurve& value);
// Reads a parenthesised list of four numbers.
FcTextSource& ParseText(FcTextSource& source, FcUnitCurve& value);
