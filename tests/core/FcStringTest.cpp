/*
 * Tests FcString, a string whose copies share one counted representation. The tests compare
 * GetRep() addresses and reference counts as well as text, since sharing, unsharing and the single
 * empty representation do not show in the characters. The later tests also drive FcHeap: they make
 * allocations fail, count live blocks and look at allocation sizes to tell pooled buffers from
 * heap ones. The heap is shared by the whole process, so failures armed on it are switched off
 * again with FailAllocations(0) before the results are checked.
 */
#include "core/memory/FcHeap.h"
#include "core/memory/FcStringPools.h"
#include "core/string/FcString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

FcStringRep* Empty()
{
    return FcStringRep::GetEmpty();
}

// A 64-character text: its buffer (65 bytes) comes from the heap.
const std::string kLong(64, 'x');

} // namespace

TEST(FcString, EveryEmptyStringSharesTheOneEmptyRepresentation)
{
    FcString::GetEmpty(); // its static holder counts once for the whole run
    const u32 before = Empty()->reference_count;
    {
        FcString a;
        FcString b(nullptr);
        FcString c("");
        FcString d = FcString("abc").Left(0);
        FcString e("abc");
        e.Clear();
        FcString f("abc");
        f.RemoveLeft(3);
        FcString g("abc");
        g.RemoveRight(10);
        FcString h = FcString("abc").Mid(3, 1);
        FcString i = FcString("abc").Right(0);
        FcString j = FcString() + FcString();
        for (const FcString* s : {&a, &b, &c, &d, &e, &f, &g, &h, &i, &j}) {
            EXPECT_EQ(s->GetRep(), Empty());
            EXPECT_EQ(s->GetLength(), 0u);
            EXPECT_STREQ(s->GetChars(), "");
        }
        // One count for each of the ten strings; the empty temporaries in j's line are gone at the
        // end of their statement, and the static holder is already in before.
        EXPECT_EQ(Empty()->reference_count, before + 10);
        EXPECT_EQ(FcString::GetEmpty().GetRep(), Empty());
        const FcString copied = FcString::GetEmpty();
        EXPECT_EQ(copied.GetRep(), Empty());
        EXPECT_EQ(Empty()->reference_count, before + 11);
    }
    // Counted and uncounted, but never released.
    EXPECT_EQ(Empty()->reference_count, before);
    EXPECT_GE(Empty()->reference_count, 1u);
}

TEST(FcString, CopiesShareAndCountTheRepresentation)
{
    FcString a("name");
    FcStringRep* rep = a.GetRep();
    EXPECT_EQ(rep->reference_count, 1u);
    {
        FcString b(a);
        FcString c;
        // c gives up its count on the empty representation and joins the other: a, b and c make 3.
        c = b;
        EXPECT_EQ(b.GetRep(), rep);
        EXPECT_EQ(c.GetRep(), rep);
        EXPECT_EQ(rep->reference_count, 3u);
    }
    EXPECT_EQ(rep->reference_count, 1u);

    // Self-assignment keeps the representation alive (counted before released).
    FcString& self = a;
    a = self;
    EXPECT_EQ(a.GetRep(), rep);
    EXPECT_EQ(rep->reference_count, 1u);
    EXPECT_EQ(a, "name");

    // A move hands the representation over; the source becomes empty.
    FcString moved(std::move(a));
    EXPECT_EQ(moved.GetRep(), rep);
    // A moved-from string stays usable and holds the empty representation, not null.
    EXPECT_EQ(a.GetRep(), Empty());
    FcString target("other");
    target = std::move(moved);
    EXPECT_EQ(target.GetRep(), rep);
    EXPECT_EQ(moved.GetRep(), Empty());
    EXPECT_EQ(rep->reference_count, 1u);
    // Moving a string onto itself must not leave it empty, as moving from it normally would.
    target = std::move(target);
    EXPECT_EQ(target, "name");
}

