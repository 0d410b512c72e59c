/*
 * Draws lens flares as additive screen quads whose size and alpha follow how many pixels of a
 * small square at the flare's depth pass the depth test. RenderLensFlares chooses the slot array;
 * RenderWithSlots then projects the flares and gives each a slot, starts the missing visibility
 * tests, and finally reads results, updates histories and draws. Slots carry the state from frame
 * to frame: first is the flare, second its four history bytes, third whether a test is pending.
 * The slot number plus the view's base also names the test.
 */
#include "graphics/xbox/renderlist/FcLensFlareRenderer.h"

#include "core/time/FcFrameClock.h"
#include "graphics/camera/FcCameraState.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/device/fsViewRecord.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/fcLensFlareTextures.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcTextureStageCache.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"
#include "graphics/xbox/renderlist/RenderMarkers.h"

#include <cmath>
#include <cstring>

namespace {

using platform::RenderState;

// The vertex layout in RenderWithSlots names offsets 0, 12 and 16 and takes the stride from this
// struct, so a field moved here must be moved there too.
struct sQuadVertex {
    float x, y, z;
    u32 colour;
    float u, v;
};

// The index wraps at four, so a running frame number can be passed: index 5 in 0x40302010 reads
// byte 1, which is 0x20.
u8 HistoryByte(u32 packed, u32 index)
{
    return static_cast<u8>(packed >> (8 * (index & 3)));
}

// Clears the byte before setting it: 0xFF at index 6 goes to byte 2 and turns 0x40302010 into
// 0x40FF2010.
u32 WithHistoryByte(u32 packed, u32 index, u8 value)
{
    const u32 shift = 8 * (index & 3);
    return (packed & ~(0xFFu << shift)) | (static_cast<u32>(value) << shift);
}

const char* const kGroupNames[4] = {"No Centre, No Z (%u)", "Centre, No Z (%u)", "No Centre, With Z (%u)",
                                    "Centre, With Z (%u)"};

} // namespace

FcLensFlareRenderer& FcLensFlareRenderer::Get()
{
    static FcLensFlareRenderer renderer;
    return renderer;
}

// Treats the position as a row vector, with the translation in m[12] to m[15]. On false, out is
// left unwritten and the caller gives the flare no slot.
bool FcLensFlareRenderer::ProjectFlare(const FsLensFlare& flare, const float m[16], float fadeDistance,
                                       float seconds, Projected& out)
{
    const FcVector& p = flare.position;
    // The clip w of our projection is the view depth.
    const float depth = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    // Drops points at or behind the camera plane, which also keeps the division below finite.
    if (depth <= 1e-06f) {
        return false;
    }
    float size = flare.intensity.Evaluate(seconds);
    float streak = static_cast<float>(flare.argb >> 24);
    const float inv = 1.0f / depth;
    // Flares with this option shrink with distance and fade linearly. With a nominal distance of
    // 10, a depth of 20 and a fade distance of 100, the size is halved and the streak multiplied
    // by 0.8. From the fade distance on, the size is 0 and the flare is rejected below.
    if ((flare.options & (1u << 3)) != 0) {
        if (fadeDistance > depth) {
            size = flare.nominal_distance * size * inv;
            streak = (1.0f - depth / fadeDistance) * streak;
        } else {
            size = 0.0f;
        }
    }
    size *= 1.2f;
    if (size <= 1e-06f) {
        return false;
    }
    const float x = (p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12]) * inv;
    // The screen spans -1 to 1 and size is half the quad's side. At x = 1.5 with size 0.5 the quad
    // only touches the edge, so it is dropped; any nearer and part of it still shows.
    if (std::fabs(x) >= size + 1.0f) {
        return false;
    }
    const float y = (p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13]) * inv;
    if (std::fabs(y) >= size + 1.0f) {
        return false;
    }
    out.x = x;
    out.y = y;
    out.depth = depth;
    out.size = size;
    out.streak = streak;
    out.inverse_depth = inv;
    return true;
}

