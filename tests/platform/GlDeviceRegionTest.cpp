// Textures that are rectangles of another texture's storage, on the OpenGL
// device headless: sampled, drawn into, and the order the renderer keeps
// between draws into one storage.
#include "platform/opengl/GlDevice.h"
#include "platform/graphics/GraphicsSystem.h"
#include "tests/support/HeadlessPixelDevice.h"
#include "tests/support/ScreenPassVertex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr std::uint32_t kSide = 64;

struct Rect {
    std::uint32_t x, y, w, h;
};

class GlDeviceRegions : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(OpenHeadlessPixelDevice(kSide, m_system, m_device, error)) << error;
        // Positions in pixels of the target; without a pixel program the
        // colour is stage 0's texel, or white without a texture.
        m_device->SetVertexProgram(9);
    }

    // A quad from (x0, y0) to (x1, y1) in pixels, its coordinates from
    // (u0, v0) to (u1, v1).
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
    {
        const ScreenPassVertex quad[4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
        m_device->DrawVertices(PrimitiveType::QuadList, quad, 4, ScreenPassLayout());
    }

    void SetFilter(std::uint32_t stage, std::uint32_t filter)
    {
        m_device->SetTextureStageState(stage, TextureStageState::MinFilter, filter);
        m_device->SetTextureStageState(stage, TextureStageState::MagFilter, filter);
        m_device->SetTextureStageState(stage, TextureStageState::AddressU, AddressClamp);
        m_device->SetTextureStageState(stage, TextureStageState::AddressV, AddressClamp);
    }

    std::vector<std::uint32_t> Read(SurfaceHandle surface)
    {
        std::vector<std::uint32_t> pixels;
        EXPECT_TRUE(m_device->ReadColour(surface, pixels));
        return pixels;
    }

    // The test picture as a texture of its own and as an 8×8 region at
    // (5, 3) of a 32×16 atlas whose other texels are white.
    struct PictureTextures {
        TextureHandle alone = 0;
        TextureHandle atlas = 0;
        TextureHandle region = 0;
    };
    PictureTextures MakePictureTextures(PixelFormat format);
    void ReleasePictureTextures(const PictureTextures& textures);

    std::unique_ptr<GraphicsSystem> m_system;
    std::unique_ptr<GraphicsDevice> m_device;
};

// An 8 x 8 picture of distinct texels.
std::vector<std::uint32_t> Picture()
{
    std::vector<std::uint32_t> texels(64);
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            texels[y * 8 + x] = 0xFF000000u | (x * 32u) << 16 | (y * 32u) << 8 | ((x * 7 + y * 13) % 256);
        }
    }
    return texels;
}

// A 32 x 16 atlas of one colour with the picture at (5, 3).
std::vector<std::uint32_t> AtlasWithPicture(std::uint32_t around)
{
    std::vector<std::uint32_t> atlas(32 * 16, around);
    const std::vector<std::uint32_t> picture = Picture();
    for (std::uint32_t y = 0; y < 8; ++y) {
        std::memcpy(&atlas[(3 + y) * 32 + 5], &picture[y * 8], 8 * sizeof(std::uint32_t));
    }
    return atlas;
}

} // namespace

GlDeviceRegions::PictureTextures GlDeviceRegions::MakePictureTextures(PixelFormat format)
{
    PictureTextures textures;
    textures.alone = m_device->CreateTexture(8, 8, format, Picture().data());
    textures.atlas = m_device->CreateTexture(32, 16, format, AtlasWithPicture(0xFFFFFFFFu).data());
    textures.region = m_device->CreateTextureRegion(textures.atlas, 5, 3, 8, 8);
    return textures;
}

void GlDeviceRegions::ReleasePictureTextures(const PictureTextures& textures)
{
    m_device->SetTexture(0, 0);
    m_device->ReleaseTexture(textures.region);
    m_device->ReleaseTexture(textures.atlas);
    m_device->ReleaseTexture(textures.alone);
}

