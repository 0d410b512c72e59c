#include "services/disk/fcDiskInputFileXbox.h"

#include "core/fatal/FatalDiscError.h"

#include <cstdint>
#include <cstring>
#include <new>

FsFileTime ToFileTime(const platform::HostFileTime& time)
{
    FsFileTime result;
    result.year = time.year;
    result.month = time.month;
    result.day = time.day;
    result.hour = time.hour;
    result.minute = time.minute;
    result.second = time.second;
    return result;
}

fcDiskInputFileXbox* fcDiskInputFileXbox::Open(const std::string& hostPath, const FcString& name)
{
    fcDiskInputFileXbox* file = new (std::nothrow) fcDiskInputFileXbox(name);
    if (file == nullptr) {
        return nullptr;
    }
    if (!file->m_file.Open(hostPath, platform::HostFile::Mode::Read) || file->m_file.Size() > 0xFFFFFFFFu) {
        delete file;
        return nullptr;
    }
    file->m_length = static_cast<u32>(file->m_file.Size());
    return file;
}

void fcDiskInputFileXbox::GetTime(FsFileTime& out) const
{
    platform::HostFileTime time;
    if (m_file.Time(time)) {
        out = ToFileTime(time);
    }
}

bool fcDiskInputFileXbox::Seek(u32 position)
{
    const u32 target = position < m_length ? position : m_length;
    if (target == m_position) {
        return true;
    }
    if (target >= m_windowOffset && target - m_windowOffset < m_windowBytes) {
        m_position = target;
        return true;
    }
    const u32 sectorStart = target - target % kSectorSize;
    if (!m_file.Seek(sectorStart)) {
        return false;
    }
    m_position = target;
    Refill(target);
    return true;
}

bool fcDiskInputFileXbox::Read(void* buffer, u32 size)
{
    if (size > m_length - m_position) {
        return false;
    }
    u8* out = static_cast<u8*>(buffer);
    while (size > 0) {
        if (m_position < m_windowOffset || m_position - m_windowOffset >= m_windowBytes) {
            const bool aligned = (reinterpret_cast<std::uintptr_t>(out) & 3u) == 0;
            if (aligned && size >= kDirectReadMinimum && m_position % kSectorSize == 0) {
                const u32 direct = size - size % kSectorSize;
                DeviceRead(m_position, out, direct);
                out += direct;
                m_position += direct;
                size -= direct;
                if (size == 0) {
                    break;
                }
            }
            Refill(m_position);
        }
        const u32 offset = m_position - m_windowOffset;
        const u32 available = m_windowBytes - offset;
        const u32 count = size < available ? size : available;
        std::memcpy(out, m_window + offset, count);
        out += count;
        m_position += count;
        size -= count;
    }
    return true;
}

void fcDiskInputFileXbox::Refill(u32 position)
{
    const u32 sectorStart = position - position % kSectorSize;
    const u32 left = m_length - sectorStart;
    const u32 bytes = left < kWindowSize ? left : kWindowSize;
    // Emptied first, so that nothing stale is served if the read never returns.
    m_windowBytes = 0;
    m_windowOffset = sectorStart;
    DeviceRead(sectorStart, m_window, bytes);
    m_windowBytes = bytes;
}

void fcDiskInputFileXbox::DeviceRead(u32 offset, void* buffer, u32 size)
{
    if (size == 0) {
        return;
    }
    ++m_deviceReads;
    if ((m_file.Tell() != offset && !m_file.Seek(offset)) || !m_file.Read(buffer, size)) {
        ShowFatalDiscErrorInLanguage();
    }
}
