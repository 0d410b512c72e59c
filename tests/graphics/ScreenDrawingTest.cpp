// The console device's primitive drawing and water drops on the recording
// backend: states, draws and the drops' geometry.
#include "GraphicsTestSupport.h"
#include "ParticleTestSupport.h"

#include "core/maths/FcCurve.h"
#include "graphics/interfaces/FsPrimitiveList.h"
#include "graphics/interfaces/FsScreenParticles.h"
#include "graphics/interfaces/FsTexture.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/RenderStateCache.h"

#include <algorithm>
#include <cmath>

namespace {

using platform::RenderState;
using platform::TextureStageState;

class ScreenDrawing : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        m_console = OpenDevice("recording");
        ASSERT_NE(m_console, nullptr);
        m_recording = Recording(m_console);
        ASSERT_NE(m_recording, nullptr);
    }

    // A list of n vertices with the state and the texture holder.
    FsPrimitiveList List(u32 n, u16 state, FsTexture* texture = nullptr, u16 kind = FsPrimitiveList::kTriangleList)
    {
        // The list points into m_vertices and owns nothing, so it is good until the next call of
        // List, which refills the vector. With n = 0 the list is empty. Pass it straight to
        // DrawPrimitives, as the tests do, rather than keeping two at once.
        m_vertices.assign(n, FsPrimitiveVertex{});
        FsPrimitiveList list;
        list.texture = texture;
        list.state = state;
        list.primitive_kind = kind;
        list.vertex_count = n;
        list.vertices = m_vertices.data();
        return list;
    }

    // A droplet texture of 4 x 4 texels, held by the device.
    fcTextureXbox* GiveDroplet()
    {
        fcTextureXbox* droplet = fcTextureXbox::Create();
        const u32 texels[16] = {};
        EXPECT_TRUE(droplet->SetImage(platform::PixelFormat::A8R8G8B8, 4, 4, texels, sizeof texels));
        // The device's own holder keeps the texture, so a test need not release it. Without a
        // droplet texture DrawScreenParticles sends no calls at all.
        m_console->droplet_texture = droplet;
        return droplet;
    }

    fcGraphicsDeviceXbox* m_console = nullptr;
    platform::RecordingDevice* m_recording = nullptr;
    std::vector<FsPrimitiveVertex> m_vertices;
};

} // namespace

TEST_F(ScreenDrawing, BeginAndEndPrimitives)
{
    FsCameraFrame frame;
    // Up points down the screen, so y grows downwards as in pixels. For an orthographic frame
    // field_of_view is the width in pixels, 640; the height of 480 follows from it at 4:3.
    frame.up = FcVector{0.0f, -1.0f, 0.0f};
    frame.field_of_view = 640.0f;
    frame.orthographic = 1;
    m_console->BeginPrimitives(FcTransform(), frame, true);
    EXPECT_EQ(m_recording->GetVertexProgram(), 0u);
    EXPECT_EQ(m_console->in_primitives, 1);
    EXPECT_EQ(m_recording->GetRenderState(RenderState::DepthFunction), platform::CompareAlways);
    EXPECT_EQ(m_recording->GetRenderState(RenderState::DepthWriteEnable), 0u);
    EXPECT_EQ(m_recording->GetRenderState(RenderState::FogEnable), 0u);
    // The position matrix (registers -92 to -89) maps the screen frame's
    // pixels to clip space: x 0..640 to -1..1, y 0..480 to 1..-1.
    const float* column0 = m_recording->GetVertexConstant(4);
    const float* column1 = m_recording->GetVertexConstant(5);
    EXPECT_FLOAT_EQ(column0[0], 2.0f / 640.0f);
    EXPECT_FLOAT_EQ(column0[3], -1.0f);
    EXPECT_FLOAT_EQ(column1[1], -2.0f / 480.0f);
    EXPECT_FLOAT_EQ(column1[3], 1.0f);
    FsCameraFrame perspective;
    // A second begin needs no end before it. With a perspective frame and false as the last
    // argument, program 1 replaces 0 and in_primitives goes back to 0.
    m_console->BeginPrimitives(FcTransform(), perspective, false);
    EXPECT_EQ(m_recording->GetVertexProgram(), 1u);
    EXPECT_EQ(m_console->in_primitives, 0);

}

