// Water drops on the screen (a visor in the rain), drawn as particles over
// the finished frame.
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/device/ScreenPassSupport.h"

#include "graphics/interfaces/FsScreenParticles.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace {

using namespace xboxscreen;

// Built once, on the first call. The offsets must follow sDropVertex: three floats of position,
// four bytes of colour at 12, then the scene coordinates at 16 and the droplet coordinates at 24.
const platform::VertexLayout& DropLayout()
{
    static const platform::VertexLayout layout = [] {
        platform::VertexLayout l;
        l.elements[0] = {0, platform::VertexElementType::Float3, 0};
        l.elements[1] = {2, platform::VertexElementType::Colour, 12};
        l.elements[2] = {4, platform::VertexElementType::Float2, 16};
        l.elements[3] = {5, platform::VertexElementType::Float2, 24};
        l.count = 4;
        l.stride = sizeof(fcGraphicsDeviceXbox::sDropVertex);
        return l;
    }();
    return layout;
}

} // namespace

// Left, top, right and bottom of the four quarters of the droplet texture, in the order BuildDrop
// reads them.
const float fcGraphicsDeviceXbox::kDropCells[kDropCellCount][4] = {
    {0.0f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 1.0f, 1.0f}};

u32 fcGraphicsDeviceXbox::DropAlpha(float opacity)
{
    // Clamped: an opacity above 1 stays opaque instead of wrapping round.
    const float a = 255.0f * opacity;
    // Written as a negated test so that a NaN opacity also gives 0 and never reaches the cast. The
    // cast below drops the fraction: 0.5 gives 127.
    if (!(a > 0.0f)) {
        return 0;
    }
    return a >= 255.0f ? 255u : static_cast<u32>(a);
}

// Writes one drop as five quads, an inner picture and four bands around it, so out must have room
// for kDropVertices. With age the inner picture grows to the edge while the window on the scene
// shrinks about the drop's centre.
void fcGraphicsDeviceXbox::BuildDrop(float x, float y, float age, float sizeOffset, u32 slot, float aspect,
                                     float opacity, float windowWidth, float windowHeight,
                                     sDropVertex out[kDropVertices])
{
    const u32 colour = DropAlpha(opacity) << 24 | 0x00FFFFFFu;
    // Half the drop's width in screen space, which runs from -1 to 1. The height is multiplied by
    // aspect so that the drop is not stretched by the display's shape.
    const float s = sizeOffset + 0.015f;
    const float X0 = x - s;
    const float X1 = x + s;
    const float Y0 = y - aspect * s;
    const float Y1 = y + aspect * s;
    // How far the inner corners move in: 0.3 at age 0, 0.15 at 1.5, and 0 at 3, where the bands
    // have no area left.
    const float t = 0.3f * (1.0f - age / 3.0f);

    // Corners in the order top left, top right, bottom right, bottom left;
    // the inner ones moved towards the opposite corner by t.
    struct sCorner {
        float x, y, u0, v0, u1, v1;
    };
    const float* cell = kDropCells[slot % kDropCellCount];
    const float L = cell[0];
    const float T = cell[1];
    const float R = cell[2];
    const float B = cell[3];
    // From screen space to a 0 to 1 picture position; v is turned over because y points up and v
    // points down.
    const float cu = (x + 1.0f) / 2.0f;
    const float cv = (1.0f - y) / 2.0f;
    // Half the window's size: 0.51 for a new drop, which shows about the whole scene, and 0.01 at
    // age 3.
    const float hs = (1.0f - age / 3.0f + 0.02f) / 2.0f;
    const float U0 = cu - hs;
    const float U1 = cu + hs;
    const float V0 = cv - hs;
    const float V1 = cv + hs;
    // The inner scene coordinates stay 0.3 in from the window's edge whatever t is. At age 0 that
    // matches the corners and the scene is undistorted; as t falls, the same outer part of the
    // window is squeezed into ever thinner bands, like the rim of a lens.
    const float Ui0 = 0.7f * U0 + 0.3f * U1;
    const float Ui1 = 0.7f * U1 + 0.3f * U0;
    const float Vi0 = 0.7f * V0 + 0.3f * V1;
    const float Vi1 = 0.7f * V1 + 0.3f * V0;
    const sCorner outer[4] = {{X0, Y1, U0, V0, L, T}, {X1, Y1, U1, V0, R, T}, {X1, Y0, U1, V1, R, B},
                              {X0, Y0, U0, V1, L, B}};
    const float innerScene[4][2] = {{Ui0, Vi0}, {Ui1, Vi0}, {Ui1, Vi1}, {Ui0, Vi1}};
    sCorner inner[4];
    for (u32 i = 0; i < 4; ++i) {
        const sCorner& from = outer[i];
        // Two steps round the ring of four corners is the diagonal one. The droplet coordinates
        // move by the same t as the position, so that picture is not bent.
        const sCorner& opposite = outer[(i + 2) % 4];
        inner[i] = sCorner{from.x + t * (opposite.x - from.x),   from.y + t * (opposite.y - from.y),
                           innerScene[i][0],                     innerScene[i][1],
                           from.u1 + t * (opposite.u1 - from.u1), from.v1 + t * (opposite.v1 - from.v1)};
    }
    enum { TL, TR, BR, BL };
    const sCorner* quads[kDropVertices] = {
        &inner[TL], &inner[TR], &inner[BR], &inner[BL], // the inner picture
        &outer[TL], &inner[TL], &inner[BL], &outer[BL], // left band
        &outer[TL], &outer[TR], &inner[TR], &inner[TL], // top band
        &outer[TR], &outer[BR], &inner[BR], &inner[TR], // right band
        &outer[BL], &inner[BL], &inner[BR], &outer[BR], // bottom band
    };
    for (u32 v = 0; v < kDropVertices; ++v) {
        const sCorner& c = *quads[v];
        // The scene window in texels of the blurred scene.
        out[v] = sDropVertex{c.x, c.y, 0.0f, colour, c.u0 * windowWidth, c.v0 * windowHeight, c.u1, c.v1};
    }
}

