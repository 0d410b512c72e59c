/*
 * Paints a fixed scene through the 2D batch, then runs the device's end-of-frame steps over it.
 * The constructor lays out six still drops in the card's own ring and lends that ring to an
 * emitter. Draw paints sky, sun, ground, pillars and strip in one batch section, ends 3D, draws
 * the drops and composites with Settings. The scene's alpha is a glow mask and not opacity, which
 * is why its lists are drawn with blending off.
 */
#include "graphics/xbox/device/FcPostCard.h"

#include "core/maths/FcCurve.h"
#include "core/maths/FcTransform.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FsScreenParticles.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/renderer/RenderStateCache.h"

#include <cmath>

namespace {

// A vertical gradient: the strip visits top and bottom corners in turn, so the colour is switched
// before every vertex.
void Quad(FcPrimitiveBatch& batch, float x0, float y0, float x1, float y1, const float top[4],
          const float bottom[4])
{
    batch.SetState(FsPrimitiveList::kCullNone, nullptr, FsPrimitiveList::kTriangleStrip,
                   FsPrimitiveList::kBlendOff);
    batch.SetColour(top[0], top[1], top[2], top[3]);
    batch.AddVertex(x0, y0, 0.5f);
    batch.SetColour(bottom[0], bottom[1], bottom[2], bottom[3]);
    batch.AddVertex(x0, y1, 0.5f);
    batch.SetColour(top[0], top[1], top[2], top[3]);
    batch.AddVertex(x1, y0, 0.5f);
    batch.SetColour(bottom[0], bottom[1], bottom[2], bottom[3]);
    batch.AddVertex(x1, y1, 0.5f);
    batch.Flush();
}

void Solid(FcPrimitiveBatch& batch, float x0, float y0, float x1, float y1, const float colour[4])
{
    Quad(batch, x0, y0, x1, y1, colour, colour);
}

// A disc as a fan of triangles.
void Disc(FcPrimitiveBatch& batch, float cx, float cy, float radius, const float colour[4])
{
    batch.SetState(FsPrimitiveList::kCullNone, nullptr, FsPrimitiveList::kTriangleList,
                   FsPrimitiveList::kBlendOff);
    batch.SetColour(colour[0], colour[1], colour[2], colour[3]);
    constexpr u32 kSteps = 32;
    for (u32 i = 0; i < kSteps; ++i) {
        const float a0 = 6.2831853f * static_cast<float>(i) / kSteps;
        // The end angle of one triangle is computed just as the start angle of the next, so
        // neighbours meet without a gap. The last one ends at a full turn, back at the first.
        const float a1 = 6.2831853f * static_cast<float>(i + 1) / kSteps;
        batch.AddVertex(cx, cy, 0.5f);
        batch.AddVertex(cx + radius * std::cos(a0), cy + radius * std::sin(a0), 0.5f);
        batch.AddVertex(cx + radius * std::cos(a1), cy + radius * std::sin(a1), 0.5f);
    }
    batch.Flush();
}

} // namespace

FcPostCard::FcPostCard()
{
    // Without an emitter the ring stays unfilled and Draw returns false.
    m_drops = FcEmitter::Create();
    if (m_drops == nullptr) {
        return;
    }
    const float places[kDrops][4] = {
        // x, y (screen units, y up), age, size offset
        {-0.6f, 0.5f, 0.2f, 0.01f}, {-0.2f, 0.65f, 0.8f, 0.0f}, {0.35f, 0.4f, 1.5f, 0.02f},
        {0.7f, -0.3f, 2.4f, 0.005f}, {-0.5f, -0.55f, 0.5f, 0.03f}, {0.1f, -0.1f, 3.2f, 0.015f},
    };
    for (u32 i = 0; i < kDrops; ++i) {
        m_ring[i].position = FcVector{places[i][0], places[i][1], 0.0f};
        m_ring[i].age = places[i][2];
        m_ring[i].size_offset = places[i][3];
    }
    // The ring has kDrops + 1 slots, 7 here. The live drops fill slots 0 to 5, and tail and
    // ring_last both point at slot 6, the free one, which keeps tail from meeting head while the
    // ring is full.
    m_drops->ring_start = m_ring;
    m_drops->ring_last = m_ring + kDrops;
    m_drops->head = m_ring;
    m_drops->tail = m_ring + kDrops;
    m_drops->live_count = kDrops;
}

FcPostCard::~FcPostCard()
{
    if (m_drops != nullptr) {
        // The ring is the card's, not the pool's.
        m_drops->ring_start = m_drops->ring_last = m_drops->head = m_drops->tail = nullptr;
        // By now the emitter holds no pointer into m_ring, whose memory goes with the card.
        m_drops->Destroy();
    }
}

