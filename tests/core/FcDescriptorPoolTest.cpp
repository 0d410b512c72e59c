/*
 * Checks a fixed pool of descriptors packed into two words each. Init takes the storage from the
 * heap, Allocate hands out the lowest free index, and Free makes an index available again. Links
 * between descriptors are indices, with kNone for no link.
 */
#include "core/memory/FcDescriptorPool.h"
#include "core/memory/FcHeap.h"

#include <gtest/gtest.h>

TEST(FcDescriptorPool, CursorIsAlwaysTheLowestUnusedDescriptor)
{
    FcDescriptorPool pool;
    ASSERT_TRUE(pool.Init(8));
    FsBlockDescriptor* d[8];
    for (u32 i = 0; i < 8; ++i) {
        d[i] = pool.Allocate();
        ASSERT_EQ(d[i], pool.At(i));
        EXPECT_TRUE(d[i]->IsInUse());
        EXPECT_EQ(d[i]->GetPrev(), FcDescriptorPool::kNone);
        EXPECT_EQ(d[i]->GetNext(), FcDescriptorPool::kNone);
    }
    EXPECT_EQ(pool.Allocate(), nullptr);

    pool.Free(d[5]);
    pool.Free(d[2]);
    // Descriptor 2 was freed last and 5 first, but the order of release does not matter: the lower
    // index goes out first.
    EXPECT_EQ(pool.Allocate(), d[2]);
    EXPECT_EQ(pool.Allocate(), d[5]);
    EXPECT_EQ(pool.Allocate(), nullptr);

    // Fields other than the flag and the links keep their old values.
    d[3]->SetOffset(1234);
    d[3]->SetType(2);
    d[3]->SetSlack(9);
    pool.Free(d[3]);
    FsBlockDescriptor* again = pool.Allocate();
    EXPECT_EQ(again, d[3]);
    EXPECT_EQ(again->GetOffset(), 1234u);
    EXPECT_EQ(again->GetType(), 2u);
    EXPECT_EQ(again->GetSlack(), 9u);

    pool.Free(nullptr);
    // A descriptor outside the pool's storage is ignored like null, so the used count stays at 8.
    FsBlockDescriptor foreign{0, 0};
    pool.Free(&foreign);
    EXPECT_EQ(pool.GetUsedCount(), 8u);
}

TEST(FcDescriptorPool, FieldsKeepToTheirBits)
{
    FsBlockDescriptor d{0, 0};
    d.SetOffset(0x03FFFFFF);
    d.SetType(5);
    d.SetPrev(4095);
    d.SetNext(17);
    d.SetSlack(1000); // capped
    // The offset fills the low 26 bits and the type starts above it. The second word holds two
    // 12-bit links and 8 bits of slack.
    EXPECT_EQ(d.word0, 0x03FFFFFFu | (5u << 26));
    EXPECT_EQ(d.word1, 4095u | (17u << 12) | (255u << 24));
    EXPECT_FALSE(d.IsInUse());
    d.SetOffset(0);
    EXPECT_EQ(d.GetType(), 5u);
    EXPECT_EQ(d.GetSlack(), 255u);
}

TEST(FcDescriptorPool, NoneIndexIsNeverHandedOutAndInitCanFail)
{
    FcDescriptorPool pool;
    ASSERT_TRUE(pool.Init(4096));
    u32 handed = 0;
    while (FsBlockDescriptor* d = pool.Allocate()) {
        EXPECT_NE(pool.IndexOf(d), FcDescriptorPool::kNone);
        ++handed;
    }
    EXPECT_EQ(handed, 4095u);
    EXPECT_EQ(pool.At(FcDescriptorPool::kNone), nullptr);

    FcHeap::Instance().FailAllocations(1);
    // A failed Init leaves the pool empty, without the 4096 descriptors it had before.
    EXPECT_FALSE(pool.Init(16));
    FcHeap::Instance().FailAllocations(0);
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetCount(), 0u);
}
