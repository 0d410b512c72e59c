// The receive queue between a transport and its device: a loop that stalls
// finds many datagrams at once, and the queue keeps them all, in order, up to
// its growth limit; past it a record is dropped and counted.
#include "services/network/device/FcNetworkReceiveQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<u32> DrainTags(FcNetworkReceiveQueue& queue, std::vector<u32>* sizes = nullptr)
{
    std::vector<u32> tags;
    queue.Drain([&](const FcNetworkReceiveQueue::sRecord& record) {
        tags.push_back(record.tag);
        if (sizes != nullptr) {
            sizes->push_back(record.size);
        }
        for (u32 i = 0; i < record.size; ++i) {
            EXPECT_EQ(record.bytes[i], static_cast<u8>(record.tag + i)) << "record " << record.tag;
        }
    });
    return tags;
}

bool AppendNumbered(FcNetworkReceiveQueue& queue, u32 tag, u32 size)
{
    std::vector<u8> bytes(size);
    for (u32 i = 0; i < size; ++i) {
        bytes[i] = static_cast<u8>(tag + i);
    }
    return queue.Append(1, tag, bytes.data(), size);
}

} // namespace

TEST(NetworkReceiveQueue, AStalledLoopsDatagramsAreKeptInOrderUpToTheGrowthLimit)
{
    constexpr u32 kCapacity = 256;
    FcNetworkReceiveQueue queue;
    ASSERT_TRUE(queue.Init(kCapacity));
    // Far more than the capacity arrives before one drain.
    std::vector<u32> expected;
    for (u32 tag = 0; tag < 100; ++tag) {
        ASSERT_TRUE(AppendNumbered(queue, tag, 100)) << tag;
        expected.push_back(tag);
    }
    EXPECT_EQ(queue.GetDropCount(), 0u);
    EXPECT_EQ(DrainTags(queue), expected);

    // The buffers swap at each drain: the smaller one grows in turn, and a
    // record split across two pieces arrives whole.
    for (int round = 0; round < 3; ++round) {
        const u8 head[3] = {7, 8, 9};
        const u8 tail[2] = {10, 11};
        for (u32 tag = 7; tag < 7 + 40; ++tag) {
            ASSERT_TRUE(queue.Append(2, 7, head, 3, tail, 2));
        }
        std::vector<u32> sizes;
        EXPECT_EQ(DrainTags(queue, &sizes).size(), 40u) << round;
        EXPECT_EQ(sizes, std::vector<u32>(40, 5u));
    }

    // Past the limit: dropped and counted, and what came before stays.
    u32 taken = 0;
    while (AppendNumbered(queue, taken, 500)) {
        ++taken;
    }
    EXPECT_EQ(queue.GetDropCount(), 1u);
    EXPECT_LE(queue.GetUsed(), kCapacity * FcNetworkReceiveQueue::kGrowthLimit);
    EXPECT_GT(queue.GetUsed(), kCapacity * FcNetworkReceiveQueue::kGrowthLimit - 512);
    EXPECT_EQ(DrainTags(queue).size(), taken);
    EXPECT_EQ(queue.GetDropCount(), 0u);
    EXPECT_EQ(queue.GetUsed(), 0u);
}

TEST(NetworkReceiveQueue, RecordsAppendedDuringADrainWaitForTheNext)
{
    FcNetworkReceiveQueue queue;
    ASSERT_TRUE(queue.Init(64));
    ASSERT_TRUE(AppendNumbered(queue, 1, 10));
    std::vector<u32> first;
    queue.Drain([&](const FcNetworkReceiveQueue::sRecord& record) {
        first.push_back(record.tag);
        // A handler that polls the transport again: the new records (more
        // than the capacity) wait, and a nested drain does nothing.
        for (u32 tag = 2; tag < 12; ++tag) {
            EXPECT_TRUE(AppendNumbered(queue, tag, 20));
        }
        queue.Drain([&](const FcNetworkReceiveQueue::sRecord&) { ADD_FAILURE() << "nested drain"; });
    });
    EXPECT_EQ(first, std::vector<u32>{1});
    EXPECT_EQ(DrainTags(queue), (std::vector<u32>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}
