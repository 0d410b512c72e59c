/*
 * Tests the growable array's capacity rule, its copies and moves, what it keeps when memory runs
 * out, and its archive form. The fixture tests lean on Counted, whose total of live instances must
 * be back at zero once a test's arrays are gone. FailingHeap makes the allocation of a given
 * number fail within a scope. The serialising tests write arrays through recording archives,
 * compare the exact calls and read the bytes back, then give the reader refused blocks, false
 * counts and streams that end early.
 */
#include "core/containers/FcArray.h"

#include "core/string/FcString.h"
#include "tests/core/ContainerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A constructed element that counts its live instances, so that tests see
// every slot being made and destroyed.
struct Counted {
    // Temporaries count too: the Counted(5) passed to Add is included until its statement ends, so
    // the total is compared in a later statement.
    static inline int live = 0;
    int value = -1;

    Counted() { ++live; }
    Counted(int v) : value(v) { ++live; }
    Counted(const Counted& other) : value(other.value) { ++live; }
    // Assigning fills a slot that is already alive, so the total must not move.
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
};

class FcArrayTest : public ::testing::Test {
protected:
    // A test that failed may have left the total off, so each one starts from zero.
    void SetUp() override { Counted::live = 0; }
    // Runs after the test's local arrays are destroyed: a total above zero means an element was
    // never destroyed, one below zero that some slot was destroyed twice.
    void TearDown() override { EXPECT_EQ(Counted::live, 0); }
};

TEST_F(FcArrayTest, GrowsByHalfPlusOne)
{
    FcArray<u32> words;
    FcArray<Counted> counted;
    std::vector<u32> seen;
    for (u32 i = 0; i < 17; ++i) {
        const u32 before = words.capacity;
        // Add answers with the address of the stored element, which lets the value be checked in
        // place.
        ASSERT_EQ(*words.Add(i), i);
        ASSERT_EQ(counted.Add(Counted(static_cast<int>(i)))->value, static_cast<int>(i));
        if (words.capacity != before) {
            seen.push_back(words.capacity);
        }
        EXPECT_EQ(counted.capacity, words.capacity);
    }
    // Each step is old + old / 2 + 1 in whole numbers: 4 + 2 + 1 = 7, 7 + 3 + 1 = 11, 11 + 5 + 1 =
    // 17. The seventeenth add fills the last block exactly.
    EXPECT_EQ(seen, (std::vector<u32>{1, 2, 4, 7, 11, 17}));
    for (u32 i = 0; i < 17; ++i) {
        EXPECT_EQ(words[i], i);
        EXPECT_EQ(counted[i].value, static_cast<int>(i));
    }
    // Every slot of a constructed array holds an element, in use or not.
    EXPECT_EQ(Counted::live, 17);
}

TEST_F(FcArrayTest, SetCapacityNeverDropsBelowCount)
{
    struct Case {
        u32 adds;
        u32 request;
        u32 capacity;
    };
    const Case cases[] = {
        {3, 1, 3},   // below count: shrinks to count
        {3, 4, 4},   // equal to the capacity after three adds: nothing happens
        {3, 10, 10}, // grows
        {0, 0, 0},   // nothing to do
    };
    for (const Case& c : cases) {
        FcArray<u32> words;
        FcArray<Counted> counted;
        for (u32 i = 0; i < c.adds; ++i) {
            words.Add(i + 100);
            counted.Add(Counted(static_cast<int>(i) + 100));
        }
        // Kept to tell an untouched block from a replaced one.
        const u32* block = words.items;
        EXPECT_TRUE(words.SetCapacity(c.request));
        EXPECT_TRUE(counted.SetCapacity(c.request));
        EXPECT_EQ(words.capacity, c.capacity) << c.adds << " " << c.request;
        EXPECT_EQ(counted.capacity, c.capacity);
        // Spare slots are constructed as well: after the request for 10, ten elements live though
        // only three are in use.
        EXPECT_EQ(Counted::live, static_cast<int>(c.capacity));
        // Only the second case has this request. Its three adds already gave capacity 4, so the
        // block must still be the same one.
        if (c.request == 4) {
            EXPECT_EQ(words.items, block);
        }
        for (u32 i = 0; i < c.adds; ++i) {
            EXPECT_EQ(words[i], i + 100);
            EXPECT_EQ(counted[i].value, static_cast<int>(i) + 100);
        }
    }
}

