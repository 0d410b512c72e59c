#pragma once

#include "core/CoreTypes.h"

#include <bit>
#include <cstddef>
#include <type_traits>

// How many leading bytes of a T the binary archives store exactly as they lie
// in memory, when every pattern of those bytes is a valid value; 0 when the
// value has a form of its own. Readers and writers that know the form (the
// binary object files) then copy such values, and arrays of them, in bulk
// instead of value by value. Only on a little-endian host do the stored bytes
// match memory; elsewhere every value keeps its own form.
//
// The numbers that archives store themselves (8, 16 and 32-bit integers,
// float and double; not bool, whose any nonzero byte reads as true) store
// their bytes. A record whose Read and Write take its members in declaration
// order, with no gaps and nothing but such numbers, declares itself beside
// its definition with
//     template <> inline constexpr u32 FcPlainBinarySize<FcVector> = FcPlainRecordSize<FcVector>(12);
// (and asserts the member offsets); a shorter size leaves trailing padding
// out of the stored form.
template <typename T>
inline constexpr bool FcIsArchiveNumber =
    std::is_same_v<T, u8> || std::is_same_v<T, s8> || std::is_same_v<T, u16> || std::is_same_v<T, s16> ||
    std::is_same_v<T, u32> || std::is_same_v<T, s32> || std::is_same_v<T, float> || std::is_same_v<T, double>;

template <typename T>
inline constexpr u32 FcPlainBinarySize =
    std::endian::native == std::endian::little && FcIsArchiveNumber<T> ? static_cast<u32>(sizeof(T)) : 0u;

// The size a record declares, or 0 on a host whose stored bytes differ from
// memory.
template <typename T>
constexpr u32 FcPlainRecordSize(u32 bytes)
{
    static_assert(std::is_trivially_copyable_v<T>, "a plain record is copied as bytes");
    return std::endian::native == std::endian::little && bytes <= sizeof(T) ? bytes : 0u;
}
