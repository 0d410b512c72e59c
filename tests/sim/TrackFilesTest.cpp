/*
 * Pins how a track name becomes a file path: accepted names are lower-cased and used for both the
 * folder and the file, and other names are refused with an error text. Letters, digits,
 * underscores and hyphens pass; separators, dots, spaces, colons and non-ASCII bytes do not.
 */
#include "sim/track/TrackFiles.h"

#include <gtest/gtest.h>

#include <string>

TEST(MakeTrackFileName, LowerCasesAndRefusesAnythingButLettersDigitsAndUnderscores)
{
    struct Case {
        std::string name;
        const char* fileName;  // null: refused
    };
    const Case cases[] = {
        {"oval", "tracks/oval/oval.fab"},
        {"Drag_Strip2", "tracks/drag_strip2/drag_strip2.fab"},
        {"Dud-Azu", "tracks/dud-azu/dud-azu.fab"},
        {"", nullptr},
        {"..", nullptr},
        {"../save", nullptr},
        {"a/b", nullptr},
        {"a\\b", nullptr},
        {"c:oval", nullptr},
        {"oval.fab", nullptr},
        {"o val", nullptr},
        {std::string("ov\0al", 5), "tracks/ov/ov.fab"},  // the string ends at the zero
        {"\xc3\xa9t\xc3\xa9", nullptr},
        {std::string(64, 'a'), nullptr},
    };
    for (const Case& c : cases) {
        // The starting text shows whether a refusal leaves the output alone; an empty string could
        // not tell an untouched output from a cleared one.
        FcString fileName("unchanged");
        FcString error;
        const bool accepted = MakeTrackFileName(FcString(c.name.c_str()), fileName, error);
        if (c.fileName != nullptr) {
            EXPECT_TRUE(accepted) << c.name << ": " << error.GetChars();
            EXPECT_STREQ(fileName.GetChars(), c.fileName);
        } else {
            EXPECT_FALSE(accepted) << c.name;
            EXPECT_STREQ(fileName.GetChars(), "unchanged") << c.name;
            EXPECT_FALSE(error.IsEmpty()) << c.name;
        }
    }
}

// Accepts the length just below the 64 refused above; the resulting path has 7 + 63 + 1 + 63 + 4 =
// 138 characters.
TEST(MakeTrackFileName, SixtyThreeCharactersAreTheLongestName)
{
    const std::string name(63, 'q');
    FcString fileName;
    FcString error;
    ASSERT_TRUE(MakeTrackFileName(FcString(name.c_str()), fileName, error));
    EXPECT_EQ(std::string(fileName.GetChars()), "tracks/" + name + "/" + name + ".fab");
}