TEST_F(ScreenDrawing, ListsDrawWithTheirBlendCullAndSampling)
{
    FcResourcePtr image;
    fcTextureXbox* texture = fcTextureXbox::Create();
    image = texture;
    const u32 texels[4] = {};
    ASSERT_TRUE(texture->SetImage(platform::PixelFormat::A8R8G8B8, 2, 2, texels, sizeof texels));
    FsTexture holder;
    holder.image = texture;

    const struct {
        u16 state;
        u32 flags;
        u32 blend;
        u32 source;
        u32 destination;
        u32 cull;
        u32 filter;
        u32 address;
    } cases[] = {
        {0x02, 7, 1, platform::BlendSourceAlpha, platform::BlendInvSourceAlpha, platform::CullNone,
         platform::FilterPoint, platform::AddressClamp},
        // Blend mode 0 after 2: opaque.
        {0x10, 0, 0, 0, 0, platform::CullClockwise, platform::FilterLinear, platform::AddressWrap},
        {0x21, 1, 1, platform::BlendSourceAlpha, platform::BlendOne, platform::CullCounterClockwise,
         platform::FilterPoint, platform::AddressWrap},
        {0xFF01, 6, 1, platform::BlendSourceAlpha, platform::BlendOne, platform::CullNone, platform::FilterLinear,
         platform::AddressClamp},
    };
    // The low four bits of the state choose the blend and the next four the culling: 0x21 is blend
    // 1 with cull 2. Higher bits are ignored, so 0xFF01 draws as 0x01. In the flags, 1 selects
    // point filtering and 4 clamps V; the two rows with 2 set, 7 and 6, clamp U.
    for (const auto& c : cases) {
        holder.flags = c.flags;
        m_recording->ClearCalls();
        m_console->DrawPrimitives(List(3, c.state, &holder));
        EXPECT_EQ(m_recording->CallsNamed("DrawVertices"), std::vector<std::string>{"DrawVertices 5 3 stride 36"});
        EXPECT_EQ(m_recording->GetRenderState(RenderState::BlendEnable), c.blend) << c.state;
        // With blending off the factors have no effect, so what the device holds for them is left
        // open.
        if (c.blend != 0) {
            EXPECT_EQ(m_recording->GetRenderState(RenderState::SourceBlend), c.source) << c.state;
            EXPECT_EQ(m_recording->GetRenderState(RenderState::DestinationBlend), c.destination) << c.state;
        }
        EXPECT_EQ(m_recording->GetRenderState(RenderState::CullMode), c.cull) << c.state;
        EXPECT_EQ(m_recording->GetTextureStageState(0, TextureStageState::MinFilter), c.filter) << c.flags;
        EXPECT_EQ(m_recording->GetTextureStageState(0, TextureStageState::MagFilter), c.filter) << c.flags;
        EXPECT_EQ(m_recording->GetTextureStageState(0, TextureStageState::AddressU), c.address) << c.flags;
        const u32 addressV = (c.flags & 4) ? platform::AddressClamp : platform::AddressWrap;
        EXPECT_EQ(m_recording->GetTextureStageState(0, TextureStageState::AddressV), addressV) << c.flags;
        EXPECT_EQ(m_recording->GetTexture(0), texture->GetPlatformTexture());
    }
    // A holder without an image, or none: untextured, filters untouched.
    FsTexture empty;
    // This relies on the last row above, whose flags 6 left linear filtering on stage 0. The draw
    // replaces the texture with the default one and must not touch that filter.
    m_console->DrawPrimitives(List(3, 0, &empty));
    EXPECT_EQ(m_recording->GetTexture(0), RenderStateCache::Instance().GetDefaultTexture());
    EXPECT_EQ(m_recording->GetTextureStageState(0, TextureStageState::MinFilter), platform::FilterLinear);

    // The kinds as the platform draws them.
    const u32 platformKinds[5] = {5, 6, 2, 3, 1};
    // A list's kind is the index into platformKinds. Kind 0, the triangle list, is the platform's
    // 5, as in the draws above; the four vertices are passed on as they are.
    for (u16 kind = 0; kind < 5; ++kind) {
        m_recording->ClearCalls();
        m_console->DrawPrimitives(List(4, 0, nullptr, kind));
        EXPECT_EQ(m_recording->CallsNamed("DrawVertices"),
                  std::vector<std::string>{"DrawVertices " + std::to_string(platformKinds[kind]) + " 4 stride 36"});
    }
    // Codes without a defined effect, and empty lists, draw nothing.
    m_recording->ClearCalls();
    // Blend codes 3 and 15, cull code 3, kind 5 and a count of 0, one fault to a list. Each list
    // is dropped whole, not drawn with some fallback state.
    m_console->DrawPrimitives(List(3, 0x03));
    m_console->DrawPrimitives(List(3, 0x0F));
    m_console->DrawPrimitives(List(3, 0x30));
    m_console->DrawPrimitives(List(3, 0, nullptr, 5));
    m_console->DrawPrimitives(List(0, 0));
    EXPECT_TRUE(m_recording->CallsNamed("DrawVertices").empty());
}

