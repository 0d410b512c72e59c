// Pixels drawn by the OpenGL device, headless on the software renderer.
#include "platform/opengl/GlDevice.h"
#include "platform/graphics/GraphicsSystem.h"
#include "tests/support/HeadlessPixelDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Small scenes are drawn through the device onto a 64 x 64 target, read back, and compared with
// colours worked out by hand or computed beside the draw. The fixture opens a new device for each
// test and loads the colour program with its pixel matrix. A test then sets states, draws, often
// with one quad over the whole target, and reads the surface into a row-by-row list. Device state
// stays set from one draw to the next, so tests that loop over cases clear and set again what the
// case before them changed. The combiner builders return pixel programs by value, which the tests
// fill with constants before handing them over.
constexpr std::uint32_t kSide = 64;

// A vertex of the screen-pass program: pixel position, colour, coordinates.
struct ScreenVertex {
    float x, y;
    std::uint32_t colour;
    float u, v;
};

VertexLayout ScreenLayout()
{
    // The offsets follow ScreenVertex: position in bytes 0 to 7, colour in 8 to 11, coordinates in
    // 12 to 19, so the stride is 20. A field added or moved there has to be moved here too. Slots
    // 0 and 2 are the same ones the stream formats further down use for position and colour.
    VertexLayout layout;
    layout.elements[0] = {0, VertexElementType::Float2, 0};
    layout.elements[1] = {2, VertexElementType::Colour, 8};
    layout.elements[2] = {4, VertexElementType::Float2, 12};
    layout.count = 3;
    layout.stride = sizeof(ScreenVertex);
    return layout;
}

class GlDevicePixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // A fatal failure here leaves SetUp at once, and googletest then skips the test body, so
        // nothing runs on a device that did not open.
        ASSERT_TRUE(OpenHeadlessPixelDevice(kSide, m_system, m_device, error)) << error;
        UseColourProgram();
    }

    // Program 4 with group 0 (registers 4-7, a matrix stored transposed)
    // mapping pixels of the 64 x 64 target to clip space; vertex colours
    // reach the pixel program.
    void UseColourProgram()
    {
        // With 64 pixels half is 1/32: x = 0 goes to -1 and x = 64 to 1, while y = 0 goes to 1 and
        // y = 64 to -1, because pixel rows count downwards and clip space upwards. The last two
        // rows give z = 0 and w = 1.
        const float half = 2.0f / kSide;
        const float columns[16] = {half, 0, 0, -1, 0, -half, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
        m_device->SetVertexConstants(4, columns, 4);
        m_device->SetVertexProgram(4);
    }

    // Gives the surface's pixels as 0xAARRGGBB, the top row first, so that pixel (x, y) is at y *
    // width + x. The check is an EXPECT because an ASSERT returns nothing and cannot stand in a
    // function with a result.
    std::vector<std::uint32_t> Read(SurfaceHandle surface)
    {
        std::vector<std::uint32_t> pixels;
        EXPECT_TRUE(m_device->ReadColour(surface, pixels));
        return pixels;
    }

    // Corners run clockwise from the top left, in pixels, with coordinates from 0 to 1. It covers
    // the whole target only while the loaded matrix maps 0 to 64 over it, so a test that changes
    // the viewport and still needs full cover has to load a matrix to match.
    void FullQuad(std::uint32_t colour)
    {
        const float s = static_cast<float>(kSide);
        const ScreenVertex quad[4] = {
            {0, 0, colour, 0, 0}, {s, 0, colour, 1, 0}, {s, s, colour, 1, 1}, {0, s, colour, 0, 1}};
        m_device->DrawVertices(PrimitiveType::QuadList, quad, 4, ScreenLayout());
    }

    // Declared before the device, so the device is destroyed first: members go in reverse order.
    std::unique_ptr<GraphicsSystem> m_system;
    std::unique_ptr<GraphicsDevice> m_device;
};

// Shift 24 takes alpha, 16 red, 8 green and 0 blue: 0x80336699 gives 128 at 24 and 51 at 16.
int Channel(std::uint32_t argb, int shift)
{
    return static_cast<int>((argb >> shift) & 0xFF);
}

} // namespace

TEST_F(GlDevicePixels, ClearedFrameReadsBackExactly)
{
    // The four channels all differ, so a swapped pair would show, and alpha is not 255, so a lost
    // alpha would too.
    m_device->Clear(kClearColour | kClearDepth, 0x80336699u, 1.0f, 0);
    for (std::uint32_t pixel : Read(m_device->GetBackBuffer())) {
        // An ASSERT stops at the first wrong pixel instead of reporting all 4,096.
        ASSERT_EQ(pixel, 0x80336699u);
    }
    std::vector<float> depth;
    ASSERT_TRUE(m_device->ReadDepth(m_device->GetDepthBuffer(), depth));
    ASSERT_EQ(depth.size(), kSide * kSide);
    for (float d : depth) {
        ASSERT_EQ(d, 1.0f);
    }
}

