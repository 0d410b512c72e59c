/*
 * Encodes values into a byte buffer, lowest byte first, whatever the host's byte order. Scalars
 * and array elements pass through Put, while raw byte runs are appended whole. The first failure
 * sets a flag that blocks all later writes until Clear, so the buffer never continues past a
 * missing value. Check Failed before using the bytes.
 */
#include "core/archive/FcMemoryOutputArchive.h"

#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

#include <bit>
#include <type_traits>

// Also lifts the failure, so the archive can be used again.
void FcMemoryOutputArchive::Clear()
{
    m_bytes.Clear();
    m_failed = false;
}

// The size must be at most 8, the length of the local array.
void FcMemoryOutputArchive::Put(u64 value, u32 size)
{
    if (m_failed) {
        return;
    }
    u8 bytes[8];
    for (u32 i = 0; i < size; ++i) {
        bytes[i] = u8(value >> (8 * i));
    }
    if (!m_bytes.Append(bytes, size)) {
        m_failed = true;
    }
}

template <typename T>
void FcMemoryOutputArchive::PutArray(const T* items, u32 count)
{
    // Multiplied in 64 bits: 0x40000000 floats are 4 GB, which would wrap to 0 in 32 bits and pass
    // the check.
    const u64 size = u64(count) * sizeof(T);
    // Reserving the whole array first means the element writes below cannot run out of memory, so
    // an array is written completely or not at all.
    if (m_failed || size > 0xFFFFFFFFu || !m_bytes.Reserve(u32(size))) {
        m_failed = true;
        return;
    }
    for (u32 i = 0; i < count; ++i) {
        if constexpr (std::is_same_v<T, float>) {
            Put(std::bit_cast<u32>(items[i]), 4);
        } else {
            Put(std::make_unsigned_t<T>(items[i]), sizeof(T));
        }
    }
}

void FcMemoryOutputArchive::Int16Array(const s16* items, u32 count) { PutArray(items, count); }
void FcMemoryOutputArchive::Nat16Array(const u16* items, u32 count) { PutArray(items, count); }
void FcMemoryOutputArchive::Int32Array(const s32* items, u32 count) { PutArray(items, count); }
void FcMemoryOutputArchive::Nat32Array(const u32* items, u32 count) { PutArray(items, count); }
void FcMemoryOutputArchive::Float32Array(const float* items, u32 count) { PutArray(items, count); }

void FcMemoryOutputArchive::Nat8Array(const u8* bytes, u32 count)
{
    if (!m_failed && count && !m_bytes.Append(bytes, count)) {
        m_failed = true;
    }
}

void FcMemoryOutputArchive::UnicodeString(const FcUnicodeString& value)
{
    // The length goes in before the characters, so a failure on the characters can leave a length
    // with nothing behind it. "abc" takes 4 + 6 = 10 bytes here, and 7 as an FcString.
    Put(value.GetLength(), 4);
    PutArray(value.GetChars(), value.GetLength());
}

void FcMemoryOutputArchive::String(const FcString& value)
{
    Put(value.GetLength(), 4);
    Nat8Array(reinterpret_cast<const u8*>(value.GetChars()), value.GetLength());
}

void FcMemoryOutputArchive::Bool(bool value) { Put(value ? 1 : 0, 1); }
void FcMemoryOutputArchive::Float64(const double* value) { Put(std::bit_cast<u64>(*value), 8); }
void FcMemoryOutputArchive::Float32(float value) { Put(std::bit_cast<u32>(value), 4); }
void FcMemoryOutputArchive::Nat32(u32 value) { Put(value, 4); }
void FcMemoryOutputArchive::Nat16(u16 value) { Put(value, 2); }
void FcMemoryOutputArchive::Nat8(u8 value) { Put(value, 1); }
// A negative value is stored as its two's complement bits: -2 becomes 0xFFFE, written FE FF.
void FcMemoryOutputArchive::Int16(s16 value) { Put(u16(value), 2); }
void FcMemoryOutputArchive::Int8(s8 value) { Put(u8(value), 1); }
void FcMemoryOutputArchive::Int32(s32 value) { Put(u32(value), 4); }