// Sampled, a region reads as a texture of its own: coordinates far beyond
// its edges clamp to its edge texels and never reach the texels around it,
// with point and linear filtering, in texel and in normalised coordinates.
TEST_F(GlDeviceRegions, ARegionSampledReadsAsATextureOfItsOwn)
{
    struct Case {
        const char* name;
        PixelFormat format;
        std::uint32_t filter;
    };
    const Case cases[] = {
        {"texel coordinates, point", PixelFormat::LinearA8R8G8B8, FilterPoint},
        {"texel coordinates, linear", PixelFormat::LinearA8R8G8B8, FilterLinear},
        {"normalised coordinates, point", PixelFormat::A8R8G8B8, FilterPoint},
        {"normalised coordinates, linear", PixelFormat::A8R8G8B8, FilterLinear},
    };
    const std::vector<std::uint32_t> picture = Picture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureTextures textures = MakePictureTextures(c.format);
        const TextureHandle alone = textures.alone;
        const TextureHandle region = textures.region;
        ASSERT_NE(region, 0u);
        std::uint32_t w = 0;
        std::uint32_t h = 0;
        PixelFormat format = PixelFormat::Unknown;
        ASSERT_TRUE(m_device->DescribeSurface(region, w, h, format));
        EXPECT_EQ(w, 8u);
        EXPECT_EQ(h, 8u);
        EXPECT_EQ(format, c.format);
        // The texels span -4 to 12 across the target: four pixels a texel,
        // every coordinate exact in both storages.
        const bool linear = c.format == PixelFormat::LinearA8R8G8B8;
        const float lo = linear ? -4.0f : -0.5f;
        const float hi = linear ? 12.0f : 1.5f;
        SetFilter(0, c.filter);
        std::vector<std::uint32_t> pictures[2];
        for (int pass = 0; pass < 2; ++pass) {
            m_device->SetTexture(0, pass == 0 ? alone : region);
            Quad(0, 0, kSide, kSide, lo, lo, hi, hi);
            pictures[pass] = Read(m_device->GetBackBuffer());
        }
        ASSERT_EQ(pictures[0].size(), pictures[1].size());
        std::uint32_t differences = 0;
        for (std::size_t i = 0; i < pictures[0].size(); ++i) {
            differences += pictures[0][i] != pictures[1][i] ? 1 : 0;
            EXPECT_NE(pictures[1][i], 0xFFFFFFFFu) << "the atlas around the region at " << i;
        }
        EXPECT_EQ(differences, 0u);
        // Locked, the region gives its own rows.
        std::uint32_t pitch = 0;
        const std::uint8_t* texels = m_device->LockTexture(region, kLockReadOnly, pitch);
        ASSERT_NE(texels, nullptr);
        EXPECT_EQ(pitch, 32u);
        EXPECT_EQ(std::memcmp(texels, picture.data(), 8 * 8 * 4), 0);
        m_device->UnlockTexture(region);
        ReleasePictureTextures(textures);
    }
}

