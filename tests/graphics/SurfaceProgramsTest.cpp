// The surface programs of the built-in pixel-program table drawn headless:
// each against the pixel its formula gives for known texels, vertex colour
// and constant (within a step or two of 8 bits, the combiner's clamped
// steps included), and all of them side by side on a test card of three
// pictures and a vertex-colour ramp, kept in tests/graphics/reference
// (within one step per channel; QV_UPDATE_GOLDEN=1 writes it).
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "platform/graphics/PngImage.h"
#include "tests/support/HeadlessPixelDevice.h"
#include "tests/support/ReferencePicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Colours as four floats r, g, b, a.
using Rgba = std::array<float, 4>;

// Holds a channel to 0..1: -0.2 gives 0 and 1.3 gives 1. The formulas model the combiner's limits
// with it.
float Clamp(float x)
{
    return std::min(1.0f, std::max(0.0f, x));
}

// Needs no clamp, since a product of two channels in 0..1 stays there; arguments outside that
// range would break this.
Rgba Mul(const Rgba& a, const Rgba& b)
{
    return {a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]};
}

// Clamps at this step, not at the end of a formula, so the order of calls matters: 0.8 + 0.6 gives
// 1, and a later multiply by 0.5 gives 0.5, not 0.7.
Rgba Add(const Rgba& a, const Rgba& b)
{
    return {Clamp(a[0] + b[0]), Clamp(a[1] + b[1]), Clamp(a[2] + b[2]), Clamp(a[3] + b[3])};
}

// Clamps after the multiply. In the detail formulas a product of 0.72 doubled becomes 1, not 1.44,
// before the vertex colour scales it.
Rgba Scale(const Rgba& a, float s)
{
    return {Clamp(a[0] * s), Clamp(a[1] * s), Clamp(a[2] * s), Clamp(a[3] * s)};
}

Rgba Splat(float x)
{
    return {x, x, x, x};
}

// Colour of one, alpha of the other.
Rgba With(const Rgba& colour, float alpha)
{
    return {colour[0], colour[1], colour[2], alpha};
}

