#pragma once

#include "core/CoreTypes.h"

struct FsViewport;
struct FcTransform;

// The vertex-program constant registers, as the engine names them: sixteen
// slots, each a first register in the console's numbering (-96 to 95) and a
// count of four-float registers.
struct FsConstantSlot {
    s32 first_register;
    u32 registers;
};

constexpr u32 kConstantSlots = 16;
// Slot numbers the device uses.
constexpr u32 kPositionMatrixSlot = 0;  // world-view-projection, 4 registers
constexpr u32 kWorldRowsSlot = 1;       // world transform as three rows
constexpr u32 kViewportSlot = 3;        // the platform's viewport offset and scale
constexpr u32 kEyeSlot = 4;             // eye position in object space
constexpr u32 kDiffuseSlot = 5;         // diffuse colour and alpha
constexpr u32 kLightColourSlot = 6;
constexpr u32 kLightSecondColourSlot = 7;
constexpr u32 kLuminousSlot = 8;
constexpr u32 kLightDirectionSlot = 9;  // global light direction in view space
constexpr u32 kGlobalColourSlot = 10;
constexpr u32 kCustomSlot = 13;         // per-pass constants, 16 registers
constexpr u32 kMorphWeightSlot = 14;
constexpr u32 kBoneSlot = 15;           // 48 bones of 3 registers
constexpr u32 kTimeSlot = 11;           // the frame's times
constexpr u32 kScrollSlot = 12;         // one register

const FsConstantSlot& GetConstantSlot(u32 slot);

// Writes count four-float registers from the slot's first register (at
// most the slot's own registers). Nothing without an attached device.
void SetShaderConstant(u32 slot, const float* values, u32 count);
// The same, by the name the shaders use.
inline void SetVertexConstant(u32 slot, const float* values, u32 count)
{
    SetShaderConstant(slot, values, count);
}
// Three registers a transform, within the slot: row j = (s_j R[0][j],
// s_j R[1][j], s_j R[2][j], t_j) of scaling s, rotation R, translation t.
void SetVertexTransforms(u32 slot, const FcTransform* transforms, u32 count);
// The sort key of a depth between the shared camera's near and far: 0
// before near, 0x7FFFFFFF at or beyond far, else (x - near) scaled to 2^31.
u32 DepthKey(float depth);
// Four-by-four matrices (row by row, row vectors) into the slot's registers,
// four registers each, transposed as vertex programs read them.
void SetVertexMatrices(u32 slot, const float* matrices, u32 count);
// Four-float vectors into the slot's registers.
void LoadVectors(u32 slot, const float* vectors, u32 count);

// The constants that never change; register -93 is (0.001, 0.01, 0.02, 0.98).
void SetFixedConstants();
// Register -93 (the built-in programs' slot 3) as (0.001, 0.01, e, 1 - e):
// each view's post-processing rewrites its last two values.
void SetExposureConstant(float e);

// The viewport slot from the viewport: offset (x + width / 2, y + height / 2,
// 0, 0) and scale (width / 2, -height / 2, depth range, 0), depthRange being
// the depth buffer's largest value.
void SetViewportConstants(const FsViewport& viewport, float depthRange);
