#pragma once

#include "core/CoreTypes.h"

class FiInputArchive;
class FiOutputArchive;

// The command stream that draws one triangle strip over a surface's
// vertices. Our platform's command for it is the strip's index list, kept
// in a block of the size the console's push-buffer compiler gives for the
// strip (CommandSize): small blocks in the engine heap, larger ones in
// physical memory, as the console placed them.
//
// Copies share the block: the last copy to be released frees it.
//
// Stored form: block "fsPushBuffer", a Nat32 index count and the indices as
// one Nat16 array, neither named.
struct fsPushBuffer {
    // Command blocks up to this size run from engine memory.
    static constexpr u32 kEngineMemoryLimit = 2540;

    fsPushBuffer() = default;
    fsPushBuffer(const fsPushBuffer& other);
    fsPushBuffer& operator=(const fsPushBuffer& other);
    ~fsPushBuffer();

    // The bytes the console's compiler emits for a strip of that many
    // indices: the begin command (method word and primitive type), the
    // indices two to a word behind one method word per 2,047 words, and the
    // end command (method word and 0): 16 + 4 × ceil(n / 2) + 4 × the
    // number of method words.
    static u32 CommandSize(u32 indexCount);
    // Whether a block of that size takes physical memory.
    static bool TakesPhysicalMemory(u32 commandSize) { return commandSize > kEngineMemoryLimit; }

    // Compiles the strip; false (the buffer then empty) for fewer than three
    // indices or without memory.
    bool Build(u32 indexCount, const u16* indices);
    void Release();

    u32 GetIndexCount() const { return m_indexCount; }
    const u16* GetIndices() const { return m_indices; }
    u32 GetCommandSize() const { return m_size; }
    bool InPhysicalMemory() const { return m_physical; }
    // The largest index, 0 for an empty buffer.
    u16 GetLargestIndex() const;

private:
    void Share(const fsPushBuffer& other);

    u8* m_block = nullptr;
    u16* m_indices = nullptr;
    u32 m_indexCount = 0;
    u32 m_size = 0;
    bool m_physical = false;
    u32* m_shares = nullptr;
};

FiOutputArchive& Write(FiOutputArchive& archive, const fsPushBuffer& buffer);
FiInputArchive& Read(FiInputArchive& archive, fsPushBuffer& buffer);
