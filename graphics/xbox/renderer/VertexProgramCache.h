#pragma once

#include "core/CoreTypes.h"

// Which built-in vertex programs are resident, and which one is current.
// Selecting a program makes it current, loading it first when it is not
// resident; Reset empties the cache, Preload makes a program resident
// without selecting it. The device preloads the programs every frame uses.
class VertexProgramCache {
public:
    static constexpr u32 kBuiltInPrograms = 21;
    static constexpr u32 kNone = 0xFFFFFFFFu;

    static VertexProgramCache& Instance();

    void Init();
    void Reset();
    void Preload(u32 program);
    // False for a number that is not a built-in program.
    bool Select(u32 program);

    bool IsResident(u32 program) const;
    u32 GetCurrent() const { return m_current; }
    // The programs made resident since the last Reset, in order.
    u32 GetResidentCount() const { return m_residentCount; }
    u32 GetResident(u32 index) const { return index < m_residentCount ? m_resident[index] : kNone; }

private:
    u32 m_resident[kBuiltInPrograms] = {};
    u32 m_residentCount = 0;
    u32 m_current = kNone;
};