// Takes the integer average of the last four readings; 38 is the highest that still scales the
// flare, and 39 or more leaves it alone. Four zeros give size 0, and the caller then skips the
// quad.
void FcLensFlareRenderer::ApplyHistory(const u8 history[4], float& size, float& streak)
{
    const u32 average = (static_cast<u32>(history[0]) + history[1] + history[2] + history[3]) / 4;
    if (static_cast<float>(average) < 38.4f) {
        const float k = static_cast<float>(average) * kHistoryScale;
        size *= k;
        // The factor 2k reaches 1 at k = 0.5, so the streak starts to dim without a jump, later
        // than the size starts to shrink.
        if (k < 0.5f) {
            streak *= k * 2.0f;
        }
    }
}

void FcLensFlareRenderer::RenderLensFlares(FsLensFlare* const* flares, u32 count, const FsCameraFrame&,
                                 const FsViewport& viewport)
{
    fcGraphicsDeviceXbox* device = fcGraphicsDeviceXbox::Instance;
    fsViewRecord* record = device != nullptr ? device->FindViewRecord(viewport) : nullptr;
    if (record != nullptr && record->slots != nullptr) {
        // The slots belong to the view's record, so a flare seen in two views keeps a separate
        // history in each.
        RenderWithSlots(flares, count, record->slots, device->frame_count, record->base_slot);
        return;
    }
    // No device view to keep the slots in: a pool of our own.
    if (m_fallbackSlots == nullptr) {
        static fsViewSlot pool[kSlots];
        m_fallbackSlots = pool;
    }
    // The fallback pool counts its own frames, because the frame number chooses which history byte
    // is written.
    RenderWithSlots(flares, count, m_fallbackSlots, m_fallbackFrame++);
}

