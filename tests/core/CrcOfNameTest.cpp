/*
 * Pins the name checksum to the standard CRC-32: whole strings, the counted form and the
 * single-byte step must all give 0xCBF43926 for "123456789".
 */
#include "core/text/CrcOfName.h"

#include <gtest/gtest.h>

TEST(CrcOfName, StandardCheckValues)
{
    struct Case {
        const char* name;
        u32 crc;
    };
    const Case cases[] = {
        {"", 0},
        {"123456789", 0xCBF43926u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        // Bytes above 127 are taken unsigned.
        {"\xFF\x80\xE9", 0xA38C2F68u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrcOfName(c.name), c.crc) << c.name;
    EXPECT_NE(CrcOfName("glow"), CrcOfName("Glow"));
    EXPECT_EQ(CrcOfName(nullptr), 0u);
}

TEST(CrcOfName, CountedFormStopsAtTheCountOrTheTerminator)
{
    EXPECT_EQ(CrcOfNameN("123456789", 0), 0u);
    EXPECT_EQ(CrcOfNameN("123456789", 9), 0xCBF43926u);
    // The count is only an upper bound: the terminator after nine characters ends the run long
    // before 1000.
    EXPECT_EQ(CrcOfNameN("123456789", 1000), 0xCBF43926u);
    EXPECT_EQ(CrcOfNameN("123456789abc", 9), 0xCBF43926u);
    EXPECT_EQ(CrcOfNameN("ab", 1), CrcOfName("a"));
}

TEST(CrcOfName, InlineStepsGiveTheSameValue)
{
    // The step works on the raw register, so the caller supplies the all-ones start and the final
    // inversion.
    u32 crc = 0xFFFFFFFFu;
    for (const char* p = "123456789"; *p; ++p)
        crc = CrcOfNameStep(crc, static_cast<u8>(*p));
    EXPECT_EQ(crc ^ 0xFFFFFFFFu, 0xCBF43926u);
}
