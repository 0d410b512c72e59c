// Shaders with programs of content's own, and the water shaders that only
// mark surfaces: what they select, bind and send, and what their files keep.
#include "GraphicsTestSupport.h"
#include "ParticleTestSupport.h"

#include "graphics/interfaces/FiRenderContext.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/fcTextureStageCache.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"
#include "graphics/xbox/resources/fcCustomPixelProgram.h"
#include "graphics/xbox/resources/fcCustomPixelShader.h"
#include "graphics/xbox/resources/fcCustomVertexProgram.h"
#include "graphics/xbox/resources/fcCustomVertexShader.h"
#include "graphics/xbox/resources/fcWaterPixelShader.h"
#include "graphics/xbox/resources/fcWaterVertexShader.h"
#include "platform/graphics/VertexProgramWords.h"
#include "tests/support/BinaryTestObjects.h"

#include <vector>

namespace {

// Added to the negative register numbers in the tests below: register -68 is looked up at kBias -
// 68.
constexpr u32 kBias = platform::kVertexConstantBias;

class tContext : public FiRenderContext {
public:
    const FcTransform* GetTransform() const override { return &transform; }
    // Differs from the alpha of 0.5 that the shaders get, so a result multiplied by the opacity
    // would show up as 0.125.
    float GetOpacity() const override { return 0.25f; }
    FcTransform transform;
};

// A program of n instructions: position from the matrix, the rest moves.
fcCustomVertexProgram* MakeProgram(u32 n)
{
    fcCustomVertexProgram* program = fcCustomVertexProgram::Create();
    // The header word carries the instruction count from bit 16 upwards, so n = 4 adds 0x40000 to
    // the type.
    program->data.Add(platform::kVertexProgramType | n << 16);
    for (u32 i = 0; i < n; ++i) {
        // Each instruction is four words, so the program has 1 + 4 * n. Instruction i writes
        // component i % 4 from the dot product of input 0 and constant 4 + i % 4; i = 5 writes the
        // second component from constant 5.
        program->data.Add(platform::VertexInstructionWord(platform::OpDp4, platform::FileOutput, 0, 1u << (i % 4)));
        program->data.Add(platform::VertexSourceWord(platform::FileInput, 0));
        program->data.Add(platform::VertexSourceWord(platform::FileConstant, 4 + i % 4));
        program->data.Add(0);
    }
    return program;
}

class CustomShaders : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        device = OpenDevice("recording");
        ASSERT_NE(device, nullptr);
        rec = Recording(device);
        // The cache is shared between tests. After a reset no program counts as loaded, so an
        // Apply that needs one has to record its load.
        fcVertexProgramCache::Get().Reset();
    }
    fcTextureXbox* Texture()
    {
        fcTextureXbox* t = fcTextureXbox::Create();
        // Only the first texel is given; C++ sets the other 15 to zero. The array is 4 * 4 * 4 =
        // 64 bytes, the size passed to SetImage.
        const u32 texels[16] = {0xFF808080u};
        EXPECT_TRUE(t->SetImage(platform::PixelFormat::A8R8G8B8, 4, 4, texels, sizeof texels));
        return t;
    }
    fcGraphicsDeviceXbox* device = nullptr;
    platform::RecordingDevice* rec = nullptr;
    tContext context;
};

} // namespace

TEST_F(CustomShaders, VertexShaderSelectsItsProgramAndWholeRegistersOfConstants)
{
    tOwned<fcCustomVertexShader> shader(fcCustomVertexShader::Create());
    shader->program = MakeProgram(4);
    shader->format.Set(0, 0, 0, platform::AttributeFloat3);
    // Ten floats fill two registers of four and leave two over. Only whole registers are sent, so
    // 8 and 9 never reach the device.
    for (u32 i = 0; i < 10; ++i) {
        shader->constants.Add(static_cast<float>(i));
    }
    shader->alpha = 0.5f;
    rec->ClearCalls();
    shader->Apply(&context);
    EXPECT_EQ(rec->CallsNamed("LoadVertexProgram"), std::vector<std::string>{"LoadVertexProgram 0 4"});
    EXPECT_EQ(rec->GetVertexFormat().inputs[0].type, static_cast<u32>(platform::AttributeFloat3));
    // Ten floats: two registers; the opacity is not applied.
    EXPECT_EQ(rec->CallsNamed("SetVertexConstants " + std::to_string(kBias - 68)),
              std::vector<std::string>{"SetVertexConstants " + std::to_string(kBias - 68) + " 2"});
    // The last float of the second register is number 4 + 3 = 7, which shows that the values are
    // packed in order.
    EXPECT_EQ(rec->GetVertexConstant(kBias - 68 + 1)[3], 7.0f);
    EXPECT_EQ(rec->GetVertexConstant(kBias - 77)[3], 0.5f);
    EXPECT_EQ(shader->GetInstructions(), 4u);
}

