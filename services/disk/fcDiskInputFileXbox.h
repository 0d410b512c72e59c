#pragma once

#include "core/files/FiInputFile.h"
#include "core/string/FcString.h"
#include "core/time/FsFileTime.h"
#include "platform/files/DiskCalls.h"

// A disk file open for reading. The disc delivers whole 2048-byte sectors, so
// the stream reads up to 16 sectors at a time into a window and serves reads
// from it; a large read into 4-byte-aligned memory, made when the window is
// used up, goes straight to the device in whole sectors and only its tail
// passes through the window. A move inside the window costs no device call.
//
// The stream never reads past the end of the file: such a read answers
// false. A device failure on the game disc shows the fatal disc screen (the
// content must be there); on the other drives the read answers false, with
// the position where it was.
class fcDiskInputFileXbox : public FiInputFile {
public:
    static constexpr u32 kSectorSize = 2048;
    static constexpr u32 kWindowSectors = 16;
    static constexpr u32 kWindowSize = kSectorSize * kWindowSectors;
    // Reads of at least this many bytes skip the window.
    static constexpr u32 kDirectReadMinimum = kSectorSize * (kWindowSectors + 1);

    // Takes over an open native file of the given length; name is the full
    // console path. fatalOnError: the file is on the game disc.
    fcDiskInputFileXbox(platform::DiskCalls& calls, platform::DiskFile* file, const FcString& name, u32 length,
                        bool fatalOnError);
    ~fcDiskInputFileXbox() override;
    fcDiskInputFileXbox(const fcDiskInputFileXbox&) = delete;
    fcDiskInputFileXbox& operator=(const fcDiskInputFileXbox&) = delete;

    u32 GetSize() const override { return m_length; }
    // The last-write time; the record stays as it is when the device has none.
    void GetTime(FsFileTime& out) const override;
    u32 Tell() const override { return m_position; }
    bool IsEnd() const override { return m_position >= m_length; }
    const FcString& GetName() const override { return m_name; }
    // The position becomes the smaller of position and the length. False
    // when the device cannot move there; the next read tries again.
    bool Seek(u32 position) override;
    // False, with nothing taken and the position where it was, when the
    // bytes run past the end of the file or (not on the disc) the device
    // fails.
    bool Read(void* buffer, u32 size) override;

    u32 GetSectorCount() const { return m_sectorCount; }

private:
    // Reads the next sectors (up to 16) into the window; the cursor lands on
    // the position.
    bool Refill();
    // size bytes at the file pointer, of which the file holds at least
    // expected; a failure on the disc does not return.
    bool DeviceRead(void* buffer, u32 size, u32 expected);
    // Moves the file pointer to the sector of the position and refills.
    bool MoveToPosition();
    // After a failure: the position goes back to start and the window is
    // dropped; the next read or seek moves the file pointer first.
    bool Abandon(u32 start);

    platform::DiskCalls& m_calls;
    platform::DiskFile* m_file;
    FcString m_name;
    u32 m_length;
    u32 m_sectorCount;
    u32 m_position = 0;
    // The sector at which the file pointer stands: the first after the window.
    u32 m_nextSector = 0;
    // Offsets into the window: the end of what was read into it, and the
    // byte that corresponds to the position.
    u32 m_windowEnd = 0;
    u32 m_cursor = 0;
    bool m_fatalOnError;
    bool m_pointerLost = false;
    alignas(16) u8 m_window[kWindowSize];
};

// A file time of the platform as the engine's calendar record.
FsFileTime ToFileTime(const platform::HostFileTime& time);