// Rounds each channel to the nearest of 256 steps and packs it as the device's A8R8G8B8 word,
// alpha in the top byte: 0.6 becomes 153. The clamp keeps an out-of-range channel from spilling
// into its neighbour's bits.
std::uint32_t Pack(const Rgba& c)
{
    auto byte = [](float x) { return static_cast<std::uint32_t>(std::lround(Clamp(x) * 255.0f)); };
    return byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

// What each surface program gives for the samples, the vertex colour and
// constant 0.
struct sInputs {
    // Texels of stages 0 to 2, the vertex colour and the pixel constant, each with channels in
    // 0..1 as Mul expects.
    Rgba t0, t1, t2, v, c0;
};

// Ties an index of the program table to the same arithmetic done on the CPU, so that a drawn pixel
// has an independent value to meet.
struct sProgramCase {
    u32 program;
    std::function<Rgba(const sInputs&)> pixel;
};

// Built once and shared by both drawing tests. The order also fixes each program's tile on the
// test card, so adding or moving an entry changes the picture and calls for a new reference. An
// alpha of 0 in a formula is a value the program must write, not a channel left unchecked.
const std::vector<sProgramCase>& Cases()
{
    using P = PixelShaderTable;
    static const std::vector<sProgramCase> cases = {
        {P::kDiffuseOpaque, [](const sInputs& i) { return With(i.v, 0); }},
        {P::kTextureTimesDiffuseOpaque, [](const sInputs& i) { return With(Mul(i.t0, i.v), 0); }},
        {P::kShineOpaque, [](const sInputs& i) { return With(Add(Mul(i.t1, i.v), Mul(i.t0, i.c0)), 0); }},
        {P::kShine, [](const sInputs& i) { return With(Add(Mul(i.t1, i.v), Mul(i.t0, i.c0)), i.t1[3] * i.v[3]); }},
        {P::kGlossOpaque,
         [](const sInputs& i) { return With(Add(Mul(i.t1, i.v), Scale(Mul(i.t0, i.c0), i.t1[3])), 0); }},
        {P::kGloss,
         [](const sInputs& i) {
             // The alpha of t1 weighs the second term. For the first inputs red is 0.5 * 0.9 + 0.8
             // * 0.25 * 0.75 = 0.6, and alpha is 0.75 * 0.8 = 0.6.
             return With(Add(Mul(i.t1, i.v), Scale(Mul(i.t0, i.c0), i.t1[3])), i.t1[3] * i.v[3]);
         }},
        {P::kDetailOpaque, [](const sInputs& i) { return With(Mul(Scale(Mul(i.t0, i.t1), 2), i.v), 0); }},
        {P::kDetail, [](const sInputs& i) { return With(Mul(Scale(Mul(i.t0, i.t1), 2), i.v), i.t1[3] * i.v[3]); }},
        {P::kLitShineOpaque, [](const sInputs& i) { return With(Mul(Add(i.t1, Mul(i.t0, i.c0)), i.v), 0); }},
        {P::kLitShine,
         [](const sInputs& i) { return With(Mul(Add(i.t1, Mul(i.t0, i.c0)), i.v), i.t1[3] * i.v[3]); }},
        {P::kTintedCopy, [](const sInputs& i) { return Mul(i.t0, i.c0); }},
        {P::kFlare, [](const sInputs& i) { return With(Mul(Add(Add(i.t0, i.t1), i.t2), i.v), i.v[3]); }},
        {P::kGlowingTexture, [](const sInputs& i) { return With(Mul(i.t0, i.v), i.t0[3]); }},
        {P::kGlowingLightMapped, [](const sInputs& i) { return With(Mul(Mul(i.t0, i.t1), i.v), i.t0[3]); }},
        {P::kGlowingDiffuse, [](const sInputs& i) { return With(i.v, i.t0[3]); }},
        {P::kGlowingEmissive, [](const sInputs& i) { return With(Add(Mul(i.t0, i.v), Mul(i.t1, i.c0)), i.t0[3]); }},
        {P::kTexture, [](const sInputs& i) { return With(Mul(i.t0, i.v), i.v[3]); }},
        {P::kLightMapped, [](const sInputs& i) { return With(Mul(Mul(i.t0, i.t1), i.v), i.v[3]); }},
        {P::kDiffuseAgain, [](const sInputs& i) { return i.v; }},
        {P::kEmissive, [](const sInputs& i) { return With(Add(Mul(i.t0, i.v), Mul(i.t1, i.c0)), i.v[3]); }},
        {P::kModulate, [](const sInputs& i) { return Mul(i.t0, i.t1); }},
        {P::kAddedLayer, [](const sInputs& i) { return With(Add(Mul(i.t0, i.v), i.t1), i.t0[3] * i.v[3]); }},
        {P::kMaskTextured, [](const sInputs& i) { return With(Splat(0), i.t0[3] * i.v[3]); }},
        {P::kMaskDiffuse, [](const sInputs& i) { return With(Splat(0), i.v[3]); }},
    };
    return cases;
}

// Side of the square target in pixels, and the row length used to index what ReadColour returns.
// It must stay at least 64, the side of the quad the test card draws.
constexpr std::uint32_t kSide = 96;

// One vertex as sent to the device: position in target pixels at byte 0, colour at 8, coordinates
// at 12, 20 bytes in all. ScreenLayout writes these offsets out as numbers, so a change here must
// be made there too.
struct ScreenVertex {
    float x, y;
    std::uint32_t colour;
    float u, v;
};

VertexLayout ScreenLayout()
{
    VertexLayout layout;
    // Each element gives the vertex program's input, the type, and the byte offset inside
    // ScreenVertex.
    layout.elements[0] = {0, VertexElementType::Float2, 0};
    layout.elements[1] = {2, VertexElementType::Colour, 8};
    // Stages 0-2 read the same coordinates (inputs v4-v6).
    layout.elements[2] = {4, VertexElementType::Float2, 12};
    layout.elements[3] = {5, VertexElementType::Float2, 12};
    layout.elements[4] = {6, VertexElementType::Float2, 12};
    layout.count = 5;
    layout.stride = sizeof(ScreenVertex);
    return layout;
}

class SurfacePrograms : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use m_device without
    // checking it.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(OpenHeadlessPixelDevice(kSide, m_system, m_device, error)) << error;
        // Program 4 maps pixels of the target to clip space.
        const float half = 2.0f / kSide;
        // Four constants, each dotted with (x, y, z, 1): x becomes x * 2/96 - 1 and y becomes 1 -
        // y * 2/96, so pixel 48 lands on 0 and the top edge on 1. Depth is 0 and w is 1.
        const float columns[16] = {half, 0, 0, -1, 0, -half, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
        m_device->SetVertexConstants(4, columns, 4);
        m_device->SetVertexProgram(4);
        // Many of the programs write alpha 0, and an alpha test left on could discard those pixels
        // before they are read back.
        m_device->SetRenderState(RenderState::AlphaTestEnable, 0);
    }

    void TearDown() override
    {
        // Unbinds the stages first, so that no texture is released while the device still has it
        // bound.
        for (u32 s = 0; s < kTextureStages; ++s) {
            m_device->SetTexture(s, 0);
        }
        for (TextureHandle t : m_textures) {
            m_device->ReleaseTexture(t);
        }
    }

    // The vector must hold side * side texels, row by row. The handle is noted for TearDown to
    // release, so a test must not release it itself.
    TextureHandle Texture(u32 side, const std::vector<std::uint32_t>& argb)
    {
        const TextureHandle t = m_device->CreateTexture(side, side, PixelFormat::A8R8G8B8, argb.data());
        m_textures.push_back(t);
        return t;
    }

    // A quad over the rectangle, its four corners' colours (clockwise from
    // the top left) and coordinates 0 to 1.
    void Quad(float x, float y, float w, float h, const std::uint32_t colours[4])
    {
        const ScreenVertex quad[4] = {{x, y, colours[0], 0, 0},
                                      {x + w, y, colours[1], 1, 0},
                                      {x + w, y + h, colours[2], 1, 1},
                                      {x, y + h, colours[3], 0, 1}};
        m_device->DrawVertices(PrimitiveType::QuadList, quad, 4, ScreenLayout());
    }

    // Members are destroyed in reverse order, so the device goes before the system it was opened
    // with.
    std::unique_ptr<GraphicsSystem> m_system;
    std::unique_ptr<GraphicsDevice> m_device;
    std::vector<TextureHandle> m_textures;
};

