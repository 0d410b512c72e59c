/*
 * Passes the file calls on to m_inner and leaves one record in m_calls for each, whether the call
 * went through or was made to fail here. Open, Read, Write, SetPointer and Find set m_ownError
 * afresh, which lets GetLastError tell a failure made here from one of the inner calls. CountOf
 * and SizesOf then search the records by kind.
 */
#include "platform/files/CountingDiskCalls.h"

namespace platform {

DiskFile* CountingDiskCalls::Open(const std::string& path, DiskOpenMode mode)
{
    m_ownError = m_openError;
    // With an error set the inner calls are not reached, so even an open for writing creates or
    // truncates nothing.
    DiskFile* file = m_openError != 0 ? nullptr : m_inner.Open(path, mode);
    m_calls.push_back({Kind::Open, path, 0, 0, file != nullptr});
    return file;
}

bool CountingDiskCalls::Read(DiskFile* file, void* buffer, std::uint32_t count, std::uint32_t& done)
{
    ++m_reads;
    bool ok = false;
    done = 0;
    // m_failReadsFrom is a running total: after 3 reads, FailReadsFrom(2) stores 5, so the 4th
    // read still passes and the 5th fails.
    if (m_failReadsFrom != 0 && m_reads >= m_failReadsFrom) {
        m_ownError = kDiskErrorReadFault;
    } else {
        m_ownError = 0;
        ok = m_inner.Read(file, buffer, count, done);
    }
    m_calls.push_back({Kind::Read, {}, count, done, ok});
    return ok;
}

bool CountingDiskCalls::Write(DiskFile* file, const void* data, std::uint32_t count, std::uint32_t& done)
{
    m_ownError = 0;
    std::uint32_t allowed = count;
    if (m_limitWrites && allowed > m_writeRoom) {
        // The cast loses nothing, as the room is below a 32-bit count here.
        allowed = static_cast<std::uint32_t>(m_writeRoom);
    }
    bool ok = m_inner.Write(file, data, allowed, done);
    if (m_limitWrites) {
        m_writeRoom -= done;
    }
    // With room for 10 bytes, a write of 16 stores 10, reports done as 10 and fails; the next one
    // has room 0. If the inner write itself failed, its own error stands.
    if (ok && allowed < count) {
        ok = false;
        m_ownError = kDiskErrorDiskFull;
    }
    m_calls.push_back({Kind::Write, {}, count, done, ok});
    return ok;
}

std::int64_t CountingDiskCalls::SetPointer(DiskFile* file, std::uint32_t offset)
{
    m_ownError = 0;
    const std::int64_t moved = m_inner.SetPointer(file, offset);
    m_calls.push_back({Kind::SetPointer, {}, offset, 0, moved >= 0});
    return moved;
}

std::uint64_t CountingDiskCalls::GetSize(DiskFile* file)
{
    m_calls.push_back({Kind::GetSize, {}, 0, 0, true});
    return m_inner.GetSize(file);
}

bool CountingDiskCalls::GetTime(DiskFile* file, HostFileTime& time)
{
    const bool ok = m_inner.GetTime(file, time);
    m_calls.push_back({Kind::GetTime, {}, 0, 0, ok});
    return ok;
}

bool CountingDiskCalls::Commit(DiskFile* file)
{
    const bool ok = m_inner.Commit(file);
    m_calls.push_back({Kind::Commit, {}, 0, 0, ok});
    return ok;
}

void CountingDiskCalls::Close(DiskFile* file)
{
    m_calls.push_back({Kind::Close, {}, 0, 0, true});
    m_inner.Close(file);
}

bool CountingDiskCalls::Find(const std::string& pattern, std::vector<DiskEntry>& entries)
{
    m_ownError = 0;
    const bool ok = m_inner.Find(pattern, entries);
    // For Find the count is the number of entries found.
    m_calls.push_back({Kind::Find, pattern, static_cast<std::uint32_t>(entries.size()), 0, ok});
    return ok;
}

std::uint32_t CountingDiskCalls::GetLastError() const
{
    return m_ownError != 0 ? m_ownError : m_inner.GetLastError();
}

std::uint32_t CountingDiskCalls::GetSectorSize(const std::string& root)
{
    m_calls.push_back({Kind::GetSectorSize, root, 0, 0, true});
    return m_inner.GetSectorSize(root);
}

std::uint32_t CountingDiskCalls::CountOf(Kind kind) const
{
    std::uint32_t n = 0;
    for (const Call& call : m_calls) {
        n += call.kind == kind ? 1 : 0;
    }
    return n;
}

std::vector<std::uint32_t> CountingDiskCalls::SizesOf(Kind kind) const
{
    std::vector<std::uint32_t> sizes;
    for (const Call& call : m_calls) {
        if (call.kind == kind) {
            sizes.push_back(call.count);
        }
    }
    return sizes;
}

} // namespace platform