FsPostProcessSettings FcPostCard::Settings()
{
    FsPostProcessSettings s;
    s.speed_blur = 0.4f;
    s.defocus = 0.15f;
    s.default_exposure = 1.15f;
    s.default_sky_exposure = 1.0f;
    // With metering off the exposure is the fixed 1.15, which also lies within the 0.5 to 2.0
    // limits, so it does not depend on the picture.
    s.auto_exposure = false;
    s.exposure_min = 0.5f;
    s.exposure_max = 2.0f;
    s.metering_fraction = 1.0f;
    s.glare_colour = FcColour{0.9f, 0.55f, 0.3f};
    s.glow_persistence = 0.5f;
    s.flag = true;
    return s;
}

bool FcPostCard::Draw(fcGraphicsDeviceXbox& device)
{
    if (!device.IsOpen() || m_drops == nullptr) {
        return false;
    }
    const u32 width = device.GetWidth();
    const u32 height = device.GetHeight();
    FsViewport whole;
    whole.width = static_cast<s32>(width);
    whole.height = static_cast<s32>(height);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);

    // The scene, its glow mask in alpha (which also keeps the alpha test
    // from dropping what has none).
    RenderStateCache::Instance().SetRenderState(platform::RenderState::ColourWriteMask, platform::kColourWriteAll);
    RenderStateCache::Instance().SetRenderState(platform::RenderState::AlphaTestEnable, 0);
    FiGraphicsDevice* previous = GetApplicationGraphicsDevice();
    // The batch asks for the application's device in Begin, Flush and End, so the swap has to
    // cover the whole section. The previous device, which may be null, is put back after End.
    SetApplicationGraphicsDevice(&device);
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.Begin(whole, FcTransform());
    const float skyTop[4] = {0.1f, 0.2f, 0.45f, 0.0f};
    const float horizon[4] = {0.85f, 0.55f, 0.35f, 0.0f};
    Quad(batch, 0.0f, 0.0f, w, h * 0.55f, skyTop, horizon);
    const float sun[4] = {1.0f, 0.95f, 0.8f, 1.0f};
    // Alpha 1 makes the sun the strongest part of the glow mask; sky, ground and pillars have 0.
    // The radius is in pixels and does not scale with the display.
    Disc(batch, w * 0.68f, h * 0.42f, 26.0f, sun);
    const float cells[2][4] = {{0.25f, 0.27f, 0.3f, 0.0f}, {0.55f, 0.57f, 0.6f, 0.0f}};
    const u32 columns = 16;
    for (u32 row = 0; row < 6; ++row) {
        for (u32 col = 0; col < columns; ++col) {
            const float x0 = w * static_cast<float>(col) / columns;
            // Six rows of 0.075 make 0.45, which with the 0.55 above them reaches the bottom edge.
            // At 640 x 480 a cell is 40 by 36 pixels.
            const float y0 = h * 0.55f + h * 0.075f * static_cast<float>(row);
            Solid(batch, x0, y0, x0 + w / columns, y0 + h * 0.075f, cells[(row + col) % 2]);
        }
    }
    const float pillars[3][4] = {{0.8f, 0.15f, 0.1f, 0.0f}, {0.15f, 0.7f, 0.2f, 0.0f}, {0.15f, 0.3f, 0.85f, 0.0f}};
    for (u32 i = 0; i < 3; ++i) {
        // The pillars start at 0.12, 0.28 and 0.44 of the width, so the last ends at 0.50, left of
        // the sun. They are drawn after the ground and so stand in front of it.
        const float x = w * (0.12f + 0.16f * static_cast<float>(i));
        Solid(batch, x, h * 0.3f, x + w * 0.06f, h * 0.75f, pillars[i]);
    }
    const float strip[4] = {0.2f, 1.0f, 0.9f, 0.8f};
    Solid(batch, w * 0.1f, h * 0.85f, w * 0.9f, h * 0.87f, strip);
    batch.End();
    SetApplicationGraphicsDevice(previous);

    device.End3D();
    FcCurve opacity;
    opacity.Set(1.0f, 0.85f, 0.6f, 0.25f, 0.0f, 3.0f);
    FsScreenParticles drops;
    drops.emitter = m_drops;
    drops.live_count = kDrops;
    // The drops hold only a pointer to this local curve, so it must live until DrawScreenParticles
    // has run.
    drops.opacity = &opacity;
    device.SetViewport(whole);
    device.DrawScreenParticles(drops);
    // Set again so that the composite covers the whole display, whatever viewport the drops'
    // drawing left.
    device.SetViewport(whole);
    device.PostProcess(Settings());
    return true;
}