TEST_F(GlDevicePixels, ClearKeepsToTheViewport)
{
    m_device->Clear(kClearColour, 0xFF000000u, 1.0f, 0);
    // The rectangle is x 8 to 17 and y 16 to 19, counted from the top. OpenGL counts rows from the
    // bottom, so a missed flip would put the white at rows 44 to 47 and fail.
    m_device->SetViewport(8, 16, 10, 4, 0.0f, 1.0f);
    m_device->Clear(kClearColour, 0xFFFFFFFFu, 1.0f, 0);
    const std::vector<std::uint32_t> pixels = Read(m_device->GetBackBuffer());
    std::uint32_t white = 0;
    for (std::uint32_t y = 0; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            const bool inside = x >= 8 && x < 18 && y >= 16 && y < 20;
            EXPECT_EQ(pixels[y * kSide + x], inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
            white += inside ? 1 : 0;
        }
    }
    // This counts the pixels the test expects to be white, 10 x 4, and so checks its own
    // rectangle; the colours read back are checked in the loop.
    EXPECT_EQ(white, 40u);
}

TEST_F(GlDevicePixels, TriangleCoversThePixelCentresInsideIt)
{
    m_device->Clear(kClearColour, 0xFF000000u, 1.0f, 0);
    // Vertices off the pixel grid so that no pixel centre lies on an edge.
    const ScreenVertex tri[3] = {{3.3f, 2.2f, 0xFFFFFFFFu, 0, 0},
                                 {60.7f, 10.1f, 0xFFFFFFFFu, 0, 0},
                                 {20.4f, 58.9f, 0xFFFFFFFFu, 0, 0}};
    m_device->DrawVertices(PrimitiveType::TriangleList, tri, 3, ScreenLayout());
    const std::vector<std::uint32_t> pixels = Read(m_device->GetBackBuffer());

    // Twice the signed area of the triangle a, b, (x, y): its sign tells on which side of the line
    // from a to b the point lies.
    auto edge = [](const ScreenVertex& a, const ScreenVertex& b, double x, double y) {
        return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    };
    std::uint32_t covered = 0;
    std::uint32_t inside = 0;
    for (std::uint32_t y = 0; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            // A pixel is covered when its centre, half a pixel in from its corner, lies inside the
            // triangle.
            const double cx = x + 0.5;
            const double cy = y + 0.5;
            const double e0 = edge(tri[0], tri[1], cx, cy);
            const double e1 = edge(tri[1], tri[2], cx, cy);
            const double e2 = edge(tri[2], tri[0], cx, cy);
            // All three signs must agree; both signs are accepted, so the test does not depend on
            // the order of the vertices.
            const bool in = (e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0);
            const bool drawn = pixels[y * kSide + x] == 0xFFFFFFFFu;
            EXPECT_EQ(drawn, in) << x << "," << y;
            covered += drawn ? 1 : 0;
            inside += in ? 1 : 0;
        }
    }
    EXPECT_EQ(covered, inside);
    // The edge function of vertex 2 against the edge from 0 to 1 is about 3119.5, so the area is
    // about 1,560 pixels. This guards against the test's own inside rule and the renderer agreeing
    // on a wrong shape.
    const double area = std::fabs(edge(tri[0], tri[1], tri[2].x, tri[2].y)) / 2.0;
    // The count of centres differs from the area by less than the edges' length.
    EXPECT_NEAR(static_cast<double>(covered), area, 160.0);
}

TEST_F(GlDevicePixels, CullingFollowsTheConsoleWinding)
{
    // Clockwise on the screen (y downwards), then counter-clockwise.
    const ScreenVertex clockwise[3] = {{0, 0, 0xFFFF0000u, 0, 0}, {32, 0, 0xFFFF0000u, 0, 0}, {0, 32, 0xFFFF0000u, 0, 0}};
    // The two triangles sit in opposite corners and do not overlap, so pixel (2, 2) can be white
    // only from the clockwise one and (61, 61) only from the other.
    const ScreenVertex counter[3] = {{64, 64, 0xFF00FF00u, 0, 0}, {64, 32, 0xFF00FF00u, 0, 0}, {32, 64, 0xFF00FF00u, 0, 0}};
    m_device->Clear(kClearColour, 0xFF000000u, 1.0f, 0);
    m_device->SetVertexProgram(9); // the screen-pass program draws white
    m_device->SetRenderState(RenderState::CullMode, CullCounterClockwise);
    m_device->DrawVertices(PrimitiveType::TriangleList, clockwise, 3, ScreenLayout());
    m_device->DrawVertices(PrimitiveType::TriangleList, counter, 3, ScreenLayout());
    std::vector<std::uint32_t> pixels = Read(m_device->GetBackBuffer());
    EXPECT_EQ(pixels[2 * kSide + 2], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[61 * kSide + 61], 0xFF000000u);

    // Cleared again, or the white left by the first pair of draws would hide that the clockwise
    // triangle is now culled.
    m_device->Clear(kClearColour, 0xFF000000u, 1.0f, 0);
    m_device->SetRenderState(RenderState::CullMode, CullClockwise);
    m_device->DrawVertices(PrimitiveType::TriangleList, clockwise, 3, ScreenLayout());
    m_device->DrawVertices(PrimitiveType::TriangleList, counter, 3, ScreenLayout());
    pixels = Read(m_device->GetBackBuffer());
    EXPECT_EQ(pixels[2 * kSide + 2], 0xFF000000u);
    EXPECT_EQ(pixels[61 * kSide + 61], 0xFFFFFFFFu);
}

