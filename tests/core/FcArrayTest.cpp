#include "core/containers/FcArray.h"

#include <gtest/gtest.h>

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

} // namespace
