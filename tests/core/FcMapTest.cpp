#include "core/containers/FcMap.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using WordMap = FcMap<u32, u32>;

// Keys and values in iteration order.
std::vector<std::pair<u32, u32>> Entries(const WordMap& map)
{
    std::vector<std::pair<u32, u32>> entries;
    for (WordMap::Iterator it = map.Begin(); it.node != nullptr; map.Next(it)) {
        entries.emplace_back(it.node->key, it.node->value);
    }
    return entries;
}

TEST(FcMapTest, BucketCountIsTheNextTablePrimeThenTwiceAndOne)
{
    const std::pair<u32, u32> cases[] = {
        {0, 2},       {1, 2},       {2, 2},        {3, 3},           {4, 5},
        {6, 7},       {100, 101},   {1000, 1009},  {8092, 8093},     {8093, 8093},
        {8094, 16189}, {10000, 20001}, {0x7FFFFFFFu, 0xFFFFFFFFu}, {0x80000000u, 0},
    };
    for (const auto& [size, buckets] : cases) {
        EXPECT_EQ(MapBucketCount(size), buckets) << size;
    }
    for (const auto& [size, buckets] : cases) {
        if (buckets == 0 || buckets > 20001) {
            continue;
        }
        WordMap map;
        ASSERT_TRUE(map.Init(size));
        EXPECT_EQ(map.GetBucketCount(), buckets);
        EXPECT_EQ(map.GetBuckets()[buckets], WordMap::EndMarker());
    }
    // Bucket arrays that cannot be made leave the map as it was.
    WordMap map(3);
    map.Set(1, 1);
    EXPECT_FALSE(map.Init(0x7FFFFFFFu));
    EXPECT_FALSE(map.Init(0x80000000u));
    EXPECT_EQ(map.GetBucketCount(), 3u);
    EXPECT_NE(map.Find(1), nullptr);
}

TEST(FcMapTest, KeysHashByTheirSwappedHalves)
{
    struct Case {
        u32 key;
        u32 hash;
        u32 buckets;
        u32 bucket;
    };
    const Case cases[] = {
        {1, 0x10000, 5, 1},
        {0x10000, 1, 5, 1},
        {0x12345678, 0x56781234, 7, 0x56781234u % 7},
        {0xFFFF0000, 0x0000FFFF, 101, 0xFFFFu % 101},
        {0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapKeyHash(c.key), c.hash);
        WordMap map(c.buckets);
        ASSERT_EQ(map.GetBucketCount(), c.buckets);
        EXPECT_EQ(map.BucketOf(c.key), c.bucket) << c.key;
    }

    // 1 and 65536 share bucket 1 of five, and both are found.
    WordMap map(5);
    map.Set(1, 10);
    map.Set(0x10000, 20);
    ASSERT_NE(map.GetBuckets()[1], nullptr);
    EXPECT_EQ(map.GetBuckets()[1]->key, 0x10000u);
    EXPECT_EQ(map.GetBuckets()[1]->next->key, 1u);
    EXPECT_EQ(*map.Find(1), 10u);
    EXPECT_EQ(*map.Find(0x10000), 20u);
}

TEST(FcMapTest, SetReplacesAndRemoveUnlinks)
{
    WordMap map(5);
    map.Set(1, 10);
    map.Set(0x10000, 20);
    map.Set(6 << 16, 30); // bucket 1 as well
    EXPECT_EQ(map.GetCount(), 3u);
    EXPECT_EQ(*map.Set(1, 11), 11u);
    EXPECT_EQ(map.GetCount(), 3u);
    EXPECT_EQ(*map.Find(1), 11u);
    EXPECT_EQ(map.Find(2), nullptr);

    EXPECT_TRUE(map.Remove(0x10000)); // the middle of the chain
    EXPECT_FALSE(map.Remove(0x10000));
    EXPECT_EQ(map.GetCount(), 2u);
    EXPECT_EQ(map.Find(0x10000), nullptr);
    EXPECT_TRUE(map.Remove(6 << 16)); // the head of the chain
    EXPECT_EQ(*map.Find(1), 11u);

    map.Clear();
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(map.GetBucketCount(), 5u);
    EXPECT_EQ(map.Find(1), nullptr);
    EXPECT_EQ(map.GetBuckets()[5], WordMap::EndMarker());
}

TEST(FcMapTest, IterationGoesByBucketThenNewestFirst)
{
    WordMap map(5);
    EXPECT_TRUE(Entries(map).empty());
    WordMap::Iterator end = map.Begin();
    EXPECT_EQ(end.node, nullptr);
    EXPECT_EQ(end.bucket, 5u);

    map.Set(3 << 16, 1); // bucket 3
    map.Set(0, 2);       // bucket 0
    map.Set(5 << 16, 3); // bucket 0, newer
    EXPECT_EQ(Entries(map), (std::vector<std::pair<u32, u32>>{{5 << 16, 3}, {0, 2}, {3 << 16, 1}}));

    // A map that was never set up has nothing to find or visit.
    WordMap none;
    EXPECT_EQ(none.Find(1), nullptr);
    EXPECT_EQ(none.Set(1, 1), nullptr);
    EXPECT_FALSE(none.Remove(1));
    EXPECT_TRUE(Entries(none).empty());
}

TEST(FcMapTest, CopiesAreDeepWithChainsReversed)
{
    FcMap<u32, FcArray<u32>> source(5);
    FcArray<u32> row;
    row.Add(1);
    source.Set(1, row);
    row.Add(2);
    source.Set(0x10000, row);
    source.Set(3 << 16, row);

    FcMap<u32, FcArray<u32>> copy(source);
    EXPECT_EQ(copy.GetBucketCount(), 5u);
    EXPECT_EQ(copy.GetCount(), 3u);
    EXPECT_EQ(copy.GetBuckets()[5], (FcMap<u32, FcArray<u32>>::EndMarker()));
    // Bucket 1 held 65536 then 1; the copy holds 1 then 65536.
    EXPECT_EQ(copy.GetBuckets()[1]->key, 1u);
    EXPECT_EQ(copy.GetBuckets()[1]->next->key, 0x10000u);
    for (u32 key : {1u, 0x10000u, 3u << 16}) {
        ASSERT_NE(copy.Find(key), nullptr);
        EXPECT_EQ(copy.Find(key)->count, source.Find(key)->count);
        EXPECT_NE(copy.Find(key)->items, source.Find(key)->items);
    }
    copy.Find(1)->items[0] = 100;
    EXPECT_EQ(source.Find(1)->items[0], 1u);

    FcMap<u32, FcArray<u32>> assigned(101);
    assigned.Set(7, row);
    assigned = source;
    EXPECT_EQ(assigned.GetBucketCount(), 5u);
    EXPECT_EQ(assigned.Find(7), nullptr);
    EXPECT_EQ(assigned.Find(3 << 16)->count, 2u);
}

TEST(FcMapTest, InitDropsTheEntriesHeld)
{
    FcMap<u32, FcArray<u32>> map(5);
    FcArray<u32> row;
    row.Add(1);
    map.Set(1, row);
    map.Set(2, row);
    ASSERT_TRUE(map.Init(10));
    EXPECT_EQ(map.GetBucketCount(), 11u);
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(map.Find(1), nullptr);
}

} // namespace
