/*
 * Hands out runs of adjacent blocks by first fit from a moving cursor, with one held flag per
 * block. m_used counts the flags set, so taking and giving back change both together.
 */
#include "graphics/particles/FcParticlePool.h"

FcParticlePool& FcParticlePool::Instance()
{
    static FcParticlePool pool;
    return pool;
}

bool FcParticlePool::AllocateParticleBlocks(u32 count, u32& first, FsParticle*& particles)
{
    particles = nullptr;
    if (count == 0) {
        return true;
    }
    for (u32 tried = 0; tried < kBlockCount; ++tried) {
        // With the cursor at 98, the fourth try starts at block 1. A run itself never wraps: 2
        // blocks fit at 97, but not at 98.
        const u32 start = (m_cursor + tried) % kBlockCount;
        // The run must end before the last block.
        if (count >= kBlockCount || start + count >= kBlockCount) {
            continue;
        }
        bool free = true;
        for (u32 b = start; b < start + count && free; ++b) {
            free = !m_held[b];
        }
        if (!free) {
            continue;
        }
        for (u32 b = start; b < start + count; ++b) {
            m_held[b] = true;
        }
        m_used += count;
        m_cursor = (start + count) % kBlockCount;
        first = start;
        particles = GetBlock(start);
        return true;
    }
    return false;
}

void FcParticlePool::ReleaseParticleBlocks(u32 first, u32 count)
{
    // Blocks already free are passed over, so m_used drops once per held block.
    for (u32 b = first; b < first + count && b < kBlockCount; ++b) {
        if (m_held[b]) {
            m_held[b] = false;
            --m_used;
        }
    }
}
