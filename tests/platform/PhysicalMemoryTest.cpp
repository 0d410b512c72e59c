/*
 * Checks one aligned block of memory and the claims made inside it. The first test fixes the
 * limits of the address range, the second places, refuses and frees claims by offset. Claims live
 * in state shared by the process, so the second test measures bytes against a starting count and
 * frees what it took.
 */
#include "platform/memory/PhysicalMemory.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace platform;

TEST(PhysicalMemory, OneAlignedMappingTestedByRange)
{
    std::uint8_t* base = PhysicalMemoryBase();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(base) % PhysicalMemorySize, 0u);
    EXPECT_TRUE(IsPhysicalAddress(base));
    // The range is half open: the last byte belongs to it, the address one past it does not.
    EXPECT_TRUE(IsPhysicalAddress(base + PhysicalMemorySize - 1));
    EXPECT_FALSE(IsPhysicalAddress(base + PhysicalMemorySize));
    EXPECT_FALSE(IsPhysicalAddress(base - 1));
    int local = 0;
    EXPECT_FALSE(IsPhysicalAddress(&local));
    EXPECT_FALSE(IsPhysicalAddress(nullptr));
    EXPECT_EQ(PhysicalOffsetOf(base + 12345), 12345u);
}

TEST(PhysicalMemory, ClaimsNeverOverlap)
{
    std::uint8_t* base = PhysicalMemoryBase();
    const std::uint32_t before = ContiguousBytesInUse();

    void* a = AllocateContiguousAt(0x100000, 0x2000);
    ASSERT_EQ(a, base + 0x100000);
    EXPECT_EQ(AllocateContiguousAt(0x101000, 0x2000), nullptr); // overlaps a
    // 0xFF000 + 0x1001 = 0x100001, one byte into a.
    EXPECT_EQ(AllocateContiguousAt(0xFF000, 0x1001), nullptr);  // reaches into a
    EXPECT_EQ(AllocateContiguousAt(PhysicalMemorySize - 4096, 4097), nullptr);
    EXPECT_EQ(AllocateContiguousAt(0, 0), nullptr);
    // a covers 0x100000 up to but not including 0x102000, so touching claims are allowed.
    void* b = AllocateContiguousAt(0x102000, 0x1000); // right after a
    ASSERT_EQ(b, base + 0x102000);

    // Lowest free placement with the alignment asked.
    void* c = AllocateContiguous(0x100, 0x100000);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(PhysicalOffsetOf(c) % 0x100000, 0u);
    EXPECT_NE(c, a);
    void* d = AllocateContiguous(16, 3);
    EXPECT_EQ(d, nullptr); // not a power of two
    EXPECT_EQ(AllocateContiguous(PhysicalMemorySize, 1), nullptr);
    // The refused claims add nothing, and c counts as the 0x100 bytes asked, whatever its
    // alignment.
    EXPECT_EQ(ContiguousBytesInUse(), before + 0x2000 + 0x1000 + 0x100);

    // Only the start of a claim releases it.
    EXPECT_FALSE(FreeContiguous(base + 0x100010));
    EXPECT_TRUE(FreeContiguous(a));
    EXPECT_FALSE(FreeContiguous(a));
    EXPECT_TRUE(FreeContiguous(b));
    EXPECT_TRUE(FreeContiguous(c));
    int local = 0;
    EXPECT_FALSE(FreeContiguous(&local));
    EXPECT_EQ(ContiguousBytesInUse(), before);

    // The range freed can be claimed again, whole.
    void* again = AllocateContiguousAt(0x100000, 0x3000);
    EXPECT_EQ(again, a);
    EXPECT_TRUE(FreeContiguous(again));
}