TEST(FcString, ChangesNeverReachACopy)
{
    struct Case {
        const char* what;
        void (*change)(FcString&);
        const char* expected;
    };
    const Case cases[] = {
        {"append text", [](FcString& s) { s.Append("Def"); }, "AbCDef"},
        {"append string", [](FcString& s) { s += FcString("!"); }, "AbC!"},
        {"lower", [](FcString& s) { s.ToLower(); }, "abc"},
        {"remove left", [](FcString& s) { s.RemoveLeft(1); }, "bC"},
        {"remove right", [](FcString& s) { s.RemoveRight(1); }, "Ab"},
        {"clear", [](FcString& s) { s.Clear(); }, ""},
        {"assign text", [](FcString& s) { s = "x"; }, "x"},
    };
    for (const Case& c : cases) {
        FcString original("AbC");
        FcString copy(original);
        c.change(original);
        EXPECT_EQ(original, c.expected) << c.what;
        EXPECT_EQ(copy, "AbC") << c.what;
        // Different addresses show that the original went to another representation rather than
        // writing into the one the copy still holds.
        EXPECT_NE(original.GetRep(), copy.GetRep()) << c.what;
    }
}

TEST(FcString, UnshareCopiesOnlySharedRepresentations)
{
    FcString a("Shared");
    FcStringRep* rep = a.GetRep();
    EXPECT_TRUE(a.Unshare());
    EXPECT_EQ(a.GetRep(), rep); // count 1: kept

    // The copy raises the count to 2; Unshare gives b its own representation and takes its count
    // off the old one, leaving 1 on each.
    FcString b(a);
    EXPECT_TRUE(b.Unshare());
    EXPECT_NE(b.GetRep(), rep);
    EXPECT_EQ(b, a);
    EXPECT_EQ(rep->reference_count, 1u);
    EXPECT_EQ(b.GetRep()->reference_count, 1u);

    FcString e1, e2;
    // The empty representation has several holders here, yet Unshare succeeds without copying it.
    EXPECT_TRUE(e1.Unshare());
    EXPECT_EQ(e1.GetRep(), Empty());

    // ToLower of an empty string writes nothing (the empty buffer is static).
    e1.ToLower();
    EXPECT_EQ(e1.GetRep(), Empty());
}

TEST(FcString, Concatenation)
{
    const FcString empty;
    const FcString ab("ab");
    const FcString cd("cd");

    // string + string: an empty side shares the other side.
    EXPECT_EQ((empty + ab).GetRep(), ab.GetRep());
    EXPECT_EQ((ab + empty).GetRep(), ab.GetRep());
    EXPECT_EQ(ab + cd, "abcd");

    // string + text
    EXPECT_EQ((empty + "xy"), "xy");
    EXPECT_EQ((empty + static_cast<const char*>(nullptr)).GetRep(), Empty());
    EXPECT_EQ((ab + static_cast<const char*>(nullptr)).GetRep(), ab.GetRep());
    FcString copyOnEmptyText = ab + "";
    EXPECT_EQ(copyOnEmptyText, "ab");
    EXPECT_NE(copyOnEmptyText.GetRep(), ab.GetRep()); // a new copy even for ""
    EXPECT_EQ(ab + "xy", "abxy");

    // text + string
    EXPECT_EQ(("xy" + empty), "xy");
    EXPECT_EQ((static_cast<const char*>(nullptr) + ab).GetRep(), ab.GetRep());
    EXPECT_EQ("xy" + cd, "xycd");

    // Append leaves the string alone for nothing to add, copies otherwise.
    FcString s("ab");
    FcStringRep* rep = s.GetRep();
    // A null text, an empty text and an empty string each leave s on its representation, unlike ab
    // + "" above, which makes a new one.
    s.Append(static_cast<const char*>(nullptr));
    s.Append("");
    s.Append(empty);
    EXPECT_EQ(s.GetRep(), rep);
    FcString e;
    e.Append(ab);
    EXPECT_EQ(e, "ab");
    EXPECT_NE(e.GetRep(), ab.GetRep()); // a new representation even when empty
    // The text to add is the string's own, so its characters must stay readable until the new text
    // is complete: "ab" becomes "abab".
    s.Append(s);
    EXPECT_EQ(s, "abab");
}