TEST_F(FcArrayTest, SetCapacityZeroReleasesAnEmptyBlock)
{
    FcArray<u32> words;
    ASSERT_TRUE(words.SetCapacity(8));
    ASSERT_NE(words.items, nullptr);
    // With no elements in use nothing holds the capacity up, so a request for 0 can give the block
    // back.
    EXPECT_TRUE(words.SetCapacity(0));
    EXPECT_EQ(words.items, nullptr);
    EXPECT_EQ(words.capacity, 0u);

    FcArray<Counted> counted;
    ASSERT_TRUE(counted.SetCapacity(8));
    // Reserving constructs all eight slots while count is still 0, and releasing the block must
    // destroy all eight.
    EXPECT_EQ(Counted::live, 8);
    EXPECT_TRUE(counted.SetCapacity(0));
    EXPECT_EQ(counted.items, nullptr);
    EXPECT_EQ(Counted::live, 0);
}

TEST_F(FcArrayTest, AssignmentKeepsOrReplacesTheBlock)
{
    FcArray<u32> longer;
    FcArray<u32> shorter;
    for (u32 i = 0; i < 5; ++i) {
        longer.Add(i);
    }
    shorter.Add(42);
    shorter.Add(43);

    // Shorter into longer: the capacity and the slots beyond count stay.
    FcArray<u32> target = longer;
    // Five adds left longer with capacity 7, but a copy is sized by the count.
    EXPECT_EQ(target.capacity, 5u);
    const u32* block = target.items;
    target = shorter;
    EXPECT_EQ(target.count, 2u);
    EXPECT_EQ(target.capacity, 5u);
    EXPECT_EQ(target.items, block);
    EXPECT_EQ(target[0], 42u);
    // Index 2 is past count but inside the block, and still holds the 2 copied from longer: a
    // shorter assignment overwrites only the elements it brings.
    EXPECT_EQ(target[2], 2u);

    // Longer into shorter: capacity exactly the new count.
    FcArray<u32> small = shorter;
    small.Add(44);
    // The copy started with capacity 2, so the third add grew it to 2 + 1 + 1 = 4, one short of
    // the five elements assigned next.
    EXPECT_EQ(small.capacity, 4u);
    small = longer;
    EXPECT_EQ(small.count, 5u);
    EXPECT_EQ(small.capacity, 5u);

    // Self-assignment changes nothing.
    const FcArray<u32>& alias = small;
    small = alias;
    EXPECT_EQ(small.count, 5u);
    EXPECT_EQ(small[4], 4u);
}

TEST_F(FcArrayTest, CopiesAreDeep)
{
    FcArray<FcArray<u32>> nested;
    FcArray<u32> row;
    row.Add(1);
    row.Add(2);
    nested.Add(row);
    row.Add(3);
    nested.Add(row);

    FcArray<FcArray<u32>> copy(nested);
    ASSERT_EQ(copy.count, 2u);
    EXPECT_EQ(copy.capacity, 2u);
    // Each inner array needs a block of its own. A shared one would let the write below show
    // through in nested, and both owners would free it.
    EXPECT_NE(copy[1].items, nested[1].items);
    copy[1][0] = 99;
    EXPECT_EQ(nested[1][0], 1u);
    EXPECT_EQ(copy[0].count, 2u);
    EXPECT_EQ(copy[1].count, 3u);

    FcArray<Counted> counted;
    counted.Add(Counted(7));
    {
        FcArray<Counted> other;
        other = counted;
        other[0].value = 8;
        EXPECT_EQ(counted[0].value, 7);
        // One element in each array: the assignment made its own and did not share the block.
        EXPECT_EQ(Counted::live, 2);
    }
    EXPECT_EQ(Counted::live, 1);

    // Growth of the outer array keeps every inner array's elements.
    for (u32 i = 0; i < 10; ++i) {
        ASSERT_NE(nested.Add(row), nullptr);
    }
    EXPECT_EQ(nested[0].count, 2u);
    // Two rows and ten more make twelve, so 11 is the last index. On the way the outer block was
    // replaced when 2, 4, 7 and 11 elements had filled it.
    EXPECT_EQ(nested[11][2], 3u);
}

