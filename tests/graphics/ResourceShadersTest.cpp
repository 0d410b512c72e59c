// Shader passes of the console device: blend classes, the state a pass
// sends, texture scrolling, and the built-in vertex and pixel shaders.
#include "GraphicsTestSupport.h"
#include "ParticleTestSupport.h"

#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiRenderContext.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/fcTextureStageCache.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"
#include "graphics/xbox/resources/fcGlowPixelShader.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "tests/support/BinaryTestObjects.h"

#include <algorithm>

namespace {

// Added to a signed register number to read the recording: the scroll register -69 is found at
// kBias - 69.
constexpr u32 kBias = platform::kVertexConstantBias;

class tContext : public FiRenderContext {
public:
    const FcTransform* GetTransform() const override { return &transform; }
    float GetGlow() const override { return glow; }
    float GetOpacity() const override { return opacity; }
    FcTransform transform;
    // With these defaults an instance adds no glow and leaves a shader's alpha as it is. A test
    // sets its own value before Apply; the fixture, and this context with it, is new for each
    // test.
    float glow = 0.0f;
    float opacity = 1.0f;
};

bool AnyCallStartsWith(const std::vector<std::string>& calls, const std::string& prefix)
{
    // rfind with a start of 0 can match at position 0 and nowhere else, which makes it a prefix
    // test without a search through the rest of the string.
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

class ResourceShaders : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        device = OpenDevice("recording");
        ASSERT_NE(device, nullptr);
        rec = Recording(device);
        // The frame clock is global and the scrolling test overwrites it, so its time is kept here
        // and put back in TearDown for the tests that follow.
        m_gameTotal = FcFrameClock::Global().game_total;
    }
    void TearDown() override
    {
        FcFrameClock::Global().game_total = m_gameTotal;
        ConsoleDeviceTest::TearDown();
    }
    // A 4 x 4 texture of one colour, held by the test.
    fcTextureXbox* Texture()
    {
        fcTextureXbox* t = fcTextureXbox::Create();
        const u32 texels[16] = {0xFF808080u};
        EXPECT_TRUE(t->SetImage(platform::PixelFormat::A8R8G8B8, 4, 4, texels, sizeof texels));
        // The fixture's reference keeps the texture alive while shaders and slots point at it.
        // There is one holder, so a second call in the same test would let go of the first
        // texture.
        m_held = t;
        return t;
    }

    fcGraphicsDeviceXbox* device = nullptr;
    platform::RecordingDevice* rec = nullptr;
    tContext context;

private:
    u32 m_gameTotal = 0;
    FcResourcePtr m_held;
};

} // namespace

TEST_F(ResourceShaders, BlendFactorsGiveTheClassAndTheStates)
{
    struct Case {
        u32 src, dest, blendClass, enable, platformSrc, platformDest;
    } cases[] = {
        {1, 0, FiShader::kBlendOpaque, 0, 0, 0},
        {1, 1, FiShader::kBlendAdditive, 1, platform::BlendOne, platform::BlendOne},
        {0x302, 0x303, FiShader::kBlendAlpha, 1, platform::BlendSourceAlpha, platform::BlendInvSourceAlpha},
        {0x302, 1, FiShader::kBlendOpaque, 1, platform::BlendSourceAlpha, platform::BlendOne},
    };
    // The class and the enable state are worked out separately. Factors 1 and 0 leave the target
    // out, so blending is switched off and the factors are not checked. The last row blends on the
    // device, yet its class is opaque, because 0x302 with 1 is neither the additive nor the alpha
    // pair.
    for (const Case& c : cases) {
        tOwned<fcShaderXbox> shader(fcShaderXbox::Create());
        shader->src_blend = c.src;
        shader->dest_blend = c.dest;
        EXPECT_EQ(shader->GetBlendClass(), c.blendClass) << c.src << " " << c.dest;
        shader->Apply(&context);
        EXPECT_EQ(rec->GetRenderState(platform::RenderState::BlendEnable), c.enable);
        if (c.enable) {
            EXPECT_EQ(rec->GetRenderState(platform::RenderState::SourceBlend), c.platformSrc);
            EXPECT_EQ(rec->GetRenderState(platform::RenderState::DestinationBlend), c.platformDest);
        }
    }
}

TEST_F(ResourceShaders, ASecondApplySendsOnlyConstants)
{
    fcTextureXbox* texture = Texture();
    tOwned<fcShaderXbox> shader(fcShaderXbox::Create());
    shader->src_blend = 0x302;
    shader->dest_blend = 0x303;
    shader->cull_mode = fcShaderXbox::kCullNone;
    fcVertexShader* vs = fcVertexShader::Create();
    vs->program = 6;
    fcPixelShader* ps = fcPixelShader::Create();
    ps->pixel_program = PixelShaderTable::kTextureTimesDiffuse;
    ps->texture_0.image = texture;
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;
    // The first Apply brings the caches up to date with this pass. The second finds the same
    // states, programs and texture there and has nothing to send for them.
    shader->Apply(&context);
    EXPECT_EQ(rec->GetRenderState(platform::RenderState::CullMode), static_cast<u32>(platform::CullNone));
    EXPECT_EQ(rec->GetVertexProgram(), 6u);
    rec->ClearCalls();
    shader->Apply(&context);
    // Vertex constants are sent again on each Apply, even when unchanged. Any other call, a pixel
    // constant included, fails the prefix check.
    for (const std::string& call : rec->GetCalls()) {
        EXPECT_EQ(call.rfind("SetVertexConstants", 0), 0u) << call;
    }
    EXPECT_EQ(rec->GetCalls().size(), 3u); // scroll, diffuse, luminous
}

