/*
 * Exercises a hash map with chained buckets: choice of the bucket count, hashing, lookup,
 * iteration, copying and serialising. A key's hash modulo the bucket count picks the chain, and a
 * new entry goes to the front of it. The bucket array has one slot more than there are buckets,
 * holding an end marker behind the last one. Iteration order follows from bucket and age, and the
 * streams are written in that order, so many tests use keys chosen to meet in bucket 1 of five.
 */
#include "core/containers/FcMap.h"

#include "core/string/FcString.h"
#include "tests/core/ContainerTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using WordMap = FcMap<u32, u32>;

// Keys and values in iteration order.
std::vector<std::pair<u32, u32>> Entries(const WordMap& map)
{
    std::vector<std::pair<u32, u32>> entries;
    // A null node marks the end of the walk, for an empty map as well as after the last entry.
    for (WordMap::Iterator it = map.Begin(); it.node != nullptr; map.Next(it)) {
        entries.emplace_back(it.node->key, it.node->value);
    }
    return entries;
}

TEST(FcMapTest, BucketCountIsTheNextTablePrimeThenTwiceAndOne)
{
    // Up to 8093 a size is raised to the next prime of a table; above that the result is twice the
    // size plus one, so 8094 gives 16189. 0x7FFFFFFF just fits as 0xFFFFFFFF, and for 0x80000000
    // the sum would overflow, which is reported as 0.
    const std::pair<u32, u32> cases[] = {
        {0, 2},       {1, 2},       {2, 2},        {3, 3},           {4, 5},
        {6, 7},       {100, 101},   {1000, 1009},  {8092, 8093},     {8093, 8093},
        {8094, 16189}, {10000, 20001}, {0x7FFFFFFFu, 0xFFFFFFFFu}, {0x80000000u, 0},
    };
    for (const auto& [size, buckets] : cases) {
        EXPECT_EQ(MapBucketCount(size), buckets) << size;
    }
    for (const auto& [size, buckets] : cases) {
        // Leaves out the count of 0 and the one too large to allocate; both are tried as failures
        // below.
        if (buckets == 0 || buckets > 20001) {
            continue;
        }
        WordMap map;
        ASSERT_TRUE(map.Init(size));
        EXPECT_EQ(map.GetBucketCount(), buckets);
        // The slot behind the last bucket holds the marker, so the array has one element more than
        // the bucket count.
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
    // The 16-bit halves change places: key 1 hashes to 0x10000, and 65536 % 5 = 1, while key
    // 0x10000 hashes to 1, also bucket 1 of five.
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
        // The sizes in the table are ones that the map takes unchanged, so the expected buckets
        // can be worked out with them directly.
        ASSERT_EQ(map.GetBucketCount(), c.buckets);
        EXPECT_EQ(map.BucketOf(c.key), c.bucket) << c.key;
    }

    // 1 and 65536 share bucket 1 of five, and both are found.
    WordMap map(5);
    map.Set(1, 10);
    map.Set(0x10000, 20);
    ASSERT_NE(map.GetBuckets()[1], nullptr);
    // The entry set last stands first in the chain, with the older one behind it.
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
    // Set returns the address of the stored value. An existing key has its value replaced in
    // place, so the count stays at 3.
    EXPECT_EQ(*map.Set(1, 11), 11u);
    EXPECT_EQ(map.GetCount(), 3u);
    EXPECT_EQ(*map.Find(1), 11u);
    EXPECT_EQ(map.Find(2), nullptr);

    // The chain is 6 << 16, then 0x10000, then 1, newest first. The removals take the middle and
    // then the head, and the last entry must stay reachable both times.
    EXPECT_TRUE(map.Remove(0x10000)); // the middle of the chain
    EXPECT_FALSE(map.Remove(0x10000));
    EXPECT_EQ(map.GetCount(), 2u);
    EXPECT_EQ(map.Find(0x10000), nullptr);
    EXPECT_TRUE(map.Remove(6 << 16)); // the head of the chain
    EXPECT_EQ(*map.Find(1), 11u);

    map.Clear();
    EXPECT_EQ(map.GetCount(), 0u);
    // Clearing drops the entries but keeps the bucket array and its end marker, so the map can be
    // used again without another Init.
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
    // With nothing to find, Begin passes over the five empty buckets and stops at index 5, the
    // slot of the end marker.
    EXPECT_EQ(end.bucket, 5u);

    map.Set(3 << 16, 1); // bucket 3
    map.Set(0, 2);       // bucket 0
    map.Set(5 << 16, 3); // bucket 0, newer
    // Key 5 << 16 hashes to 5 and 5 % 5 = 0, so it shares bucket 0 with key 0 and comes first as
    // the newer one. Key 3 << 16 was set first but comes last, because its bucket is 3.
    EXPECT_EQ(Entries(map), (std::vector<std::pair<u32, u32>>{{5 << 16, 3}, {0, 2}, {3 << 16, 1}}));

    // A map that was never set up has nothing to find or visit.
    WordMap none;
    EXPECT_EQ(none.Find(1), nullptr);
    // There are no buckets to divide by, so the lookups must notice this before hashing, and Set
    // reports null instead of setting the map up by itself.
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
    // The order within a bucket is therefore not kept by a copy, and iterating over the copy
    // visits colliding keys in another order than the source does.
    EXPECT_EQ(copy.GetBuckets()[1]->next->key, 0x10000u);
    for (u32 key : {1u, 0x10000u, 3u << 16}) {
        ASSERT_NE(copy.Find(key), nullptr);
        EXPECT_EQ(copy.Find(key)->count, source.Find(key)->count);
        // Equal counts with different item addresses show that the arrays were copied and not
        // shared.
        EXPECT_NE(copy.Find(key)->items, source.Find(key)->items);
    }
    copy.Find(1)->items[0] = 100;
    EXPECT_EQ(source.Find(1)->items[0], 1u);

    FcMap<u32, FcArray<u32>> assigned(101);
    assigned.Set(7, row);
    assigned = source;
    // Assignment replaces the whole map: it takes the source's 5 buckets in place of 101, and the
    // entry for 7 is gone.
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
    // The size 10 is raised to the prime 11. Entries are not moved to the new buckets, so callers
    // have to set them again.
    EXPECT_EQ(map.GetBucketCount(), 11u);
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(map.Find(1), nullptr);
}