// The inverse of Pack, used to find what is left of a colour after 8-bit storage: 0.25 packs to 64
// and comes back as about 0.251.
Rgba Unpack(std::uint32_t argb)
{
    return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
}

} // namespace

// Needs no device: it only looks at the table and the choice of program. Programs are compared by
// pointer, so entries 24 and 29 must be the same object, not just equal in content.
TEST(SurfaceProgramTable, EveryEntryHasAProgramAndThePairsMeetUnderTheMask)
{
    // Starts at 1 because entry 0 stands for no program and must be null.
    for (u32 i = 1; i < PixelShaderTable::kEntries; ++i) {
        EXPECT_NE(PixelShaderTable::GetPixelProgramTable().Get(i), nullptr) << "program " << i;
    }
    EXPECT_EQ(PixelShaderTable::GetPixelProgramTable().Get(0), nullptr);
    // One definition for 24 and 29: the memo sends nothing between them.
    EXPECT_EQ(PixelShaderTable::GetPixelProgramTable().Get(PixelShaderTable::kDiffuseAgain),
              PixelShaderTable::GetPixelProgramTable().Get(PixelShaderTable::kDiffuse));
    // Each opaque program and the one the pixel shader takes in its place
    // without alpha writes draw the same colour (see the table's pairs).
    const struct {
        u32 opaque, kept;
    } pairs[] = {{1, 24}, {2, 25}, {3, 26}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {20, 27}, {21, 28}, {22, 29}, {23, 30}};
    for (const auto& p : pairs) {
        EXPECT_EQ(fcPixelShader::ProgramForMask(p.opaque, true), p.kept);
    }
}

