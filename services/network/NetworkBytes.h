#pragma once

#include "core/CoreTypes.h"

#include <bit>
#include <type_traits>

// Numbers between consoles are little-endian whatever the host's own order:
// every value is put down and picked up byte by byte.

template <typename T>
using NetworkBitsOf = std::make_unsigned_t<std::conditional_t<
    std::is_floating_point_v<T>, std::conditional_t<sizeof(T) == 4, s32, s64>, T>>;

// Puts sizeof(T) bytes of value at out, lowest first.
template <typename T>
void StoreLittleEndian(u8* out, T value)
{
    const auto bits = std::bit_cast<NetworkBitsOf<T>>(value);
    for (u32 i = 0; i < sizeof(T); ++i) {
        out[i] = static_cast<u8>(bits >> (8 * i));
    }
}

// The value whose sizeof(T) bytes lie at in, lowest first.
template <typename T>
T LoadLittleEndian(const u8* in)
{
    NetworkBitsOf<T> bits = 0;
    for (u32 i = 0; i < sizeof(T); ++i) {
        bits = static_cast<NetworkBitsOf<T>>(bits | (static_cast<NetworkBitsOf<T>>(in[i]) << (8 * i)));
    }
    return std::bit_cast<T>(bits);
}
