/*
 * Remembers the vertex program selected last, so that selecting it again sends nothing, and lists
 * the programs used so far without duplicates. Reset clears both and sends nothing itself. The
 * next valid Select then reaches the device if one is attached.
 */
#include "graphics/xbox/renderer/VertexProgramCache.h"

#include "graphics/xbox/renderer/RenderStateCache.h"

VertexProgramCache& VertexProgramCache::Instance()
{
    static VertexProgramCache s_cache;
    return s_cache;
}

void VertexProgramCache::Init()
{
    Reset();
}

void VertexProgramCache::Reset()
{
    m_residentCount = 0;
    m_current = kNone;
}

bool VertexProgramCache::IsResident(u32 program) const
{
    for (u32 i = 0; i < m_residentCount; ++i) {
        if (m_resident[i] == program) {
            return true;
        }
    }
    return false;
}

void VertexProgramCache::Preload(u32 program)
{
    if (program < kBuiltInPrograms && !IsResident(program) && m_residentCount < kBuiltInPrograms) {
        m_resident[m_residentCount++] = program;
    }
}

bool VertexProgramCache::Select(u32 program)
{
    if (program >= kBuiltInPrograms) {
        return false;
    }
    Preload(program);
    if (m_current != program) {
        // Recorded even with no device, so selecting the same program after one is attached needs
        // a Reset first to be sent.
        m_current = program;
        if (platform::GraphicsDevice* device = RenderStateCache::Instance().GetDevice()) {
            device->SetVertexProgram(program);
        }
    }
    return true;
}
