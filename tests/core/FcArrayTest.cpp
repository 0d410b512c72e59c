#include "core/containers/FcArray.h"

#include "tests/core/ContainerArchiveFake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A constructed element that counts its live instances, so that tests see
// every slot being made and destroyed.
struct Counted {
    static inline int live = 0;
    int value = -1;

    Counted() { ++live; }
    Counted(int v) : value(v) { ++live; }
    Counted(const Counted& other) : value(other.value) { ++live; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
};

class FcArrayTest : public ::testing::Test {
protected:
    void SetUp() override { Counted::live = 0; }
    void TearDown() override { EXPECT_EQ(Counted::live, 0); }
};

TEST_F(FcArrayTest, GrowsByHalfPlusOne)
{
    FcArray<u32> words;
    FcArray<Counted> counted;
    std::vector<u32> seen;
    for (u32 i = 0; i < 17; ++i) {
        const u32 before = words.capacity;
        ASSERT_EQ(*words.Add(i), i);
        ASSERT_EQ(counted.Add(Counted(static_cast<int>(i)))->value, static_cast<int>(i));
        if (words.capacity != before) {
            seen.push_back(words.capacity);
        }
        EXPECT_EQ(counted.capacity, words.capacity);
    }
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
        const u32* block = words.items;
        EXPECT_TRUE(words.SetCapacity(c.request));
        EXPECT_TRUE(counted.SetCapacity(c.request));
        EXPECT_EQ(words.capacity, c.capacity) << c.adds << " " << c.request;
        EXPECT_EQ(counted.capacity, c.capacity);
        EXPECT_EQ(Counted::live, static_cast<int>(c.capacity));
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
    EXPECT_TRUE(words.SetCapacity(0));
    EXPECT_EQ(words.items, nullptr);
    EXPECT_EQ(words.capacity, 0u);

    FcArray<Counted> counted;
    ASSERT_TRUE(counted.SetCapacity(8));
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
    EXPECT_EQ(target.capacity, 5u);
    const u32* block = target.items;
    target = shorter;
    EXPECT_EQ(target.count, 2u);
    EXPECT_EQ(target.capacity, 5u);
    EXPECT_EQ(target.items, block);
    EXPECT_EQ(target[0], 42u);
    EXPECT_EQ(target[2], 2u);

    // Longer into shorter: capacity exactly the new count.
    FcArray<u32> small = shorter;
    small.Add(44);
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
        EXPECT_EQ(Counted::live, 2);
    }
    EXPECT_EQ(Counted::live, 1);

    // Growth of the outer array keeps every inner array's elements.
    for (u32 i = 0; i < 10; ++i) {
        ASSERT_NE(nested.Add(row), nullptr);
    }
    EXPECT_EQ(nested[0].count, 2u);
    EXPECT_EQ(nested[11][2], 3u);
}

TEST_F(FcArrayTest, AddingAnOwnElementSurvivesGrowth)
{
    FcArray<Counted> counted;
    counted.Add(Counted(5));
    counted.Add(Counted(6));
    ASSERT_EQ(counted.count, counted.capacity);
    ASSERT_NE(counted.Add(counted[0]), nullptr);
    EXPECT_EQ(counted[2].value, 5);

    FcArray<u32> words;
    words.Add(9);
    ASSERT_NE(words.Add(words[0]), nullptr);
    EXPECT_EQ(words[1], 9u);
}

TEST_F(FcArrayTest, FailedAllocationLeavesTheArrayAsItWas)
{
    // Blocks beyond the heap's 32-bit sizes cannot be made.
    FcArray<u32> words;
    words.Add(1);
    EXPECT_FALSE(words.SetCapacity(0x40000000u));
    EXPECT_EQ(words.count, 1u);
    EXPECT_EQ(words.capacity, 1u);
    EXPECT_EQ(words[0], 1u);

    FcArray<Counted> counted;
    counted.Add(Counted(1));
    EXPECT_FALSE(counted.SetCapacity(0xFFFFFFFFu));
    EXPECT_EQ(counted.capacity, 1u);
    EXPECT_EQ(counted[0].value, 1);
    EXPECT_EQ(FcArray<u32>::AllocateItems(0x40000000u), nullptr);
    EXPECT_EQ(FcArray<u32>::AllocateItems(0), nullptr);
}

TEST_F(FcArrayTest, MoveTakesTheBlock)
{
    FcArray<Counted> from;
    from.Add(Counted(3));
    const Counted* block = from.items;
    FcArray<Counted> to(std::move(from));
    EXPECT_EQ(to.items, block);
    EXPECT_EQ(from.items, nullptr);
    EXPECT_EQ(from.count, 0u);
    FcArray<Counted> other;
    other.Add(Counted(4));
    other = std::move(to);
    EXPECT_EQ(other[0].value, 3);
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
    archive.BeginBlock("Vec");
    archive.Float32(v.x);
    archive.Float32(v.y);
    archive.Float32(v.z);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, Vec& v)
{
    if (!archive.BeginBlock("Vec")) {
        return archive;
    }
    archive.FieldName("x");
    archive.Float32(&v.x);
    archive.FieldName("y");
    archive.Float32(&v.y);
    archive.FieldName("z");
    archive.Float32(&v.z);
    archive.EndBlock();
    return archive;
}

