/*
 * Decodes values from a fixed run of bytes by moving one position forward. Every read claims its
 * bytes through Take, which checks the bounds and refuses everything once the archive has failed.
 * Decoding then assembles each value byte by byte, so neither the host's byte order nor the
 * alignment of the data matters. Callers can read a whole record and check for failure once at the
 * end.
 */
#include "core/archive/FcMemoryInputArchive.h"

#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

#include <bit>
#include <cstring>
#include <type_traits>

const u8* FcMemoryInputArchive::Take(u64 size)
{
    if (Failed()) {
        return nullptr;
    }
    // Comparing with what is left avoids a sum that could wrap, and the 64-bit size keeps count
    // times element size exact. A size that passes also fits the u32 position.
    if (size > Remaining()) {
        Fail("read past the end of the data");
        return nullptr;
    }
    const u8* bytes = m_data + m_position;
    m_position += u32(size);
    return bytes;
}

u64 FcMemoryInputArchive::Get(u32 size)
{
    const u8* bytes = Take(size);
    u64 value = 0;
    if (bytes) {
        for (u32 i = 0; i < size; ++i) {
            // Lowest byte first: 34 12 in hex gives 0x1234.
            value |= u64(bytes[i]) << (8 * i);
        }
    }
    return value;
}

template <typename T>
void FcMemoryInputArchive::GetArray(T* items, u32 count)
{
    // Checked as a whole first: a short array yields all zeros, not a torn tail.
    const u8* bytes = Take(u64(count) * sizeof(T));
    for (u32 i = 0; i < count; ++i) {
        // make_unsigned does not accept float, so a float is assembled as a 32-bit integer and its
        // bits are reinterpreted below.
        std::make_unsigned_t<std::conditional_t<std::is_same_v<T, float>, s32, T>> raw = 0;
        if (bytes) {
            for (u32 b = 0; b < sizeof(T); ++b) {
                raw |= decltype(raw)(bytes[i * sizeof(T) + b]) << (8 * b);
            }
        }
        items[i] = std::bit_cast<T>(raw);
    }
}

void FcMemoryInputArchive::Int16Array(s16* items, u32 count) { GetArray(items, count); }
void FcMemoryInputArchive::Nat16Array(u16* items, u32 count) { GetArray(items, count); }
void FcMemoryInputArchive::Int32Array(s32* items, u32 count) { GetArray(items, count); }
void FcMemoryInputArchive::Nat32Array(u32* items, u32 count) { GetArray(items, count); }
void FcMemoryInputArchive::Float32Array(float* items, u32 count) { GetArray(items, count); }

void FcMemoryInputArchive::Nat8Array(u8* bytes, u32 count)
{
    const u8* source = Take(count);
    // With a count of zero the destination is not touched and may be null.
    if (count) {
        if (source) {
            std::memcpy(bytes, source, count);
        } else {
            std::memset(bytes, 0, count);
        }
    }
}

template <typename Text, typename Rep>
void FcMemoryInputArchive::GetString(Text& value)
{
    using Char = std::remove_pointer_t<decltype(Rep::characters)>;
    // The length is checked against the bytes left before anything is made.
    const u32 length = u32(Get(4));
    const u8* bytes = Take(u64(length) * sizeof(Char));
    Rep* rep = bytes ? Rep::Create(length) : nullptr;
    if (!rep) {
        // Bytes without a rep mean that the allocation failed; without bytes, Take has already
        // recorded the failure.
        if (bytes) {
            Fail("no memory for a string");
        }
        value.Clear();
        return;
    }
    for (u32 i = 0; i < length; ++i) {
        Char c = 0;
        for (u32 b = 0; b < sizeof(Char); ++b) {
            c = Char(c | (Char(bytes[i * sizeof(Char) + b]) << (8 * b)));
        }
        rep->characters[i] = c;
    }
    value = Text::Adopt(rep);
}

void FcMemoryInputArchive::UnicodeString(FcUnicodeString& value)
{
    GetString<FcUnicodeString, FcUnicodeStringRep>(value);
}

void FcMemoryInputArchive::String(FcString& value)
{
    GetString<FcString, FcStringRep>(value);
}

// Any non-zero byte reads as true.
void FcMemoryInputArchive::Bool(bool* value) { *value = Get(1) != 0; }
void FcMemoryInputArchive::Float64(double* value) { *value = std::bit_cast<double>(Get(8)); }
void FcMemoryInputArchive::Float32(float* value) { *value = std::bit_cast<float>(u32(Get(4))); }
void FcMemoryInputArchive::Nat32(u32* value) { *value = u32(Get(4)); }
void FcMemoryInputArchive::Nat16(u16* value) { *value = u16(Get(2)); }
void FcMemoryInputArchive::Nat8(u8* value) { *value = u8(Get(1)); }
// The bit pattern is kept: FF FF becomes 0xFFFF and then -1.
void FcMemoryInputArchive::Int16(s16* value) { *value = s16(u16(Get(2))); }
void FcMemoryInputArchive::Int8(s8* value) { *value = s8(u8(Get(1))); }
void FcMemoryInputArchive::Int32(s32* value) { *value = s32(u32(Get(4))); }