TEST_F(ScreenDrawing, EndPrimitivesRestoresStageZeroEvenWithoutABegin)
{
    // Changed through the cache, so that cache and device agree. A change made behind the cache's
    // back could leave it believing the defaults were still set, and EndPrimitives would then send
    // nothing.
    RenderStateCache::Instance().SetTextureStageState(0, TextureStageState::AddressU, platform::AddressClamp);
    RenderStateCache::Instance().SetTextureStageState(0, TextureStageState::MinFilter, platform::FilterPoint);
    m_console->EndPrimitives();
    EXPECT_EQ(m_recording->GetTextureStageState(0, TextureStageState::AddressU), platform::AddressWrap);
    EXPECT_EQ(m_recording->GetTextureStageState(0, TextureStageState::AddressV), platform::AddressWrap);
    EXPECT_EQ(m_recording->GetTextureStageState(0, TextureStageState::MinFilter), platform::FilterLinear);
    EXPECT_EQ(m_recording->GetTextureStageState(0, TextureStageState::MagFilter), platform::FilterLinear);
}

TEST(DropGeometry, AYoungDropInTheMiddle)
{
    // Age 0, no size offset, at the centre, aspect 4:3.
    fcGraphicsDeviceXbox::sDropVertex v[fcGraphicsDeviceXbox::kDropVertices];
    // The arguments are the centre, the age, the size offset, the ring slot, the aspect, the
    // opacity, and the width and height of the scene image. With 1 by 1 for the last two, u0 and
    // v0 come out as fractions of the picture.
    fcGraphicsDeviceXbox::BuildDrop(0.0f, 0.0f, 0.0f, 0.0f, 0, 4.0f / 3.0f, 1.0f, 1.0f, 1.0f, v);
    // Half the width of a drop at age 0, in clip space. The half height is 4/3 of it, 0.02, so
    // that the drop looks round on a 4:3 screen.
    const float s = 0.015f;
    const float sy = 4.0f / 3.0f * s;
    // The inner picture spans 40% of the drop: 0.3 in from each side.
    const fcGraphicsDeviceXbox::sDropVertex& innerTopLeft = v[0];
    // The inset is 0.3 of the full width 0.03, that is 0.009, so the inner edges lie at -0.006 and
    // 0.006: a span of 0.012 out of 0.03.
    EXPECT_FLOAT_EQ(innerTopLeft.x, -s + 0.3f * 2.0f * s);
    EXPECT_FLOAT_EQ(innerTopLeft.y, sy - 0.3f * 2.0f * sy);
    EXPECT_FLOAT_EQ(v[2].x, s - 0.3f * 2.0f * s);
    // The outer corners of the bands.
    EXPECT_FLOAT_EQ(v[4].x, -s);
    EXPECT_FLOAT_EQ(v[4].y, sy);
    EXPECT_FLOAT_EQ(v[9].x, s); // the top band's top right
    EXPECT_FLOAT_EQ(v[9].y, sy);
    EXPECT_FLOAT_EQ(v[7].y, -sy); // the left band's bottom left
    // The scene window spans (-0.01, -0.01) to (1.01, 1.01) at the outer
    // corners, its middle 40% at the inner ones.
    EXPECT_NEAR(v[4].u0, -0.01f, 1e-6f);
    EXPECT_NEAR(v[4].v0, -0.01f, 1e-6f);
    EXPECT_NEAR(v[13].u0, 1.01f, 1e-6f); // the right band's bottom right
    EXPECT_NEAR(v[13].v0, 1.01f, 1e-6f);
    EXPECT_NEAR(innerTopLeft.u0, 0.7f * -0.01f + 0.3f * 1.01f, 1e-6f);
    EXPECT_NEAR(v[2].v0, 0.7f * 1.01f + 0.3f * -0.01f, 1e-6f);
    // Cell 0's corners, moved in by 0.3 at the inner quad.
    EXPECT_EQ(v[4].u1, 0.0f);
    EXPECT_EQ(v[4].v1, 0.0f);
    // A cell is half the droplet texture wide. For cell 0 the inner edges are at 0.3 * 0.5 = 0.15
    // and 0.7 * 0.5 = 0.35.
    EXPECT_FLOAT_EQ(innerTopLeft.u1, 0.15f);
    EXPECT_FLOAT_EQ(v[2].u1, 0.35f);
    // White, opaque, flat.
    for (const auto& vertex : v) {
        EXPECT_EQ(vertex.colour, 0xFFFFFFFFu);
        EXPECT_EQ(vertex.z, 0.0f);
    }
}