TEST_F(FcArrayTest, AddingAnOwnElementSurvivesGrowth)
{
    FcArray<Counted> counted;
    counted.Add(Counted(5));
    counted.Add(Counted(6));
    // The array has to be full here, so that the next add moves to a new block while its argument
    // still refers into the old one. The value must be taken before the old block goes.
    ASSERT_EQ(counted.count, counted.capacity);
    ASSERT_NE(counted.Add(counted[0]), nullptr);
    EXPECT_EQ(counted[2].value, 5);

    FcArray<u32> words;
    words.Add(9);
    // The same with plain words: capacity 1 is full, so this add grows too.
    ASSERT_NE(words.Add(words[0]), nullptr);
    EXPECT_EQ(words[1], 9u);
}

TEST_F(FcArrayTest, FailedAllocationLeavesTheArrayAsItWas)
{
    FcArray<u32> words;
    words.Add(1);
    {
        FailingHeap heap(1);
        // One element fills capacity 1, so this add must allocate and meets the failure; the
        // caller learns of it from the null.
        EXPECT_EQ(words.Add(2), nullptr);
    }
    EXPECT_EQ(words.count, 1u);
    EXPECT_EQ(words.capacity, 1u);
    EXPECT_EQ(words[0], 1u);
    // Blocks beyond the heap's 32-bit sizes are refused before the heap.
    EXPECT_FALSE(words.SetCapacity(0x40000000u));
    // 0x40000000 words of four bytes make 2^32 bytes, which wraps to 0 in 32 bits. Unchecked, the
    // huge request would reach the heap as an empty one.
    EXPECT_EQ(FcArray<u32>::AllocateItems(0x40000000u), nullptr);
    // No items also gives null, so null by itself does not mean that the heap failed.
    EXPECT_EQ(FcArray<u32>::AllocateItems(0), nullptr);

    FcArray<Counted> counted;
    counted.Add(Counted(1));
    {
        FailingHeap heap(1);
        EXPECT_FALSE(counted.SetCapacity(5));
    }
    EXPECT_EQ(counted.capacity, 1u);
    EXPECT_EQ(counted[0].value, 1);

    // A deep copy whose second inner block fails: nothing changes, nothing leaks.
    FcArray<FcArray<u32>> nested;
    // words holds one element, so copying each of these rows takes a block of its own.
    nested.Add(words);
    nested.Add(words);
    FcArray<FcArray<u32>> target;
    // An empty row that differs from both source rows, so that any partial change to target would
    // show.
    target.Add(FcArray<u32>());
    {
        FailingHeap heap(3); // outer block, first inner, second inner
        EXPECT_FALSE(target.Assign(nested));
    }
    EXPECT_EQ(target.count, 1u);
    EXPECT_EQ(target.capacity, 1u);
    EXPECT_EQ(target[0].count, 0u);
    {
        // The outer block succeeds and the first inner one fails. A constructor has no result to
        // return, so the failure shows only as an empty array without a block.
        FailingHeap heap(2);
        FcArray<FcArray<u32>> copy(nested);
        EXPECT_EQ(copy.count, 0u);
        EXPECT_EQ(copy.items, nullptr);
    }
}

TEST_F(FcArrayTest, StringElementsKeepTheirTextAndReleaseOldSlots)
{
    const FcString shared("shared");
    const auto references = [&] { return shared.GetRep()->reference_count; };
    // Later checks are made relative to this, so they do not depend on how many references the
    // string starts with.
    const u32 alone = references();
    {
        FcArray<FcString> strings;
        for (u32 i = 0; i < 5; ++i) {
            ASSERT_NE(strings.Add(shared), nullptr);
        }
        strings.Add(FcString("last"));
        // Five elements hold it; the slots dropped by each growth let go.
        EXPECT_EQ(references(), alone + 5);
        // Six adds pass through the capacities 1, 2, 4 and 7.
        EXPECT_EQ(strings.capacity, 7u);
        EXPECT_TRUE(strings[4] == shared);
        EXPECT_TRUE(strings[5] == "last");

        FcArray<FcString> copy(strings);
        // Copying the array adds one reference for each element that holds the string, 5 + 5, and
        // no new text.
        EXPECT_EQ(references(), alone + 10);
        // The temporary is moved in, so the old block goes and its five references with it. An
        // assignment that kept the block could leave the strings alive in slots past the count.
        strings = FcArray<FcString>();
        EXPECT_EQ(references(), alone + 5);
    }
    EXPECT_EQ(references(), alone);
}

