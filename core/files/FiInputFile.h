#pragma once

#include "core/CoreTypes.h"

class FcString;
struct FsFileTime;

// A file open for reading. Deleting the stream closes the file.
class FiInputFile {
public:
    virtual ~FiInputFile() = default;

    // Length of the file in bytes.
    virtual u32 GetSize() const = 0;
    // The file's last-write time; streams without one leave the record as it is.
    virtual void GetTime(FsFileTime& out) const = 0;
    virtual u32 Tell() const = 0;
    // True when the position is at or past the end.
    virtual bool IsEnd() const = 0;
    // The name the file was opened with (empty for streams over memory).
    virtual const FcString& GetName() const = 0;
    // Moves the read position (never past the end).
    virtual bool Seek(u32 position) = 0;
    // Reads size bytes at the position and advances. False when they are not
    // all there: nothing is then taken and the position stays.
    virtual bool Read(void* buffer, u32 size) = 0;
    // The file's whole bytes (GetSize of them) when they already lie in
    // memory, so that a reader may take them in place instead of copying
    // them out; null for streams that read from elsewhere. Valid while the
    // stream lives.
    virtual const u8* GetContents() const { return nullptr; }
};
