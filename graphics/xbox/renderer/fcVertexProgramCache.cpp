/*
 * Manages program memory as a stack of entries lying back to back, and sends loads and selections
 * only when something changed. Select does the work; the built-in selections hand it words and
 * formats from a table that Reset builds, and the constructor runs Reset so that the table exists
 * before the first selection. The entry at m_end is a marker whose start is the first free slot.
 * Programs and formats are both compared by address.
 */
#include "graphics/xbox/renderer/fcVertexProgramCache.h"

#include "graphics/xbox/renderer/RenderStateCache.h"
#include "platform/graphics/VertexProgramWords.h"

using namespace platform;

namespace {

// The built-in programs' instruction counts.
constexpr u32 kInstructions[fcVertexProgramCache::kBuiltInPrograms] = {
    7, 9, 8, 19, 12, 54, 28, 19, 7, 6, 34, 8, 3, 6, 6, 26, 6, 8, 19, 28, 12,
};

// Position fills bytes 0 to 11 and the colour 12 to 15, so the coordinates start at 16 and a
// vertex takes 24 bytes.
void PositionColourUv(D3DVERTEXATTRIBUTEFORMAT& f)
{
    f.Set(0, 0, 0, AttributeFloat3);
    f.Set(2, 0, 12, AttributeColour);
    f.Set(4, 0, 16, AttributeFloat2);
}

void PositionUv(D3DVERTEXATTRIBUTEFORMAT& f)
{
    f.Set(0, 0, 0, AttributeFloat3);
    f.Set(4, 0, 12, AttributeFloat2);
}

void PositionNormalTwoUv(D3DVERTEXATTRIBUTEFORMAT& f)
{
    f.Set(0, 0, 0, AttributeFloat3);
    f.Set(1, 0, 12, AttributeNormPacked3);
    f.Set(4, 0, 16, AttributeFloat2);
    f.Set(5, 0, 24, AttributeFloat2);
}

// The first 24 bytes match PositionColourUv; a packed normal and a second coordinate pair follow,
// 36 bytes in all.
void PositionColourUvNormalUv(D3DVERTEXATTRIBUTEFORMAT& f)
{
    f.Set(0, 0, 0, AttributeFloat3);
    f.Set(2, 0, 12, AttributeColour);
    f.Set(4, 0, 16, AttributeFloat2);
    f.Set(1, 0, 24, AttributeNormPacked3);
    f.Set(5, 0, 28, AttributeFloat2);
}

// An 8-byte position, then four coordinate pairs for registers 4 to 7 at offsets 8, 16, 24 and 32.
void ScreenQuad(D3DVERTEXATTRIBUTEFORMAT& f)
{
    f.Set(0, 0, 0, AttributeFloat2);
    for (u32 k = 0; k < 4; ++k) {
        f.Set(4 + k, 0, 8 + 8 * k, AttributeFloat2);
    }
}

// The input formats of the built-in programs; registers not set are unused.
void BuildFormat(u32 index, D3DVERTEXATTRIBUTEFORMAT& f)
{
    // The cases below only add registers, so the format has to start out cleared.
    f = D3DVERTEXATTRIBUTEFORMAT{};
    switch (index) {
    case 0:
    case 1:
        f.Set(0, 0, 0, AttributeFloat3);
        f.Set(2, 0, 12, AttributeFloat4);
        f.Set(4, 0, 28, AttributeFloat2);
        break;
    case 2:
    case 17:
        PositionUv(f);
        break;
    case 3:
    case 10:
        f.Set(0, 0, 0, AttributeFloat3);
        f.Set(1, 0, 12, AttributeNormPacked3);
        f.Set(4, 0, 16, AttributeFloat2);
        break;
    case 4:
    case 13:
    case 20:
        PositionColourUv(f);
        break;
    case 5:
        f.Set(0, 0, 0, AttributeFloat3);
        f.Set(1, 0, 12, AttributeNormPacked3);
        f.Set(8, 0, 16, AttributeShort2);
        f.Set(9, 0, 20, AttributePByte2);
        f.Set(4, 0, 22, AttributeFloat2);
        f.Set(5, 0, 30, AttributeFloat2);
        // Streams 1 to 3 each bring two packed vectors: t = 2 fills registers 14 and 15 from
        // stream 3, at offsets 0 and 4.
        for (u32 t = 0; t < 3; ++t) {
            f.Set(10 + 2 * t, 1 + t, 0, AttributeNormPacked3);
            f.Set(11 + 2 * t, 1 + t, 4, AttributeNormPacked3);
        }
        break;
    case 6:
    case 19:
        PositionNormalTwoUv(f);
        break;
    case 7:
    case 18:
        PositionColourUvNormalUv(f);
        break;
    case 8:
    case 9:
        ScreenQuad(f);
        break;
    case 11:
        f.Set(0, 0, 0, AttributeFloat3);
        f.Set(2, 0, 12, AttributeColour);
        f.Set(4, 0, 16, AttributePByte4);
        break;
    case 12:
        f.Set(0, 0, 0, AttributeFloat4);
        break;
    case 14:
        f.Set(0, 0, 0, AttributeFloat3);
        break;
    case 15:
        f.Set(0, 0, 0, AttributeFloat2);
        break;
    case 16:
        PositionColourUv(f);
        f.Set(5, 0, 24, AttributeFloat2);
        break;
    default:
        break;
    }
}

} // namespace

