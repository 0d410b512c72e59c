#include "core/maths/FcUnitCurve.h"

#include "core/archive/FiArchive.h"
#include "core/maths/FcCurve.h"

#include <initializer_list>

float FcUnitCurve::Evaluate(float t) const
{
    if (t <= 0.0f) {
        return value0;
    }
    if (t >= 1.0f) {
        return value3;
    }
    const float values[4] = {value0, value1, value2, value3};
    return EvaluateSamples(values, 3.0f * t);
}

FiOutputArchive& Write(FiOutputArchive& archive, const FcUnitCurve& curve)
{
    archive.BeginBlock("FcUnitCurve");
    for (float value : {curve.value0, curve.value1, curve.value2, curve.value3}) {
        archive.Float32(value);
    }
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, FcUnitCurve& curve)
{
    if (!archive.BeginBlock("FcUnitCurve")) {
        return archive;
    }
    archive.FieldName("value0");
    archive.Float32(&curve.value0);
    archive.FieldName("value1");
    archive.Float32(&curve.value1);
    archive.FieldName("value2");
    archive.Float32(&curve.value2);
    archive.FieldName("value3");
    archive.Float32(&curve.value3);
    archive.EndBlock();
    return archive;
}
