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
// Numbers (not bool: any nonzero byte reads as true) store their bytes. A
// record whose Read and Write take its members in declaration order, with no
// gaps and nothing but numbers, declares itself beside its definition with
//     template <> inline constexpr u32 FcPlainBinarySize<FcVector> = 12;
// (and asserts the member offsets); a shorter size leaves trailing padding
// out of the stored form.
template <typename T>
inline constexpr u32 FcPlainBinarySize =
    std::endian::native == std::endian::little && std::is_arithmetic_v<T> && !std::is_same_v<T, bool>
        ? static_cast<u32>(sizeof(T))
        : 0u;

// The size a record declares, or 0 on a host whose stored bytes differ from
// memory.
template <typename T>
constexpr u32 FcPlainRecordSize(u32 bytes)
{
    static_assert(std::is_trivially_copyable_v<T>, "a plain record is copied as bytes");
    return std::endian::native == std::endian::little && bytes <= sizeof(T) ? bytes : 0u;
}