namespace {

// With alpha false the input takes the register's colour, with alpha true its alpha. The alpha
// portions that read a real value must ask for true, as Modulate does.
CombinerInput In(CombinerRegister reg, InputMapping mapping = InputMapping::UnsignedIdentity, bool alpha = false)
{
    CombinerInput input;
    input.reg = reg;
    input.mapping = mapping;
    input.alpha = alpha;
    return input;
}

// The zero register inverted, 1 - 0, is the constant one. A combiner only multiplies pairs and
// adds the products, so a value is passed through unchanged by pairing it with this.
const CombinerInput kOne = In(CombinerRegister::Zero, InputMapping::UnsignedInvert);

// R0 = diffuse × constant 0, alpha too.
CombinerProgram Modulate()
{
    // Red in the table's case: diffuse 255 times constant 0.5, kept as 128/255, gives 128. Alpha:
    // 128 x 128 / 255 gives 64.
    CombinerProgram p;
    p.stage_count = 1;
    p.stages[0].colour.a = In(CombinerRegister::Diffuse);
    p.stages[0].colour.b = In(CombinerRegister::Constant0);
    p.stages[0].colour.ab_output = CombinerRegister::R0;
    p.stages[0].alpha.a = In(CombinerRegister::Diffuse, InputMapping::UnsignedIdentity, true);
    p.stages[0].alpha.b = In(CombinerRegister::Constant0, InputMapping::UnsignedIdentity, true);
    p.stages[0].alpha.ab_output = CombinerRegister::R0;
    p.final_combiner = CombinerProgram::ShowR0();
    return p;
}

// (c0 + c1) × 4 into R0, clamped to 1 there; then R0 - c2.
CombinerProgram ClampedSteps()
{
    CombinerProgram p;
    p.stage_count = 2;
    CombinerPortion& first = p.stages[0].colour;
    first.a = In(CombinerRegister::Constant0);
    first.b = kOne;
    first.c = In(CombinerRegister::Constant1);
    first.d = kOne;
    first.sum_output = CombinerRegister::R0;
    // The table's constants make (0.5 + 0.5) x 4 = 4, which R0 keeps as 1. Were it kept as 4,
    // taking away 0.75 would still leave more than 1 and red would show 255 instead of 64.
    first.scale = CombinerScale::Four;
    CombinerPortion& second = p.stages[1].colour;
    second.a = In(CombinerRegister::R0, InputMapping::SignedIdentity);
    second.b = kOne;
    // There is no subtraction as such: the sum A×B + C×D becomes R0×1 + (-c2)×1. With c2 = 0.75,
    // kept as 191/255, red ends at 64.
    second.c = In(CombinerRegister::Constant2, InputMapping::SignedNegate);
    second.d = kOne;
    second.sum_output = CombinerRegister::R0;
    // Alpha is set to one so that the expected alpha of 255 does not hang on what R0 would hold
    // otherwise.
    p.stages[1].alpha.a = kOne;
    p.stages[1].alpha.b = kOne;
    p.stages[1].alpha.ab_output = CombinerRegister::R0;
    p.final_combiner = CombinerProgram::ShowR0();
    return p;
}

// Signed arithmetic: (2 c0 - 1) × (2 c1 - 1) with a -0.5 bias, scaled by 2;
// the final combiner shows negative results as 0.
CombinerProgram SignedProduct()
{
    CombinerProgram p;
    p.stage_count = 1;
    CombinerPortion& s = p.stages[0].colour;
    s.a = In(CombinerRegister::Constant0, InputMapping::ExpandNormal);
    s.b = In(CombinerRegister::Constant1, InputMapping::ExpandNormal);
    s.ab_output = CombinerRegister::R0;
    // The bias comes before the scale. In the table's case red is (1 × 1 - 0.5) × 2 = 1, shown as
    // 255; green is (-1 × 1 - 0.5) × 2, negative and shown as 0; blue is 0.75 expanded to about
    // 0.5, which the bias brings to about 0.
    s.bias = true;
    s.scale = CombinerScale::Two;
    p.stages[0].alpha.a = kOne;
    p.stages[0].alpha.b = kOne;
    p.stages[0].alpha.ab_output = CombinerRegister::R0;
    p.final_combiner = CombinerProgram::ShowR0();
    return p;
}

// The final combiner's blend: A×B + (1 - A)×C + D with A = c0, B = diffuse,
// C = c1, D = 0; alpha from c1.
CombinerProgram FinalBlend()
{
    CombinerProgram p;
    // A weighs B against C for each channel by itself. In the table's case red is 0.25 × 0.5 +
    // 0.75 × 1 = 0.875, or 223; green has A = 1 and shows diffuse alone, 128; blue has A = 0 and
    // shows c1 alone, 128.
    p.final_combiner.a = In(CombinerRegister::Constant0);
    p.final_combiner.b = In(CombinerRegister::Diffuse);
    p.final_combiner.c = In(CombinerRegister::Constant1);
    p.final_combiner.g = In(CombinerRegister::Constant1, InputMapping::UnsignedIdentity, true);
    return p;
}

// The constants are in the order r, g, b, a but the expected values in a, r, g, b, so the columns
// of a case do not line up. Constants a case leaves out are zero.
struct ArithmeticCase {
    const char* name;
    CombinerProgram (*program)();
    std::uint32_t diffuse;
    float constants[3][4];
    int expected[4]; // a, r, g, b in 8-bit steps
};

} // namespace

