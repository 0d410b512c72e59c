/*
 * Evaluates a curve of four samples and converts it to and from archive records and text. Both
 * archive directions share kCurveSampleFields, and both text directions use the order value0 to
 * value3.
 */
#include "core/maths/FcUnitCurve.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"
#include "core/maths/FcCurve.h"
#include "core/maths/NumberListText.h"


float FcUnitCurve::Evaluate(float t) const
{
    // The ends return their samples exactly; a NaN fails both tests and goes on to the
    // interpolation.
    if (t <= 0.0f) {
        return value0;
    }
    if (t >= 1.0f) {
        return value3;
    }
    const float values[4] = {value0, value1, value2, value3};
    // Four samples span three intervals: t = 0.5 becomes position 1.5, halfway between value1 and
    // value2.
    return EvaluateSamples(values, 3.0f * t);
}

FiOutputArchive& Write(FiOutputArchive& archive, const FcUnitCurve& curve)
{
    return FcWriteRecord(archive, "FcUnitCurve", curve, kCurveSampleFields);
}

FiInputArchive& Read(FiInputArchive& archive, FcUnitCurve& curve)
{
    return FcReadRecord(archive, "FcUnitCurve", curve, kCurveSampleFields);
}

FcTextSink& PrintText(FcTextSink& sink, const FcUnitCurve& curve)
{
    const float values[4] = {curve.value0, curve.value1, curve.value2, curve.value3};
    PrintNumberList(sink, values, 4, ", ");
    return sink;
}

FcTextSource& ParseText(FcTextSource& source, FcUnitCurve& curve)
{
    float values[4];
    ParseNumberList(source, values, 4);
    curve = {values[0], values[1], values[2], values[3]};
    return source;
}