TEST_F(SurfacePrograms, EachDrawsThePixelItsFormulaGives)
{
    // In the second set kLitShine shows why the clamp's place matters: red is 0.8 + 1.0 * 1.0,
    // clamped to 1, then times 0.3 gives 0.3. Without the inner clamp it would be 0.54.
    const sInputs inputs[] = {
        {{0.8f, 0.4f, 0.2f, 0.6f}, {0.5f, 0.9f, 0.3f, 0.75f}, {0.1f, 0.2f, 0.7f, 1.0f}, {0.9f, 0.6f, 0.5f, 0.8f},
         {0.25f, 0.5f, 1.0f, 1.0f}},
        // Sums past one clamp; a dark vertex colour.
        {{1.0f, 0.7f, 0.9f, 1.0f}, {0.8f, 0.6f, 1.0f, 0.3f}, {0.6f, 0.6f, 0.2f, 0.0f}, {0.3f, 0.2f, 0.1f, 0.5f},
         {1.0f, 1.0f, 0.5f, 1.0f}},
    };
    for (const sInputs& in : inputs) {
        // A single texel gives the same sample at whatever coordinate the quad reaches, so
        // filtering plays no part in the result.
        const TextureHandle t0 = Texture(1, {Pack(in.t0)});
        const TextureHandle t1 = Texture(1, {Pack(in.t1)});
        const TextureHandle t2 = Texture(1, {Pack(in.t2)});
        m_device->SetTexture(0, t0);
        m_device->SetTexture(1, t1);
        m_device->SetTexture(2, t2);
        // The inputs as the device holds them: 8 bits a channel.
        const sInputs held{Unpack(Pack(in.t0)), Unpack(Pack(in.t1)), Unpack(Pack(in.t2)), Unpack(Pack(in.v)),
                           Unpack(Pack(in.c0))};
        // Equal corners keep the interpolated colour flat, so the pixel read does not depend on
        // its position.
        const std::uint32_t v[4] = {Pack(in.v), Pack(in.v), Pack(in.v), Pack(in.v)};
        for (const sProgramCase& c : Cases()) {
            // Clearing before each program keeps a draw that writes nothing from passing on the
            // pixel its predecessor left.
            m_device->Clear(kClearColour, 0x00000000u, 1.0f, 0);
            m_device->SetPixelProgram(PixelShaderTable::GetPixelProgramTable().Get(c.program));
            // The constant goes in as plain floats, while the formula uses its 8-bit value. The
            // gap is at most half a step per channel, inside the tolerance of 2.
            m_device->SetPixelConstant(0, in.c0.data());
            Quad(0, 0, kSide, kSide, v);
            std::vector<std::uint32_t> pixels;
            ASSERT_TRUE(m_device->ReadColour(m_device->GetBackBuffer(), pixels));
            // The middle of the target, 48 * 96 + 48, well away from the quad's edges.
            const std::uint32_t got = pixels[(kSide / 2) * kSide + kSide / 2];
            const std::uint32_t want = Pack(c.pixel(held));
            // Compares blue, green, red and alpha one byte at a time; a difference of the whole
            // words would give a step in alpha far more weight than one in blue.
            for (int shift = 0; shift < 32; shift += 8) {
                EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 2)
                    << "program " << c.program << ": drew " << std::hex << got << ", the formula gives " << want;
            }
        }
    }
}