TEST_F(GlDevicePixels, PixelProgramsKeepTheConsoleArithmetic)
{
    // Constants keep 8 bits: 0.25 is 64/255, 0.5 is 128/255.
    const ArithmeticCase cases[] = {
        {"modulate", Modulate, 0x80FF4020u, {{0.5f, 0.25f, 1.0f, 0.5f}}, {64, 128, 16, 32}},
        {"clamped at each step", ClampedSteps, 0xFFFFFFFFu,
         {{0.5f, 0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.0f}, {0.75f, 0.5f, 0.0f, 0.0f}},
         {255, 64, 128, 255}},
        {"signed, biased and scaled", SignedProduct, 0xFFFFFFFFu,
         {{1.0f, 0.0f, 0.75f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}},
         {255, 255, 0, 0}},
        {"final blend", FinalBlend, 0xFF808080u,
         {{0.25f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.5f, 0.5f}},
         {128, 223, 128, 128}},
    };
    for (const ArithmeticCase& c : cases) {
        SCOPED_TRACE(c.name);
        CombinerProgram program = c.program();
        for (int i = 0; i < 3; ++i) {
            // The constants go into the program before it is set, so they arrive with it and not
            // through SetPixelConstant.
            std::memcpy(program.constants[i], c.constants[i], sizeof program.constants[i]);
        }
        // Each case expects an alpha above 1, so a draw that never happened would leave 0 here and
        // fail.
        m_device->Clear(kClearColour, 0x00000000u, 1.0f, 0);
        m_device->SetPixelProgram(&program);
        FullQuad(c.diffuse);
        const std::vector<std::uint32_t> pixels = Read(m_device->GetBackBuffer());
        const std::uint32_t pixel = pixels[20 * kSide + 20];
        // One step either way is allowed for rounding: 1 - 128/255 is 127 steps, where the table
        // has 128.
        EXPECT_NEAR(Channel(pixel, 24), c.expected[0], 1) << std::hex << pixel;
        EXPECT_NEAR(Channel(pixel, 16), c.expected[1], 1) << std::hex << pixel;
        EXPECT_NEAR(Channel(pixel, 8), c.expected[2], 1) << std::hex << pixel;
        EXPECT_NEAR(Channel(pixel, 0), c.expected[3], 1) << std::hex << pixel;
        // The quad has one colour, so the rest of the target must match the pixel just checked,
        // bit for bit.
        for (std::uint32_t p : pixels) {
            ASSERT_EQ(p, pixel);
        }
    }
}

namespace {

// R0 = texture 0 in colour and alpha, shown as it is.
CombinerProgram ShowTexture0()
{
    CombinerProgram p;
    p.stage_count = 1;
    p.stages[0].colour.a = In(CombinerRegister::Texture0);
    p.stages[0].colour.b = kOne;
    p.stages[0].colour.ab_output = CombinerRegister::R0;
    p.stages[0].alpha.a = In(CombinerRegister::Texture0, InputMapping::UnsignedIdentity, true);
    p.stages[0].alpha.b = kOne;
    p.stages[0].alpha.ab_output = CombinerRegister::R0;
    p.final_combiner = CombinerProgram::ShowR0();
    return p;
}

} // namespace

