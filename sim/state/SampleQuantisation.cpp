/*
 * Turns floats into bounded integer codes and back. Signed and Unsigned scale and clamp, and the
 * orientation and event age encoders go through them. The limits are tested before the cast
 * because converting a float outside the integer's range is undefined in C++.
 */
#include "sim/state/SampleQuantisation.h"

#include <cmath>

namespace SampleQuantisation {

u32 Unsigned(float value, float scale, u32 maxCode)
{
    const float scaled = value * scale;
    // Also catches NaN, for which every comparison is false.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    if (scaled >= float(maxCode)) {
        return maxCode;
    }
    return u32(scaled);
}

s32 Signed(float value, float scale, s32 lowest, s32 highest)
{
    const float scaled = value * scale;
    if (std::isnan(scaled)) {
        return 0;
    }
    if (scaled <= float(lowest)) {
        return lowest;
    }
    if (scaled >= float(highest)) {
        return highest;
    }
    return s32(scaled);
}

s16 OrientationCode(float component)
{
    return s16(Signed(component, 32767.0f, -32767, 32767));
}

float OrientationValue(s16 code)
{
    return code < -32767 ? -1.0f : float(code) * kInv32767;
}

u8 EventAgeByte(float eventTime, float sampleTime)
{
    if (eventTime == 0.0f) {
        return 0;
    }
    // An age of 0.25 gives 127.5 and so 127. An event later than the sample has a negative age,
    // which Unsigned turns into 0.
    float age = sampleTime - eventTime;
    if (age > 0.5f) {
        age = 0.5f;
    }
    return u8(Unsigned(age, 510.0f, 255));
}

float EventTime(u8 ageByte, float sampleTime)
{
    return sampleTime - float(ageByte) * kInv510;
}

float Finite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace SampleQuantisation