TEST_F(SurfacePrograms, TheTestCardOfEveryProgram)
{
    // Stage 0: red across, green down, alpha in checks; stage 1: blue and
    // yellow checks, alpha falling across; stage 2: a bright ring.
    constexpr u32 kPicture = 16;
    std::vector<std::uint32_t> a(kPicture * kPicture), b(kPicture * kPicture), c(kPicture * kPicture);
    for (u32 y = 0; y < kPicture; ++y) {
        for (u32 x = 0; x < kPicture; ++x) {
            // Runs from 0 to exactly 255 over the 16 texels, 17 per texel.
            const u32 across = x * 255 / (kPicture - 1);
            const u32 down = y * 255 / (kPicture - 1);
            const bool check = ((x / 4) + (y / 4)) % 2 == 0;
            a[y * kPicture + x] = (check ? 0xFFu : 0x40u) << 24 | across << 16 | down << 8 | 0x30u;
            b[y * kPicture + x] = (255 - across) << 24 | (check ? 0x2040E0u : 0xE0D020u);
            const float dx = static_cast<float>(x) - 7.5f;
            const float dy = static_cast<float>(y) - 7.5f;
            // Measured from the picture's centre at 7.5: full at a radius of 5, fading to 0 at
            // radii 3 and 7.
            const float ring = std::max(0.0f, 1.0f - std::abs(std::sqrt(dx * dx + dy * dy) - 5.0f) / 2.0f);
            const u32 level = static_cast<u32>(ring * 255.0f);
            c[y * kPicture + x] = 0xFF000000u | level << 16 | level << 8 | level / 2;
        }
    }
    m_device->SetTexture(0, Texture(kPicture, a));
    m_device->SetTexture(1, Texture(kPicture, b));
    m_device->SetTexture(2, Texture(kPicture, c));
    // Six tiles across, four down, in the order of the cases (the table's
    // order in the header); each tile's colour, and below it its alpha as
    // grey, squeezed to a quarter of the height.
    constexpr u32 kTile = 16;
    constexpr u32 kColumns = 6;
    const std::vector<sProgramCase>& cases = Cases();
    // Rounds up, so a last row that is only partly filled still gets its space: 24 cases in 6
    // columns give (24 + 5) / 6 = 4 rows.
    const u32 rows = static_cast<u32>((cases.size() + kColumns - 1) / kColumns);
    PngImage card;
    // A tile is 64 wide and 64 + 16 high, with 4 pixels of spacing each way, so 24 cases make a
    // card of 408 by 336.
    card.width = kColumns * (kTile * 4 + 4);
    card.height = rows * (kTile * 5 + 4);
    card.argb.assign(static_cast<size_t>(card.width) * card.height, 0xFF404040u);
    // The corners differ in alpha as well as colour, so programs that pass on the vertex alpha
    // show a ramp in the grey strip.
    const std::uint32_t corners[4] = {0xFFFFFFFFu, 0xC0FF8080u, 0x8080FF80u, 0x408080FFu};
    const float tint[4] = {1.0f, 0.75f, 0.5f, 1.0f};
    for (size_t k = 0; k < cases.size(); ++k) {
        m_device->Clear(kClearColour, 0x00000000u, 1.0f, 0);
        m_device->SetPixelProgram(PixelShaderTable::GetPixelProgramTable().Get(cases[k].program));
        m_device->SetPixelConstant(0, tint);
        Quad(0, 0, kTile * 4, kTile * 4, corners);
        std::vector<std::uint32_t> pixels;
        ASSERT_TRUE(m_device->ReadColour(m_device->GetBackBuffer(), pixels));
        // The 2 is half the spacing, which centres the tile in its cell: k = 7 is column 1, row 1,
        // so left is 70 and top is 86.
        const u32 left = static_cast<u32>(k % kColumns) * (kTile * 4 + 4) + 2;
        const u32 top = static_cast<u32>(k / kColumns) * (kTile * 5 + 4) + 2;
        for (u32 y = 0; y < kTile * 4; ++y) {
            for (u32 x = 0; x < kTile * 4; ++x) {
                const std::uint32_t p = pixels[y * kSide + x];
                // Forces full alpha, so the tile shows the colour alone; the program's own alpha
                // appears only in the strip below.
                card.argb[(top + y) * card.width + left + x] = 0xFF000000u | (p & 0xFFFFFFu);
                if (y < kTile) {
                    // Takes each fourth row of the drawn quad, 0, 4, up to 60, to fit 64 rows into
                    // 16; the width is kept.
                    const std::uint32_t alpha = pixels[(y * 4) * kSide + x] >> 24;
                    card.argb[(top + kTile * 4 + y) * card.width + left + x] =
                        0xFF000000u | alpha << 16 | alpha << 8 | alpha;
                }
            }
        }
    }
    // The comparison returns an empty string on a match, and otherwise text that appears in the
    // failure.
    EXPECT_EQ(CompareWithReference(card, std::string(QV_SOURCE_DIR) + "/tests/graphics/reference/surface_programs.png"),
              "");
}