// Gives the size of the blurred scene the drops look through. On failure width and height are left
// as they were.
bool fcGraphicsDeviceXbox::GetDropWindow(u32& width, u32& height)
{
    sTextureInfo window;
    if (device == nullptr || !DescribeTexture(*device, reduction_targets[1], window)) {
        return false;
    }
    width = window.width;
    height = window.height;
    return true;
}

// Makes the blurred scene by the same first passes as End3D, for drops drawn before it has run. It
// overwrites post target 0 and the first two reduction targets.
void fcGraphicsDeviceXbox::DeriveDropWindow()
{
    u32 W = 0;
    u32 H = 0;
    if (!open || !GetDisplaySize(W, H)) {
        return;
    }
    if (half_view == 0) {
        half_view = device->CreateTexture(W / 2, H / 2, platform::PixelFormat::LinearA8R8G8B8);
    }
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    // Each pass reads what the one before it wrote, so the order is fixed. A 640 by 480 display
    // becomes 320 by 240, then 160 by 120, before the two reductions.
    FilterTexture(back_buffer_texture, half_view, kPairTaps, kPair, 2, 2);
    FilterTexture(half_view, post_targets[0], kLineTaps, kHorizontal, 2, 2);
    CopyTexture(post_targets[0], reduction_targets[0], PixelShaderTable::kCopy);
    FilterTexture(reduction_targets[0], reduction_targets[1], kBoxTaps, kBox, 2, 2);
    SetState(RenderState::ColourWriteMask, kWriteColour);
    // Set only once the passes have been issued; an early return leaves it clear, so a later call
    // tries again.
    scene_derived = true;
}

