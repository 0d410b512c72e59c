#pragma once

#include "core/CoreTypes.h"

struct FsViewport;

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
constexpr u32 kViewportSlot = 3;        // the platform's viewport offset and scale
constexpr u32 kTimeSlot = 11;           // the frame's times
constexpr u32 kScrollSlot = 12;         // one register

const FsConstantSlot& GetConstantSlot(u32 slot);

// Writes count four-float registers from the slot's first register (at
// most the slot's own registers). Nothing without an attached device.
void SetShaderConstant(u32 slot, const float* values, u32 count);
// Four-by-four matrices (row by row, row vectors) into the slot's registers,
// four registers each, transposed as vertex programs read them.
void LoadMatrices(u32 slot, const float* matrices, u32 count);
// Four-float vectors into the slot's registers.
void LoadVectors(u32 slot, const float* vectors, u32 count);

// The constants that never change; register -93 is (0.001, 0.01, 0.02, 0.98).
void LoadFixedShaderConstants();
// Register -93 (the built-in programs' slot 3) as (0.001, 0.01, e, 1 - e):
// each view's post-processing rewrites its last two values.
void SetExposureConstant(float e);

// The viewport slot from the viewport: offset (x + width / 2, y + height / 2,
// 0, 0) and scale (width / 2, -height / 2, depth range, 0), depthRange being
// the depth buffer's largest value.
void UpdateViewportConstants(const FsViewport& viewport, float depthRange);
