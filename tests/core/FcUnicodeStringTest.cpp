/*
 * Checks FcUnicodeString, a string of 16-bit characters whose copies share one counted
 * FcUnicodeStringRep. The tests compare GetRep pointers to tell sharing from copying: empty
 * strings use one common representation, joining with nothing hands back the other operand's, and
 * changing a shared string must leave its other holders alone. Short buffers come from
 * FcStringPools and longer ones from FcHeap, whose failure switch is used to see what a string
 * becomes when no memory is left.
 */
#include "core/memory/FcHeap.h"
#include "core/memory/FcStringPools.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

FcUnicodeStringRep* Empty()
{
    return FcUnicodeStringRep::GetEmpty();
}

} // namespace

TEST(FcUnicodeString, EmptyStringsShareAndCopiesAreCounted)
{
    // Called before the count is read, so that anything the first call sets up is already part of
    // the baseline.
    FcUnicodeString::GetEmpty();
    const u32 before = Empty()->reference_count;
    {
        FcUnicodeString a;
        FcUnicodeString b(u"");
        FcUnicodeString c(nullptr);
        FcUnicodeString d(u"x");
        d.Clear();
        FcUnicodeString e = FcUnicodeString::FromString(FcString());
        for (const FcUnicodeString* s : {&a, &b, &c, &d, &e}) {
            EXPECT_EQ(s->GetRep(), Empty());
            EXPECT_EQ(s->GetChars()[0], 0);
        }
        // One reference for each of the five strings, including d, which dropped its own buffer in
        // Clear. They are given back when the scope ends.
        EXPECT_EQ(Empty()->reference_count, before + 5);
        EXPECT_EQ(FcUnicodeString::GetEmpty().GetRep(), Empty());
    }
    EXPECT_EQ(Empty()->reference_count, before);

    FcUnicodeString s(u"Grüße");
    FcUnicodeString copy(s);
    EXPECT_EQ(copy.GetRep(), s.GetRep());
    EXPECT_EQ(s.GetRep()->reference_count, 2u);
    s = s; // counted before released
    EXPECT_EQ(s.GetRep(), copy.GetRep());
    // Unshare moves the copy to a representation of its own. The two strings still compare equal
    // because equality looks at the characters, not the pointers.
    EXPECT_TRUE(copy.Unshare());
    EXPECT_NE(copy.GetRep(), s.GetRep());
    EXPECT_TRUE(copy == s);
    EXPECT_EQ(s.GetLength(), 5u);
    EXPECT_EQ(s.GetChars()[2], u'ü');
}

TEST(FcUnicodeString, ConcatenationAndEquality)
{
    const FcUnicodeString empty;
    const FcUnicodeString ab(u"ab");
    const FcUnicodeString cd(u"cd");
    const u16 xy[] = {'x', 'y', 0};

    // No new string is built when one side is empty or null, so the result shares the
    // representation of the other side.
    EXPECT_EQ((empty + ab).GetRep(), ab.GetRep());
    EXPECT_EQ((ab + empty).GetRep(), ab.GetRep());
    EXPECT_TRUE(ab + cd == FcUnicodeString(u"abcd"));
    EXPECT_TRUE(ab + xy == FcUnicodeString(u"abxy"));
    EXPECT_TRUE(xy + cd == FcUnicodeString(u"xycd"));
    EXPECT_TRUE(empty + xy == xy);
    EXPECT_EQ((ab + static_cast<const u16*>(nullptr)).GetRep(), ab.GetRep());
    EXPECT_EQ((static_cast<const u16*>(nullptr) + ab).GetRep(), ab.GetRep());

    FcUnicodeString s(u"ab");
    FcUnicodeStringRep* rep = s.GetRep();
    s.Append(empty);
    EXPECT_EQ(s.GetRep(), rep);
    // With keep holding the same representation, Append may not write into it in place. Otherwise
    // keep would change to abcd too.
    FcUnicodeString keep(s);
    s.Append(cd);
    EXPECT_TRUE(s == FcUnicodeString(u"abcd"));
    EXPECT_TRUE(keep == FcUnicodeString(u"ab"));

    EXPECT_FALSE(ab == FcUnicodeString(u"abc"));
    EXPECT_FALSE(ab == FcUnicodeString(u"ac"));
    EXPECT_FALSE(ab == static_cast<const u16*>(nullptr));
    EXPECT_TRUE(FcUnicodeString(u"\u4E2D\u6587") == FcUnicodeString(u"\u4E2D\u6587"));
}

TEST(FcUnicodeString, FromStringKeepsByteValues)
{
    FcUnicodeString s = FcUnicodeString::FromString(FcString("caf\xE9 \x80\xFF"));
    // Bytes from 0x80 up widen without sign extension: 0xE9 becomes 233, not 0xFFE9.
    const u16 expected[] = {'c', 'a', 'f', 233, ' ', 0x80, 0xFF, 0};
    EXPECT_TRUE(s == expected);
    EXPECT_EQ(s.GetLength(), 7u);

    // Long strings are converted whole, terminated.
    const std::string text(3000, 'k');
    FcUnicodeString longer = FcUnicodeString::FromString(FcString(text.c_str()));
    ASSERT_EQ(longer.GetLength(), 3000u);
    EXPECT_EQ(longer.GetChars()[2999], u'k');
    EXPECT_EQ(longer.GetChars()[3000], 0);
}

TEST(FcUnicodeString, BuffersOfUpTo31CharactersArePooled)
{
    FcStringPools& pools = FcStringPools::Instance();
    struct Case {
        u32 length;
        u32 pool;
    };
    // The expected pool is length / 2: 1 gives 0, 2 gives 1, 31 gives 15 and 32 gives 16. Lengths
    // 31 and 32 sit on either side of the pooled limit.
    const Case cases[] = {{1, 0}, {2, 1}, {31, 15}, {32, 16}};
    for (const Case& c : cases) {
        const std::u16string text(c.length, u'z');
        FcUnicodeString s(text.c_str());
        if (c.pool < FcStringPools::kCharacterPoolCount) {
            EXPECT_TRUE(pools.GetCharacterPool(c.pool)->Contains(s.GetChars())) << c.length;
        } else {
            // Two bytes per character plus a two-byte terminator, so 32 characters ask the heap
            // for 66 bytes.
            EXPECT_EQ(FcHeap::Instance().GetLastAllocationSize(), 2 * c.length + 2);
        }
    }
}

TEST(FcUnicodeString, AllocationFailureGivesEmptyOrUnchanged)
{
    // Forty characters are beyond the pooled lengths, so the buffers have to come from the heap,
    // where the failures are set.
    const std::u16string text(40, u'w');
    std::vector<u16> tail(41, u16('t'));
    tail[40] = 0;
    FcUnicodeString s(u"kept");
    FcUnicodeStringRep* rep = s.GetRep();
    FcHeap::Instance().FailAllocations(1, 100);
    FcUnicodeString made(text.c_str());
    // Appending an empty string needs no memory, so s keeps its representation even while
    // allocations fail.
    s.Append(FcUnicodeString::GetEmpty());
    FcUnicodeString joined = s + tail.data();
    FcUnicodeString converted = FcUnicodeString::FromString(FcString(std::string(40, 'c').c_str()));
    // Failures are switched off before the expectations, which may allocate themselves.
    FcHeap::Instance().FailAllocations(0);
    EXPECT_TRUE(made.IsEmpty());
    EXPECT_TRUE(joined.IsEmpty());
    EXPECT_TRUE(converted.IsEmpty());
    EXPECT_EQ(s.GetRep(), rep);
}