// A stage whose caller keeps its coordinates within the region's edge
// texels' centres reads the region without the clamp: what it reads there
// is what the clamped stage and a texture of its own read, exactly; past
// the centres (a broken promise) it reaches the atlas around the region,
// which shows the clamp really is left out of the program.
TEST_F(GlDeviceRegions, AStageInsideItsRegionReadsItWithoutAClamp)
{
    struct Case {
        const char* name;
        PixelFormat format;
        std::uint32_t filter;
        float lo, hi; // the quad's coordinates across the target
        std::uint32_t inside;
        bool reachesAround;
    };
    // Texel coordinates: the centres run 0.5 to 7.5; normalised ones 1/16
    // to 15/16.
    const Case cases[] = {
        {"texel coordinates, linear, inside", PixelFormat::LinearA8R8G8B8, FilterLinear, 0.5f, 7.5f, 1, false},
        {"texel coordinates, point, inside", PixelFormat::LinearA8R8G8B8, FilterPoint, 0.5f, 7.5f, 1, false},
        {"normalised coordinates, linear, inside", PixelFormat::A8R8G8B8, FilterLinear, 0.0625f, 0.9375f, 1, false},
        {"texel coordinates, linear, past the edges, clamped", PixelFormat::LinearA8R8G8B8, FilterLinear, -4.0f,
         12.0f, 0, false},
        {"texel coordinates, linear, past the edges, not clamped", PixelFormat::LinearA8R8G8B8, FilterLinear, -4.0f,
         12.0f, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureTextures textures = MakePictureTextures(c.format);
        const TextureHandle alone = textures.alone;
        const TextureHandle region = textures.region;
        ASSERT_NE(region, 0u);
        SetFilter(0, c.filter);
        std::vector<std::uint32_t> pictures[2];
        for (int pass = 0; pass < 2; ++pass) {
            m_device->SetTexture(0, pass == 0 ? alone : region);
            m_device->SetTextureStageState(0, TextureStageState::InsideRegion, pass == 0 ? 0 : c.inside);
            Quad(0, 0, kSide, kSide, c.lo, c.lo, c.hi, c.hi);
            pictures[pass] = Read(m_device->GetBackBuffer());
        }
        m_device->SetTextureStageState(0, TextureStageState::InsideRegion, 0);
        ASSERT_EQ(pictures[0].size(), pictures[1].size());
        std::uint32_t differences = 0;
        std::uint32_t around = 0;
        for (std::size_t i = 0; i < pictures[0].size(); ++i) {
            differences += pictures[0][i] != pictures[1][i] ? 1 : 0;
            around += pictures[1][i] == 0xFFFFFFFFu ? 1 : 0;
        }
        if (c.reachesAround) {
            EXPECT_GT(around, 0u);
        } else {
            EXPECT_EQ(differences, 0u);
            EXPECT_EQ(around, 0u);
        }
        ReleasePictureTextures(textures);
    }
}

// Drawn into, a region's viewport and scissor sit at its origin, and
// neither clears nor draws reach beyond its edges.
TEST_F(GlDeviceRegions, DrawsAndClearsKeepToTheRegion)
{
    struct Case {
        const char* name;
        bool clear;
        Rect viewport;
        bool scissor;
        Rect scissorRect;
        Rect changed; // in the region's pixels
    };
    const Case cases[] = {
        {"a clear of the whole region", true, {0, 0, 8, 8}, false, {}, {0, 0, 8, 8}},
        {"a clear of a viewport past its corner", true, {4, 5, 16, 16}, false, {}, {4, 5, 4, 3}},
        {"a draw over a viewport larger than it", false, {0, 0, 16, 16}, false, {}, {0, 0, 8, 8}},
        {"a draw within a scissor", false, {0, 0, 8, 8}, true, {2, 1, 3, 4}, {2, 1, 3, 4}},
        {"a draw whose scissor passes its edge", false, {0, 0, 8, 8}, true, {6, 6, 10, 10}, {6, 6, 2, 2}},
    };
    const TextureHandle atlas = m_device->CreateTexture(32, 16, PixelFormat::LinearA8R8G8B8);
    const TextureHandle region = m_device->CreateTextureRegion(atlas, 5, 3, 8, 8);
    ASSERT_NE(region, 0u);
    const SurfaceHandle whole = m_device->GetTextureSurface(atlas);
    const SurfaceHandle part = m_device->GetTextureSurface(region);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_device->SetScissor(false, 0, 0, 0, 0);
        m_device->SetRenderTarget(whole, 0);
        m_device->SetViewport(0, 0, 32, 16, 0.0f, 1.0f);
        m_device->Clear(kClearColour, 0xFF0000FFu, 1.0f, 0);
        m_device->SetRenderTarget(part, 0);
        m_device->SetViewport(static_cast<std::int32_t>(c.viewport.x), static_cast<std::int32_t>(c.viewport.y),
                              c.viewport.w, c.viewport.h, 0.0f, 1.0f);
        if (c.clear) {
            m_device->Clear(kClearColour, 0xFFFFFFFFu, 1.0f, 0);
        } else {
            m_device->SetScissor(c.scissor, static_cast<std::int32_t>(c.scissorRect.x),
                                 static_cast<std::int32_t>(c.scissorRect.y), c.scissorRect.w, c.scissorRect.h);
            // Far past the viewport on every side.
            Quad(-64.0f, -64.0f, 64.0f, 64.0f, 0, 0, 0, 0);
        }
        const std::vector<std::uint32_t> pixels = Read(whole);
        ASSERT_EQ(pixels.size(), 32u * 16u);
        for (std::uint32_t y = 0; y < 16; ++y) {
            for (std::uint32_t x = 0; x < 32; ++x) {
                const bool inside = x >= 5 + c.changed.x && x < 5 + c.changed.x + c.changed.w &&
                                    y >= 3 + c.changed.y && y < 3 + c.changed.y + c.changed.h;
                ASSERT_EQ(pixels[y * 32 + x], inside ? 0xFFFFFFFFu : 0xFF0000FFu) << x << "," << y;
            }
        }
        // Read back, the region's surface gives its own pixels, and so does a
        // texture laid over that surface.
        const std::vector<std::uint32_t> own = Read(part);
        ASSERT_EQ(own.size(), 64u);
        for (std::uint32_t y = 0; y < 8; ++y) {
            for (std::uint32_t x = 0; x < 8; ++x) {
                EXPECT_EQ(own[y * 8 + x], pixels[(3 + y) * 32 + 5 + x]);
            }
        }
        const TextureHandle over = m_device->CreateTextureOver(part);
        std::uint32_t pitch = 0;
        const std::uint8_t* texels = m_device->LockTexture(over, kLockReadOnly, pitch);
        ASSERT_NE(texels, nullptr);
        EXPECT_EQ(pitch, 32u);
        EXPECT_EQ(std::memcmp(texels, own.data(), own.size() * 4), 0);
        m_device->UnlockTexture(over);
        m_device->ReleaseTexture(over);
    }
    m_device->SetScissor(false, 0, 0, 0, 0);
    m_device->SetRenderTarget(m_device->GetBackBuffer(), m_device->GetDepthBuffer());
    m_device->ReleaseSurface(part);
    m_device->ReleaseSurface(whole);
    m_device->ReleaseTexture(region);
    m_device->ReleaseTexture(atlas);
}