TEST(DropGeometry, TheFiveQuadsShareTheirCorners)
{
    fcGraphicsDeviceXbox::sDropVertex v[fcGraphicsDeviceXbox::kDropVertices];
    fcGraphicsDeviceXbox::BuildDrop(0.3f, -0.4f, 1.2f, 0.01f, 6, 1.2f, 0.5f, 40.0f, 30.0f, v);
    // Compared exactly, without a tolerance: corners that differ in the last bit would leave
    // hairline gaps between the quads. Depth and colour are left out.
    auto same = [](const fcGraphicsDeviceXbox::sDropVertex& a, const fcGraphicsDeviceXbox::sDropVertex& b) {
        return a.x == b.x && a.y == b.y && a.u0 == b.u0 && a.v0 == b.v0 && a.u1 == b.u1 && a.v1 == b.v1;
    };
    // Inner corners 0-3 (TL, TR, BR, BL) reappear in the bands.
    EXPECT_TRUE(same(v[5], v[0]));   // left band: inner top left
    EXPECT_TRUE(same(v[6], v[3]));   // inner bottom left
    EXPECT_TRUE(same(v[10], v[1]));  // top band: inner top right
    EXPECT_TRUE(same(v[11], v[0]));
    EXPECT_TRUE(same(v[14], v[2]));  // right band: inner bottom right
    EXPECT_TRUE(same(v[15], v[1]));
    EXPECT_TRUE(same(v[17], v[3]));  // bottom band
    EXPECT_TRUE(same(v[18], v[2]));
    // Outer corners.
    EXPECT_TRUE(same(v[8], v[4]));   // top left
    EXPECT_TRUE(same(v[12], v[9]));  // top right
    EXPECT_TRUE(same(v[16], v[7]));  // bottom left
    EXPECT_TRUE(same(v[19], v[13])); // bottom right
    // Slot 6 draws cell 2; the scene window is in texels of 40 x 30.
    EXPECT_EQ(v[4].u1, 0.0f);
    EXPECT_EQ(v[4].v1, 0.5f);
    EXPECT_EQ(v[13].u1, 0.5f);
    EXPECT_EQ(v[13].v1, 1.0f);
    // The window shrinks with age: (1 - 0.4 + 0.02) / 2 = 0.31. The position 0.3, -0.4 in clip
    // space is 0.65 across the picture and, with y turned over, 0.7 down it. The left edge is then
    // (0.65 - 0.31) * 40 = 13.6 texels and the top (0.7 - 0.31) * 30 = 11.7.
    const float hs = (1.0f - 1.2f / 3.0f + 0.02f) / 2.0f;
    EXPECT_FLOAT_EQ(v[4].u0, (0.65f - hs) * 40.0f);
    EXPECT_FLOAT_EQ(v[4].v0, (0.7f - hs) * 30.0f);
    // Opacity 0.5 gives 127.5, cut to 127 or 0x7F, in the top byte; the colour stays white.
    EXPECT_EQ(v[0].colour, 0x7FFFFFFFu);
}