TEST(FcString, Equality)
{
    const FcString a("level");
    const FcString b("level"); // equal characters, another representation
    ASSERT_NE(a.GetRep(), b.GetRep());
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == FcString(a));
    EXPECT_FALSE(a == FcString("levels"));
    EXPECT_FALSE(a == FcString("lever"));
    // Equal up to the last word, then one byte differs after it.
    EXPECT_FALSE(FcString("abcdefgh1") == FcString("abcdefgh2"));

    EXPECT_TRUE(a == "level");
    EXPECT_TRUE("level" == a);
    EXPECT_FALSE(a == "leve");
    EXPECT_FALSE(a == "levels");
    EXPECT_FALSE(a == static_cast<const char*>(nullptr));
    EXPECT_TRUE(FcString() == "");
    // Null matches not even the empty string, although constructing from null gives the empty
    // string.
    EXPECT_FALSE(FcString() == static_cast<const char*>(nullptr));
    EXPECT_TRUE(a != "other");
}

TEST(FcString, EqualityOfDifferentLengthsLooksAtNoCharacter)
{
    // Two representations whose characters alias: only the lengths differ.
    FcString a("abcdef");
    FcStringRep* shorter = FcStringRep::Create(3);
    ASSERT_NE(shorter, nullptr);
    // Create has already set the length and the closing zero, so just the three characters are
    // filled in.
    shorter->characters[0] = 'a';
    shorter->characters[1] = 'b';
    shorter->characters[2] = 'c';
    FcString b = FcString::Adopt(shorter);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a.Left(3) == b);
}

TEST(FcString, Searches)
{
    const FcString s("abcabc");
    EXPECT_EQ(s.Find("bc"), 1);
    EXPECT_EQ(s.Find("abc"), 0);
    EXPECT_EQ(s.Find("ca"), 2);
    EXPECT_EQ(s.Find("x"), -1);
    // An empty text is found at 0, even in an empty string, while a null text is not found at all.
    EXPECT_EQ(s.Find(""), 0);
    EXPECT_EQ(s.Find(nullptr), -1);
    EXPECT_EQ(s.Find("abcabcd"), -1);
    EXPECT_EQ(FcString().Find(""), 0);
    EXPECT_EQ(FcString().Find("a"), -1);

    EXPECT_EQ(s.FindChar('c'), 2);
    EXPECT_EQ(s.FindChar('z'), -1);
    // Searching for the zero character finds the terminator, so the result is the length: 6 here
    // and 0 for the empty string.
    EXPECT_EQ(s.FindChar('\0'), 6);
    EXPECT_EQ(FcString().FindChar('\0'), 0);
}

TEST(FcString, Substrings)
{
    struct Case {
        const char* text;
        char op; // L, R, M
        u32 start;
        u32 n;
        const char* expected;
    };
    // The row with start 2 and n 0xFFFFFFFF checks the clamping: start + n wraps to 1 in 32 bits,
    // whereas 6 - 2 = 4 characters remain. A start at or past the end, 6 or 9, gives the empty
    // string.
    const Case cases[] = {
        {"abcdef", 'M', 2, 10, "cdef"}, {"abcdef", 'M', 6, 1, ""},   {"abcdef", 'M', 1, 2, "bc"},
        {"abcdef", 'M', 0, 0, ""},      {"abcdef", 'M', 9, 1, ""},   {"abcdef", 'M', 2, 0xFFFFFFFFu, "cdef"},
        {"", 'M', 0, 5, ""},            {"abc", 'R', 0, 10, "abc"},  {"abc", 'R', 0, 2, "bc"},
        {"abc", 'R', 0, 0, ""},         {"", 'R', 0, 3, ""},         {"abc", 'L', 0, 2, "ab"},
        {"abc", 'L', 0, 10, "abc"},     {"abc", 'L', 0, 0, ""},      {"", 'L', 0, 1, ""},
    };
    for (const Case& c : cases) {
        const FcString s(c.text);
        const FcString r = c.op == 'L' ? s.Left(c.n) : c.op == 'R' ? s.Right(c.n) : s.Mid(c.start, c.n);
        EXPECT_EQ(r, c.expected) << c.op << " " << c.text << " " << c.start << " " << c.n;
        EXPECT_EQ(r.GetChars()[r.GetLength()], '\0');
        if (r.IsEmpty()) {
            EXPECT_EQ(r.GetRep(), Empty());
        }
    }
}

