#pragma once

#include "graphics/xbox/resources/PooledClass.h"
#include "graphics/xbox/resources/fiPixelShader.h"
#include "graphics/xbox/resources/fiShaderXbox.h"
#include "graphics/xbox/resources/fiVertexShader.h"

// A shader pass: blend factors and cull mode (the device's codes), the
// texture scroll, and a vertex and a pixel shader, both owned.
//
// Device codes: blend factors 0 zero, 1 one, 0x300-0x307 source colour,
// its inverse, source alpha, its inverse, destination alpha, its inverse,
// destination colour, its inverse; cull modes 0 none, 0x900 clockwise faces,
// 0x901 counter-clockwise faces.
class fcShaderXbox : public fiShaderXbox {
    FC_DECLARE_CLASS(fcShaderXbox);
    QV_POOLED_CLASS(fcShaderXbox);

public:
    static constexpr u32 kBlendZero = 0;
    static constexpr u32 kBlendOne = 1;
    static constexpr u32 kBlendSourceAlpha = 0x302;
    static constexpr u32 kBlendInvSourceAlpha = 0x303;
    static constexpr u32 kCullNone = 0;
    static constexpr u32 kCullClockwise = 0x900;
    static constexpr u32 kCullCounterClockwise = 0x901;

    fcShaderXbox() = default;
    ~fcShaderXbox() override;

    void Apply(FiRenderContext* context) override;
    void Unapply() override;
    u32 GetConstantGroups() override { return constant_groups; }
    u32 GetBlendClass() override { return BlendClassOf(PlatformBlend(src_blend), PlatformBlend(dest_blend)); }
    void SetScrollSpeeds(float u, float v) override
    {
        u_speed = u;
        v_speed = v;
    }

    // The platform's values of the device's codes.
    static u32 PlatformBlend(u32 code);
    static u32 PlatformCull(u32 code);
    // The scroll offset of a speed at a game time: frac(ms × speed / 1000).
    static float ScrollOffset(u32 milliseconds, float speed);

    u32 z_func = 0;  // read and discarded
    u32 z_write = 0; // read and discarded
    u32 src_blend = kBlendOne;
    u32 dest_blend = kBlendZero;
    u32 cull_mode = kCullCounterClockwise;
    u32 constant_groups = 0;
    fiVertexShader* p_vertex_shader = nullptr;
    fiPixelShader* p_pixel_shader = nullptr;

    float u_speed = 0.0f;
    float v_speed = 0.0f;

    // A copy owns copies of the vertex and pixel shaders and of the rest of
    // the chain, so that each is destroyed once.
    fcShaderXbox(const fcShaderXbox& other);
    bool CopiedWhole() const { return m_copiedWhole; }

private:
    bool m_copiedWhole = true;
};
