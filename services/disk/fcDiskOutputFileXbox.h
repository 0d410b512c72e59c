#pragma once

#include "core/files/FiOutputFile.h"
#include "core/string/FcString.h"
#include "platform/files/HostFile.h"

#include <string>

// A disk file open for writing (created or truncated). Writes collect in a
// 32 KB buffer that goes to the device when it is full, before every seek and
// at the close. A failed device write loses what the buffer held: that write
// answers false, and so does every later write and Close, since the file is
// then incomplete. When only the destructor could see the failure, it is
// reported on standard error.
class fcDiskOutputFileXbox : public FiOutputFile {
public:
    static constexpr u32 kBufferSize = 32768;

    // Opens (creates or truncates) the host file; null when it cannot be
    // opened. name is the full console path.
    static fcDiskOutputFileXbox* Open(const std::string& hostPath, const FcString& name);
    ~fcDiskOutputFileXbox() override;

    u32 GetSize() const override { return m_size; }
    u32 Tell() const override { return m_position; }
    bool IsEnd() const override { return m_position >= m_size; }
    const FcString& GetName() const override { return m_name; }
    // Writes out the buffer, then moves to the smaller of position and the
    // size: a writer cannot seek past what it has written.
    bool Seek(u32 position) override;
    bool Write(const void* data, u32 size) override;
    bool Close() override;

    // Device writes made so far.
    u32 GetDeviceWriteCount() const { return m_deviceWrites; }

private:
    explicit fcDiskOutputFileXbox(const FcString& name) : m_name(name) {}

    // Writes the buffered bytes to the device; true when there were none or
    // they were stored.
    bool WriteOut();

    platform::HostFile m_file;
    FcString m_name;
    u32 m_size = 0;
    u32 m_position = 0;
    u32 m_buffered = 0;
    u32 m_deviceWrites = 0;
    bool m_failed = false;
    bool m_closed = false;
    u8 m_buffer[kBufferSize];
};