TEST(DropGeometry, OldDropsAndCells)
{
    // At age 3 the inner quad is the whole drop; older ones fold outwards.
    fcGraphicsDeviceXbox::sDropVertex v[fcGraphicsDeviceXbox::kDropVertices];
    // The inset that is 0.3 at age 0 has fallen to 0 at age 3, so inner and outer corners meet. It
    // is not stopped there: at 4.5 it is negative, and the inner left edge lies outside the outer
    // one.
    fcGraphicsDeviceXbox::BuildDrop(0.0f, 0.0f, 3.0f, 0.0f, 0, 1.0f, 1.0f, 1.0f, 1.0f, v);
    EXPECT_FLOAT_EQ(v[0].x, v[4].x);
    EXPECT_FLOAT_EQ(v[0].y, v[4].y);
    fcGraphicsDeviceXbox::BuildDrop(0.0f, 0.0f, 4.5f, 0.0f, 0, 1.0f, 1.0f, 1.0f, 1.0f, v);
    EXPECT_LT(v[0].x, v[4].x);
    // Ring slots 0-4 take cells 0, 1, 2, 3, 0.
    const float lefts[5] = {0.0f, 0.5f, 0.0f, 0.5f, 0.0f};
    const float tops[5] = {0.0f, 0.0f, 0.5f, 0.5f, 0.0f};
    // The low bit of the slot picks the left or right half and the next bit the upper or lower.
    // Slot 4 starts again at cell 0.
    for (u32 slot = 0; slot < 5; ++slot) {
        fcGraphicsDeviceXbox::BuildDrop(0.0f, 0.0f, 1.0f, 0.0f, slot, 1.0f, 1.0f, 1.0f, 1.0f, v);
        EXPECT_EQ(v[4].u1, lefts[slot]) << slot;
        EXPECT_EQ(v[4].v1, tops[slot]) << slot;
    }
}

TEST(DropGeometry, TheOpacityGivesAnAlphaKeptWithinABytesRange)
{
    const struct {
        float opacity;
        u32 alpha;
    } table[] = {{0.0f, 0}, {0.5f, 127}, {1.0f, 255}, {0.999f, 254},
                 // Beyond 1 the alpha stays 255 (it would wrap round to 50
                 // at 1.2); below 0 it is 0.
                 {1.2f, 255}, {7.0f, 255}, {-0.3f, 0}};
    // The alpha is opacity times 255 with the fraction cut off, not rounded: 0.5 gives 127.5 and
    // so 127, 0.999 gives 254.7 and so 254.
    for (const auto& row : table) {
        EXPECT_EQ(fcGraphicsDeviceXbox::DropAlpha(row.opacity), row.alpha) << row.opacity;
    }
    // Not a number compares false with any limit, and converting it to an integer is undefined in
    // C++, so it needs an answer of its own: 0, an invisible drop.
    EXPECT_EQ(fcGraphicsDeviceXbox::DropAlpha(std::nanf("")), 0u);
}

