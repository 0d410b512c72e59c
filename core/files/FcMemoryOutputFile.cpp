#include "core/files/FcMemoryOutputFile.h"

#include "core/string/FcString.h"

#include <cstring>

FcMemoryOutputFile::FcMemoryOutputFile()
{
    SetRoom(kInitialRoom);
}

const FcString& FcMemoryOutputFile::GetName() const
{
    return FcString::GetEmpty();
}

bool FcMemoryOutputFile::Seek(u32 position)
{
    m_position = position < m_size ? position : m_size;
    return true;
}

bool FcMemoryOutputFile::Write(const void* data, u32 size)
{
    const u64 end = static_cast<u64>(m_position) + size;
    if (end > m_buffer.count) {
        const u64 room = static_cast<u64>(m_buffer.count) + size + kGrowthSlack;
        if (end > 0xFFFFFFFFu || room > 0xFFFFFFFFu || !SetRoom(static_cast<u32>(room))) {
            return false;
        }
    }
    if (size != 0) {
        std::memcpy(m_buffer.items + m_position, data, size);
    }
    m_position = static_cast<u32>(end);
    if (m_position > m_size) {
        m_size = m_position;
    }
    return true;
}

void FcMemoryOutputFile::Reset()
{
    m_size = 0;
    m_position = 0;
    // Short of memory, the smaller room stays; writes grow it when they need to.
    SetRoom(kInitialRoom);
}

bool FcMemoryOutputFile::SetRoom(u32 room)
{
    // The block at least doubles, so that a long stream of small writes
    // copies its bytes a few times, not once per write; short of memory,
    // just the room asked for.
    if (room > m_buffer.capacity) {
        const u64 doubled = static_cast<u64>(m_buffer.capacity) * 2;
        const u32 block = doubled > room && doubled <= 0xFFFFFFFFu ? static_cast<u32>(doubled) : room;
        if (!m_buffer.SetCapacity(block) && !m_buffer.SetCapacity(room)) {
            return false;
        }
    }
    m_buffer.count = room;
    return true;
}