TEST_F(FcArrayTest, MoveTakesTheBlock)
{
    FcArray<Counted> from;
    from.Add(Counted(3));
    const Counted* block = from.items;
    FcArray<Counted> to(std::move(from));
    EXPECT_EQ(to.items, block);
    // The source must forget the block, or both arrays would destroy the same element.
    EXPECT_EQ(from.items, nullptr);
    EXPECT_EQ(from.count, 0u);
    FcArray<Counted> other;
    other.Add(Counted(4));
    other = std::move(to);
    EXPECT_EQ(other[0].value, 3);
    // Taking the block over has to destroy the 4 that other held; only the 3 is left.
    EXPECT_EQ(Counted::live, 1);
}

// A plain record with its own serialisers.
struct Vec {
    float x;
    float y;
    float z;
    bool operator==(const Vec&) const = default;
};

FiOutputArchive& Write(FiOutputArchive& archive, const Vec& v)
{
    // The memory archive keeps no bytes for block and field names, so a record is just its three
    // floats there. The stream built by hand in ReadThatStopsEarlyLeavesZeroedElements relies on
    // that.
    archive.BeginBlock("Vec");
    archive.Float32(v.x);
    archive.Float32(v.y);
    archive.Float32(v.z);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, Vec& v)
{
    // An absent block leaves v as it was, and EndBlock is not called for a block that never
    // opened.
    if (!archive.BeginBlock("Vec")) {
        return archive;
    }
    // Each name announces the value after it. The order must stay that of Write, because the bytes
    // carry nothing else to tell x from y.
    archive.FieldName("x");
    archive.Float32(&v.x);
    archive.FieldName("y");
    archive.Float32(&v.y);
    archive.FieldName("z");
    archive.Float32(&v.z);
    archive.EndBlock();
    return archive;
}

// Compares count and the elements in use, and ignores capacity, which a round trip need not keep.
// An element with a count of its own is taken for an inner array and compared by recursion.
template <typename T>
bool Same(const FcArray<T>& a, const FcArray<T>& b)
{
    if (a.count != b.count) {
        return false;
    }
    for (u32 i = 0; i < a.count; ++i) {
        // Only the branch that fits the element type is compiled, so inner arrays need no
        // operator== of their own.
        if constexpr (requires { a.items[i].count; }) {
            if (!Same(a.items[i], b.items[i])) {
                return false;
            }
        } else if (!(a.items[i] == b.items[i])) {
            return false;
        }
    }
    return true;
}

// Writes the array into memory, checks the calls, reads the bytes back into
// a fresh array and checks the reading calls, which must be the writing ones
// with the names added.
template <typename A>
void ExpectRoundTrip(const A& source, const std::string& writeCalls, const std::string& readCalls)
{
    RecordedWrite written;
    Write(written.out, source);
    EXPECT_EQ(written.Calls(), writeCalls);
    RecordedRead read(written.bytes);
    A back;
    Read(read.in, back);
    EXPECT_EQ(read.Calls(), readCalls);
    // The names are dropped from both sides, since writers emit some too, such as "FieldName
    // items". What remains must match call for call, or the reader would take a value for
    // something else.
    EXPECT_EQ(read.CallsWithoutNames(), written.CallsWithoutNames());
    // Bytes left over would mean that the reader took less than was written, and whatever followed
    // in a real stream would be read out of place.
    EXPECT_TRUE(read.source.AtEnd());
    EXPECT_FALSE(read.source.Failed());
    EXPECT_TRUE(Same(back, source));
}

