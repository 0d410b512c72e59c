#include "core/object/fields/FcFieldDescriptor.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

float FcFieldDescriptor::TokenToFloat(const char* token)
{
    const double value = std::strtod(token, nullptr);
    // Beyond the float range a plain conversion is undefined: saturate to
    // the infinity of that sign, as the target's conversion does.
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -largest) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

u32 FcFieldDescriptor::TokenToUnsigned(const char* token)
{
    // The 32-bit unsigned conversion: a magnitude beyond 32 bits saturates,
    // a minus sign negates modulo 2^32.
    const char* p = token;
    while (*p == ' ' || (*p >= 9 && *p <= 13)) {
        ++p;
    }
    const bool negative = *p == '-';
    errno = 0;
    const unsigned long long value = std::strtoull(token, nullptr, 0);
    const unsigned long long magnitude = negative ? 0ull - value : value;
    if (errno == ERANGE || magnitude > 0xFFFFFFFFull) {
        return 0xFFFFFFFFu;
    }
    return negative ? static_cast<u32>(0u - static_cast<u32>(magnitude)) : static_cast<u32>(magnitude);
}

s32 FcFieldDescriptor::TokenToSigned(const char* token)
{
    const long long value = std::strtoll(token, nullptr, 0);
    if (value > std::numeric_limits<s32>::max()) {
        return std::numeric_limits<s32>::max();
    }
    if (value < std::numeric_limits<s32>::min()) {
        return std::numeric_limits<s32>::min();
    }
    return static_cast<s32>(value);
}
