#pragma once

#include "core/CoreTypes.h"

// The quantisation shared by the compact state samples. Encoding multiplies
// by the field's scale and truncates toward zero; a value beyond the field is
// held at the field's end rather than wrapped into its low bits, and NaN
// encodes as 0, so that any float gives a defined code. Decoding multiplies by
// the reciprocal of the scale, in single precision.
namespace SampleQuantisation {

// Reciprocals of the scales.
inline constexpr float kInv7 = 1.0f / 7.0f;
inline constexpr float kInv15 = 1.0f / 15.0f;
inline constexpr float kInv31 = 1.0f / 31.0f;
inline constexpr float kInv63 = 1.0f / 63.0f;
inline constexpr float kInv127 = 1.0f / 127.0f;
inline constexpr float kInv510 = 1.0f / 510.0f;
inline constexpr float kInv32767 = 1.0f / 32767.0f;

// value x scale as an unsigned code from 0 to maxCode.
u32 Unsigned(float value, float scale, u32 maxCode);
// value x scale as a signed code from lowest to highest.
s32 Signed(float value, float scale, s32 lowest, s32 highest);
// An integer member held at the largest code of its field.
inline u32 Field(u32 value, u32 maxCode) { return value < maxCode ? value : maxCode; }

// An orientation component as an i16 (x 32767) and back; -32768 from foreign
// data decodes as -1, like -32767.
s16 OrientationCode(float component);
float OrientationValue(s16 code);

// The event age byte: 0 without an event; otherwise the age of the event at
// the sample time, held between 0 and half a second, x 510.
u8 EventAgeByte(float eventTime, float sampleTime);
// The event time that an age byte stands for (the sample time for 0).
float EventTime(u8 ageByte, float sampleTime);

// A float from outside made finite: NaN and infinities become 0.
float Finite(float value);

} // namespace SampleQuantisation
