#pragma once

#include "platform/files/DiskCalls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A stand-in for the file calls that passes each call on to other calls (the
// host backend by default) and keeps a record of it: which call, its path or
// size, and how it went. It can also make calls fail: every open with a given
// error, the reads from a given one on, and the writes once a given number of
// bytes has been stored (a disk that fills up). Put it in force with
// SetDiskCalls for the length of a test.
class CountingDiskCalls final : public DiskCalls {
public:
    enum class Kind { Open, Read, Write, SetPointer, GetSize, GetTime, Commit, Close, Find, GetSectorSize };

    struct Call {
        Kind kind;
        std::string path;        // Open, Find, GetSectorSize
        std::uint32_t count = 0; // bytes asked for (Read, Write) or the offset (SetPointer)
        std::uint32_t done = 0;  // bytes moved (Read, Write)
        bool ok = true;
    };

    explicit CountingDiskCalls(DiskCalls& inner) : m_inner(inner) {}
    CountingDiskCalls() : CountingDiskCalls(GetDiskCalls()) {}

    DiskFile* Open(const std::string& path, DiskOpenMode mode) override;
    bool Read(DiskFile* file, void* buffer, std::uint32_t count, std::uint32_t& done) override;
    bool Write(DiskFile* file, const void* data, std::uint32_t count, std::uint32_t& done) override;
    std::int64_t SetPointer(DiskFile* file, std::uint32_t offset) override;
    std::uint64_t GetSize(DiskFile* file) override;
    bool GetTime(DiskFile* file, HostFileTime& time) override;
    bool Commit(DiskFile* file) override;
    void Close(DiskFile* file) override;
    bool Find(const std::string& pattern, std::vector<DiskEntry>& entries) override;
    std::uint32_t GetLastError() const override;
    std::uint32_t GetSectorSize(const std::string& root) override;

    // Every open fails with this error (0: opens are passed on).
    void FailOpens(std::uint32_t error) { m_openError = error; }
    // The n-th read from now on and every later one fails (0: none).
    void FailReadsFrom(std::uint32_t n) { m_failReadsFrom = n == 0 ? 0 : m_reads + n; }
    // Writes store at most this many more bytes in all; a write beyond it
    // stores what fits and fails with a full disk.
    void SetWriteRoom(std::uint64_t bytes)
    {
        m_writeRoom = bytes;
        m_limitWrites = true;
    }

    const std::vector<Call>& GetCalls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    std::uint32_t CountOf(Kind kind) const;
    // The sizes asked for by the reads or the writes, in order.
    std::vector<std::uint32_t> SizesOf(Kind kind) const;

private:
    DiskCalls& m_inner;
    std::vector<Call> m_calls;
    std::uint32_t m_openError = 0;
    std::uint32_t m_reads = 0;
    std::uint32_t m_failReadsFrom = 0;
    std::uint64_t m_writeRoom = 0;
    bool m_limitWrites = false;
    std::uint32_t m_ownError = 0; // the last failure made here, else 0
};

} // namespace platform