template <typename T>
bool Same(const FcArray<T>& a, const FcArray<T>& b)
{
    if (a.count != b.count) {
        return false;
    }
    for (u32 i = 0; i < a.count; ++i) {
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

// Writes the array, checks the calls, reads them back into a fresh array and
// checks the reading calls, which must match the writing ones name for name.
template <typename A>
void ExpectRoundTrip(const A& source, const std::string& writeCalls, const std::string& readCalls)
{
    fake::Writer out;
    Write(out, source);
    EXPECT_EQ(out.log.all, writeCalls);
    fake::Reader in(out.values);
    A back;
    Read(in, back);
    EXPECT_EQ(in.log.all, readCalls);
    EXPECT_EQ(in.log.unnamed, out.log.unnamed);
    EXPECT_FALSE(in.Failed());
    EXPECT_TRUE(Same(back, source));
}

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
}

TEST(FcArraySerialiseTest, ReadKeepsALargerCapacity)
{
    FcArray<bool> flags;
    ASSERT_TRUE(flags.SetCapacity(10));
    fake::Reader in({3, 1, 0, 1});
    Read(in, flags);
    EXPECT_EQ(flags.count, 3u);
    EXPECT_EQ(flags.capacity, 10u);
    EXPECT_TRUE(flags[0] && !flags[1] && flags[2]);
}

TEST(FcArraySerialiseTest, AbsentBlocksLeaveTheArrayAlone)
{
    // No "FcArray" block: nothing else is read.
    FcArray<u8> bytes = Make<FcArray<u8>>({u8(4)});
    fake::Reader absent({2, 1, 2});
    absent.refused = "FcArray";
    Read(absent, bytes);
    EXPECT_EQ(absent.log.all, "BeginBlock FcArray (absent)");
    EXPECT_EQ(bytes.count, 1u);
    EXPECT_EQ(bytes[0], 4u);

    // No raw block inside: the count is taken, the old elements stay and
    // the slots that become elements hold zeros, never stale or raw memory.
    FcPOD32Array<u32> words = Make<FcPOD32Array<u32>>({7u, 8u, 9u, 10u});
    const FcPOD32Array<u32> shorter = Make<FcPOD32Array<u32>>({7u, 8u});
    words = shorter; // slots 2 and 3 still hold 9 and 10
    fake::Reader noItems({3}, false);
    noItems.refused = "FtNats";
    Read(noItems, words);
    EXPECT_EQ(noItems.log.all, "BeginBlock FcPOD32Array; FieldName item_count; Nat32 3; FieldName items; "
                               "BeginBlock FtNats (absent); EndBlock");
    ASSERT_EQ(words.count, 3u);
    EXPECT_EQ(words.capacity, 4u);
    EXPECT_EQ(words[0], 7u);
    EXPECT_EQ(words[1], 8u);
    EXPECT_EQ(words[2], 0u);

    FcPOD32Array<float> fresh;
    fake::Reader grown({5}, false);
    grown.refused = "FtFloats";
    Read(grown, fresh);
    ASSERT_EQ(fresh.count, 5u);
    for (float value : fresh) {
        EXPECT_EQ(value, 0.0f);
    }
}

// A plain element big enough that a count at the read limit cannot be given
// a block.
struct Big {
    u8 bytes[512];
};

FiInputArchive& Read(FiInputArchive& archive, Big& big)
{
    archive.Nat8Array(big.bytes, sizeof(big.bytes));
    return archive;
}

TEST(FcArraySerialiseTest, ImpossibleCountsFailTheReadBeforeSizing)
{
    // The stream holds one value after the count; a count of 2 cannot be real.
    FcArray<u8> bytes = Make<FcArray<u8>>({u8(1)});
    fake::Reader shortStream({2, 5});
    Read(shortStream, bytes);
    EXPECT_TRUE(shortStream.Failed());
    EXPECT_EQ(bytes.count, 1u);
    EXPECT_EQ(bytes.capacity, 1u);

    FcArray<Vec> records;
    fake::Reader huge({4000000000.0}, false);
    Read(huge, records);
    EXPECT_TRUE(huge.Failed());
    EXPECT_STREQ(huge.FailReason(), "item count beyond the data");
    EXPECT_EQ(records.capacity, 0u);

    // At the limit, but too large a block for the heap.
    FcArray<Big> bigs;
    fake::Reader tooBig({double(FcUnboundedReadLimit)}, false);
    Read(tooBig, bigs);
    EXPECT_TRUE(tooBig.Failed());
    EXPECT_STREQ(tooBig.FailReason(), "out of memory for the items read");
    EXPECT_EQ(bigs.capacity, 0u);
    EXPECT_EQ(bigs.items, nullptr);
}

TEST(FcArraySerialiseTest, ReadThatStopsEarlyLeavesZeroedElements)
{
    // Three records announced, the stream ends inside the second.
    FcArray<Vec> records;
    fake::Reader in({3, 1, 2, 3, 4}, false);
    Read(in, records);
    EXPECT_TRUE(in.Failed());
    ASSERT_EQ(records.count, 3u);
    EXPECT_EQ(records[0], (Vec{1, 2, 3}));
    EXPECT_EQ(records[1], (Vec{4, 0, 0}));
    EXPECT_EQ(records[2], (Vec{0, 0, 0}));
    // Nothing is read once the stream has failed.
    EXPECT_EQ(in.log.all.rfind("BeginBlock Vec"), in.log.all.find("BeginBlock Vec; FieldName x; Float32 4"));
}

} // namespace