// The caller names only the array type, and T comes from the list. That is why small integers are
// spelled u8(1) or u16(7): a plain 1 would make it a list of int.
template <typename A, typename T>
A Make(std::initializer_list<T> values)
{
    A array;
    for (const T& value : values) {
        array.Add(value);
    }
    return array;
}

TEST(FcArraySerialiseTest, FormsFollowTheirCallOrder)
{
    // Bools, records and strings go one element at a time, and the reader names each "item".
    // Bytes, 16-bit words and the FcPOD32Array types go as one array call inside a named inner
    // block.
    ExpectRoundTrip(Make<FcArray<bool>>({true, false, true}),
                    "BeginBlock FcArray; Nat32 3; Bool true; Bool false; Bool true; EndBlock",
                    "BeginBlock FcArray; FieldName item_count; Nat32 3; FieldName item; Bool true; "
                    "FieldName item; Bool false; FieldName item; Bool true; EndBlock");
    ExpectRoundTrip(Make<FcArray<u8>>({u8(1), u8(2), u8(255)}),
                    "BeginBlock FcArray; Nat32 3; FieldName items; BeginBlock FtNat8s; Nat8Array 3 (1 2 255); "
                    "EndBlock; EndBlock",
                    "BeginBlock FcArray; FieldName item_count; Nat32 3; FieldName items; BeginBlock FtNat8s; "
                    "Nat8Array 3 (1 2 255); EndBlock; EndBlock");
    ExpectRoundTrip(Make<FcArray<u16>>({u16(7), u16(65535)}),
                    "BeginBlock FcArray; Nat32 2; FieldName items; BeginBlock FtNat16s; Nat16Array 2 (7 65535); "
                    "EndBlock; EndBlock",
                    "BeginBlock FcArray; FieldName item_count; Nat32 2; FieldName items; BeginBlock FtNat16s; "
                    "Nat16Array 2 (7 65535); EndBlock; EndBlock");
    // FcPOD32Array writes its own name on the outer block, so changing a member from one array
    // type to the other changes the calls even when the elements are the same.
    ExpectRoundTrip(Make<FcPOD32Array<u32>>({5u, 0xFFFFFFFFu}),
                    "BeginBlock FcPOD32Array; Nat32 2; FieldName items; BeginBlock FtNats; "
                    "Nat32Array 2 (5 4294967295); EndBlock; EndBlock",
                    "BeginBlock FcPOD32Array; FieldName item_count; Nat32 2; FieldName items; BeginBlock FtNats; "
                    "Nat32Array 2 (5 4294967295); EndBlock; EndBlock");
    ExpectRoundTrip(Make<FcPOD32Array<float>>({1.5f, -2.0f}),
                    "BeginBlock FcPOD32Array; Nat32 2; FieldName items; BeginBlock FtFloats; "
                    "Float32Array 2 (1.5 -2); EndBlock; EndBlock",
                    "BeginBlock FcPOD32Array; FieldName item_count; Nat32 2; FieldName items; "
                    "BeginBlock FtFloats; Float32Array 2 (1.5 -2); EndBlock; EndBlock");
    ExpectRoundTrip(Make<FcArray<Vec>>({Vec{1, 2, 3}, Vec{4, 5, 6}}),
                    "BeginBlock FcArray; Nat32 2; BeginBlock Vec; Float32 1; Float32 2; Float32 3; EndBlock; "
                    "BeginBlock Vec; Float32 4; Float32 5; Float32 6; EndBlock; EndBlock",
                    "BeginBlock FcArray; FieldName item_count; Nat32 2; FieldName item; BeginBlock Vec; "
                    "FieldName x; Float32 1; FieldName y; Float32 2; FieldName z; Float32 3; EndBlock; "
                    "FieldName item; BeginBlock Vec; FieldName x; Float32 4; FieldName y; Float32 5; "
                    "FieldName z; Float32 6; EndBlock; EndBlock");
    // The empty inner array still writes its count and an array call of 0 items, so the reader
    // finds the same shape whatever the count.
    ExpectRoundTrip(Make<FcArray<FcArray<u8>>>({Make<FcArray<u8>>({u8(9)}), FcArray<u8>()}),
                    "BeginBlock FcArray; Nat32 2; "
                    "BeginBlock FcArray; Nat32 1; FieldName items; BeginBlock FtNat8s; Nat8Array 1 (9); EndBlock; "
                    "EndBlock; "
                    "BeginBlock FcArray; Nat32 0; FieldName items; BeginBlock FtNat8s; Nat8Array 0 (); EndBlock; "
                    "EndBlock; EndBlock",
                    "BeginBlock FcArray; FieldName item_count; Nat32 2; FieldName item; "
                    "BeginBlock FcArray; FieldName item_count; Nat32 1; FieldName items; BeginBlock FtNat8s; "
                    "Nat8Array 1 (9); EndBlock; EndBlock; FieldName item; "
                    "BeginBlock FcArray; FieldName item_count; Nat32 0; FieldName items; BeginBlock FtNat8s; "
                    "Nat8Array 0 (); EndBlock; EndBlock; EndBlock");

    ExpectRoundTrip(Make<FcArray<FcString>>({FcString("a"), FcString("")}),
                    "BeginBlock FcArray; Nat32 2; String \"a\"; String \"\"; EndBlock",
                    "BeginBlock FcArray; FieldName item_count; Nat32 2; FieldName item; String \"a\"; "
                    "FieldName item; String \"\"; EndBlock");
}

