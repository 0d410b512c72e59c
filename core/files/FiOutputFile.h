#pragma once

#include "core/CoreTypes.h"

class FcString;

// A file open for writing. Deleting the stream writes out what it still holds
// and closes the file; call Close first to learn whether that worked.
class FiOutputFile {
public:
    virtual ~FiOutputFile() = default;

    // Bytes in the file: the highest position written.
    virtual u32 GetSize() const = 0;
    virtual u32 Tell() const = 0;
    // True when the position is at or past the size.
    virtual bool IsEnd() const = 0;
    virtual const FcString& GetName() const = 0;
    // Moves the write position, never past what the file holds.
    virtual bool Seek(u32 position) = 0;
    // False when the bytes could not be stored.
    virtual bool Write(const void* data, u32 size) = 0;

    // Writes out what the stream still holds and closes the file. False when
    // any write since the open failed, so the file is incomplete. Streams that
    // hold nothing back answer true.
    virtual bool Close() { return true; }
};
