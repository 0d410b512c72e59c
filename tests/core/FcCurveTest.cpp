/*
 * Checks a curve of four evenly spaced samples over a parameter range. Set, the archive read and
 * the text parser all take four values and two ends, and derive range and scale from the ends.
 * Evaluate depends on those derived fields, so they must follow whenever the ends change.
 */
#include "core/maths/FcCurve.h"

#include "ArchiveTestSupport.h"
#include "TextFormSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FcCurve, EvaluatesAtAndBetweenSamplesAndHoldsOutsideTheRange)
{
    FcCurve curve;
    // The scale is 3 / range, here 3 / 3 = 1, so the samples lie at 1, 2, 3 and 4. At 3.75 the
    // value is 20 + 0.75·10 = 27.5.
    curve.Set(0, 10, 20, 30, 1, 4);
    EXPECT_EQ(curve.range, 3.0f);
    EXPECT_EQ(curve.scale, 1.0f);
    struct Case {
        float t;
        float expected;
    };
    const Case cases[] = {
        {0.5f, 0}, {1, 0},   {1.5f, 5},  {2, 10}, {2.5f, 15},
        {3, 20},   {3.75f, 27.5f}, {4, 30}, {5, 30}, {-1e30f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(curve.Evaluate(c.t), c.expected) << c.t;
    }
}

TEST(FcCurve, AParameterJustBelowTheEndNeverReadsPastTheLastSample)
{
    // Rounding can carry (t - min_t)·scale to 3 below max_t; that is value3.
    const float ranges[][2] = {{0, 0.3f}, {1, 4}, {-7.1f, 0.7f}, {0.1f, 0.1000001f}};
    for (const auto& r : ranges) {
        FcCurve curve;
        curve.Set(1, 2, 3, 100, r[0], r[1]);
        // The last third, from its end downwards.
        const float lastThird = r[0] + (r[1] - r[0]) * (2.0f / 3.0f);
        // Visits neighbouring floats downwards and stops after about 64 of them. In the range from
        // 0.1 to 0.1000001 the last third holds just a few, and the loop condition ends it first.
        for (float t = std::nextafter(r[1], -1e30f); t > lastThird; t = std::nextafter(t, -1e30f)) {
            const float v = curve.Evaluate(t);
            EXPECT_GE(v, 3.0f) << t;
            EXPECT_LE(v, 100.0f) << t;
            if (r[1] - t > 64 * (r[1] - std::nextafter(r[1], -1e30f))) {
                break;
            }
        }
    }
}

TEST(FcCurve, AnEmptyRangeNeverInterpolates)
{
    FcCurve curve;
    curve.Set(1, 2, 3, 4, 2, 2);
    EXPECT_EQ(curve.range, 0.0f);
    EXPECT_TRUE(std::isinf(curve.scale));
    // With both ends at 2 the first value wins at 2 itself, and the last value holds just above
    // it. Neither path uses the infinite scale.
    EXPECT_EQ(curve.Evaluate(2), 1.0f);
    EXPECT_EQ(curve.Evaluate(1), 1.0f);
    EXPECT_EQ(curve.Evaluate(2.0001f), 4.0f);
}

TEST(FcCurve, ArchiveFormsAndTheDerivedRange)
{
    FcCurve curve;
    curve.Set(1, 2, 3, 4, 0, 10);
    const auto trip = RoundTripThroughMemory(curve);
    EXPECT_EQ(trip.writeCalls,
              "BeginBlock FcCurve; Float32 1; Float32 2; Float32 3; Float32 4; Float32 0; Float32 10; EndBlock");
    EXPECT_EQ(trip.readCalls,
              "BeginBlock FcCurve; FieldName value0; Float32 1; FieldName value1; Float32 2; "
              "FieldName value2; Float32 3; FieldName value3; Float32 4; FieldName min_t; Float32 0; "
              "FieldName max_t; Float32 10; EndBlock");
    EXPECT_EQ(trip.result, curve);
    EXPECT_FLOAT_EQ(trip.result.scale, 0.3f);

    // The range comes from temporaries that start at zero: when nothing is
    // read the values stay and the range becomes empty.
    FcCurve partly = curve;
    // This archive has no source: its blocks count as present, but the values passed to it stay as
    // they were.
    FcRecordingInputArchive nothing;
    Read(nothing, partly);
    EXPECT_EQ(partly.value3, 4.0f);
    EXPECT_EQ(partly.min_t, 0.0f);
    EXPECT_EQ(partly.max_t, 0.0f);
    EXPECT_EQ(partly.range, 0.0f);

    FcCurve kept = curve;
    EXPECT_EQ(ReadWithBlockAbsent(kept, "FcCurve"), "BeginBlock FcCurve (absent)");
    EXPECT_EQ(kept, curve);
}

TEST(FcCurve, TextFormCarriesSixValuesAndDerivesTheRange)
{
    FcCurve curve;
    curve.Set(1, 2, 3, 4, 0, 10);
    EXPECT_EQ(PrintedText(curve), "(1, 2, 3, 4, 0, 10)");

    const FcCurve parsed = ParsedFrom<FcCurve>("(1, 2, 3, 4, 0, 10)");
    EXPECT_EQ(parsed, curve);
    EXPECT_EQ(parsed.range, 10.0f);
    EXPECT_FLOAT_EQ(parsed.scale, 0.3f);
    EXPECT_EQ(ParsedFrom<FcCurve>(PrintedText(parsed).c_str()), parsed);
}
