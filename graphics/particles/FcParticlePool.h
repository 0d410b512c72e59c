#pragma once

#include "graphics/particles/FsParticle.h"

// The particles of every emitter: 100 blocks of 100 particles lying one
// after another, so that a run of adjacent blocks is one array. An emitter
// holds a run while it has live particles and uses it as its ring. Made once,
// never freed; one thread, no lock.
class FcParticlePool {
public:
    static constexpr u32 kBlockCount = 100;
    static constexpr u32 kBlockSize = 100;

    static FcParticlePool& Instance();

    // Takes a run of count free blocks: the start positions from the cursor
    // on, wrapping from the last block to the first, are tried once each, and
    // the first run that lies wholly before the last block (which is never
    // handed out) and is free is taken; the cursor moves past it. False, with
    // nothing taken and the particles null, when no run qualifies; true with
    // nothing taken for a count of 0.
    bool AllocateParticleBlocks(u32 count, u32& first, FsParticle*& particles);
    // Gives back the run of blocks.
    void ReleaseParticleBlocks(u32 first, u32 count);

    u32 GetCursor() const { return m_cursor; }
    // Where the next search starts (0 to 99).
    void SetCursor(u32 block) { m_cursor = block % kBlockCount; }
    u32 GetUsedCount() const { return m_used; }
    bool IsHeld(u32 block) const { return block < kBlockCount && m_held[block]; }
    FsParticle* GetBlock(u32 block) { return &m_particles[block * kBlockSize]; }

private:
    FcParticlePool() = default;

    FsParticle m_particles[kBlockCount * kBlockSize];
    bool m_held[kBlockCount] = {};
    u32 m_cursor = 0;
    u32 m_used = 0;
};