TEST_F(GlDeviceRegions, RectanglesOutsideTheParentAreRefused)
{
    const TextureHandle atlas = m_device->CreateTexture(32, 16, PixelFormat::LinearA8R8G8B8);
    const TextureHandle inner = m_device->CreateTextureRegion(atlas, 8, 4, 16, 8);
    ASSERT_NE(inner, 0u);
    struct Case {
        const char* name;
        TextureHandle parent;
        std::uint32_t x, y, w, h;
        bool made;
    };
    const Case cases[] = {
        {"the whole parent", atlas, 0, 0, 32, 16, true},
        {"one texel past the right", atlas, 1, 0, 32, 16, false},
        {"empty", atlas, 0, 0, 0, 4, false},
        {"offsets that wrap around", atlas, 0xFFFFFFF0u, 0, 32, 1, false},
        {"within a region", inner, 8, 4, 8, 4, true},
        {"past a region's edge, within its storage", inner, 8, 4, 9, 4, false},
        {"an unknown parent", 9999, 0, 0, 1, 1, false},
        {"a depth buffer", m_device->GetDepthBuffer(), 0, 0, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextureHandle made = m_device->CreateTextureRegion(c.parent, c.x, c.y, c.w, c.h);
        EXPECT_EQ(made != 0, c.made);
        if (made != 0) {
            std::uint32_t w = 0;
            std::uint32_t h = 0;
            PixelFormat format = PixelFormat::Unknown;
            EXPECT_TRUE(m_device->DescribeSurface(made, w, h, format));
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        }
        m_device->ReleaseTexture(made);
    }
    // A region keeps its storage alive after its parent goes.
    m_device->ReleaseTexture(atlas);
    std::vector<std::uint32_t> pixels;
    const SurfaceHandle surface = m_device->GetTextureSurface(inner);
    EXPECT_TRUE(m_device->ReadColour(surface, pixels));
    EXPECT_EQ(pixels.size(), 16u * 8u);
    m_device->ReleaseSurface(surface);
    m_device->ReleaseTexture(inner);
}

// Passes between regions of one storage: a pass that reads what an earlier
// one wrote sees it (a barrier orders them), as does one that writes what
// an earlier one read, and one that reads itself (one to one); passes that
// do not depend on each other share the renderer's piece of work. Without
// barriers (a copy of the target instead) the pictures are the same.
TEST_F(GlDeviceRegions, DependentPassesAreOrderedAndOthersShareAScene)
{
    // Regions of 8 x 8 two texels apart: A (0,0) B (10,0) C (20,0) D (10,10);
    // each starts as one colour.
    const Rect places[4] = {{0, 0, 8, 8}, {10, 0, 8, 8}, {20, 0, 8, 8}, {10, 10, 8, 8}};
    const std::uint32_t starts[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u};
    constexpr int kA = 0, kB = 1, kC = 2, kD = 3, kWhite = -1;
    struct Pass {
        int target;
        int source; // kWhite: a white quad
    };
    struct Case {
        const char* name;
        std::vector<Pass> passes;
        std::uint32_t expected[4]; // each region's colour after
        std::uint64_t barriers;
    };
    const std::uint32_t white = 0xFFFFFFFFu;
    const Case cases[] = {
        {"a pass reads what the one before wrote", {{kA, kWhite}, {kB, kA}}, {white, white, starts[2], starts[3]}, 1},
        {"independent passes", {{kA, kWhite}, {kB, kD}, {kC, kD}}, {white, starts[3], starts[3], starts[3]}, 0},
        {"a pass writes what the one before read", {{kB, kA}, {kA, kWhite}}, {white, starts[0], starts[2], starts[3]},
         1},
        {"a chain", {{kB, kA}, {kC, kB}, {kD, kC}}, {starts[0], starts[0], starts[0], starts[0]}, 2},
        {"a pass reads itself", {{kA, kA}}, {starts[0], starts[1], starts[2], starts[3]}, 1},
        // It reads each texel at the pixel it draws: a pass over it later
        // needs no barrier.
        {"a pass over one that read itself", {{kA, kA}, {kA, kWhite}}, {white, starts[1], starts[2], starts[3]}, 1},
    };
    std::vector<std::uint32_t> atlasTexels(32 * 18, 0xFF000000u);
    for (int r = 0; r < 4; ++r) {
        for (std::uint32_t y = 0; y < places[r].h; ++y) {
            for (std::uint32_t x = 0; x < places[r].w; ++x) {
                atlasTexels[(places[r].y + y) * 32 + places[r].x + x] = starts[r];
            }
        }
    }
    auto* gl = dynamic_cast<GlDevice*>(m_device.get());
    ASSERT_NE(gl, nullptr);
    SetFilter(0, FilterPoint);
    for (bool copy : {false, true}) {
        gl->SetCopyReadTargets(copy);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (copy ? ", by copies" : ", by barriers"));
            const TextureHandle atlas = m_device->CreateTexture(32, 18, PixelFormat::LinearA8R8G8B8,
                                                                atlasTexels.data());
            TextureHandle regions[4];
            SurfaceHandle surfaces[4];
            for (int r = 0; r < 4; ++r) {
                regions[r] = m_device->CreateTextureRegion(atlas, places[r].x, places[r].y, 8, 8);
                surfaces[r] = m_device->GetTextureSurface(regions[r]);
            }
            const DeviceCounters before = m_device->Counters();
            for (const Pass& p : c.passes) {
                m_device->SetRenderTarget(surfaces[p.target], 0);
                m_device->SetViewport(0, 0, 8, 8, 0.0f, 1.0f);
                m_device->SetTexture(0, p.source == kWhite ? 0 : regions[p.source]);
                Quad(0, 0, 8, 8, 0, 0, 8, 8);
            }
            const DeviceCounters after = m_device->Counters();
            // One change of target into the atlas, then the barriers.
            EXPECT_EQ(after.target_changes - before.target_changes, 1u);
            const bool barriers = gl->HasTextureBarrier() && !copy;
            EXPECT_EQ(after.scenes - before.scenes, 1u + (barriers ? c.barriers : 0u));
            for (int r = 0; r < 4; ++r) {
                for (std::uint32_t pixel : Read(surfaces[r])) {
                    ASSERT_EQ(pixel, c.expected[r]) << "region " << r;
                }
            }
            m_device->SetTexture(0, 0);
            m_device->SetRenderTarget(m_device->GetBackBuffer(), m_device->GetDepthBuffer());
            for (int r = 0; r < 4; ++r) {
                m_device->ReleaseSurface(surfaces[r]);
                m_device->ReleaseTexture(regions[r]);
            }
            m_device->ReleaseTexture(atlas);
            // A draw into the back buffer, so that the next case's first
            // draw changes target.
            m_device->SetViewport(0, 0, kSide, kSide, 0.0f, 1.0f);
            Quad(0, 0, 1, 1, 0, 0, 0, 0);
        }
    }
    gl->SetCopyReadTargets(false);
}

