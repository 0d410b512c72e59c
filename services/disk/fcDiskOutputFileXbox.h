#pragma once

#include "core/files/FiOutputFile.h"
#include "core/string/FcString.h"
#include "platform/files/DiskCalls.h"

// A disk file open for writing (created or truncated). Writes collect in a
// 32 KB buffer that goes to the device when it is full, before every seek and
// at the close. A failed device write loses what the buffer held: that write
// answers false, and so does every later write, seek and Close, since the
// file is then incomplete. When only the destructor could see the failure, it
// is reported on standard error.
class fcDiskOutputFileXbox : public FiOutputFile {
public:
    static constexpr u32 kBufferSize = 32768;

    // Takes over an open native file; name is the full console path.
    fcDiskOutputFileXbox(platform::DiskCalls& calls, platform::DiskFile* file, const FcString& name);
    ~fcDiskOutputFileXbox() override;
    fcDiskOutputFileXbox(const fcDiskOutputFileXbox&) = delete;
    fcDiskOutputFileXbox& operator=(const fcDiskOutputFileXbox&) = delete;

    u32 GetSize() const override { return m_size; }
    u32 Tell() const override { return m_position; }
    bool IsEnd() const override { return m_position >= m_size; }
    const FcString& GetName() const override { return m_name; }
    // Writes out the buffer, then moves to the smaller of position and the
    // size: a writer cannot seek past what it has written.
    bool Seek(u32 position) override;
    bool Write(const void* data, u32 size) override;
    // Writes out what the buffer holds, puts the file in the old one's
    // place (whole, or not at all) and closes it; false when any write since
    // the open failed (a full disk, say), and then the old file stays.
    bool Close() override;

private:
    // Writes the buffered bytes to the device; true when there were none or
    // they were all stored.
    bool WriteOut();

    platform::DiskCalls& m_calls;
    platform::DiskFile* m_file;
    FcString m_name;
    u32 m_size = 0;
    u32 m_position = 0;
    // Bytes in the buffer since it was last written out: the cursor, which
    // is also the end of what is dirty (a seek writes the buffer out first).
    u32 m_buffered = 0;
    bool m_failed = false;
    bool m_closed = false;
    u8 m_buffer[kBufferSize];
};
