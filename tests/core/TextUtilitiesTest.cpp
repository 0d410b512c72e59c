/*
 * Fixes what the string search, the string comparison and the sort by callback promise. The first
 * two run tables of cases. The sort keeps its comparison function as shared state, which
 * CompareByCallback then uses, so the last test goes on with what the sort left behind.
 */
#include "core/text/TextUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(TextUtilities, FindLastSubstring)
{
    struct Case {
        const char* pattern;
        const char* text;
        long offset; // -1: not found
    };
    // The text must be longer than the pattern: "ab" in "ab" is not found, while an empty pattern
    // in "abc" gives the end, offset 3. Matches may overlap, so "aa" in "aaaa" is found at 2.
    const Case cases[] = {
        {"ab", "abxab", 3},
        {"ab", "ab", -1},
        {"abc", "ab", -1},
        {"textures/", "data/textures/blades/textures/hull.fab", 21},
        {"aa", "aaaa", 2},
        {"b", "abc", 1},
        {"z", "abc", -1},
        {"", "abc", 3},
        {"", "", -1},
        {"a", "", -1},
    };
    for (const Case& c : cases) {
        const char* found = FindLastSubstring(c.pattern, c.text);
        if (c.offset < 0)
            EXPECT_EQ(found, nullptr) << c.pattern << " in " << c.text;
        else
            EXPECT_EQ(found, c.text + c.offset) << c.pattern << " in " << c.text;
    }
    EXPECT_EQ(FindLastSubstring(nullptr, "abc"), nullptr);
    EXPECT_EQ(FindLastSubstring("a", nullptr), nullptr);
}

TEST(TextUtilities, CompareStrings)
{
    struct Case {
        const char* a;
        const char* b;
        s32 result;
    };
    // Results are exactly -1, 0 or 1. Bytes compare as unsigned, so 0xC8 comes after A, and
    // capitals come before small letters.
    const Case cases[] = {
        {"FcClass", "FcClasss", -1}, {"FcClasss", "FcClass", 1}, {"", "", 0},      {"abc", "abc", 0},
        {"\xC8", "A", 1},            {"A", "\xC8", -1},          {"a", "B", 1},    {"Zebra", "apple", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareStrings(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

namespace {

struct Record {
    u32 segment;
    u32 body;
};

s32 BySegment(const void* a, const void* b)
{
    const u32 x = static_cast<const Record*>(a)->segment;
    const u32 y = static_cast<const Record*>(b)->segment;
    // Compared, not subtracted: 3000000000 - 0 does not fit the signed result and would come out
    // negative.
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

TEST(TextUtilities, SortsThroughTheCurrentCallback)
{
    std::vector<Record> records{{7, 0}, {2, 1}, {9, 2}, {2, 3}, {0, 4}};
    SortWithCallback(records.data(), static_cast<u32>(records.size()), sizeof(Record), BySegment);
    EXPECT_EQ(GetSortCallback(), &BySegment);
    std::vector<u32> segments;
    for (const Record& r : records)
        segments.push_back(r.segment);
    // Only the keys are checked, so the order of the two records with segment 2 is left open.
    EXPECT_EQ(segments, (std::vector<u32>{0, 2, 2, 7, 9}));

    Record a{1, 0}, b{3, 0};
    EXPECT_LT(CompareByCallback(&a, &b), 0);
    SetSortCallback(nullptr);
    EXPECT_EQ(CompareByCallback(&a, &b), 0);
}