TEST_F(ResourceShaders, ScrollOffsetsAreTheFractionOfTheTurns)
{
    tOwned<fcShaderXbox> shader(fcShaderXbox::Create());
    shader->SetScrollSpeeds(0.25f, 0.1f);
    const struct {
        u32 ms;
        float u, v;
    } cases[] = {{10000, 0.5f, 0.0f}, {12000, 0.0f, 0.2f}, {1000, 0.25f, 0.1f}};
    // The offset is speed times seconds without the whole turns. At 10000 ms, 0.25 * 10 = 2.5
    // gives 0.5 and 0.1 * 10 = 1 gives 0; at 12000 ms, 3 gives 0 and 1.2 gives 0.2. The last row
    // sets the clock back: the offset comes from the current time alone, with nothing added up
    // between calls. The tolerance is there because 0.1 has no exact float.
    for (const auto& c : cases) {
        FcFrameClock::Global().game_total = c.ms;
        shader->Apply(&context);
        const float* scroll = rec->GetVertexConstant(kBias - 69);
        EXPECT_NEAR(scroll[0], c.u, 1e-6f) << c.ms;
        EXPECT_NEAR(scroll[1], c.v, 1e-6f) << c.ms;
        EXPECT_EQ(scroll[2], 0.0f);
    }
}

TEST_F(ResourceShaders, DepthFieldsInAFileChangeNothing)
{
    tOwned<fcShaderXbox> shader(fcShaderXbox::Create());
    shader->z_func = 5;
    shader->z_write = 1;
    shader->src_blend = 0x302;
    tbBytes bytes;
    ASSERT_TRUE(WriteObjectFile(shader.get(), bytes));
    tOwned<fcShaderXbox> read(CastObject<fcShaderXbox>(ReadObjectFile(bytes, fcShaderXbox::GetStaticClass())));
    ASSERT_NE(read, nullptr);
    // The depth fields were set before writing and come back as 0, while src_blend, written beside
    // them, survives. So it is these two fields that are dropped, not the whole record.
    EXPECT_EQ(read->z_func, 0u);
    EXPECT_EQ(read->z_write, 0u);
    EXPECT_EQ(read->src_blend, 0x302u);
    rec->ClearCalls();
    read->Apply(&context);
    EXPECT_FALSE(AnyCallStartsWith(rec->GetCalls(), "SetRenderState " +
                                                        std::to_string(static_cast<u32>(platform::RenderState::DepthFunction))));
}

TEST_F(ResourceShaders, ColourMaskWithoutAlphaSwapsPrograms)
{
    tOwned<fcVertexShader> vs(fcVertexShader::Create());
    tOwned<fcPixelShader> ps(fcPixelShader::Create());
    const struct {
        u32 mask;
        u32 vertexProgram, vertexUsed;
        u32 pixelProgram, pixelUsed;
    } cases[] = {
        {0x7, 6, 19, 2, 25},
        {0xF, 6, 6, 2, 2},
        {0x7, 7, 18, 39, 0},
        {0x7, 4, 4, 20, 27},
    };
    // Mask 0x7 lacks the alpha bit 0x8. Under it vertex programs 6 and 7 give way to 19 and 18,
    // and pixel programs 2, 39 and 20 to 25, 0 and 27; vertex program 4 has no substitute and
    // stays. With 0xF both are used as asked. The shader's own program field is not what the
    // device ends up with.
    for (const auto& c : cases) {
        // Set before the two Apply calls, since that is when the mask is looked at and the program
        // chosen.
        RenderStateCache::Instance().SetRenderState(platform::RenderState::ColourWriteMask, c.mask);
        vs->program = c.vertexProgram;
        ps->pixel_program = c.pixelProgram;
        vs->Apply(&context);
        ps->Apply(&context);
        EXPECT_EQ(rec->GetVertexProgram(), c.vertexUsed);
        EXPECT_EQ(RenderStateCache::Instance().GetPixelProgram(), PixelShaderTable::GetPixelProgramTable().Get(c.pixelUsed));
    }
    // The state cache is shared beyond this test. A mask left at 0x7 would make later tests see
    // the substitute programs.
    RenderStateCache::Instance().SetRenderState(platform::RenderState::ColourWriteMask, 0xF);
}

