#pragma once

#include <cstdint>

namespace platform {

// Our stand-in for the console's physically contiguous memory: one host
// mapping of PhysicalMemorySize bytes, made on first use and kept for the
// whole run, starting at a multiple of its size. A "physical address" is an
// offset into that mapping. Ranges of it
// are claimed and released through the calls below; a claimed range overlaps
// no other. Whether an address is physical memory is decided by its range
// (IsPhysicalAddress), never by its value.
constexpr std::uint32_t PhysicalMemorySize = 0x4000000; // 64 MB

// Start of the mapping, or null when the host refused it.
std::uint8_t* PhysicalMemoryBase();

// True when the address lies inside the mapping.
bool IsPhysicalAddress(const void* address);

// Offset of a physical address from the start of the mapping.
std::uint32_t PhysicalOffsetOf(const void* address);

// Claims exactly [physical, physical + size): null when that range leaves the
// mapping, is empty, or overlaps a claimed range.
void* AllocateContiguousAt(std::uint32_t physical, std::uint32_t size);

// Claims the lowest free range of size bytes whose start is a multiple of
// alignment (a power of two); null when none is free.
void* AllocateContiguous(std::uint32_t size, std::uint32_t alignment);

// Releases the claim that starts at the address; any other address (null,
// outside the mapping, inside a claim but not at its start) is ignored.
// Returns true when a claim was released.
bool FreeContiguous(void* address);

// Bytes claimed at present (tests).
std::uint32_t ContiguousBytesInUse();

} // namespace platform
