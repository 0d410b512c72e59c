/*
 * Sets up one shader pass and owns the shaders under it. Apply sends blending, culling and the
 * scroll offsets, then lets the vertex shader and the pixel shader set their own state; Unapply is
 * passed on to both. Copying clones the two shaders and the next pass, and the destructor destroys
 * those same three objects, so no two passes share one.
 */
#include "graphics/xbox/resources/fcShaderXbox.h"

#include "core/time/FcFrameClock.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/resources/FtDiscarded.h"

#include <cmath>

FC_DEFINE_CLASS(fcShaderXbox, fiShaderXbox, GetGraphicsDeviceXboxModule)
{
    FC_FIELD_AS(z_func, FtDiscardedNat32);
    FC_FIELD_AS(z_write, FtDiscardedNat32);
    FC_FIELD(src_blend);
    FC_FIELD(dest_blend);
    FC_FIELD(cull_mode);
    FC_FIELD(constant_groups);
    FC_FIELD(p_vertex_shader);
    FC_FIELD(p_pixel_shader);
}

QV_DEFINE_POOLED_CLASS(fcShaderXbox)

namespace {

// A null source is a normal case and leaves the flag alone, while a Clone that returns null clears
// it. Nothing here sets the flag back to true, so one failure among several calls stays visible.
template <typename T>
T* CloneOf(T* object, bool& whole)
{
    if (object == nullptr) {
        return nullptr;
    }
    FiObject* copy = object->Clone();
    if (copy == nullptr) {
        whole = false;
    }
    return static_cast<T*>(copy);
}

} // namespace

fcShaderXbox::fcShaderXbox(const fcShaderXbox& other)
    : fiShaderXbox(other), z_func(0), z_write(0), src_blend(other.src_blend), dest_blend(other.dest_blend),
      cull_mode(other.cull_mode), constant_groups(other.constant_groups), u_speed(other.u_speed),
      v_speed(other.v_speed)
{
    // A new copy has no holders yet, so the count must not come from the original.
    reference_count = 0;
    // The flag's initialiser has already made it true when this body runs. A failed clone leaves a
    // null pointer, which Apply, Unapply and the destructor skip.
    p_next_shader = CloneOf(other.p_next_shader, m_copiedWhole);
    p_vertex_shader = CloneOf(other.p_vertex_shader, m_copiedWhole);
    p_pixel_shader = CloneOf(other.p_pixel_shader, m_copiedWhole);
}

fcShaderXbox::~fcShaderXbox()
{
    if (p_pixel_shader != nullptr) {
        p_pixel_shader->Destroy();
    }
    if (p_vertex_shader != nullptr) {
        p_vertex_shader->Destroy();
    }
    if (p_next_shader != nullptr) {
        p_next_shader->Destroy();
    }
}

u32 fcShaderXbox::PlatformBlend(u32 code)
{
    switch (code) {
    case 0: return platform::BlendZero;
    case 1: return platform::BlendOne;
    case 0x300: return platform::BlendSourceColour;
    case 0x301: return platform::BlendInvSourceColour;
    case 0x302: return platform::BlendSourceAlpha;
    case 0x303: return platform::BlendInvSourceAlpha;
    case 0x304: return platform::BlendDestinationAlpha;
    case 0x305: return platform::BlendInvDestinationAlpha;
    case 0x306: return platform::BlendDestinationColour;
    case 0x307: return platform::BlendInvDestinationColour;
    // An unlisted blend code passes through unchanged, whereas PlatformCull turns an unlisted code
    // into no culling.
    default: return code;
    }
}

u32 fcShaderXbox::PlatformCull(u32 code)
{
    switch (code) {
    case kCullClockwise: return platform::CullClockwise;
    case kCullCounterClockwise: return platform::CullCounterClockwise;
    default: return platform::CullNone;
    }
}

// Keeps only the fraction of a turn: 2500 ms at speed 0.5 is 1.25 turns and gives 0.25. Because
// floor rounds downwards, negative speeds wrap too: 500 ms at -0.5 is -0.25 turns and gives 0.75.
float fcShaderXbox::ScrollOffset(u32 milliseconds, float speed)
{
    // In double and divided, so that whole turns come out exactly whole.
    const double turns = static_cast<double>(milliseconds) * static_cast<double>(speed) / 1000.0;
    return static_cast<float>(turns - std::floor(turns));
}

void fcShaderXbox::Apply(FiRenderContext* context)
{
    RenderStateCache& cache = RenderStateCache::Instance();
    // With factors one and zero the source simply replaces the target, so blending is switched off
    // and the factors in the cache are left as they are.
    if (src_blend == kBlendOne && dest_blend == kBlendZero) {
        cache.SetRenderState(platform::RenderState::BlendEnable, 0);
    } else {
        cache.SetRenderState(platform::RenderState::BlendEnable, 1);
        cache.SetRenderState(platform::RenderState::SourceBlend, PlatformBlend(src_blend));
        cache.SetRenderState(platform::RenderState::DestinationBlend, PlatformBlend(dest_blend));
    }
    cache.SetRenderState(platform::RenderState::CullMode, PlatformCull(cull_mode));
    // The offsets come from the total time and are not accumulated, so applying the pass
    // repeatedly at one clock value gives the same scroll.
    const u32 now = FcFrameClock::Global().game_total;
    const float scroll[4] = {ScrollOffset(now, u_speed), ScrollOffset(now, v_speed), 0.0f, 0.0f};
    SetVertexConstant(kScrollSlot, scroll, 1);
    // The shaders come after the pass's own state, so whatever they set themselves has the last
    // word.
    if (p_vertex_shader != nullptr) {
        p_vertex_shader->Apply(context);
    }
    if (p_pixel_shader != nullptr) {
        p_pixel_shader->Apply(context);
    }
}

void fcShaderXbox::Unapply()
{
    if (p_vertex_shader != nullptr) {
        p_vertex_shader->Unapply();
    }
    if (p_pixel_shader != nullptr) {
        p_pixel_shader->Unapply();
    }
}
