/*
 * Checks FcUnitCurve, four values spread evenly over the range 0 to 1 and joined by straight
 * lines, together with its archive form and its bracketed text form.
 */
#include "core/maths/FcUnitCurve.h"

#include "ArchiveTestSupport.h"
#include "TextFormSupport.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(FcUnitCurve, EvaluatesOverZeroToOne)
{
    const FcUnitCurve curve{2, 4, 8, 16};
    struct Case {
        float t;
        float expected;
    };
    // The values sit at 0, 1/3, 2/3 and 1. So 1/6 is halfway from 2 to 4 and gives 3, and 0.5 is
    // halfway from 4 to 8 and gives 6. Times outside the range take the nearest end value.
    const Case cases[] = {{-1, 2}, {0, 2}, {1.0f / 6, 3}, {0.5f, 6}, {2.0f / 3, 8}, {1, 16}, {3, 16}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(curve.Evaluate(c.t), c.expected) << c.t;
    }
    // The largest float below 1 must not carry the result past the last value.
    EXPECT_EQ(curve.Evaluate(std::nextafter(1.0f, 0.0f)) <= 16.0f, true);
}

TEST(FcUnitCurve, ArchiveForms)
{
    const FcUnitCurve curve{0.5f, 1, 1.5f, 2};
    const auto trip = RoundTripThroughMemory(curve);
    EXPECT_EQ(trip.writeCalls, "BeginBlock FcUnitCurve; Float32 0.5; Float32 1; Float32 1.5; Float32 2; EndBlock");
    EXPECT_EQ(trip.readCalls,
              "BeginBlock FcUnitCurve; FieldName value0; Float32 0.5; FieldName value1; Float32 1; "
              "FieldName value2; Float32 1.5; FieldName value3; Float32 2; EndBlock");
    EXPECT_EQ(trip.result, curve);

    FcUnitCurve kept = curve;
    EXPECT_EQ(ReadWithBlockAbsent(kept, "FcUnitCurve"), "BeginBlock FcUnitCurve (absent)");
    EXPECT_EQ(kept, curve);
}

TEST(FcUnitCurve, TextForm)
{
    const FcUnitCurve curve{0, 0.25f, -1, 2};
    EXPECT_EQ(PrintedText(curve), "(0, 0.25, -1, 2)");
    EXPECT_EQ(ParsedFrom<FcUnitCurve>("(0, 0.25, -1, 2)"), curve);
    // The parser also takes the space before the comma instead of after it.
    EXPECT_EQ(ParsedFrom<FcUnitCurve>("(0 ,0.25 ,-1 ,2)"), curve);
}
