/*
 * Hands out ranges of one large host mapping and records them in an ordered map of claims. Every
 * entry point goes through Memory(), which makes the mapping on the first call. The base is fixed
 * from then on and is read without the lock, while the claims are read and changed only under it.
 * Claims are bookkeeping alone: releasing one neither unmaps nor clears its bytes.
 */
#include "platform/memory/PhysicalMemory.h"

#include <sys/mman.h>

#include <cstddef>
#include <iterator>
#include <map>
#include <mutex>

namespace platform {

namespace {

struct PhysicalMemory {
    std::uint8_t* base = nullptr;
    std::mutex lock;
    // Claims never overlap and are never empty. IsFree and the search in AllocateContiguous both
    // depend on that and on the map's order by offset.
    std::map<std::uint32_t, std::uint32_t> claims; // offset -> size
};

PhysicalMemory& Memory()
{
    static PhysicalMemory memory;
    static std::once_flag mapped;
    // A failed attempt returns normally, so call_once counts it as done: the base stays null for
    // the whole run and both allocators return null.
    std::call_once(mapped, [] {
        // Reserved lazily (pages cost nothing until touched) and placed on a
        // multiple of its own size, so that an offset and the address it
        // stands for have the same alignment, as physical memory would.
        const std::size_t reserve = std::size_t(PhysicalMemorySize) * 2;
        // Twice the size is reserved because any such span holds a full block that starts on a
        // multiple of the size. It stays inaccessible until the spare ends are cut off.
        void* p = mmap(nullptr, reserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) {
            return;
        }
        auto start = reinterpret_cast<std::uintptr_t>(p);
        // Rounds up to the next multiple. A start of 0x7F0001000000 gives 0x7F0004000000, so
        // 0x3000000 bytes go from the front and 0x1000000 from the tail.
        const std::uintptr_t aligned = (start + PhysicalMemorySize - 1) & ~std::uintptr_t(PhysicalMemorySize - 1);
        if (aligned > start) {
            munmap(p, aligned - start);
        }
        const std::uintptr_t tail = aligned + PhysicalMemorySize;
        if (start + reserve > tail) {
            munmap(reinterpret_cast<void*>(tail), start + reserve - tail);
        }
        if (mprotect(reinterpret_cast<void*>(aligned), PhysicalMemorySize, PROT_READ | PROT_WRITE) != 0) {
            munmap(reinterpret_cast<void*>(aligned), PhysicalMemorySize);
            return;
        }
        memory.base = reinterpret_cast<std::uint8_t*>(aligned);
    });
    return memory;
}

// True when [offset, offset + size) overlaps no claim.
bool IsFree(const std::map<std::uint32_t, std::uint32_t>& claims, std::uint64_t offset,
            std::uint64_t size)
{
    // Only two claims can matter: the first at or after the offset, which must not begin before
    // the range ends, and the one just before it, which must not reach past the offset. Any
    // earlier claim ends sooner still.
    auto next = claims.lower_bound(static_cast<std::uint32_t>(offset));
    if (next != claims.end() && next->first < offset + size) {
        return false;
    }
    if (next != claims.begin()) {
        auto prev = std::prev(next);
        if (std::uint64_t(prev->first) + prev->second > offset) {
            return false;
        }
    }
    return true;
}

} // namespace

std::uint8_t* PhysicalMemoryBase()
{
    return Memory().base;
}

bool IsPhysicalAddress(const void* address)
{
    const std::uint8_t* base = Memory().base;
    const auto* p = static_cast<const std::uint8_t*>(address);
    return base && p >= base && p < base + PhysicalMemorySize;
}

std::uint32_t PhysicalOffsetOf(const void* address)
{
    return static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(address) - Memory().base);
}

void* AllocateContiguousAt(std::uint32_t physical, std::uint32_t size)
{
    PhysicalMemory& memory = Memory();
    // The sum is taken in 64 bits: in 32 bits, 0xFFFFF000 + 0x2000 would wrap to 0x1000 and pass
    // the test.
    if (!memory.base || size == 0 || std::uint64_t(physical) + size > PhysicalMemorySize) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(memory.lock);
    if (!IsFree(memory.claims, physical, size)) {
        return nullptr;
    }
    memory.claims[physical] = size;
    return memory.base + physical;
}

void* AllocateContiguous(std::uint32_t size, std::uint32_t alignment)
{
    PhysicalMemory& memory = Memory();
    if (!memory.base || size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(memory.lock);
    // First fit: try the start of memory, then the end of every claim.
    std::uint64_t candidate = 0;
    auto it = memory.claims.begin();
    // With claims at 0..0x1000 and 0x3000..0x4000, a request for 0x2000 bytes aligned to 0x1000
    // fails at 0, moves to 0x1000 and fits exactly. Aligned to 0x2000 it tries 0, 0x2000 and then
    // 0x4000.
    for (;;) {
        candidate = (candidate + alignment - 1) & ~std::uint64_t(alignment - 1);
        if (candidate + size > PhysicalMemorySize) {
            return nullptr;
        }
        // The candidate only grows, so claims that end at or before it never matter again and one
        // pass over the map is enough.
        while (it != memory.claims.end() && std::uint64_t(it->first) + it->second <= candidate) {
            ++it;
        }
        if (it == memory.claims.end() || candidate + size <= it->first) {
            memory.claims[static_cast<std::uint32_t>(candidate)] = size;
            return memory.base + candidate;
        }
        candidate = std::uint64_t(it->first) + it->second;
    }
}

bool FreeContiguous(void* address)
{
    // Must come before PhysicalOffsetOf, which checks nothing and cuts the difference to 32 bits,
    // so a foreign pointer could yield the offset of a real claim.
    if (!IsPhysicalAddress(address)) {
        return false;
    }
    PhysicalMemory& memory = Memory();
    std::lock_guard<std::mutex> guard(memory.lock);
    return memory.claims.erase(PhysicalOffsetOf(address)) != 0;
}

std::uint32_t ContiguousBytesInUse()
{
    PhysicalMemory& memory = Memory();
    std::lock_guard<std::mutex> guard(memory.lock);
    std::uint32_t total = 0;
    for (const auto& claim : memory.claims) {
        total += claim.second;
    }
    return total;
}

} // namespace platform