// Covers two limits: constants are cut to 64 on the way through a file, and a program whose header
// does not fit its words counts as having no instructions.
TEST_F(CustomShaders, FilesWithTooManyConstantsOrShortProgramsAreCut)
{
    tOwned<fcCustomVertexShader> shader(fcCustomVertexShader::Create());
    shader->program = MakeProgram(3);
    for (u32 i = 0; i < 70; ++i) {
        shader->constants.Add(1.0f);
    }
    tbBytes bytes;
    ASSERT_TRUE(WriteObjectFile(shader.get(), bytes));
    tOwned<fcCustomVertexShader> read(CastObject<fcCustomVertexShader>(ReadObjectFile(bytes, FiObject::GetStaticClass())));
    ASSERT_NE(read, nullptr);
    // 70 constants went in and 64 came back; those fill the 64 / 4 = 16 registers that Apply sends
    // below.
    EXPECT_EQ(read->constants.count, 64u);
    EXPECT_EQ(read->GetInstructions(), 3u);
    rec->ClearCalls();
    read->Apply(&context);
    EXPECT_EQ(rec->CallsNamed("SetVertexConstants " + std::to_string(kBias - 68)),
              std::vector<std::string>{"SetVertexConstants " + std::to_string(kBias - 68) + " 16"});

    // A header that announces more instructions than the words hold.
    fcCustomVertexProgram* shortProgram = MakeProgram(2);
    // Nine instructions would need 36 words after the header, but only the 8 words of two
    // instructions are there.
    shortProgram->data[0] = platform::kVertexProgramType | 9u << 16;
    EXPECT_EQ(shortProgram->GetInstructions(), 0u);
    read->program = shortProgram;
    // Called by hand because the program was replaced after the load, with no further file read to
    // do it.
    read->PostLoad();
    rec->ClearCalls();
    read->Apply(&context);
    EXPECT_TRUE(rec->CallsNamed("LoadVertexProgram").empty());
}

TEST_F(CustomShaders, PixelShaderBindsOnlyStagesWithImages)
{
    FcResourcePtr t0, t1;
    t0 = Texture();
    t1 = Texture();
    tOwned<fcCustomPixelShader> shader(fcCustomPixelShader::Create());
    shader->texture_0.image = t0.Get();
    shader->texture_1.image = t1.Get();
    fcTextureStageCache& stages = fcTextureStageCache::Get();
    for (u32 s = 0; s < 4; ++s) {
        // The stage cache is shared, so all four stages are emptied first; whatever is bound
        // afterwards was put there by Apply.
        stages.SetStageTexture(nullptr, s);
    }
    rec->ClearCalls();
    shader->Apply(&context);
    EXPECT_EQ(stages.GetTexture(0), t0.Get());
    EXPECT_EQ(stages.GetTexture(1), t1.Get());
    EXPECT_TRUE(stages.ShowsPlaceholder(2));
    EXPECT_TRUE(stages.ShowsPlaceholder(3));
    EXPECT_TRUE(rec->CallsNamed("SetTexture 2").empty());
    // The test sets neither constants nor a program on the shader, so these two constants are what
    // Apply sends by itself.
    const std::vector<std::string> constants = {"SetPixelConstant 0 0 1 0 1", "SetPixelConstant 1 1 0 0 1"};
    EXPECT_EQ(rec->CallsNamed("SetPixelConstant"), constants);
    shader.reset();
}

