#pragma once

#include "core/files/FiInputFile.h"
#include "core/string/FcString.h"
#include "core/time/FsFileTime.h"
#include "platform/files/HostFile.h"

#include <string>

// A disk file open for reading. The disc delivers whole 2048-byte sectors, so
// the stream reads 16 sectors at a time into a window and serves small reads
// from it; a large read into 4-byte-aligned memory, made while the position
// stands on a sector boundary, goes straight to the device in whole sectors.
// Content reading never sees a device error: a failed device read shows the
// fatal disc screen, which does not return.
class fcDiskInputFileXbox : public FiInputFile {
public:
    static constexpr u32 kSectorSize = 2048;
    static constexpr u32 kWindowSectors = 16;
    static constexpr u32 kWindowSize = kSectorSize * kWindowSectors;
    // Reads of at least this many bytes skip the window.
    static constexpr u32 kDirectReadMinimum = kSectorSize * (kWindowSectors + 1);

    // Opens the host file; null when it cannot be opened, is not a plain file
    // or is too long for 32-bit positions. name is the full console path.
    static fcDiskInputFileXbox* Open(const std::string& hostPath, const FcString& name);

    u32 GetSize() const override { return m_length; }
    // The last-write time; the record stays as it is when the device has none.
    void GetTime(FsFileTime& out) const override;
    u32 Tell() const override { return m_position; }
    bool IsEnd() const override { return m_position >= m_length; }
    const FcString& GetName() const override { return m_name; }
    // The position becomes the smaller of position and the length; a move
    // inside the window costs no device call. False when the device cannot
    // move there (the position then stays).
    bool Seek(u32 position) override;
    // False, with nothing read, when the bytes run past the end of the file.
    bool Read(void* buffer, u32 size) override;

    // Device reads made so far (tests see which reads reach the device).
    u32 GetDeviceReadCount() const { return m_deviceReads; }

private:
    explicit fcDiskInputFileXbox(const FcString& name) : m_name(name) {}

    // Fills the window from the sector that holds position.
    void Refill(u32 position);
    // Exactly size bytes at offset, or the fatal disc screen.
    void DeviceRead(u32 offset, void* buffer, u32 size);

    platform::HostFile m_file;
    FcString m_name;
    u32 m_length = 0;
    u32 m_position = 0;
    // The window holds the file's bytes from m_windowOffset (a sector start)
    // on; m_windowBytes of them are valid.
    u32 m_windowOffset = 0;
    u32 m_windowBytes = 0;
    u32 m_deviceReads = 0;
    alignas(16) u8 m_window[kWindowSize];
};

// A file time of the host as the engine's calendar record.
FsFileTime ToFileTime(const platform::HostFileTime& time);
