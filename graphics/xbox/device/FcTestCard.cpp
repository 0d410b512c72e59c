/*
 * Draws a test picture straight through the platform device: colour bars, a grey ramp, a gradient,
 * a moving marker, the safe frame and a checkerboard. Draw creates the checker texture when
 * needed, clears, sets the states and the pixel-to-clip matrix, then issues the solid shapes, the
 * frame lines and the textured board in that order. Layout and the colour functions depend only on
 * their arguments, so the expected picture can be worked out without drawing. Draw and Release
 * both compare the device's open generation to tell whether the texture handle still counts.
 */
#include "graphics/xbox/device/FcTestCard.h"

#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"

#include <vector>

using platform::RenderState;
using platform::TextureStageState;

namespace {

// The screen-space primitive program: position, colour (four floats) and
// texture coordinates, nine floats a vertex.
constexpr u32 kScreenProgram = 0;

struct sVertex {
    float x, y, z;
    float r, g, b, a;
    float u, v;
};

// The last number of each element is its byte offset in sVertex: colour follows three floats at
// 12, and texture coordinates follow seven at 28, for a stride of 36. A change to sVertex must be
// matched here.
platform::VertexLayout ScreenLayout()
{
    platform::VertexLayout layout;
    layout.elements[0] = {0, platform::VertexElementType::Float3, 0};
    layout.elements[1] = {2, platform::VertexElementType::Float4, 12};
    layout.elements[2] = {4, platform::VertexElementType::Float2, 28};
    layout.count = 3;
    layout.stride = sizeof(sVertex);
    return layout;
}

sVertex Vertex(float x, float y, u32 argb, float u = 0.0f, float v = 0.0f)
{
    // Shifts one byte down and scales it to 0..1. For 0xFFFF0000 the shifts 16, 8, 0 and 24 give
    // red 1, green 0, blue 0 and alpha 1.
    auto channel = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xFF) / 255.0f; };
    return sVertex{x, y, 0.5f, channel(16), channel(8), channel(0), channel(24), u, v};
}

// The corners run round the outline, as a quad list expects, not in the zigzag of a strip.
void Rectangle(std::vector<sVertex>& quads, float x0, float y0, float x1, float y1, u32 argb)
{
    quads.push_back(Vertex(x0, y0, argb));
    quads.push_back(Vertex(x1, y0, argb));
    quads.push_back(Vertex(x1, y1, argb));
    quads.push_back(Vertex(x0, y1, argb));
}

} // namespace

u32 FcTestCard::BarColour(u32 bar)
{
    static const u32 kColours[kBars] = {0xFFFFFFFFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFF00FF00u,
                                        0xFFFF00FFu, 0xFFFF0000u, 0xFF0000FFu, 0xFF000000u};
    return kColours[bar % kBars];
}

u32 FcTestCard::RampColour(u32 step)
{
    // Multiplying by 0x010101 copies the grey into all three channels: step 5 gives 0x55 and so
    // 0xFF555555. The grey fits a byte as long as kRampSteps is at most 16, since 15 * 0x11 is
    // 0xFF.
    const u32 grey = (step % kRampSteps) * 0x11u;
    return 0xFF000000u | grey * 0x010101u;
}

u32 FcTestCard::CheckerColour(u32 cx, u32 cy)
{
    // Cells with an even sum are white, so the top left cell (0, 0) is white and (1, 0) is black.
    return ((cx + cy) & 1) != 0 ? 0xFF000000u : 0xFFFFFFFFu;
}

FcTestCard::sLayout FcTestCard::Layout(u32 width, u32 height)
{
    sLayout layout;
    layout.width = width;
    layout.height = height;
    // Multiplying before dividing keeps the fractions exact where they can be. A height of 480
    // gives 240, 300, 330 and 450, and the marker ends 2 pixels above the bottom edge.
    layout.bar_bottom = height / 2;
    layout.ramp_bottom = height * 5 / 8;
    layout.panel_top = height * 11 / 16;
    layout.panel_bottom = height * 15 / 16;
    layout.marker_y = height - kMarkerSize - 2;
    return layout;
}