TEST_F(GlDevicePixels, AnEmptyStageReadsTransparentBlack)
{
    // A stage with no texture shows the placeholder, one transparent black
    // texel: a program that reads it draws 0 in every channel, also after a
    // texture was bound there and taken away. Without a program only the
    // stages that hold a texture take part.
    const std::uint32_t texel = 0xFF40C080u;
    // Without a program the texture is multiplied by the diffuse 0x808080: 0x40 becomes 0x20, 0xC0
    // becomes 0x60 and 0x80 becomes 0x40, the colour the last case expects.
    const TextureHandle texture = m_device->CreateTexture(1, 1, PixelFormat::LinearA8R8G8B8, &texel);
    ASSERT_NE(texture, 0u);
    const CombinerProgram show = ShowTexture0();
    const struct {
        const char* what;
        const CombinerProgram* program;
        TextureHandle bound;
        std::uint32_t expected;
    } cases[] = {
        {"a program reads the empty stage", &show, 0, 0x00000000u},
        {"no program, stage 0 empty", nullptr, 0, 0xFF808080u},
        {"a program reads a texture", &show, texture, texel},
        {"no program, stage 0 textured", nullptr, texture, 0xFF206040u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The texture is bound before the case's own handle, so the cases with handle 0 test a
        // stage that was emptied after use, not one that never held anything.
        m_device->SetTexture(0, texture);
        m_device->SetTexture(0, c.bound);
        // No case expects this colour, so a quad that was not drawn cannot pass.
        m_device->Clear(kClearColour, 0xFF336699u, 1.0f, 0);
        m_device->SetPixelProgram(c.program);
        FullQuad(0xFF808080u);
        const std::uint32_t pixel = Read(m_device->GetBackBuffer())[20 * kSide + 20];
        for (int shift : {24, 16, 8, 0}) {
            EXPECT_NEAR(Channel(pixel, shift), Channel(c.expected, shift), 1) << std::hex << pixel;
        }
    }
    // Taken off the stage before it is released, so the stage does not keep a handle to a released
    // texture.
    m_device->SetTexture(0, 0);
    m_device->ReleaseTexture(texture);
}

TEST_F(GlDevicePixels, PixelConstantsReplaceTheProgramsAndKeepEightBits)
{
    CombinerProgram program = Modulate();
    // All ones in the program would draw white, so any other colour must come from the constant
    // set afterwards.
    program.constants[0][0] = program.constants[0][1] = program.constants[0][2] = program.constants[0][3] = 1.0f;
    m_device->SetPixelProgram(&program);
    const float half[4] = {0.5f, 0.1f, 2.0f, -1.0f};
    // Set after the program, since a value set here replaces the one the program brought. The last
    // two values lie outside 0 to 1 to show the clamp at both ends.
    m_device->SetPixelConstant(0, half);
    FullQuad(0xFFFFFFFFu);
    const std::uint32_t pixel = Read(m_device->GetBackBuffer())[0];
    // 0.5 -> 128, 0.1 -> 26 (25.5 rounded), 2.0 -> 255, -1 -> 0.
    EXPECT_EQ(pixel, 0x00801AFFu);
}

TEST_F(GlDevicePixels, RenderTargetTexturesReadBackAndSwapWithTheBuffers)
{
    const TextureHandle target = m_device->CreateTexture(16, 8, PixelFormat::LinearL8);
    ASSERT_NE(target, 0u);
    const SurfaceHandle surface = m_device->GetTextureSurface(target);
    m_device->SetRenderTarget(surface, 0);
    // The surface handle is given back while the surface is still the target; the clear below must
    // reach the texture all the same.
    m_device->ReleaseSurface(surface);
    m_device->SetViewport(0, 0, 16, 8, 0.0f, 1.0f);
    m_device->Clear(kClearColour, 0xFF404040u, 1.0f, 0);
    std::uint32_t pitch = 0;
    const std::uint8_t* texels = m_device->LockTexture(target, kLockReadOnly, pitch);
    ASSERT_NE(texels, nullptr);
    // One byte a texel and 16 texels a row, with no padding.
    EXPECT_EQ(pitch, 16u);
    EXPECT_EQ(texels[0], 0x40);
    // Row 7, column 15 is byte 127, the last of the 128, so the clear reached the far corner.
    EXPECT_EQ(texels[pitch * 7 + 15], 0x40);
    m_device->UnlockTexture(target);

    // A header laid over the back buffer stays with its storage at Present.
    m_device->SetRenderTarget(m_device->GetBackBuffer(), 0);
    m_device->SetViewport(0, 0, kSide, kSide, 0.0f, 1.0f);
    m_device->Clear(kClearColour, 0xFF0000FFu, 1.0f, 0);
    // Made before Present, while the storage is still the back buffer's.
    const TextureHandle overBack = m_device->CreateTextureOver(m_device->GetBackBuffer());
    m_device->Present();
    EXPECT_EQ(Read(m_device->GetFrontBuffer())[0], 0xFF0000FFu);
    const SurfaceHandle overSurface = m_device->GetTextureSurface(overBack);
    // Present has turned that storage into the front buffer. The texture still shows the blue, so
    // it follows the storage and not the back buffer's role.
    EXPECT_EQ(Read(overSurface)[0], 0xFF0000FFu);
    m_device->ReleaseSurface(overSurface);
    m_device->ReleaseTexture(overBack);
    m_device->ReleaseTexture(target);
}

TEST_F(GlDevicePixels, PassesThatReadTheirTargetSeeWhatWasThere)
{
    // Each pixel of the target doubles what it held, read through stage 0,
    // by a barrier and by a copy.
    auto* gl = dynamic_cast<GlDevice*>(m_device.get());
    ASSERT_NE(gl, nullptr);
    CombinerProgram doubler;
    doubler.stage_count = 1;
    doubler.stages[0].colour.a = In(CombinerRegister::Texture0);
    doubler.stages[0].colour.b = kOne;
    doubler.stages[0].colour.ab_output = CombinerRegister::R0;
    doubler.stages[0].colour.scale = CombinerScale::Two;
    // Alpha is a constant one and is not doubled, so the target stays opaque through both draws.
    doubler.stages[0].alpha.a = kOne;
    doubler.stages[0].alpha.b = kOne;
    doubler.stages[0].alpha.ab_output = CombinerRegister::R0;
    doubler.final_combiner = CombinerProgram::ShowR0();
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "barrier");
        gl->SetCopyReadTargets(copy);
        const TextureHandle target = m_device->CreateTexture(kSide, kSide, PixelFormat::A8R8G8B8);
        const SurfaceHandle surface = m_device->GetTextureSurface(target);
        m_device->SetRenderTarget(surface, 0);
        m_device->Clear(kClearColour, 0xFF102030u, 1.0f, 0);
        m_device->SetPixelProgram(&doubler);
        m_device->SetTexture(0, target);
        // Target and texture are both 64 x 64, so with point filtering each pixel reads just the
        // texel it is about to overwrite.
        m_device->SetTextureStageState(0, TextureStageState::MinFilter, FilterPoint);
        m_device->SetTextureStageState(0, TextureStageState::MagFilter, FilterPoint);
        // Two draws, because the second must see what the first wrote: 0x10 becomes 0x20 and then
        // 0x40. If it read the cleared picture again, the result would stay at 0x20.
        FullQuad(0xFFFFFFFFu);
        FullQuad(0xFFFFFFFFu);
        for (std::uint32_t pixel : Read(surface)) {
            ASSERT_EQ(pixel, 0xFF4080C0u);
        }
        // The texture is taken off the stage and the back buffer made the target again before the
        // release, so nothing still uses the texture when the next round makes its own.
        m_device->SetTexture(0, 0);
        m_device->SetRenderTarget(m_device->GetBackBuffer(), m_device->GetDepthBuffer());
        m_device->ReleaseSurface(surface);
        m_device->ReleaseTexture(target);
    }
}