TEST(FcMapTest, AllocationsThatFailChangeNothing)
{
    WordMap map(5);
    map.Set(1, 10);
    {
        // The only allocation of a new entry is its node, so refusing the first one is enough to
        // make Set fail.
        FailingHeap heap(1);
        EXPECT_EQ(map.Set(2, 20), nullptr);
    }
    {
        // Here the refused allocation is the new bucket array. The old one has to survive until
        // the new one exists, or the entry for 1 would be lost.
        FailingHeap heap(1);
        EXPECT_FALSE(map.Init(100));
    }
    EXPECT_EQ(map.GetCount(), 1u);
    EXPECT_EQ(map.GetBucketCount(), 5u);
    EXPECT_EQ(map.Find(2), nullptr);

    map.Set(2, 20);
    map.Set(3, 30);
    WordMap copy(7);
    copy.Set(4, 40);
    {
        FailingHeap heap(3); // buckets, first node, second node
        // The failure comes with one node already copied, yet the target still has its 7 buckets
        // and its entry for 4: a copy replaces the old contents only once it is complete.
        EXPECT_FALSE(copy.CopyFrom(map));
    }
    EXPECT_EQ(copy.GetBucketCount(), 7u);
    EXPECT_EQ(copy.GetCount(), 1u);
    EXPECT_EQ(*copy.Find(4), 40u);
}

TEST(FcMapTest, StringKeysHashByTheirCharacters)
{
    FcMap<FcString, u32> map(13);
    map.Set(FcString("alpha"), 1);
    map.Set(FcString("beta"), 2);
    // A second string object with the same characters replaces the value, so the count is 2 and
    // the stored value 3.
    map.Set(FcString("alpha"), 3);
    EXPECT_EQ(map.GetCount(), 2u);
    // A different string with the same characters finds the entry.
    EXPECT_EQ(*map.Find(FcString("alp") + "ha"), 3u);
    EXPECT_EQ(map.Find(FcString("gamma")), nullptr);
    // String keys use the hash of their characters, not the swapped halves used for integers.
    EXPECT_EQ(map.BucketOf(FcString("beta")), HashString("beta") % 13);
    EXPECT_TRUE(map.Remove(FcString("beta")));
    EXPECT_EQ(map.GetCount(), 1u);

    // String keys travel as strings.
    map.Set(FcString("gamma"), 4);
    RecordedWrite written;
    Write(written.out, map);
    FcMap<FcString, u32> back(13);
    RecordedRead read(written.bytes);
    Read(read.in, back);
    EXPECT_EQ(read.CallsWithoutNames(), written.CallsWithoutNames());
    // Only the one entry is looked for, since its place in the stream depends on the hash of the
    // string.
    EXPECT_NE(written.Calls().find("String \"gamma\"; Nat32 4"), std::string::npos);
    EXPECT_EQ(back.GetCount(), 2u);
    EXPECT_EQ(*back.Find(FcString("gamma")), 4u);
    EXPECT_EQ(*back.Find(FcString("alpha")), 3u);
}

