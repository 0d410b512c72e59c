#pragma once

#include "core/CoreTypes.h"

class FiInputArchive;
class FiOutputArchive;

// Vertex data: count vertices of stride bytes in the platform's vertex
// layout, in physical memory (the engine heap when a program runs without a
// device's heap).
//
// Copies share the bytes: the last copy to be released frees them.
//
// Stored form: block "fsVertices", fields "count" and "stride" (Nat16), then
// count × stride bytes as one Nat8 array without a name.
struct fsVertices {
    u16 count = 0;
    u16 stride = 0;
    u8* bytes = nullptr;

    fsVertices() = default;
    fsVertices(const fsVertices& other);
    fsVertices& operator=(const fsVertices& other);
    ~fsVertices();

    u32 GetSize() const { return static_cast<u32>(count) * stride; }
    // Keeps the memory when count × stride stays the same; else releases it
    // and allocates anew (zeroed). Count and stride are stored in any case;
    // false when the memory cannot be had (bytes then null).
    bool Resize(u16 newCount, u16 newStride);
    // Unbinds the bytes from every stream that holds them, then drops this
    // copy's share of them (the last share frees them).
    void Release();

private:
    void Share(const fsVertices& other);
    u32* m_shares = nullptr;
    bool m_physical = false;
};

FiOutputArchive& Write(FiOutputArchive& archive, const fsVertices& vertices);
// Without memory for the bytes, the read fails with the record kept empty.
FiInputArchive& Read(FiInputArchive& archive, fsVertices& vertices);