fcVertexProgramCache& fcVertexProgramCache::Get()
{
    static fcVertexProgramCache s_cache;
    return s_cache;
}

fcVertexProgramCache::fcVertexProgramCache()
{
    Reset();
}

void fcVertexProgramCache::Reset()
{
    for (u32 i = 0; i < kBuiltInPrograms; ++i) {
        sBuiltIn& b = m_builtIn[i];
        // The words are made once and kept, so addresses handed out by GetBuiltInProgram stay
        // valid across resets.
        if (b.words.empty()) {
            b.words = BuiltInVertexProgramWords(i, kInstructions[i]);
        }
        // The count as the program's header gives it.
        b.instructions = b.words[0] >> 16;
        BuildFormat(i, b.format);
    }
    for (sEntry& e : m_entries) {
        e = sEntry{};
    }
    m_current = kNone;
    m_end = 0;
    m_lastFormat = nullptr;
}

// Finds the program or loads it, then sends its start slot, together with the format only when the
// format pointer changed. A format edited in place under the same address is not sent again.
bool fcVertexProgramCache::Select(const u32* program, u32 instructions, const D3DVERTEXATTRIBUTEFORMAT* format)
{
    if (program == nullptr || instructions == 0 || instructions > kSlots || (program[0] & 0xFFFFu) != kVertexProgramType) {
        return false;
    }
    GraphicsDevice* device = RenderStateCache::Instance().GetDevice();
    const bool changed = m_current == kNone || m_entries[m_current].program != program;
    if (changed) {
        u32 found = kNone;
        for (u32 i = 0; i < m_end; ++i) {
            if (m_entries[i].program == program) {
                found = i;
                break;
            }
        }
        if (found != kNone) {
            m_current = found;
        } else {
            // Step back over the newest programs until this one fits in the
            // slots after it, and an entry stays for the end marker.
            u32 at = m_end;
            // The marker is tried first. With 12 instructions the start may be at most 136 - 12 =
            // 124, so a marker at 130 sends the search back to the newest program that starts at
            // 124 or below. Entry 0 starts at slot 0, where any accepted count fits, so the loop
            // ends with a usable place.
            while (at > 0 && (m_entries[at].start > kSlots - instructions || at + 1 >= kEntries)) {
                --at;
            }
            if (device != nullptr) {
                device->LoadVertexProgram(m_entries[at].start, program, instructions);
            }
            m_entries[at].program = program;
            m_current = at;
            // Programs from the chosen entry on are forgotten here, since their slots may be
            // overwritten. The new marker then starts after this program: 7 instructions loaded at
            // slot 0 put it at slot 7.
            m_end = at + 1;
            m_entries[m_end].program = nullptr;
            m_entries[m_end].start = m_entries[at].start + instructions;
        }
    }
    const u32 slot = m_entries[m_current].start;
    if (format != m_lastFormat) {
        m_lastFormat = format;
        if (device != nullptr) {
            VertexAttributeFormat f;
            // A null format sends the attribute format as it is default-made.
            if (format != nullptr) {
                format->ToPlatform(f);
            }
            device->SelectVertexProgram(slot, &f);
        }
    } else if (changed && device != nullptr) {
        device->SelectVertexProgram(slot, nullptr);
    }
    return true;
}

bool fcVertexProgramCache::SelectBuiltIn(u32 index)
{
    return SelectBuiltInWithLayout(index, index);
}

bool fcVertexProgramCache::SelectBuiltInWithLayout(u32 program, u32 layout)
{
    if (program >= kBuiltInPrograms || layout >= kBuiltInPrograms) {
        return false;
    }
    const sBuiltIn& b = m_builtIn[program];
    // The format goes in by address, so switching between two built-in layouts sends a format even
    // when both describe the same input.
    return Select(b.words.data(), b.instructions, &m_builtIn[layout].format);
}

u32 fcVertexProgramCache::GetBuiltInInstructions(u32 index) const
{
    return index < kBuiltInPrograms ? m_builtIn[index].instructions : 0;
}

const u32* fcVertexProgramCache::GetBuiltInProgram(u32 index) const
{
    return index < kBuiltInPrograms ? m_builtIn[index].words.data() : nullptr;
}

const D3DVERTEXATTRIBUTEFORMAT* fcVertexProgramCache::GetBuiltInFormat(u32 index) const
{
    return index < kBuiltInPrograms ? &m_builtIn[index].format : nullptr;
}

bool fcVertexProgramCache::IsResident(const u32* program) const
{
    for (u32 i = 0; i < m_end; ++i) {
        if (m_entries[i].program == program) {
            return true;
        }
    }
    return false;
}

bool fcVertexProgramCache::IsBuiltInResident(u32 index) const
{
    return index < kBuiltInPrograms && IsResident(m_builtIn[index].words.data());
}

// The entry found keeps its start and becomes the end marker. With programs at slots 0, 7 and 16,
// discarding the second leaves one resident and the next load goes to slot 7.
void fcVertexProgramCache::Discard(const u32* program)
{
    for (u32 i = 0; i < m_end; ++i) {
        if (m_entries[i].program == program) {
            m_end = i;
            m_entries[i].program = nullptr;
            // An index at or past the cut would name a forgotten program; with none current, the
            // next Select searches or loads afresh, even if new words reuse the old address.
            if (m_current != kNone && m_current >= i) {
                m_current = kNone;
            }
            return;
        }
    }
}
