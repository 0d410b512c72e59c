/*
 * Serves reads of any size and position from a device that is read in whole sectors, through a
 * window of buffered sectors. Read copies from the window, refills it when it is used up, and
 * sends large aligned requests straight to the caller's buffer. The window's bytes end where
 * m_nextSector begins, and Seek, Refill and the direct path all rely on that. After a failure
 * Abandon marks the device pointer as lost, and the next Seek or non-empty Read sets it again.
 */
#include "services/disk/fcDiskInputFileXbox.h"

#include "core/fatal/FatalDiscError.h"

#include <cstdint>
#include <cstring>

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

// Takes over the open file. The sector count rounds up by testing the remainder, so three full
// sectors and one byte make four, and no sum can overflow for lengths near the 32-bit limit.
fcDiskInputFileXbox::fcDiskInputFileXbox(platform::DiskCalls& calls, platform::DiskFile* file, const FcString& name,
                                         u32 length, bool fatalOnError)
    : m_calls(calls),
      m_file(file),
      m_name(name),
      m_length(length),
      m_sectorCount(length / kSectorSize + (length % kSectorSize != 0 ? 1 : 0)),
      m_fatalOnError(fatalOnError)
{
}

fcDiskInputFileXbox::~fcDiskInputFileXbox()
{
    m_calls.Close(m_file);
}

void fcDiskInputFileXbox::GetTime(FsFileTime& out) const
{
    platform::HostFileTime time;
    if (m_calls.GetTime(m_file, time)) {
        out = ToFileTime(time);
    }
}

// A position beyond the end is cut to the length and still succeeds. That keeps m_position at or
// below m_length, which the subtraction in Read depends on.
bool fcDiskInputFileXbox::Seek(u32 position)
{
    const u32 target = position < m_length ? position : m_length;
    if (target == m_position && !m_pointerLost) {
        return true;
    }
    // The window holds the file's bytes from this offset on.
    const u32 windowStart = m_nextSector * kSectorSize - m_windowEnd;
    m_position = target;
    // The first comparison keeps the unsigned subtraction from wrapping. With sectors 4 and 5
    // buffered, m_nextSector is 6 and the window starts at sector 4; targets inside it need no
    // device call.
    if (!m_pointerLost && target >= windowStart && target - windowStart < m_windowEnd) {
        m_cursor = target - windowStart;
        return true;
    }
    return MoveToPosition();
}

bool fcDiskInputFileXbox::MoveToPosition()
{
    const u32 sector = m_position / kSectorSize;
    m_cursor = m_windowEnd = 0;
    // Marked as lost before the attempt, so a failed SetPointer leaves the mark in place and a
    // later call tries again.
    m_pointerLost = true;
    if (m_calls.SetPointer(m_file, sector * kSectorSize) != static_cast<s64>(sector) * kSectorSize) {
        return false;
    }
    m_nextSector = sector;
    m_pointerLost = false;
    if (!Refill()) {
        return Abandon(m_position);
    }
    return true;
}

bool fcDiskInputFileXbox::Read(void* buffer, u32 size)
{
    // All or nothing: a request reaching past the end fails before a byte is copied, and the
    // position stays.
    if (size > m_length - m_position) {
        return false;
    }
    const u32 start = m_position;
    if (m_pointerLost && size > 0 && !MoveToPosition()) {
        return Abandon(start);
    }
    u8* out = static_cast<u8*>(buffer);
    u32 remaining = size;
    while (remaining > 0) {
        // A used-up window means the position is on the boundary of m_nextSector, so a direct read
        // can begin here without moving the pointer.
        if (m_cursor == m_windowEnd) {
            const bool aligned = (reinterpret_cast<std::uintptr_t>(out) & 3u) == 0;
            if (aligned && remaining >= kDirectReadMinimum) {
                // Rounded down to whole sectors, so it never writes past the caller's buffer; the
                // rest comes through the window.
                const u32 direct = remaining / kSectorSize * kSectorSize;
                if (!DeviceRead(out, direct, direct)) {
                    return Abandon(start);
                }
                out += direct;
                m_position += direct;
                remaining -= direct;
                m_nextSector += direct / kSectorSize;
            }
            if (!Refill()) {
                return Abandon(start);
            }
        }
        // A direct read may have met the whole request. At the end of the file the window is then
        // empty, and without this exit the test below would turn a complete read into a failure.
        if (remaining == 0) {
            break;
        }
        const u32 available = m_windowEnd - m_cursor;
        if (available == 0) {
            return Abandon(start); // the file ended early: never loop on it
        }
        const u32 count = remaining < available ? remaining : available;
        std::memcpy(out, m_window + m_cursor, count);
        m_cursor += count;
        out += count;
        m_position += count;
        remaining -= count;
    }
    return true;
}

bool fcDiskInputFileXbox::Refill()
{
    const u32 left = m_sectorCount > m_nextSector ? m_sectorCount - m_nextSector : 0;
    const u32 sectors = left < kWindowSectors ? left : kWindowSectors;
    // The cursor lands where the position is in the first sector read.
    m_cursor = m_position - m_nextSector * kSectorSize;
    m_windowEnd = 0;
    // Being at the end is a success with an empty window, so seeking to the end works.
    if (sectors == 0) {
        m_cursor = 0;
        return true;
    }
    // The last sector of a file may be short; what the file holds must come.
    const u32 bytes = sectors * kSectorSize;
    // With 100 bytes left in the file, a whole sector is requested but 100 bytes are enough.
    const u32 held = m_length - m_nextSector * kSectorSize;
    if (!DeviceRead(m_window, bytes, held < bytes ? held : bytes)) {
        return false;
    }
    m_nextSector += sectors;
    // The window may count padding behind a short last sector; the length check in Read keeps it
    // from being handed out.
    m_windowEnd = bytes;
    return true;
}

bool fcDiskInputFileXbox::DeviceRead(void* buffer, u32 size, u32 expected)
{
    u32 done = 0;
    // A call that succeeds but delivers fewer bytes than expected counts as a failure too.
    if (m_calls.Read(m_file, buffer, size, done) && done >= expected) {
        return true;
    }
    if (m_fatalOnError) {
        ShowFatalDiscErrorInLanguage();
    }
    return false;
}

// Returns the position to where the request began and drops the window, since the device pointer
// may be anywhere. The result is constantly false so that callers can return it directly.
bool fcDiskInputFileXbox::Abandon(u32 start)
{
    m_position = start;
    m_cursor = m_windowEnd = 0;
    m_pointerLost = true;
    return false;
}