TEST(FcArraySerialiseTest, ReadKeepsALargerCapacity)
{
    FcArray<bool> flags;
    ASSERT_TRUE(flags.SetCapacity(10));
    FcMemoryOutputArchive bytes;
    // No block calls are needed: they leave no bytes in the memory archive, so a count and three
    // bools are a complete stream.
    bytes.Nat32(3);
    bytes.Bool(true);
    bytes.Bool(false);
    bytes.Bool(true);
    FcMemoryInputArchive in(bytes.Data(), bytes.Size());
    Read(in, flags);
    EXPECT_EQ(flags.count, 3u);
    EXPECT_EQ(flags.capacity, 10u);
    EXPECT_TRUE(flags[0] && !flags[1] && flags[2]);
}

TEST(FcArraySerialiseTest, AbsentBlocksLeaveTheArrayAlone)
{
    // The stream: a count of 3 and three words.
    FcMemoryOutputArchive bytes;
    bytes.Nat32(3);
    const u32 words3[] = {1, 2, 3};
    bytes.Nat32Array(words3, 3);

    // No "FcArray" block: nothing else is read.
    FcArray<u8> small = Make<FcArray<u8>>({u8(4)});
    RecordedRead absent(bytes);
    // Makes BeginBlock answer no for this name, and Read must then return before it touches the
    // count.
    absent.in.RefuseBlock("FcArray");
    Read(absent.in, small);
    EXPECT_EQ(absent.Calls(), "BeginBlock FcArray (absent)");
    EXPECT_EQ(small.count, 1u);
    EXPECT_EQ(small[0], 4u);

    // No raw block inside: the count is taken, the old elements stay and the
    // slots that become elements hold zeros, never stale or raw memory.
    FcPOD32Array<u32> words = Make<FcPOD32Array<u32>>({7u, 8u, 9u, 10u});
    const FcPOD32Array<u32> shorter = Make<FcPOD32Array<u32>>({7u, 8u});
    words = shorter; // slots 2 and 3 still hold 9 and 10
    RecordedRead noItems(bytes);
    noItems.in.RefuseBlock("FtNats");
    Read(noItems.in, words);
    EXPECT_EQ(noItems.Calls(), "BeginBlock FcPOD32Array; FieldName item_count; Nat32 3; FieldName items; "
                               "BeginBlock FtNats (absent); EndBlock");
    ASSERT_EQ(words.count, 3u);
    // Four adds gave capacity 4, and a count of 3 fits, so the block is reused. That is how the
    // old 9 could turn up in slot 2.
    EXPECT_EQ(words.capacity, 4u);
    EXPECT_EQ(words[0], 7u);
    EXPECT_EQ(words[1], 8u);
    EXPECT_EQ(words[2], 0u);

    // Starts without a block, so the three slots come from a new allocation and every one of them
    // has to be zeroed.
    FcPOD32Array<float> fresh;
    RecordedRead grown(bytes);
    grown.in.RefuseBlock("FtFloats");
    Read(grown.in, fresh);
    ASSERT_EQ(fresh.count, 3u);
    for (float value : fresh) {
        EXPECT_EQ(value, 0.0f);
    }
}