TEST(FcString, RemoveInPlace)
{
    struct Case {
        const char* text;
        bool left;
        u32 n;
        const char* expected;
    };
    const Case cases[] = {
        {"abcdef", true, 2, "cdef"}, {"abcdef", false, 2, "abcd"}, {"abc", true, 3, ""},
        {"abc", false, 7, ""},       {"abc", true, 0, "abc"},      {"", false, 1, ""},
    };
    for (const Case& c : cases) {
        FcString s(c.text);
        FcStringRep* before = s.GetRep();
        c.left ? s.RemoveLeft(c.n) : s.RemoveRight(c.n);
        EXPECT_EQ(s, c.expected) << c.text << (c.left ? " left " : " right ") << c.n;
        // Removing nothing must not copy; a count at or over the length, such as 7 from "abc",
        // empties the string.
        if (c.n == 0) {
            EXPECT_EQ(s.GetRep(), before);
        }
    }
}

TEST(FcString, ToLowerChangesOnlyCapitalLetters)
{
    // '@' and '[' lie next to 'A' and 'Z' in ASCII, '`' and '{' next to 'a' and 'z', so a range
    // off by one would show. The byte 0xC9 checks that a value above 127 stays as it is.
    FcString s("MiXeD 123 _@[`{ \xC9");
    FcString shared(s);
    s.ToLower();
    EXPECT_EQ(s, "mixed 123 _@[`{ \xC9");
    EXPECT_EQ(shared, "MiXeD 123 _@[`{ \xC9");
}

TEST(FcString, RepresentationCreation)
{
    // From characters: at most m, stopping at the terminator.
    FcString a = FcString::Adopt(FcStringRep::CreateFromChars("abcdef", 3));
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(FcString::Adopt(FcStringRep::CreateFromChars("ab", 10)), "ab");
    EXPECT_EQ(FcStringRep::CreateFromChars(nullptr, 4), Empty());
    EXPECT_EQ(FcStringRep::CreateFromChars("abc", 0), Empty());
    EXPECT_EQ(FcStringRep::CreateFromText(""), Empty());
    EXPECT_EQ(FcStringRep::CreateFromText(nullptr), Empty());
    // Asking for 4 characters of the empty representation, or for 0 of a filled one, gives the
    // shared empty one.
    EXPECT_EQ(FcStringRep::CreateLeft(Empty(), 4), Empty());
    EXPECT_EQ(FcStringRep::CreateLeft(a.GetRep(), 0), Empty());

    // A new representation carries count 0 until its holder counts it.
    FcStringRep* rep = FcStringRep::Create(5);
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(rep->reference_count, 0u);
    EXPECT_EQ(rep->length, 5u);
    EXPECT_EQ(rep->characters[5], '\0');
    FcString holder = FcString::Adopt(rep);
    EXPECT_EQ(rep->reference_count, 1u);
}

