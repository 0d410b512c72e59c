#include "core/object/fields/TcArrayField.h"

#include "tests/core/ContainerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Numbers kept in an FcArray, each an Int32: the same block FcArray<s32>
// reads and writes itself, so that the two can be compared call for call.
struct tNumbers {
    using Value = FcArray<s32>;

    u32 Count(const Value& numbers) const { return numbers.count; }
    void WriteItem(FiOutputArchive& archive, const Value& numbers, u32 index) const
    {
        archive.Int32(numbers.items[index]);
    }
    bool Place(FiInputArchive& archive, Value& numbers, u32 n) const
    {
        if (n > numbers.capacity && !numbers.SetCapacity(n)) {
            archive.Fail("out of memory for the numbers read");
            return false;
        }
        numbers.count = n;
        return true;
    }
    void ReadItem(FiInputArchive& archive, Value& numbers, u32 index) const { archive.Int32(&numbers.items[index]); }
};

// The same with the names written, and only a count of exactly two taken.
struct tPairOfNumbers : tNumbers {
    static constexpr bool kNamesWrites = true;

    bool CheckCount(FiInputArchive& archive, u32 n) const
    {
        if (n != 2) {
            archive.Fail("not a pair");
            return false;
        }
        return true;
    }
};

// The same finding no room for any.
struct tNoRoom : tNumbers {
    bool Place(FiInputArchive& archive, Value& numbers, u32 n) const
    {
        archive.Fail("no room");
        return false;
    }
};

FcArray<s32> Numbers(std::initializer_list<s32> values)
{
    FcArray<s32> numbers;
    for (s32 value : values) {
        numbers.Add(value);
    }
    return numbers;
}

} // namespace

TEST(TcArrayField, WritesAndReadsTheBlockOfAnFcArray)
{
    const FcArray<s32> source = Numbers({10, 20, 30});
    RecordedWrite own;
    Write(own.out, source);
    RecordedWrite written;
    WriteArrayBlock(written.out, source, tNumbers{});
    EXPECT_EQ(written.Calls(), own.Calls());

    RecordedRead ownRead(own.bytes);
    FcArray<s32> ownBack;
    Read(ownRead.in, ownBack);
    RecordedRead read(written.bytes);
    FcArray<s32> back;
    EXPECT_TRUE(ReadArrayBlock(read.in, back, tNumbers{}));
    EXPECT_EQ(read.Calls(), ownRead.Calls());
    EXPECT_TRUE(read.source.AtEnd());
    ASSERT_EQ(back.count, 3u);
    EXPECT_EQ(back[2], 30);

    // Named, the written calls are the read ones.
    RecordedWrite named;
    WriteArrayBlock(named.out, Numbers({1, 2}), tPairOfNumbers{});
    EXPECT_EQ(named.Calls(), std::string("BeginBlock FcArray; FieldName item_count; Nat32 2; FieldName item; Int32 1; "
                                         "FieldName item; Int32 2; EndBlock"));
    RecordedRead namedRead(named.bytes);
    EXPECT_TRUE(ReadArrayBlock(namedRead.in, back, tPairOfNumbers{}));
    EXPECT_EQ(namedRead.Calls(), named.Calls());
}

TEST(TcArrayField, AFailedReadStopsWhereItFailsAndClosesTheBlock)
{
    // Each case: the bytes after the block's start (a count, then Int32s),
    // what the read gives and its calls after "BeginBlock FcArray;
    // FieldName item_count; Nat32 <count>;".
    struct Case {
        const char* what;
        u32 count;
        u32 numbers;        // written after the count
        enum { kNumbers, kPair, kNoRoom } elements;
        bool placed;        // the answer
        const char* reason;
        const char* calls;
        u32 count_after;    // the array held {7} before
    };
    const Case cases[] = {
        {"a count beyond the data", 9, 2, Case::kNumbers, false, "item count beyond the data", " EndBlock", 1},
        {"a count the elements refuse", 3, 3, Case::kPair, false, "not a pair", " EndBlock", 1},
        {"no room for the elements", 2, 2, Case::kNoRoom, false, "no room", " EndBlock", 1},
        {"the third element cut short", 4, 2, Case::kNumbers, true, "read past the end of the data",
         " FieldName item; Int32 100; FieldName item; Int32 101; FieldName item; Int32 0; EndBlock", 4},
        {"all there", 2, 2, Case::kNumbers, true, nullptr,
         " FieldName item; Int32 100; FieldName item; Int32 101; EndBlock", 2},
    };
    for (const Case& c : cases) {
        FcMemoryOutputArchive bytes;
        bytes.Nat32(c.count);
        for (u32 i = 0; i < c.numbers; ++i) {
            bytes.Int32(static_cast<s32>(100 + i));
        }
        FcArray<s32> numbers = Numbers({7});
        RecordedRead read(bytes);
        const bool placed = c.elements == Case::kPair     ? ReadArrayBlock(read.in, numbers, tPairOfNumbers{})
                            : c.elements == Case::kNoRoom ? ReadArrayBlock(read.in, numbers, tNoRoom{})
                                                          : ReadArrayBlock(read.in, numbers, tNumbers{});
        EXPECT_EQ(placed, c.placed) << c.what;
        if (c.reason == nullptr) {
            EXPECT_FALSE(read.in.Failed()) << c.what;
        } else {
            EXPECT_STREQ(read.in.FailReason(), c.reason) << c.what;
        }
        EXPECT_EQ(read.Calls(), "BeginBlock FcArray; FieldName item_count; Nat32 " + std::to_string(c.count) + ";" +
                                    c.calls)
            << c.what;
        ASSERT_EQ(numbers.count, c.count_after) << c.what;
        EXPECT_EQ(numbers[0], c.count_after == 1 ? 7 : 100) << c.what;
    }

    // A missing block: nothing is read and the array stays.
    FcMemoryOutputArchive empty;
    RecordedRead absent(empty);
    absent.in.RefuseBlock("FcArray");
    FcArray<s32> numbers = Numbers({7});
    EXPECT_FALSE(ReadArrayBlock(absent.in, numbers, tNumbers{}));
    EXPECT_EQ(absent.Calls(), std::string("BeginBlock FcArray (absent)"));
    EXPECT_FALSE(absent.in.Failed());
    EXPECT_EQ(numbers.count, 1u);
}
