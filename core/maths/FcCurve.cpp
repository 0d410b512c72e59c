/*
 * Evaluates a curve of four samples and moves it to and from archives and text. Evaluate answers
 * with an end sample outside the range; inside it, scale maps the parameter onto 0 to 3 and
 * EvaluateSamples blends the two neighbouring samples. Since range and scale are not stored, Read
 * and ParseText both end in SetRange, which derives them again.
 */
#include "core/maths/FcCurve.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"
#include "core/maths/NumberListText.h"

#include <cmath>
#include <initializer_list>
#include <limits>

float EvaluateSamples(const float (&values)[4], float x)
{
    // A NaN parameter or a rounding that reaches the last sample holds at the ends.
    if (!(x >= 0.0f)) {
        return values[0];
    }
    if (!(x < 3.0f)) {
        return values[3];
    }
    // x is at least 0 and below 3 here, so i is 0 to 2 and i + 1 stays inside the array. For x =
    // 1.25, i is 1 and f is 0.25, giving three quarters of values[1] plus a quarter of values[2].
    const int i = int(x);
    const float f = x - std::floor(x);
    return (1.0f - f) * values[i] + f * values[i + 1];
}

void FcCurve::Set(float v0, float v1, float v2, float v3, float minT, float maxT)
{
    value0 = v0;
    value1 = v1;
    value2 = v2;
    value3 = v3;
    SetRange(minT, maxT);
}

void FcCurve::SetRange(float minT, float maxT)
{
    min_t = minT;
    max_t = maxT;
    range = maxT - minT;
    // An empty range has an infinite scale; Evaluate never interpolates then.
    scale = range != 0.0f ? 3.0f / range : std::numeric_limits<float>::infinity();
}

float FcCurve::Evaluate(float t) const
{
    if (t <= min_t) {
        return value0;
    }
    if (t >= max_t) {
        return value3;
    }
    const float values[4] = {value0, value1, value2, value3};
    // With min_t 2 and max_t 8 the scale is 0.5, so t = 5 gives x = 1.5, halfway between value1
    // and value2.
    return EvaluateSamples(values, (t - min_t) * scale);
}

constexpr auto kCurveFields = [](auto& io, auto& curve) {
    kCurveSampleFields(io, curve);
    io("min_t", curve.min_t);
    io("max_t", curve.max_t);
};

FiOutputArchive& Write(FiOutputArchive& archive, const FcCurve& curve)
{
    return FcWriteRecord(archive, "FcCurve", curve, kCurveFields);
}

FiInputArchive& Read(FiInputArchive& archive, FcCurve& curve)
{
    // The range comes from what was read, 0 for an end the archive lacks.
    FcCurve read = curve;
    // The ends are zeroed in the copy, so an absent block leaves the curve's own range alone.
    read.min_t = 0.0f;
    read.max_t = 0.0f;
    if (FcReadBlock(archive, "FcCurve", read, kCurveFields)) {
        curve = read;
        curve.SetRange(read.min_t, read.max_t);
    }
    return archive;
}

FcTextSink& PrintText(FcTextSink& sink, const FcCurve& curve)
{
    // Same order as the parameters of Set, which ParseText fills by place.
    const float values[6] = {curve.value0, curve.value1, curve.value2, curve.value3, curve.min_t, curve.max_t};
    PrintNumberList(sink, values, 6, ", ");
    return sink;
}

FcTextSource& ParseText(FcTextSource& source, FcCurve& curve)
{
    float values[6];
    ParseNumberList(source, values, 6);
    curve.Set(values[0], values[1], values[2], values[3], values[4], values[5]);
    return source;
}