TEST_F(CustomShaders, PixelProgramWordsRoundTripAndBadWordsGiveNone)
{
    // The smallest useful program: one stage that multiplies texture 0 by constant 0 into R0,
    // which the final combiner then shows.
    platform::CombinerProgram p;
    p.stage_count = 1;
    p.stages[0].colour.a.reg = platform::CombinerRegister::Texture0;
    p.stages[0].colour.a.alpha = false;
    p.stages[0].colour.b.reg = platform::CombinerRegister::Constant0;
    p.stages[0].colour.b.alpha = false;
    p.stages[0].colour.ab_output = platform::CombinerRegister::R0;
    p.final_combiner = platform::CombinerProgram::ShowR0();
    p.constants[2][0] = 1.0f;
    tOwned<fcCustomPixelProgram> program(fcCustomPixelProgram::Create());
    for (u32 w : platform::EncodeCombinerProgram(p)) {
        program->data.Add(w);
    }
    const platform::CombinerProgram* decoded = program->GetProgram();
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(platform::CombinerProgramKey(*decoded), platform::CombinerProgramKey(p));
    EXPECT_EQ(decoded->constants[2][0], 1.0f);
    tOwned<fcCustomPixelProgram> bad(fcCustomPixelProgram::Create());
    for (u32 w : platform::EncodeCombinerProgram(p)) {
        bad->data.Add(w);
    }
    // The OR sets all five low bits whatever they held before. The remaining words equal the good
    // program's, so this one field is why GetProgram returns null.
    bad->data[1] |= 0x1Fu; // a register beyond the last
    EXPECT_EQ(bad->GetProgram(), nullptr);
}

TEST_F(CustomShaders, WaterShadersKeepOnlyTheirProgram)
{
    FcResourcePtr texture;
    texture = Texture();
    FcResourcePtr program;
    program = fcCustomPixelProgram::Create();
    // Taken before the shader is given the texture in four places. The count must be back at this
    // number once the shader is gone, or a reference has leaked.
    const s32 held = static_cast<FiResource*>(texture.Get())->GetReferenceCount();

    tOwned<fcWaterPixelShader> water(fcWaterPixelShader::Create());
    water->program = program.Get();
    for (FsTexture* t : {&water->texture_0, &water->texture_1, &water->texture_2, &water->texture_3}) {
        t->image = texture.Get();
    }
    water->colour_0 = FcColour{0.3f, 0.3f, 0.3f};
    tOwned<fcWaterPixelShader> bare(fcWaterPixelShader::Create());
    // Given the program and nothing else, so its file is the reference: the filled shader must
    // produce the same bytes.
    bare->program = program.Get();
    tbBytes written, expected;
    ASSERT_TRUE(WriteObjectFile(water.get(), written));
    ASSERT_TRUE(WriteObjectFile(bare.get(), expected));
    EXPECT_EQ(written, expected) << "textures and colours are written empty";
    water.reset();
    EXPECT_EQ(static_cast<FiResource*>(texture.Get())->GetReferenceCount(), held);

    tOwned<fcWaterVertexShader> vertex(fcWaterVertexShader::Create());
    // Each of these fields is set to something other than empty or zero, so the defaults read back
    // below prove that the file did not keep them.
    vertex->constants.Add(1.0f);
    vertex->alpha = 0.5f;
    vertex->diffuse_colour = FcColour{1.0f, 1.0f, 1.0f};
    vertex->format.Set(0, 0, 0, platform::AttributeFloat3);
    tbBytes vertexBytes;
    ASSERT_TRUE(WriteObjectFile(vertex.get(), vertexBytes));
    tOwned<fcWaterVertexShader> read(CastObject<fcWaterVertexShader>(ReadObjectFile(vertexBytes, FiObject::GetStaticClass())));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->constants.count, 0u);
    EXPECT_EQ(read->alpha, 0.0f);
    EXPECT_EQ(read->diffuse_colour.r, 0.0f);
    EXPECT_EQ(read->format.Slot[0].Format, 0u);
    // Applying either changes nothing on the device.
    rec->ClearCalls();
    read->Apply(&context);
    // This shader does have a program, and Apply still makes no device call, so the empty list is
    // not merely due to a missing program.
    bare->Apply(&context);
    EXPECT_TRUE(rec->GetCalls().empty());
}
