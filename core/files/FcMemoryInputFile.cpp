/*
 * Serves reads by copying from the caller's block at a position kept between 0 and the size, which
 * the subtraction in Read relies on.
 */
#include "core/files/FcMemoryInputFile.h"

#include "core/string/FcString.h"

#include <cstring>

FcMemoryInputFile::FcMemoryInputFile(const void* data, u32 size)
    : m_data(static_cast<const u8*>(data)), m_size(data != nullptr ? size : 0)
{
}

const FcString& FcMemoryInputFile::GetName() const
{
    return FcString::GetEmpty();
}

bool FcMemoryInputFile::Seek(u32 position)
{
    m_position = position < m_size ? position : m_size;
    return true;
}

bool FcMemoryInputFile::Read(void* buffer, u32 size)
{
    // Compared without adding, so that no size can wrap past the end.
    if (size > m_size - m_position) {
        return false;
    }
    // A null block gets here with size 0, and memcpy must not be given a null pointer even then.
    if (size != 0) {
        std::memcpy(buffer, m_data + m_position, size);
    }
    m_position += size;
    return true;
}