TEST(FcArraySerialiseTest, ImpossibleCountsFailTheReadBeforeSizing)
{
    // One byte follows a count of 2: it cannot be real.
    FcMemoryOutputArchive bytes;
    bytes.Nat32(2);
    bytes.Nat8(5);
    FcArray<u8> small = Make<FcArray<u8>>({u8(1)});
    FcMemoryInputArchive shortStream(bytes.Data(), bytes.Size());
    Read(shortStream, small);
    // The count of 2 is held against the one byte left before the array is sized, so the old
    // element survives.
    EXPECT_STREQ(shortStream.FailReason(), "item count beyond the data");
    EXPECT_EQ(small.count, 1u);
    EXPECT_EQ(small.capacity, 1u);

    FcMemoryOutputArchive hugeBytes;
    // Refused before any allocation, as the capacity of 0 below shows. At 12 bytes a record, the
    // size would not fit in 32 bits either.
    hugeBytes.Nat32(4000000000u);
    FcArray<Vec> records;
    FcMemoryInputArchive huge(hugeBytes.Data(), hugeBytes.Size());
    Read(huge, records);
    EXPECT_STREQ(huge.FailReason(), "item count beyond the data");
    EXPECT_EQ(records.capacity, 0u);

    // An archive that cannot tell what is left gets a fixed limit instead.
    FcRecordingInputArchive unsized;
    ASSERT_EQ(unsized.Remaining(), FiInputArchive::kRemainingUnknown);
    EXPECT_TRUE(CheckReadCount(unsized, FcUnboundedReadLimit));
    EXPECT_FALSE(unsized.Failed());
    // The limit itself still passes. One more is refused, and the check also marks the archive as
    // failed.
    EXPECT_FALSE(CheckReadCount(unsized, FcUnboundedReadLimit + 1));
    EXPECT_TRUE(unsized.Failed());
}

TEST(FcArraySerialiseTest, AllocationThatFailsFailsTheRead)
{
    // The stream is built before the heap is made to fail, so that the first allocation inside the
    // scope is the one for records.
    RecordedWrite written;
    Write(written.out, Make<FcArray<Vec>>({Vec{1, 2, 3}, Vec{4, 5, 6}}));
    FcArray<Vec> records;
    FcMemoryInputArchive in(written.bytes.Data(), written.bytes.Size());
    {
        FailingHeap heap(1);
        Read(in, records);
    }
    EXPECT_STREQ(in.FailReason(), "out of memory for the items read");
    EXPECT_EQ(records.count, 0u);
    EXPECT_EQ(records.items, nullptr);
}

TEST(FcArraySerialiseTest, ReadThatStopsEarlyLeavesZeroedElements)
{
    // Three records announced; the stream ends inside the second.
    FcMemoryOutputArchive bytes;
    // The count check lets this through: 16 bytes follow, fewer than the 36 that three records
    // need, but more than the count of 3. The failure comes only while the elements are read.
    bytes.Nat32(3);
    for (float value : {1.0f, 2.0f, 3.0f, 4.0f}) {
        bytes.Float32(value);
    }
    FcArray<Vec> records;
    FcMemoryInputArchive in(bytes.Data(), bytes.Size());
    Read(in, records);
    EXPECT_TRUE(in.Failed());
    // The count is already the announced 3 although the data ran out, so a caller must ask
    // Failed() and not judge by the count.
    ASSERT_EQ(records.count, 3u);
    EXPECT_EQ(records[0], (Vec{1, 2, 3}));
    // The 4 was the last value in the stream; y, z and the whole third record come out as zero.
    EXPECT_EQ(records[1], (Vec{4, 0, 0}));
    EXPECT_EQ(records[2], (Vec{0, 0, 0}));
}

} // namespace