TEST_F(GlDevicePixels, DrawsKeepToTheScissorWithinTheViewportAndClearsDoNot)
{
    struct Case {
        const char* name;
        std::int32_t viewport[4];
        bool on;
        std::int32_t scissor[4];
        std::int32_t drawn[4]; // x, y, width, height of the white pixels
    };
    const Case cases[] = {
        {"inside", {0, 0, 64, 64}, true, {10, 20, 8, 6}, {10, 20, 8, 6}},
        {"beyond the viewport's corner", {0, 0, 32, 32}, true, {24, 20, 30, 40}, {24, 20, 8, 12}},
        {"wholly outside", {0, 0, 32, 32}, true, {40, 40, 8, 8}, {0, 0, 0, 0}},
        {"off", {4, 4, 16, 16}, false, {10, 20, 8, 6}, {4, 4, 16, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A clear keeps to the viewport, so the viewport is opened to the whole target first;
        // otherwise pixels of the case before would survive outside a smaller one.
        m_device->SetScissor(false, 0, 0, 0, 0);
        m_device->SetViewport(0, 0, kSide, kSide, 0.0f, 1.0f);
        m_device->Clear(kClearColour, 0xFF000000u, 1.0f, 0);
        m_device->SetViewport(c.viewport[0], c.viewport[1], static_cast<std::uint32_t>(c.viewport[2]),
                              static_cast<std::uint32_t>(c.viewport[3]), 0.0f, 1.0f);
        m_device->SetScissor(c.on, c.scissor[0], c.scissor[1], static_cast<std::uint32_t>(c.scissor[2]),
                             static_cast<std::uint32_t>(c.scissor[3]));
        // The quad covers the whole target whatever the viewport.
        const float half[2] = {2.0f / static_cast<float>(c.viewport[2]), 2.0f / static_cast<float>(c.viewport[3])};
        // For the viewport at 4, 4 of 16 x 16 each pixel is 0.125 of clip space: x = 4 goes to -1
        // and x = 20 to 1. The quad, from 0 to 64, then runs from -1.5 to 6.5, so only the
        // viewport and the scissor can cut it.
        const float columns[16] = {half[0], 0, 0, -1 - half[0] * static_cast<float>(c.viewport[0]),
                                   0, -half[1], 0, 1 + half[1] * static_cast<float>(c.viewport[1]),
                                   0, 0, 0, 0, 0, 0, 0, 1};
        m_device->SetVertexConstants(4, columns, 4);
        FullQuad(0xFFFFFFFFu);
        const std::vector<std::uint32_t> pixels = Read(m_device->GetBackBuffer());
        std::uint32_t wrong = 0;
        for (std::int32_t y = 0; y < static_cast<std::int32_t>(kSide); ++y) {
            for (std::int32_t x = 0; x < static_cast<std::int32_t>(kSide); ++x) {
                // The drawn rectangle is where scissor and viewport overlap: a scissor of x 24 to
                // 53 and y 20 to 59 in a 32 x 32 viewport leaves 8 x 12 pixels. A width of 0 makes
                // this false everywhere.
                const bool inside = x >= c.drawn[0] && x < c.drawn[0] + c.drawn[2] && y >= c.drawn[1] &&
                                    y < c.drawn[1] + c.drawn[3];
                wrong += pixels[static_cast<std::size_t>(y) * kSide + x] != (inside ? 0xFFFFFFFFu : 0xFF000000u);
            }
        }
        EXPECT_EQ(wrong, 0u);
        // A clear reaches the whole viewport with the scissor on.
        m_device->Clear(kClearColour, 0xFF00FF00u, 1.0f, 0);
        const std::vector<std::uint32_t> cleared = Read(m_device->GetBackBuffer());
        // The bottom left pixel of the viewport. In each case with the scissor on it lies outside
        // the scissor, so green there shows that the clear was not cut.
        const std::int32_t x = c.viewport[0];
        const std::int32_t y = c.viewport[1] + c.viewport[3] - 1;
        EXPECT_EQ(cleared[static_cast<std::size_t>(y) * kSide + x], 0xFF00FF00u);
    }
    m_device->SetScissor(false, 0, 0, 0, 0);
    // The cases replaced the matrix in registers 4 to 7; this loads the one for the whole target
    // again.
    UseColourProgram();
}

TEST_F(GlDevicePixels, CountersCountDrawsTargetChangesAndFlushesNotRepeatedBinds)
{
    const TextureHandle texture = m_device->CreateTexture(16, 16, PixelFormat::LinearA8R8G8B8);
    ASSERT_NE(texture, 0u);
    // Taken before the first count, so that making the texture and its surface does not enter the
    // differences.
    const SurfaceHandle surface = m_device->GetTextureSurface(texture);
    const DeviceCounters before = m_device->Counters();
    // Three draws into the back buffer with one program: one target and one
    // program at most, however often they are set again.
    for (int i = 0; i < 3; ++i) {
        m_device->SetRenderTarget(m_device->GetBackBuffer(), m_device->GetDepthBuffer());
        m_device->SetViewport(0, 0, kSide, kSide, 0.0f, 1.0f);
        FullQuad(0xFFFFFFFFu);
    }
    const DeviceCounters one = m_device->Counters();
    EXPECT_EQ(one.draws - before.draws, 3u);
    // Three quads of two triangles, three vertices each: 3 x 2 x 3 = 18.
    EXPECT_EQ(one.vertices - before.vertices, 18u); // a quad is two triangles
    // At most one and not exactly one, because the back buffer and the program may already be
    // bound from before.
    EXPECT_LE(one.target_changes - before.target_changes, 1u);
    EXPECT_LE(one.program_changes - before.program_changes, 1u);
    // Into the texture and back: two changes of target.
    m_device->SetRenderTarget(surface, 0);
    m_device->SetViewport(0, 0, 16, 16, 0.0f, 1.0f);
    FullQuad(0xFFFFFFFFu);
    m_device->SetRenderTarget(m_device->GetBackBuffer(), m_device->GetDepthBuffer());
    m_device->SetViewport(0, 0, kSide, kSide, 0.0f, 1.0f);
    FullQuad(0xFFFFFFFFu);
    const DeviceCounters two = m_device->Counters();
    EXPECT_EQ(two.draws - one.draws, 2u);
    // Exact this time, as the target really changes before each of the two draws.
    EXPECT_EQ(two.target_changes - one.target_changes, 2u);
    EXPECT_EQ(two.flushes, one.flushes);
    // Handing the frame over, and reading it back.
    m_device->KickOff();
    m_device->Present();
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(m_device->ReadColour(m_device->GetFrontBuffer(), pixels));
    const DeviceCounters three = m_device->Counters();
    // The hand-over calls and the read together bring two flushes and one wait, and no draw.
    EXPECT_EQ(three.flushes - two.flushes, 2u);
    EXPECT_EQ(three.waits - two.waits, 1u);
    EXPECT_EQ(three.draws, two.draws);
    m_device->ReleaseSurface(surface);
    m_device->ReleaseTexture(texture);
}

// A large draw's decoded vertices are kept with a copy of their bytes: the
// same bytes drawn again send nothing, and bytes rewritten in place (the
// same address) are decoded again, so the picture always shows what the
// stream holds now.
TEST_F(GlDevicePixels, LargeStreamsAreDecodedOnceAndAgainWhenTheirBytesChange)
{
    // A grid of 48 x 48 vertices over the whole target (2,304, enough to be
    // kept), as quads; colours from the stream.
    constexpr std::uint32_t kGrid = 48;
    struct Vertex {
        float x, y;
        std::uint32_t colour;
    };
    std::vector<Vertex> vertices(kGrid * kGrid);
    // Writes into the same vector without resizing it, so the stream's address stays the same and
    // only its bytes can show a change.
    auto fill = [&](std::uint32_t colour) {
        for (std::uint32_t j = 0; j < kGrid; ++j) {
            for (std::uint32_t i = 0; i < kGrid; ++i) {
                // The last row and column land exactly on 64 (47 x 64 / 47), so the grid leaves no
                // uncovered strip at the right or bottom.
                vertices[j * kGrid + i] = {static_cast<float>(i) * kSide / (kGrid - 1),
                                           static_cast<float>(j) * kSide / (kGrid - 1), colour};
            }
        }
    };
    std::vector<std::uint16_t> quads;
    for (std::uint32_t j = 0; j + 1 < kGrid; ++j) {
        for (std::uint32_t i = 0; i + 1 < kGrid; ++i) {
            // The highest index is 48 x 48 - 1 = 2,303, well within 16 bits.
            const std::uint16_t a = static_cast<std::uint16_t>(j * kGrid + i);
            for (std::uint16_t v : {a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 1 + kGrid),
                                    static_cast<std::uint16_t>(a + kGrid)}) {
                quads.push_back(v);
            }
        }
    }
    // Position at byte 0 and colour at byte 8 of stream 0, as in the local Vertex. The matrix
    // loaded by SetUp still applies.
    VertexAttributeFormat format;
    format.inputs[0] = {0, 0, AttributeFloat2};
    format.inputs[2] = {0, 8, AttributeColour};
    m_device->SelectVertexProgram(0, &format);
    m_device->SetVertexProgram(4);
    auto draw = [&]() {
        m_device->SetStreamSource(0, vertices.data(), static_cast<std::uint32_t>(vertices.size()), sizeof(Vertex));
        m_device->DrawIndexedStreams(PrimitiveType::QuadList, quads.data(), static_cast<std::uint32_t>(quads.size()));
        return Read(m_device->GetBackBuffer());
    };
    struct Step {
        const char* name;
        std::uint32_t colour;
        bool sent; // whether the draw sends its vertices
    };
    const Step steps[] = {
        {"first draw", 0xFF20C040u, true},
        {"the same bytes", 0xFF20C040u, false},
        {"rewritten in place", 0xFFC04020u, true},
        {"the new bytes again", 0xFFC04020u, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The bytes are written at every step, also when the colour is the same: writing equal
        // bytes must not count as a change.
        fill(step.colour);
        m_device->Clear(kClearColour, 0xFF000000u, 1.0f, 0);
        const std::uint64_t before = m_device->Counters().vertex_bytes;
        const std::vector<std::uint32_t> pixels = draw();
        // Only growth is checked, not an amount; the check of the pixels below shows whether kept
        // vertices were used where they no longer fit.
        EXPECT_EQ(m_device->Counters().vertex_bytes > before, step.sent);
        std::uint32_t wrong = 0;
        for (std::uint32_t pixel : pixels) {
            wrong += pixel != step.colour;
        }
        EXPECT_EQ(wrong, 0u);
    }
    // The vector goes at the end of the test, before the device does, so the stream is taken away
    // first.
    m_device->SetStreamSource(0, nullptr, 0, 0);
}

// Draws from 64 vertices up (a track section's size) are kept decoded; a
// smaller draw is decoded and sent every time.
TEST_F(GlDevicePixels, DrawsFromSixtyFourVerticesUpAreKeptDecoded)
{
    struct Vertex {
        float x, y;
        std::uint32_t colour;
    };
    VertexAttributeFormat format;
    format.inputs[0] = {0, 0, AttributeFloat2};
    format.inputs[2] = {0, 8, AttributeColour};
    m_device->SelectVertexProgram(0, &format);
    m_device->SetVertexProgram(4);
    const struct {
        std::uint32_t vertices;
        // Counts of 63 and 64 sit on either side of the limit, so moving it by one fails a case.
        bool sentAgain;
    } cases[] = {{63, true}, {64, false}, {200, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertices);
        // A fan of thin triangles over the target, as a list of quads
        // (0, i, i + 1, 0); the last vertex closes the fan.
        std::vector<Vertex> vertices(c.vertices);
        for (std::uint32_t i = 0; i < c.vertices; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(c.vertices - 1);
            // Vertex 0 is the corner at (0, 0); the others lie on the diagonal towards (64, 0),
            // which the last one reaches with t = 1.
            vertices[i] = {i == 0 ? 0.0f : kSide * t, i == 0 ? 0.0f : kSide * (1.0f - t), 0xFF3060A0u};
        }
        std::vector<std::uint16_t> quads;
        for (std::uint16_t i = 1; i + 1u < c.vertices; ++i) {
            // Naming vertex 0 twice makes one of the quad's two triangles empty. With 63 vertices
            // this gives 61 quads, and each vertex is used.
            for (std::uint16_t v : {std::uint16_t(0), i, static_cast<std::uint16_t>(i + 1), std::uint16_t(0)}) {
                quads.push_back(v);
            }
        }
        for (int draw = 0; draw < 2; ++draw) {
            const std::uint64_t before = m_device->Counters().vertex_bytes;
            m_device->SetStreamSource(0, vertices.data(), c.vertices, sizeof(Vertex));
            m_device->DrawIndexedStreams(PrimitiveType::QuadList, quads.data(),
                                         static_cast<std::uint32_t>(quads.size()));
            // The first draw of a case has to send its vertices whatever their number; only the
            // second tells a kept draw from one sent again.
            EXPECT_EQ(m_device->Counters().vertex_bytes > before, draw == 0 || c.sentAgain) << "draw " << draw;
        }
    }
    m_device->SetStreamSource(0, nullptr, 0, 0);
}