TEST_F(ScreenDrawing, TwentySixDropsTakeTwoDraws)
{
    GiveDroplet();
    FsParticle ring[27];
    tOwned<FcEmitter> emitter(FcEmitter::Create());
    emitter->ring_start = ring;
    // ring_last is the last slot itself, not one past it. tail is the slot after the newest drop,
    // and head equal to tail means empty, so a ring of 27 slots holds at most 26 drops.
    emitter->ring_last = ring + 26;
    // 26 live drops that wrap round the ring's end: slots 10-26, then 0-8.
    emitter->head = ring + 10;
    emitter->tail = ring + 9;
    FcCurve opacity;
    opacity.Set(1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 3.0f);
    FsScreenParticles drops;
    drops.emitter = emitter.get();
    drops.opacity = &opacity;
    // As the client draws them: after the end of the 3D picture.
    m_console->End3D();
    m_recording->ClearCalls();
    m_console->DrawScreenParticles(drops);
    // A drop is five quads, 20 vertices, and a draw takes up to 25 drops: 500 vertices, then 20
    // for the last one. The split follows the count and not the ring's wrap, which would have
    // given 17 and 9.
    EXPECT_EQ(m_recording->CallsNamed("DrawVertices"),
              (std::vector<std::string>{"DrawVertices 8 500 stride 32", "DrawVertices 8 20 stride 32"}));
    EXPECT_EQ(m_recording->GetVertexProgram(), 16u);
    EXPECT_EQ(m_recording->GetTexture(0), m_console->reduction_targets[1]);
    EXPECT_EQ(m_recording->GetRenderState(RenderState::BlendEnable), 1u);
    EXPECT_EQ(m_recording->GetRenderState(RenderState::DestinationBlend), platform::BlendInvSourceAlpha);
    EXPECT_EQ(m_recording->GetRenderState(RenderState::DepthFunction), platform::CompareLessEqual);
    EXPECT_EQ(m_recording->GetRenderState(RenderState::DepthWriteEnable), 0u);
    EXPECT_EQ(m_recording->GetTextureStageState(1, TextureStageState::AddressU), platform::AddressClamp);
    // Group 12 is (0, 0, 0, 1): register -69.
    EXPECT_EQ(m_recording->GetVertexConstant(96 - 69)[3], 1.0f);

    // An empty ring, no curve or no emitter: no drops.
    emitter->tail = emitter->head;
    m_recording->ClearCalls();
    m_console->DrawScreenParticles(drops);
    drops.opacity = nullptr;
    m_console->DrawScreenParticles(drops);
    drops.emitter = nullptr;
    m_console->DrawScreenParticles(drops);
    EXPECT_TRUE(m_recording->CallsNamed("DrawVertices").empty());
    // The ring is an array on the test's stack. The emitter lets go of it before it is destroyed,
    // so that its destruction finds no ring to deal with.
    emitter->ring_start = emitter->ring_last = emitter->head = emitter->tail = nullptr;
}

