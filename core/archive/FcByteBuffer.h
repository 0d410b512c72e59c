#pragma once

#include "core/CoreTypes.h"

// A growable run of bytes on the engine heap, for the archives that write into
// memory. Growth failure leaves the contents as they were and is reported.
class FcByteBuffer {
public:
    FcByteBuffer() = default;
    ~FcByteBuffer();
    FcByteBuffer(const FcByteBuffer&) = delete;
    FcByteBuffer& operator=(const FcByteBuffer&) = delete;

    // Appends size bytes; false (nothing appended) when memory runs out or the
    // buffer would pass 4 GB.
    bool Append(const void* bytes, u32 size);
    // Ensures room for size more bytes without appending them.
    bool Reserve(u32 size);
    // Drops the contents, keeping the memory.
    void Clear() { m_size = 0; }
    // Keeps only the first size bytes (no effect when size is not smaller).
    void Truncate(u32 size) { m_size = size < m_size ? size : m_size; }

    const u8* Data() const { return m_data; }
    u8* Data() { return m_data; }
    u32 Size() const { return m_size; }

private:
    u8* m_data = nullptr;
    u32 m_size = 0;
    u32 m_capacity = 0;
};