// A writable lock of a region sends back its rectangle and nothing around it.
TEST_F(GlDeviceRegions, AWritableLockChangesOnlyTheRegion)
{
    const std::vector<std::uint32_t> before(32 * 16, 0xFF0000FFu);
    const TextureHandle atlas = m_device->CreateTexture(32, 16, PixelFormat::LinearA8R8G8B8, before.data());
    const TextureHandle region = m_device->CreateTextureRegion(atlas, 5, 3, 8, 8);
    ASSERT_NE(region, 0u);
    std::uint32_t pitch = 0;
    std::uint8_t* texels = m_device->LockTexture(region, 0, pitch);
    ASSERT_NE(texels, nullptr);
    ASSERT_EQ(pitch, 32u);
    const std::vector<std::uint32_t> picture = Picture();
    std::memcpy(texels, picture.data(), picture.size() * 4);
    m_device->UnlockTexture(region);
    const SurfaceHandle whole = m_device->GetTextureSurface(atlas);
    EXPECT_EQ(Read(whole), AtlasWithPicture(0xFF0000FFu));
    m_device->ReleaseSurface(whole);
    m_device->ReleaseTexture(region);
    m_device->ReleaseTexture(atlas);
}

// Without barriers a pass that reads its own target reads a copy of it; the
// copy takes each target's format, also after serving a luminance target of
// the same size.
TEST_F(GlDeviceRegions, ACopyOfTheTargetKeepsTheTargetsFormat)
{
    auto* gl = dynamic_cast<GlDevice*>(m_device.get());
    ASSERT_NE(gl, nullptr);
    gl->SetCopyReadTargets(true);
    SetFilter(0, FilterPoint);
    struct Case {
        PixelFormat format;
        std::uint32_t cleared;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {PixelFormat::LinearL8, 0xFF404040u, 0xFF404040u},
        {PixelFormat::LinearA8R8G8B8, 0xFF102030u, 0xFF102030u},
        {PixelFormat::LinearL8, 0xFF808080u, 0xFF808080u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        const TextureHandle target = m_device->CreateTexture(16, 16, c.format);
        const SurfaceHandle surface = m_device->GetTextureSurface(target);
        m_device->SetRenderTarget(surface, 0);
        m_device->SetViewport(0, 0, 16, 16, 0.0f, 1.0f);
        m_device->Clear(kClearColour, c.cleared, 1.0f, 0);
        // Each pixel drawn as what it held.
        m_device->SetTexture(0, target);
        Quad(0, 0, 16, 16, 0, 0, 16, 16);
        for (std::uint32_t pixel : Read(surface)) {
            ASSERT_EQ(pixel, c.expected);
        }
        m_device->SetTexture(0, 0);
        m_device->SetRenderTarget(m_device->GetBackBuffer(), m_device->GetDepthBuffer());
        m_device->ReleaseSurface(surface);
        m_device->ReleaseTexture(target);
    }
    gl->SetCopyReadTargets(false);
}
