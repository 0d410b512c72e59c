/*
 * Checks a colour's two outside forms, the archive calls and the printed text, each written and
 * read back.
 */
#include "core/maths/FcColour.h"

#include "ArchiveTestSupport.h"
#include "TextFormSupport.h"

#include <gtest/gtest.h>

TEST(FcColour, ArchiveForms)
{
    const FcColour colour{1, 0.5f, 0.25f};
    const auto trip = RoundTripThroughMemory(colour);
    EXPECT_EQ(trip.writeCalls, "BeginBlock FcColour; Float32 1; Float32 0.5; Float32 0.25; EndBlock");
    EXPECT_EQ(trip.readCalls,
              "BeginBlock FcColour; FieldName r; Float32 1; FieldName g; Float32 0.5; FieldName b; "
              "Float32 0.25; EndBlock");
    EXPECT_EQ(trip.result, colour);

    FcColour kept = colour;
    EXPECT_EQ(ReadWithBlockAbsent(kept, "FcColour"), "BeginBlock FcColour (absent)");
    EXPECT_EQ(kept, colour);
}

TEST(FcColour, TextForm)
{
    // Printing puts a space on both sides of a comma, but parsing does not need them, as the last
    // line here shows.
    EXPECT_EQ(PrintedText(FcColour{1, 0.5f, 0}), "(1 , 0.5 , 0)");
    EXPECT_EQ(ParsedFrom<FcColour>("(1 , 0.5 , 0.25)"), (FcColour{1, 0.5f, 0.25f}));
    EXPECT_EQ(ParsedFrom<FcColour>("(0.1,0.2,0.3)"), (FcColour{0.1f, 0.2f, 0.3f}));
}
