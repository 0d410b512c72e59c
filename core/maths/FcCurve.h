#pragma once

#include "core/CoreTypes.h"

class FcTextSink;
class FcTextSource;
class FiInputArchive;
class FiOutputArchive;

// A float function of a parameter: four equally spaced samples from min_t to
// max_t, interpolated linearly and held constant outside the range. range
// and scale are derived (never stored): keep them current through Set.
struct FcCurve {
    float value0 = 0.0f;
    float value1 = 0.0f;
    float value2 = 0.0f;
    float value3 = 0.0f;
    float min_t = 0.0f;
    float max_t = 1.0f;
    float range = 1.0f;
    float scale = 3.0f;

    void Set(float v0, float v1, float v2, float v3, float minT, float maxT);
    // Stores the parameter range and derives range and scale from it.
    void SetRange(float minT, float maxT);
    float Evaluate(float t) const;

    bool operator==(const FcCurve&) const = default;
};

// Value form: block "FcCurve" with value0 to value3, min_t and max_t.
FiOutputArchive& Write(FiOutputArchive& archive, const FcCurve& curve);
// Leaves the curve as it was when the block is absent; otherwise the range
// is taken from the values read (0 for one that is missing) and derived.
FiInputArchive& Read(FiInputArchive& archive, FcCurve& curve);

// What the two curve types share: linear interpolation of four samples at x
// in [0, 3], and the four samples' stored fields (FcRecordField.h).
float EvaluateSamples(const float (&values)[4], float x);
inline constexpr auto kCurveSampleFields = [](auto& io, auto& curve) {
    io("value0", curve.value0);
    io("value1", curve.value1);
    io("value2", curve.value2);
    io("value3", curve.value3);
};

// Text form: "(value0, value1, value2, value3, min_t, max_t)".
FcTextSink& PrintText(FcTextSink& sink, const FcCurve& value);
// Reads a parenthesised list of six numbers, then derives range and scale.
FcTextSource& ParseText(FcTextSource& source, FcCurve& value);
