#pragma once

#include "core/CoreTypes.h"
#include "graphics/xbox/resources/D3DVERTEXATTRIBUTEFORMAT.h"

#include <vector>

// Keeps vertex programs resident in the processor's program memory of 136
// instruction slots. Entries lie back to back: each starts where the one
// before ends. A program not resident is loaded after the newest one; when
// it does not fit there, the newest programs are discarded until it does.
// A selection reaches the processor only when the program or the input
// format differs from the last.
//
// A compiled program: the 16-bit type word 0x2078, a 16-bit instruction
// count, then four words per instruction (as the first word
// 0x2078 | count << 16). Programs are known by their address.
//
// The built-in programs 0-20 are the platform's, each with its instruction
// count (their length in program memory) and its input format.
class fcVertexProgramCache {
public:
    static constexpr u32 kEntries = 34;
    static constexpr u32 kSlots = platform::kVertexProgramSlots;
    static constexpr u32 kBuiltInPrograms = 21;

    static fcVertexProgramCache& Get();

    // Rebuilds the built-in table and empties every entry.
    void Reset();
    // Makes program current (see above). False, with nothing sent, for a
    // null program, an instruction count of 0 or above 136, or a program
    // whose first word is not the type word.
    bool Select(const u32* program, u32 instructions, const D3DVERTEXATTRIBUTEFORMAT* format);
    // False for a number that is not a built-in program.
    bool SelectBuiltIn(u32 index);
    // The program of one built-in entry with the input format of another.
    bool SelectBuiltInWithLayout(u32 program, u32 layout);

    // Forgets a program whose words are about to be freed, with every
    // program loaded after it (their slots stay as they were in memory).
    void Discard(const u32* program);

    u32 GetBuiltInInstructions(u32 index) const;
    const u32* GetBuiltInProgram(u32 index) const;
    const D3DVERTEXATTRIBUTEFORMAT* GetBuiltInFormat(u32 index) const;

    // The resident programs, oldest first, with their start slots.
    u32 GetResidentCount() const { return m_end; }
    const u32* GetResidentProgram(u32 entry) const { return entry < m_end ? m_entries[entry].program : nullptr; }
    u32 GetStartSlot(u32 entry) const { return entry <= m_end ? m_entries[entry].start : 0; }
    // The slot at which the next program would go.
    u32 GetEndSlot() const { return m_entries[m_end].start; }
    bool IsResident(const u32* program) const;
    bool IsBuiltInResident(u32 index) const;
    // The current program, null when none.
    const u32* GetCurrent() const { return m_current < m_end ? m_entries[m_current].program : nullptr; }

private:
    fcVertexProgramCache();

    struct sEntry {
        const u32* program = nullptr;
        u32 start = 0;
    };
    struct sBuiltIn {
        u32 instructions = 0;
        std::vector<u32> words;
        D3DVERTEXATTRIBUTEFORMAT format;
    };

    static constexpr u32 kNone = 0xFFFFFFFFu;

    sEntry m_entries[kEntries];
    u32 m_current = kNone;
    u32 m_end = 0;
    const D3DVERTEXATTRIBUTEFORMAT* m_lastFormat = nullptr;
    sBuiltIn m_builtIn[kBuiltInPrograms];
};
