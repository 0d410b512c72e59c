/*
 * Packs engine values into four-float registers and writes them to the attached device's vertex
 * constants. The slot setters find their registers in one table and cut the count to the slot's
 * size; the fixed and exposure constants name registers directly. SetFixedConstants must come
 * before SetExposureConstant, as both write register -93 and the later call wins.
 */
#include "graphics/xbox/renderer/ShaderConstants.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/xbox/renderer/RenderStateCache.h"

namespace {

// The ranges do not overlap; the gaps at -95 to -93, -74 and -51 to -49 hold fixed constants. The
// last slot runs from -48 to 95.
constexpr FsConstantSlot kSlots[kConstantSlots] = {
    {-92, 4}, {-81, 4}, {-88, 4}, {-84, 2}, {-82, 1}, {-77, 1}, {-76, 1}, {-75, 1},
    {-73, 1}, {-72, 1}, {-71, 1}, {-70, 1}, {-69, 1}, {-68, 16}, {-52, 1}, {-48, 144},
};

void SetRegisters(s32 consoleRegister, const float* values, u32 count)
{
    platform::GraphicsDevice* device = RenderStateCache::Instance().GetDevice();
    if (device != nullptr && values != nullptr && count != 0) {
        device->SetVertexConstants(static_cast<u32>(consoleRegister + platform::kVertexConstantBias), values, count);
    }
}

} // namespace

const FsConstantSlot& GetConstantSlot(u32 slot)
{
    return kSlots[slot < kConstantSlots ? slot : 0];
}

void SetShaderConstant(u32 slot, const float* values, u32 count)
{
    if (slot >= kConstantSlots) {
        return;
    }
    const FsConstantSlot& s = kSlots[slot];
    SetRegisters(s.first_register, values, count < s.registers ? count : s.registers);
}

void SetVertexMatrices(u32 slot, const float* matrices, u32 count)
{
    if (slot >= kConstantSlots || matrices == nullptr) {
        return;
    }
    const FsConstantSlot& s = kSlots[slot];
    // Only whole matrices that fit are written: one for a slot of 4 registers, none for a slot of
    // 2, 36 for 144.
    for (u32 m = 0; m < count && (m + 1) * 4 <= s.registers; ++m) {
        float columns[16];
        const float* matrix = matrices + 16 * m;
        for (u32 r = 0; r < 4; ++r) {
            for (u32 c = 0; c < 4; ++c) {
                // Moves the translation, elements 12 to 14, into the fourth float of the first
                // three registers, so a dot product with one register gives one output component.
                columns[c * 4 + r] = matrix[r * 4 + c];
            }
        }
        SetRegisters(s.first_register + static_cast<s32>(m * 4), columns, 4);
    }
}

void LoadVectors(u32 slot, const float* vectors, u32 count)
{
    SetShaderConstant(slot, vectors, count);
}

void SetFixedConstants()
{
    const float pi = 3.14159265f;
    const float fixed[][4] = {
        {0.0f, 0.5f, 1.0f, 2.0f},
        {pi, 2.0f * pi, pi / 2.0f, 1.41421356f},
        {0.001f, 0.01f, 0.02f, 0.98f},
    };
    SetRegisters(-95, &fixed[0][0], 3);
    const float axes[][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    SetRegisters(-51, &axes[0][0], 3);
    const float colour[4] = {1.0f, 0.92f, 0.55f, 1.0f};
    SetRegisters(-71, colour, 1);
    const float weights[4] = {0.3f, 0.49f, 0.21f, 0.0f};
    SetRegisters(-74, weights, 1);
}

void SetExposureConstant(float e)
{
    const float values[4] = {0.001f, 0.01f, e, 1.0f - e};
    SetRegisters(-93, values, 1);
}

void SetViewportConstants(const FsViewport& viewport, float depthRange)
{
    const float w = static_cast<float>(viewport.width);
    const float h = static_cast<float>(viewport.height);
    // A 640 x 480 viewport at the origin gives offset (320, 240) and scale (320, -240); the minus
    // turns clip space's upward y into the screen's downward one.
    const float values[8] = {static_cast<float>(viewport.x) + w * 0.5f, static_cast<float>(viewport.y) + h * 0.5f,
                             0.0f, 0.0f, w * 0.5f, -h * 0.5f, depthRange, 0.0f};
    SetShaderConstant(kViewportSlot, values, 2);
}

void SetVertexTransforms(u32 slot, const FcTransform* transforms, u32 count)
{
    if (slot >= kConstantSlots || transforms == nullptr) {
        return;
    }
    const FsConstantSlot& s = kSlots[slot];
    const u32 kept = count < s.registers / 3 ? count : s.registers / 3;
    for (u32 i = 0; i < kept; ++i) {
        const FcTransform& t = transforms[i];
        const FcMatrix3x3& r = t.rotation;
        // Each row takes a column of the rotation, as row vectors multiply from the left; the
        // scale multiplies the rotated result, not the input.
        const float rows[12] = {
            t.scaling.x * r.m00, t.scaling.x * r.m10, t.scaling.x * r.m20, t.translation.x,
            t.scaling.y * r.m01, t.scaling.y * r.m11, t.scaling.y * r.m21, t.translation.y,
            t.scaling.z * r.m02, t.scaling.z * r.m12, t.scaling.z * r.m22, t.translation.z,
        };
        SetRegisters(s.first_register + static_cast<s32>(3 * i), rows, 3);
    }
}

u32 DepthKey(float x)
{
    const float nearPlane = FcCameraState::Global.viewport.near;
    const float farPlane = FcCameraState::Global.viewport.far;
    if (x - nearPlane < 0.0f) {
        return 0;
    }
    // Tested before the division, so equal near and far planes never divide by zero. With near 1
    // and far 101, depth 51 gives 50 x 2^31 / 100 = 0x40000000.
    if (x >= farPlane) {
        return 0x7FFFFFFFu;
    }
    const double key = static_cast<double>(x - nearPlane) * 2147483648.0 / static_cast<double>(farPlane - nearPlane);
    return key >= 2147483647.0 ? 0x7FFFFFFFu : static_cast<u32>(key);
}