TEST_F(ScreenDrawing, DropsBeforeTheEndOf3DBlurTheSceneThemselvesOnceAFrame)
{
    GiveDroplet();
    FsParticle ring[2];
    tOwned<FcEmitter> emitter(FcEmitter::Create());
    // head at slot 0 and tail at slot 1 make one live drop, hence the 20 vertices of drop below.
    emitter->ring_start = emitter->head = ring;
    emitter->ring_last = emitter->tail = ring + 1;
    FcCurve opacity;
    opacity.Set(1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 3.0f);
    FsScreenParticles drops;
    drops.emitter = emitter.get();
    drops.opacity = &opacity;
    const std::string pass = "DrawVertices 6 4 stride 40";
    const std::string drop = "DrawVertices 8 20 stride 32";
    const std::vector<std::string> blurredThenDrawn = {pass, pass, pass, pass, drop};
    const std::vector<std::string> drawn = {drop};
    const struct {
        const char* when;
        bool begin_frame;
        bool end_3d;
        const std::vector<std::string>& calls;
    } cases[] = {
        // The halved scene, its quarter blurred across, copied, and boxed
        // down to the sixteenth the drops look through.
        {"the first view's drops of a frame", true, false, blurredThenDrawn},
        {"the next view's", false, false, drawn},
        {"a new frame's", true, false, blurredThenDrawn},
        {"after the end of 3D, which made the image", true, true, drawn},
    };
    // The rows share one device and depend on their order. The second has no new frame, so it uses
    // the image the first one made; the third begins a frame, which makes that image stale. In the
    // last End3D has made it already, and its own passes are cleared before the drops are drawn.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        if (c.begin_frame) {
            ASSERT_TRUE(m_console->BeginFrame());
        }
        if (c.end_3d) {
            m_console->End3D();
        }
        m_recording->ClearCalls();
        m_console->DrawScreenParticles(drops);
        EXPECT_EQ(m_recording->CallsNamed("DrawVertices"), c.calls);
        // Drawn into the frame, over the scene.
        EXPECT_EQ(m_recording->GetTexture(0), m_console->reduction_targets[1]);
        EXPECT_EQ(m_recording->GetRenderState(RenderState::BlendEnable), 1u);
    }
    emitter->ring_start = emitter->ring_last = emitter->head = emitter->tail = nullptr;
}

TEST_F(ScreenDrawing, WithoutTheDropletTextureNothingChanges)
{
    // Two live drops and a curve are supplied, so the missing texture is the one reason to draw
    // nothing. The check is on the whole call list: not even a state may be sent.
    m_console->droplet_texture.Release();
    FsParticle ring[3];
    tOwned<FcEmitter> emitter(FcEmitter::Create());
    emitter->ring_start = emitter->head = ring;
    emitter->ring_last = ring + 2;
    emitter->tail = ring + 2;
    FcCurve opacity;
    FsScreenParticles drops;
    drops.emitter = emitter.get();
    drops.opacity = &opacity;
    m_recording->ClearCalls();
    m_console->DrawScreenParticles(drops);
    EXPECT_TRUE(m_recording->GetCalls().empty());
    emitter->ring_start = emitter->ring_last = emitter->head = emitter->tail = nullptr;
}

TEST_F(ScreenDrawing, TheDropWindowIsTheBlurredScenesSize)
{
    u32 w = 0;
    u32 h = 0;
    // A sixteenth of the picture each way: 640 x 480 gives 40 x 30. These are the two sizes
    // BuildDrop takes last, to express the scene window in texels.
    ASSERT_TRUE(m_console->GetDropWindow(w, h));
    EXPECT_EQ(w, 40u);
    EXPECT_EQ(h, 30u);
    // The mode is changed while the device is closed, and Open then sets up for the new height:
    // 576 / 16 = 36, with the width as before. If no mode had 576 lines the loop would change
    // nothing, and the last check would fail with 30.
    m_device->Close();
    for (const qsDisplayMode& mode : m_console->adapters[0].modes) {
        if (mode.height == 576) {
            ASSERT_TRUE(m_console->SetDisplayMode(mode));
            break;
        }
    }
    ASSERT_TRUE(m_console->Open());
    ASSERT_TRUE(m_console->GetDropWindow(w, h));
    EXPECT_EQ(w, 40u);
    EXPECT_EQ(h, 36u);
}