TEST(FcString, HashString)
{
    EXPECT_EQ(HashString(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(HashString(""), 0u);
    EXPECT_EQ(HashString(FcString()), 0u);
    EXPECT_EQ(HashString(FcString("texture")), HashString("texture"));

    // One character lands in lane 0 only; the table is a permutation, so the
    // 256 byte values give 256 different lanes.
    std::set<u32> lanes;
    // The loop starts at 1 because a 0 byte would end the text, which leaves 255 values to count.
    for (u32 c = 1; c < 256; ++c) {
        const char text[2] = {static_cast<char>(c), 0};
        const u32 h = HashString(text);
        // Lane 0 is the top byte; the other three stay 0 with a single character.
        EXPECT_EQ(h & 0x00FFFFFFu, 0u);
        lanes.insert(h >> 24);
    }
    EXPECT_EQ(lanes.size(), 255u);

    // Lanes are XORed: a character repeated four places later cancels out.
    EXPECT_EQ(HashString("aXYZa"), HashString("bXYZb"));
    EXPECT_EQ(HashString("abcdabcd"), 0u);
    EXPECT_NE(HashString("ab"), HashString("ba"));
}

TEST(FcString, AllocationFailureLeavesStringsUsable)
{
    FcHeap& heap = FcHeap::Instance();
    // Long strings take their buffer from the heap: fail that buffer.
    heap.FailAllocations(1, 100);
    FcString made(kLong.c_str());
    heap.FailAllocations(0);
    EXPECT_EQ(made.GetRep(), Empty());

    FcString s("short");
    FcStringRep* rep = s.GetRep();
    // One arming has to cover the next three statements: Append and + each need 5 + 64 + 1 = 70
    // bytes and the constructor 65, all too large for the pools.
    heap.FailAllocations(1, 100);
    s.Append(kLong.c_str());
    FcString joined = s + kLong.c_str();
    FcString longer(kLong.c_str());
    heap.FailAllocations(0);
    // A failed Append keeps the old text, whereas + and the constructor have none to keep and give
    // the empty string.
    EXPECT_EQ(s.GetRep(), rep);
    EXPECT_EQ(s, "short");
    EXPECT_TRUE(joined.IsEmpty());
    EXPECT_TRUE(longer.IsEmpty());

    // An assignment that cannot be made leaves the empty string.
    heap.FailAllocations(1, 100);
    s = kLong.c_str();
    heap.FailAllocations(0);
    EXPECT_EQ(s.GetRep(), Empty());

    // A shared long string that cannot be unshared is not lowered.
    FcString upper(std::string(70, 'A').c_str());
    FcString copy(upper);
    heap.FailAllocations(1, 100);
    EXPECT_FALSE(upper.Unshare());
    // Lowering in place would change copy as well, so without its own representation the string
    // stays in capitals.
    upper.ToLower();
    // 66 characters need 67 bytes, past the largest pool, so this Mid must go to the heap and
    // fails.
    FcString mid = upper.Mid(1, 66);
    heap.FailAllocations(0);
    EXPECT_EQ(upper.GetRep(), copy.GetRep());
    EXPECT_EQ(copy, std::string(70, 'A').c_str());
    EXPECT_TRUE(mid.IsEmpty());
}

TEST(FcString, ShortStringsLiveInThePoolsLongOnesOnTheHeap)
{
    FcStringPools& pools = FcStringPools::Instance();
    FcHeap& heap = FcHeap::Instance();

    struct Case {
        u32 length;
        u32 pool; // kCharacterPoolCount: the heap
    };
    // The buffer takes length + 1 bytes: length 3 fits the 4-byte pool 0, 4 moves up to pool 1, 63
    // fills the 64-byte pool 15 and 64 needs the heap.
    const Case cases[] = {{1, 0}, {3, 0}, {4, 1}, {11, 2}, {62, 15}, {63, 15}, {64, 16}, {200, 16}};
    for (const Case& c : cases) {
        const std::string text(c.length, 'q');
        FcString s(text.c_str());
        ASSERT_EQ(s.GetLength(), c.length);
        // The header comes from its pool whatever the length; only the characters move to the
        // heap.
        EXPECT_TRUE(pools.GetHeaderPool().Contains(s.GetRep())) << c.length;
        if (c.pool < FcStringPools::kCharacterPoolCount) {
            EXPECT_TRUE(pools.GetCharacterPool(c.pool)->Contains(s.GetChars())) << c.length;
        } else {
            // Exactly length + 1 bytes.
            EXPECT_EQ(heap.GetLastAllocationSize(), c.length + 1) << c.length;
            for (u32 i = 0; i < FcStringPools::kCharacterPoolCount; ++i) {
                EXPECT_FALSE(pools.GetCharacterPool(i)->Contains(s.GetChars()));
            }
        }
    }

    // Once the pools hold a chunk, short strings never reach the heap.
    u64 allocations = 0;
    for (u32 i = 0; i < 1000; ++i) {
        if (i == 1) {
            allocations = heap.GetAllocationCount(); // the pools have their chunks
        }
        // Both texts stay in the pools, at 8 and 13 bytes, and each round frees them for the next.
        // ToLower writes in place, since b has one holder.
        FcString a("Texture");
        FcString b = a + "_name";
        b.ToLower();
    }
    EXPECT_EQ(heap.GetAllocationCount(), allocations);
}

TEST(FcString, OneBlockRepresentationsLiveAndDieLikeTheOthers)
{
    FcHeap& heap = FcHeap::Instance();
    // Lengths of pooled buffers, of heap buffers, and of blocks past the
    // load arena's largest; with and without an arena open.
    for (bool arena : {false, true}) {
        for (u32 n : {1u, 3u, 63u, 64u, 65u, 239u, 241u, 5000u}) {
            SCOPED_TRACE(testing::Message() << "length " << n << (arena ? ", arena open" : ""));
            const s64 blocksBefore = heap.GetLiveBlocks();
            {
                // Declared before the strings, the scope is destroyed after them, so an open arena
                // outlives the blocks they release.
                std::optional<FcHeapArenaScope> scope;
                if (arena) {
                    scope.emplace();
                }
                FcStringRep* rep = FcStringRep::CreateInOneBlock(n);
                ASSERT_NE(rep, nullptr);
                EXPECT_TRUE(rep->IsOneBlock());
                EXPECT_EQ(rep->length, n);
                EXPECT_EQ(rep->reference_count, 0u);
                EXPECT_EQ(rep->characters[n], '\0');
                std::string text(n, 'Q');
                std::memcpy(rep->characters, text.data(), n);
                FcString s = FcString::Adopt(rep);
                // Header and characters count as a single live block, and adopting the
                // representation adds none.
                EXPECT_EQ(heap.GetLiveBlocks(), blocksBefore + 1);

                // Copies share it; a change unshares into an ordinary one.
                FcString copy(s);
                EXPECT_EQ(copy.GetRep(), rep);
                copy.ToLower();
                EXPECT_FALSE(copy.GetRep()->IsOneBlock());
                EXPECT_EQ(std::string(copy.GetChars()), std::string(n, 'q'));
                EXPECT_EQ(std::string(s.GetChars()), text);
                // Alone, it changes in place.
                s.ToLower();
                EXPECT_EQ(s.GetRep(), rep);
                EXPECT_EQ(s, copy);
                // Its release gives back its one block (the copy's pools
                // may keep blocks of their own).
                copy.Clear();
                // Counted after copy is cleared, so the drop of 1 can only come from s.
                const s64 blocksHeld = heap.GetLiveBlocks();
                s.Clear();
                EXPECT_EQ(heap.GetLiveBlocks(), blocksHeld - 1);
            }
        }
    }
    EXPECT_EQ(FcStringRep::CreateInOneBlock(0), Empty());

    // Ordinary representations never read as one block, whatever sizes
    // their buffers take.
    std::vector<FcString> held;
    for (u32 i = 0; i < 3000; ++i) {
        // Lengths run from 1 to 97, so buffers of 2 to 98 bytes cover both pools and heap.
        FcStringRep* rep = FcStringRep::Create(1 + i % 97);
        ASSERT_NE(rep, nullptr);
        EXPECT_FALSE(rep->IsOneBlock());
        // Holding the strings keeps all 3000 representations alive at once, so none reuses the
        // memory of an earlier one.
        held.push_back(FcString::Adopt(rep));
    }
}