FcTestCard::~FcTestCard()
{
    Release();
}

void FcTestCard::Release()
{
    platform::GraphicsDevice* device = RenderStateCache::Instance().GetDevice();
    // A handle from an earlier opening of the device no longer refers to this card's texture, so
    // it is only forgotten. A current one is taken off stage 0 before it is released. Zeroing the
    // handle makes a second call harmless, as when the destructor follows an explicit Release.
    if (m_checker != 0 && device != nullptr && m_generation == fcGraphicsDeviceXbox::GetOpenGeneration()) {
        RenderStateCache::Instance().SetTexture(0, 0);
        device->ReleaseTexture(m_checker);
    }
    m_checker = 0;
}

bool FcTestCard::Draw(fcGraphicsDeviceXbox& device, u32 frame)
{
    platform::GraphicsDevice* platformDevice = device.GetPlatformDevice();
    if (!device.IsOpen() || platformDevice == nullptr) {
        return false;
    }
    // Runs on the first draw and again after the device has been reopened, when the old handle is
    // simply replaced. If creation fails the handle stays 0, so the next Draw tries again.
    if (m_checker == 0 || m_generation != fcGraphicsDeviceXbox::GetOpenGeneration()) {
        u32 texels[kCheckerCells * kCheckerCells];
        for (u32 y = 0; y < kCheckerCells; ++y) {
            for (u32 x = 0; x < kCheckerCells; ++x) {
                texels[y * kCheckerCells + x] = CheckerColour(x, y);
            }
        }
        m_checker = platformDevice->CreateTexture(kCheckerCells, kCheckerCells, platform::PixelFormat::A8R8G8B8, texels);
        m_generation = fcGraphicsDeviceXbox::GetOpenGeneration();
        if (m_checker == 0) {
            return false;
        }
    }
    const u32 w = device.GetWidth();
    const u32 h = device.GetHeight();
    const sLayout layout = Layout(w, h);

    platformDevice->Clear(platform::kClearColour | platform::kClearDepth, kBackground, 1.0f, 0);

    RenderStateCache& cache = RenderStateCache::Instance();
    // With depth off, later shapes cover earlier ones; with culling off, the winding of the
    // corners does not matter.
    cache.SetRenderState(RenderState::DepthEnable, 0);
    cache.SetRenderState(RenderState::BlendEnable, 0);
    cache.SetRenderState(RenderState::CullMode, platform::CullNone);
    fcVertexProgramCache::Get().SelectBuiltIn(kScreenProgram);
    // Pixels of the display to clip space, row by row for row vectors.
    const float toClip[16] = {2.0f / static_cast<float>(w), 0, 0, 0, 0, -2.0f / static_cast<float>(h), 0, 0,
                              0, 0, 1, 0, -1, 1, 0, 1};
    // At 640 x 480, x = 320 becomes 320 * 2 / 640 - 1 = 0, and y = 480 becomes -2 + 1 = -1, the
    // bottom of clip space. The offsets sit in the last row because vectors multiply from the
    // left.
    SetVertexMatrices(kPositionMatrixSlot, toClip, 1);

    std::vector<sVertex> quads;
    for (u32 bar = 0; bar < kBars; ++bar) {
        // The right edge is the next bar's left edge, so rounding in BarLeft cannot open a gap.
        // The ramp steps do the same.
        Rectangle(quads, static_cast<float>(layout.BarLeft(bar)), 0.0f, static_cast<float>(layout.BarLeft(bar + 1)),
                  static_cast<float>(layout.bar_bottom), BarColour(bar));
    }
    for (u32 step = 0; step < kRampSteps; ++step) {
        Rectangle(quads, static_cast<float>(layout.RampLeft(step)), static_cast<float>(layout.bar_bottom),
                  static_cast<float>(layout.RampLeft(step + 1)), static_cast<float>(layout.ramp_bottom),
                  RampColour(step));
    }
    // The gradient: red on the left to blue on the right, right of the board.
    const float gx0 = static_cast<float>(w / 2);
    // At a width of 640 the gradient runs from 320 to 600. Top and bottom corners share a colour,
    // so it changes only across.
    const float gx1 = static_cast<float>(w - w / 16);
    const float py0 = static_cast<float>(layout.panel_top);
    const float py1 = static_cast<float>(layout.panel_bottom);
    quads.push_back(Vertex(gx0, py0, 0xFFFF0000u));
    quads.push_back(Vertex(gx1, py0, 0xFF0000FFu));
    quads.push_back(Vertex(gx1, py1, 0xFF0000FFu));
    quads.push_back(Vertex(gx0, py1, 0xFFFF0000u));
    // The marker is the one part of the picture that depends on frame.
    const float mx = static_cast<float>(layout.MarkerX(frame));
    const float my = static_cast<float>(layout.marker_y);
    Rectangle(quads, mx, my, mx + kMarkerSize, my + kMarkerSize, kMarker);
    PixelShaderTable::GetPixelProgramTable().Select(PixelShaderTable::kDiffuse);
    cache.SetTexture(0, 0);
    platformDevice->DrawVertices(platform::PrimitiveType::QuadList, quads.data(), static_cast<u32>(quads.size()),
                                 ScreenLayout());

    // The title-safe rectangle of the display mode, as a line loop.
    const qsDisplayMode& mode = device.display_mode;
    // Half a pixel inwards puts the lines in the outermost pixels within the rectangle: edges of
    // 32 and 608 give 32.5 and 607.5.
    const float l = static_cast<float>(mode.safe_left) + 0.5f;
    const float r = static_cast<float>(mode.safe_right) - 0.5f;
    const float t = static_cast<float>(mode.safe_top) + 0.5f;
    const float b = static_cast<float>(mode.safe_bottom) - 0.5f;
    // An empty or inverted rectangle gets no frame.
    if (mode.safe_right > mode.safe_left && mode.safe_bottom > mode.safe_top) {
        const sVertex frameLines[5] = {Vertex(l, t, kSafeFrame), Vertex(r, t, kSafeFrame), Vertex(r, b, kSafeFrame),
                                       Vertex(l, b, kSafeFrame), Vertex(l, t, kSafeFrame)};
        platformDevice->DrawVertices(platform::PrimitiveType::LineStrip, frameLines, 5, ScreenLayout());
    }

    // The checkerboard: one texel per cell, sampled without filtering.
    const float side = static_cast<float>(layout.CheckerSide());
    const float cx0 = static_cast<float>(layout.CheckerLeft());
    const sVertex board[4] = {Vertex(cx0, py0, 0xFFFFFFFFu, 0.0f, 0.0f), Vertex(cx0 + side, py0, 0xFFFFFFFFu, 1.0f, 0.0f),
                              Vertex(cx0 + side, py0 + side, 0xFFFFFFFFu, 1.0f, 1.0f),
                              Vertex(cx0, py0 + side, 0xFFFFFFFFu, 0.0f, 1.0f)};
    PixelShaderTable::GetPixelProgramTable().Select(PixelShaderTable::kTextureTimesDiffuse);
    // The board's vertices are white, so multiplying by them leaves the texel colours as they are.
    cache.SetTexture(0, m_checker);
    cache.SetTextureStageState(0, TextureStageState::MinFilter, platform::FilterPoint);
    cache.SetTextureStageState(0, TextureStageState::MagFilter, platform::FilterPoint);
    platformDevice->DrawVertices(platform::PrimitiveType::QuadList, board, 4, ScreenLayout());
    // The cache is shared with other drawing, so linear filtering is put back and the checker is
    // not left bound.
    cache.SetTextureStageState(0, TextureStageState::MinFilter, platform::FilterLinear);
    cache.SetTextureStageState(0, TextureStageState::MagFilter, platform::FilterLinear);
    cache.SetTexture(0, 0);
    return true;
}