TEST_F(ResourceShaders, VertexShaderConstantsCarryTheOpacity)
{
    tOwned<fcVertexShader> vs(fcVertexShader::Create());
    vs->diffuse_colour = FcColour{0.5f, 0.25f, 1.0f};
    vs->luminous_colour = FcColour{0.1f, 0.2f, 0.3f};
    vs->alpha = 0.8f;
    context.opacity = 0.5f;
    vs->Apply(&context);
    const float* diffuse = rec->GetVertexConstant(kBias - 77);
    // The fourth component is the shader's alpha times the instance's opacity, 0.8 * 0.5 = 0.4.
    // The luminous colour below takes no part in this and always carries 1.
    const float expectedDiffuse[4] = {0.5f, 0.25f, 1.0f, 0.4f};
    const float* luminous = rec->GetVertexConstant(kBias - 73);
    const float expectedLuminous[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    for (u32 k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(diffuse[k], expectedDiffuse[k]) << k;
        EXPECT_FLOAT_EQ(luminous[k], expectedLuminous[k]) << k;
    }
}

TEST_F(ResourceShaders, PixelShaderStagesAndConstant)
{
    fcTextureXbox* texture = Texture();
    tOwned<fcPixelShader> ps(fcPixelShader::Create());
    ps->texture_0.image = texture;
    ps->texture_0.flags = FsTexture::kClampU;
    // Programs 4 to 11 mirror the texture and point-filter its mips; others
    // use its own addressing and linear mips.
    const struct {
        u32 program, u, v, mip;
    } cases[] = {
        {5, platform::AddressMirror, platform::AddressMirror, platform::FilterPoint},
        {3, platform::AddressClamp, platform::AddressWrap, platform::FilterLinear},
    };
    // The texture asks for clamping in U. Program 5 overrides that and mirrors both ways; program
    // 3 follows it, and V, for which no flag is set, wraps. The same texture stays bound in both
    // rows, so the stage states have to follow the program and not a change of texture.
    for (const auto& c : cases) {
        ps->pixel_program = c.program;
        ps->Apply(&context);
        EXPECT_EQ(rec->GetTextureStageState(0, platform::TextureStageState::AddressU), c.u) << c.program;
        EXPECT_EQ(rec->GetTextureStageState(0, platform::TextureStageState::AddressV), c.v) << c.program;
        EXPECT_EQ(rec->GetTextureStageState(0, platform::TextureStageState::MipFilter), c.mip) << c.program;
        EXPECT_EQ(fcTextureStageCache::Get().GetTexture(0), texture);
    }
    // Pixel constant 0 goes only for a colour with red and blue not 0 and
    // green not 1.
    const struct {
        FcColour colour;
        bool sent;
    } colours[] = {
        {{0.5f, 0.5f, 0.5f}, true},
        {{1.0f, 1.0f, 1.0f}, false},
        {{0.0f, 0.5f, 0.5f}, false},
    };
    // Grey 0.5 passes the three conditions and goes out with 1 as its fourth component. White
    // fails on green, and the third colour fails on red. When nothing is sent, the device keeps
    // the constant it had.
    for (const auto& c : colours) {
        ps->colour_0 = c.colour;
        rec->ClearCalls();
        ps->Apply(&context);
        const std::vector<std::string> sent = rec->CallsNamed("SetPixelConstant");
        EXPECT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(sent[0], "SetPixelConstant 0 0.5 0.5 0.5 1");
        }
    }
    ps->texture_0.image.Release();
}

TEST_F(ResourceShaders, StageAddressingFollowsTheStoredModes)
{
    fcTextureXbox* texture = Texture();
    FsTexture slot;
    slot.image = texture;
    slot.flags = FsTexture::kClampU;
    // Called without a shader: the flags of the slot alone decide the addressing, here on stage 2.
    // U clamps because its flag is set, V wraps because its flag is not.
    BindStageTexture(2, slot);
    EXPECT_EQ(rec->GetTextureStageState(2, platform::TextureStageState::AddressU), static_cast<u32>(platform::AddressClamp));
    EXPECT_EQ(rec->GetTextureStageState(2, platform::TextureStageState::AddressV), static_cast<u32>(platform::AddressWrap));
    // A slot without an image binds the placeholder.
    BindStageTexture(2, FsTexture{});
    EXPECT_TRUE(fcTextureStageCache::Get().ShowsPlaceholder(2));
    slot.image.Release();
}

TEST_F(ResourceShaders, GlowScalesItsBrightnessByTheInstance)
{
    tOwned<fcGlowPixelShader> glow(fcGlowPixelShader::Create());
    glow->brightness = 0.5f;
    context.glow = 0.8f;
    rec->ClearCalls();
    glow->Apply(&context);
    // The brightness goes into the fourth component, 0.5 * 0.8 = 0.4, behind a white colour. Green
    // is 1 here, which would hold the constant back in fcPixelShader; the glow shader sends it all
    // the same.
    EXPECT_EQ(rec->CallsNamed("SetPixelConstant"), std::vector<std::string>{"SetPixelConstant 0 1 1 1 0.4"});
    // No texture was given, so stage 0 shows the placeholder instead of whatever was bound before.
    EXPECT_TRUE(fcTextureStageCache::Get().ShowsPlaceholder(0));
    // Its program is defined: the surface draws, writing its glow mask.
    const platform::CombinerProgram* program = RenderStateCache::Instance().GetPixelProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program, PixelShaderTable::GetPixelProgramTable().Get(PixelShaderTable::kGlowSurface));
}