// The slots must hold kSlots entries that live on between calls, and frame should rise by one each
// call so that the four history bytes are replaced in turn.
void FcLensFlareRenderer::RenderWithSlots(FsLensFlare* const* flares, u32 count, fsViewSlot* slots, u32 frame,
                                          u32 testBase)
{
    RenderMarkers::Begin(0xFF9F7F7F, "Lens flare pipeline (%u flares)", count);
    FcCameraState& camera = FcCameraState::Global;
    camera.UpdateMatrix(1);
    const float fade = camera.viewport.far - camera.viewport.near;
    const float seconds = static_cast<float>(FcFrameClock::Global().game_total) * 0.001f;

    bool used[kSlots] = {};
    m_projectedCount = 0;
    m_drawnCount = 0;
    for (u32 i = 0; i < count && m_projectedCount < kMaxProjected; ++i) {
        if (flares[i] == nullptr) {
            continue;
        }
        Projected projected;
        if (!ProjectFlare(*flares[i], camera.view_projection, fade, seconds, projected)) {
            continue;
        }
        u32 slot = kSlots;
        // Look for the slot the flare already has first, so that its history and pending test
        // carry on. Flares are known by address.
        for (u32 s = 0; s < kSlots; ++s) {
            if (slots[s].first == flares[i]) {
                slot = s;
                break;
            }
        }
        if (slot == kSlots) {
            for (u32 s = 0; s < kSlots; ++s) {
                if (slots[s].first == nullptr) {
                    slot = s;
                    // A new flare starts with an empty history and so grows in: readings of 64
                    // average 16, then 32, and reach 48, which is full size, in the third frame.
                    slots[s] = fsViewSlot{flares[i], 0, 0};
                    break;
                }
            }
        }
        // With all slots taken the flare is left out. Slots are freed only after this loop, so one
        // given up now can serve the next frame at the earliest.
        if (slot == kSlots) {
            continue;
        }
        used[slot] = true;
        projected.slot = slot;
        m_projected[m_projectedCount++] = projected;
    }
    // A flare off screen for a frame starts over.
    for (u32 s = 0; s < kSlots; ++s) {
        if (!used[s]) {
            // This drops a pending test too, so the slot's next owner starts its own instead of
            // reading one begun for another flare.
            slots[s] = fsViewSlot{};
        }
    }
    platform::GraphicsDevice* gl = RenderStateCache::Instance().GetDevice();
    RenderStateCache& cache = RenderStateCache::Instance();
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    platform::VertexLayout layout;
    layout.elements[0] = platform::VertexElement{0, platform::VertexElementType::Float3, 0};
    layout.elements[1] = platform::VertexElement{2, platform::VertexElementType::Colour, 12};
    layout.elements[2] = platform::VertexElement{4, platform::VertexElementType::Float2, 16};
    layout.count = 3;
    layout.stride = sizeof(sQuadVertex);

    // The tests of this frame: an 8 x 8 pixel square at each flare's depth
    // whose passing pixels are counted; results are read from the next
    // frame on.
    m_testsStarted = 0;
    const float* m = camera.view_projection;
    const FsViewport& view = camera.viewport;
    // Half the square's side in screen units: at a width of 640 it is 8 / 640 = 0.0125, or 4
    // pixels of a span of 2, giving 8 pixels across.
    const float halfX = view.width != 0 ? 8.0f / static_cast<float>(view.width) : 0.0f;
    const float halfY = view.height != 0 ? 8.0f / static_cast<float>(view.height) : 0.0f;
    PixelShaderTable::GetPixelProgramTable().Select(PixelShaderTable::kDiffuse);
    fcVertexProgramCache::Get().SelectBuiltIn(12);
    SetVertexMatrices(kPositionMatrixSlot, kIdentity, 1);
    for (u32 s = 0; s < platform::kTextureStages; ++s) {
        fcTextureStageCache::Get().SetStageTexture(nullptr, s);
    }
    // With colour and depth writes off the squares leave nothing on screen or in the depth buffer;
    // only their pixel counts matter.
    cache.SetRenderState(RenderState::ColourWriteMask, 0);
    cache.SetRenderState(RenderState::BlendEnable, 0);
    cache.SetRenderState(RenderState::DepthWriteEnable, 0);
    cache.SetRenderState(RenderState::DepthEnable, 1);
    cache.SetRenderState(RenderState::DepthFunction, platform::CompareLess);
    cache.SetRenderState(RenderState::CullMode, platform::CullNone);
    cache.SetRenderState(RenderState::StencilEnable, 0);
    for (u32 i = 0; i < m_projectedCount; ++i) {
        const Projected& f = m_projected[i];
        fsViewSlot& slot = slots[f.slot];
        // A test still waiting for its result is not begun again under the same number.
        if (slot.third != 0) {
            continue;
        }
        const FcVector& p = static_cast<FsLensFlare*>(slot.first)->position;
        float z = (p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]) * f.inverse_depth;
        // Clamped to the depth range, so a flare outside it is tested at the nearer limit.
        z = z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        sQuadVertex square[4];
        for (u32 c = 0; c < 4; ++c) {
            square[c] = sQuadVertex{f.x + corners[c][0] * halfX, f.y + corners[c][1] * halfY, z, 0xFFFFFFFFu, 0.0f,
                                    0.0f};
        }
        if (gl != nullptr) {
            gl->BeginVisibilityTest(testBase + f.slot);
            gl->DrawVertices(platform::PrimitiveType::QuadList, square, 4, layout);
            gl->EndVisibilityTest();
        }
        // Marked even without a device; the draw loop then takes the reading from m_source or
        // assumes 64 pixels, the whole square.
        slot.third = 1;
        ++m_testsStarted;
    }

    cache.SetRenderState(RenderState::BlendEnable, 1);
    cache.SetRenderState(RenderState::SourceBlend, platform::BlendSourceAlpha);
    cache.SetRenderState(RenderState::DestinationBlend, platform::BlendOne);
    cache.SetRenderState(RenderState::ColourWriteMask, 0x7);
    cache.SetRenderState(RenderState::FogEnable, 0);
    // The tests have settled visibility, so the quads ignore depth; otherwise scenery near the
    // flare would cut into its glow.
    cache.SetRenderState(RenderState::DepthFunction, platform::CompareAlways);
    cache.SetRenderState(RenderState::DepthWriteEnable, 0);
    // The quads are in normalised device units already: an identity
    // position matrix, the colour from the vertices, the glow texture when
    // it loaded (a plain square otherwise).
    fcVertexProgramCache::Get().SelectBuiltIn(11);
    const fcTextureXbox* glow = CastObject<fcTextureXbox>(fcLensFlareTextures::Get().GetTexture(0));
    fcTextureStageCache::Get().SetStageTexture(glow, 0);
    // Without a glow the stage shows the transparent black placeholder, and multiplying by that
    // would leave nothing to see.
    PixelShaderTable::GetPixelProgramTable().Select(glow != nullptr ? PixelShaderTable::kTextureTimesDiffuse
                                                        : PixelShaderTable::kDiffuse);
    // Room for four corners of every projected flare, since all of them may fall into one group.
    static sQuadVertex vertices[4 * kMaxProjected];
    for (u32 g = 0; g < 4; ++g) {
        RenderMarkers::Begin(0xFF9F7F7F, kGroupNames[g], m_projectedCount);
        u32 n = 0;
        for (u32 i = 0; i < m_projectedCount; ++i) {
            Projected& f = m_projected[i];
            fsViewSlot& slot = slots[f.slot];
            FsLensFlare* flare = static_cast<FsLensFlare*>(slot.first);
            // A flare matches at most one group number, which matters because ApplyHistory scales
            // its size and streak in place.
            if ((flare->options & FsLensFlare::kCentre) != g) {
                continue;
            }
            // The byte written the frame before: frame 5 writes byte 1 and looks back at byte 0.
            const u32 previous = (frame + 3) & 3;
            u8 pixels = HistoryByte(slot.second, previous);
            if (slot.third != 0) {
                Visibility result{true, 64};
                if (m_source) {
                    result = m_source(f.slot);
                } else if (gl != nullptr) {
                    u32 passed = 0;
                    result.ready = gl->GetVisibilityTestResult(testBase + f.slot, passed);
                    result.pixels = passed;
                }
                // While the result is not ready the pending mark stays, the last reading is
                // repeated, and the same test is asked again next frame.
                if (result.ready) {
                    slot.third = 0;
                    pixels = SaturateCount(result.pixels);
                }
            }
            // Overwrites the oldest of the four readings.
            slot.second = WithHistoryByte(slot.second, frame, pixels);
            u8 history[4];
            for (u32 k = 0; k < 4; ++k) {
                history[k] = HistoryByte(slot.second, k);
            }
            ApplyHistory(history, f.size, f.streak);
            if (f.size <= 1e-06f) {
                continue;
            }
            // The streak becomes the vertex alpha. It began as a byte and has only been scaled
            // down since, so it still fits in eight bits.
            const u32 colour = (static_cast<u32>(f.streak) << 24) | (flare->argb & 0xFFFFFFu);
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (u32 c = 0; c < 4; ++c) {
                vertices[n++] = sQuadVertex{f.x + corners[c][0] * f.size, f.y + corners[c][1] * f.size, 0.5f, colour,
                                            corners[c][0] > 0 ? 1.0f : 0.0f, corners[c][1] > 0 ? 1.0f : 0.0f};
            }
            ++m_drawnCount;
        }
        // Each group goes out as one draw of n vertices, four per flare; an empty group sends
        // nothing.
        if (n != 0 && gl != nullptr) {
            gl->DrawVertices(platform::PrimitiveType::QuadList, vertices, n, layout);
        }
        RenderMarkers::End();
    }
    // Puts the placeholder back so that later drawing does not find the glow on stage 0.
    fcTextureStageCache::Get().SetStageTexture(nullptr, 0);
    // Colour writes stay on red, green and blue, as the alpha pipeline
    // leaves them: alpha after the list is the glow mask of the 3D drawn.
    cache.SetRenderState(RenderState::BlendEnable, 0);
    cache.SetRenderState(RenderState::DepthFunction, platform::CompareLessEqual);
    cache.SetRenderState(RenderState::DepthWriteEnable, 1);
    cache.SetRenderState(RenderState::CullMode, platform::CullCounterClockwise);
    RenderMarkers::End();
}