TEST(FcMapSerialiseTest, EntriesGoInIterationOrder)
{
    WordMap source(5);
    source.Set(0x10000, 20);
    source.Set(1, 10);
    source.Set(3 << 16, 30);
    RecordedWrite written;
    Write(written.out, source);
    // Key 1 was set after 65536 and so comes first in bucket 1; 196608 is 3 << 16 and follows from
    // bucket 3. Each key is written just before its value.
    EXPECT_EQ(written.Calls(), "BeginBlock FcMap; Nat32 3; Nat32 1; Nat32 10; Nat32 65536; Nat32 20; "
                               "Nat32 196608; Nat32 30; EndBlock");

    // Read into a map that already holds an entry: it stays.
    WordMap target(5);
    target.Set(7, 70);
    RecordedRead read(written.bytes);
    Read(read.in, target);
    EXPECT_EQ(read.Calls(), "BeginBlock FcMap; FieldName item_count; Nat32 3; "
                            "FieldName key; Nat32 1; FieldName item; Nat32 10; "
                            "FieldName key; Nat32 65536; FieldName item; Nat32 20; "
                            "FieldName key; Nat32 196608; FieldName item; Nat32 30; EndBlock");
    EXPECT_EQ(read.CallsWithoutNames(), written.CallsWithoutNames());
    EXPECT_TRUE(read.source.AtEnd());
    // Three entries read and the one held before make four; reading adds to a map and does not
    // clear it.
    EXPECT_EQ(target.GetCount(), 4u);
    EXPECT_EQ(*target.Find(7), 70u);
    EXPECT_EQ(*target.Find(0x10000), 20u);

    // A map never set up takes a bucket count for the entries read.
    WordMap fresh;
    FcMemoryInputArchive again(written.bytes.Data(), written.bytes.Size());
    Read(again, fresh);
    // The bucket count follows from the number of entries announced: 3 is a table prime and is
    // taken as it is. This differs from Set, which refuses a map without buckets.
    EXPECT_EQ(fresh.GetBucketCount(), 3u);
    EXPECT_EQ(fresh.GetCount(), 3u);
    EXPECT_EQ(*fresh.Find(3 << 16), 30u);
}

TEST(FcMapSerialiseTest, NestedValuesRoundTrip)
{
    FcMap<u32, FcArray<u16>> source(7);
    FcArray<u16> row;
    row.Add(1);
    source.Set(4, row);
    row.Add(2);
    source.Set(5, row);
    RecordedWrite written;
    Write(written.out, source);
    FcMap<u32, FcArray<u16>> back(7);
    RecordedRead read(written.bytes);
    Read(read.in, back);
    // The nested arrays go through their own serialiser, so a difference in how either level is
    // read and written would show in this comparison.
    EXPECT_EQ(read.CallsWithoutNames(), written.CallsWithoutNames());
    ASSERT_NE(back.Find(5), nullptr);
    EXPECT_EQ(back.Find(5)->count, 2u);
    EXPECT_EQ((*back.Find(5))[1], 2u);
    EXPECT_EQ(back.Find(4)->count, 1u);
}

TEST(FcMapSerialiseTest, FailedReadsKeepWholeEntriesOnly)
{
    FcMemoryOutputArchive bytes;
    // The first word is taken as a count of 5 with only four bytes behind it, and 5 is more than
    // 4.
    for (u32 value : {5u, 8u}) {
        bytes.Nat32(value);
    }
    WordMap map(5);
    map.Set(1, 1);
    RecordedRead absent(bytes);
    absent.in.RefuseBlock("FcMap");
    Read(absent.in, map);
    EXPECT_EQ(absent.Calls(), "BeginBlock FcMap (absent)");

    // Five entries cannot follow in four bytes.
    FcMemoryInputArchive beyond(bytes.Data(), bytes.Size());
    Read(beyond, map);
    EXPECT_STREQ(beyond.FailReason(), "item count beyond the data");
    EXPECT_EQ(map.GetCount(), 1u);

    WordMap fresh;
    FcMemoryInputArchive alsoBeyond(bytes.Data(), bytes.Size());
    Read(alsoBeyond, fresh);
    // The count is checked before the buckets are made, so a refused stream leaves an unset map
    // without any.
    EXPECT_EQ(fresh.GetBucketCount(), 0u);

    // The entry cut short by the end of the stream is not set.
    FcMemoryOutputArchive shortBytes;
    // Two entries are announced: 8 with value 80, and key 9 whose value is missing. The count
    // passes the check because 2 is not more than the 12 bytes left.
    for (u32 value : {2u, 8u, 80u, 9u}) {
        shortBytes.Nat32(value);
    }
    FcMemoryInputArchive early(shortBytes.Data(), shortBytes.Size());
    Read(early, map);
    EXPECT_TRUE(early.Failed());
    // The entry held before and the one whole entry read make two. Key 9 was read, but an entry is
    // set only after its value has arrived.
    EXPECT_EQ(map.GetCount(), 2u);
    EXPECT_EQ(*map.Find(8), 80u);
    EXPECT_EQ(map.Find(9), nullptr);

    FcMemoryInputArchive noMemory(shortBytes.Data(), shortBytes.Size());
    WordMap unset;
    {
        // The first allocation of a read into an unset map is its bucket array, so the read fails
        // before any entry and the map stays unset.
        FailingHeap heap(1);
        Read(noMemory, unset);
    }
    EXPECT_STREQ(noMemory.FailReason(), "out of memory for the map read");
    EXPECT_EQ(unset.GetBucketCount(), 0u);
}

} // namespace