void fcGraphicsDeviceXbox::DrawScreenParticles(const FsScreenParticles& drops)
{
    fcTextureXbox* droplet = CastObject<fcTextureXbox>(droplet_texture.Get());
    if (droplet == nullptr || device == nullptr) {
        return;
    }
    // Drawn before End3D, the drops would look through an image never made
    // (black lenses) or one of an earlier frame.
    if (!scene_derived && drops.emitter != nullptr && drops.emitter->head != drops.emitter->tail) {
        DeriveDropWindow();
    }
    // Set up after DeriveDropWindow, whose passes select programs, textures and states of their
    // own.
    fcVertexProgramCache::Get().SelectBuiltIn(kScreenParticleProgram);
    PixelShaderTable::GetPixelProgramTable().Select(PixelShaderTable::kWaterDrop);
    // BuildDrop already gives positions in screen space, so the matrix must change nothing.
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SetVertexMatrices(kPositionMatrixSlot, kIdentity, 1);
    const float noScroll[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    SetShaderConstant(kScrollSlot, noScroll, 1);
    Cache().SetTexture(0, reduction_targets[1]);
    Cache().SetTexture(1, droplet->GetPlatformTexture());
    SetState(RenderState::BlendEnable, 1);
    SetState(RenderState::SourceBlend, platform::BlendSourceAlpha);
    SetState(RenderState::DestinationBlend, platform::BlendInvSourceAlpha);
    SetState(RenderState::CullMode, platform::CullNone);
    // The window of a new drop reaches past the picture's edge, from -0.01 to 1.01 for a centred
    // one; clamping repeats the edge there instead of the far side.
    SetStageAddress(0, platform::AddressClamp);
    SetStageAddress(1, platform::AddressClamp);
    SetState(RenderState::DepthFunction, platform::CompareLessEqual);
    SetState(RenderState::DepthWriteEnable, 0);
    SetState(RenderState::FogEnable, 0);

    const FcEmitter* emitter = drops.emitter;
    // Equal head and tail mean an empty ring. The other tests ensure that the slot count below is
    // at least 1.
    if (emitter == nullptr || drops.opacity == nullptr || emitter->head == emitter->tail ||
        emitter->ring_start == nullptr || emitter->ring_last < emitter->ring_start) {
        return;
    }
    // The scene window is given in texels of the blurred scene, whatever
    // the display's size.
    u32 windowWidth = 0;
    u32 windowHeight = 0;
    if (!GetDropWindow(windowWidth, windowHeight)) {
        return;
    }
    const FsParticle* first = emitter->ring_start;
    const FsParticle* last = emitter->ring_last;
    // ring_last is the last slot itself, not one past it, hence the added 1.
    const u64 slots = static_cast<u64>(last - first) + 1;
    sDropVertex batch[kDropsPerDraw * kDropVertices];
    u32 filled = 0;
    u64 walked = 0;
    // The walk ends at the tail, or after one full round if the tail is not met, so it cannot run
    // for ever.
    for (const FsParticle* p = emitter->head; p != emitter->tail && walked < slots; ++walked) {
        // The place in the ring does not change while a drop lives, so it keeps the same quarter
        // of the droplet texture from frame to frame.
        const u32 slot = static_cast<u32>(p - first);
        BuildDrop(p->position.x, p->position.y, p->age, p->size_offset, slot, viewport.aspect,
                  drops.opacity->Evaluate(p->age), static_cast<float>(windowWidth),
                  static_cast<float>(windowHeight), batch + filled);
        filled += kDropVertices;
        // The batch holds exactly kDropsPerDraw drops and must be drawn and emptied before the
        // next one is written.
        if (filled == kDropsPerDraw * kDropVertices) {
            device->DrawVertices(platform::PrimitiveType::QuadList, batch, filled, DropLayout());
            filled = 0;
        }
        p = p == last ? first : p + 1;
    }
    // Draws the last, partly filled batch.
    if (filled != 0) {
        device->DrawVertices(platform::PrimitiveType::QuadList, batch, filled, DropLayout());
    }
}
