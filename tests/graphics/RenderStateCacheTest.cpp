// The device's state cache sends a state only when it changes.
#include "GraphicsTestSupport.h"

#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"

using RenderStateCacheOnDevice = ConsoleDeviceTest;

TEST_F(RenderStateCacheOnDevice, SendsOnlyChanges)
{
    fcGraphicsDeviceXbox* device = OpenDevice("recording");
    ASSERT_NE(device, nullptr);
    platform::RecordingDevice* rec = Recording(device);
    RenderStateCache& cache = RenderStateCache::Instance();
    // The defaults are in force after Open.
    EXPECT_EQ(rec->GetRenderState(platform::RenderState::DepthFunction), platform::CompareLessEqual);
    EXPECT_EQ(rec->GetRenderState(platform::RenderState::AlphaFunction), platform::CompareNotEqual);
    EXPECT_EQ(rec->GetRenderState(platform::RenderState::CullMode), platform::CullCounterClockwise);
    EXPECT_EQ(rec->GetTextureStageState(3, platform::TextureStageState::TexCoordIndex), 3u);
    EXPECT_EQ(rec->GetTexture(2), cache.GetDefaultTexture());
    EXPECT_NE(cache.GetDefaultTexture(), 0u);

    // Opening the device sends the defaults as calls of their own, so the log is emptied to leave
    // just what follows.
    rec->ClearCalls();
    cache.SetRenderState(platform::RenderState::BlendEnable, 1);
    cache.SetRenderState(platform::RenderState::BlendEnable, 1);
    cache.SetTextureStageState(1, platform::TextureStageState::AddressU, platform::AddressClamp);
    cache.SetTextureStageState(1, platform::TextureStageState::AddressU, platform::AddressClamp);
    cache.SetTexture(0, 0); // the default texture is already there
    EXPECT_TRUE(PixelShaderTable::GetPixelProgramTable().Select(PixelShaderTable::kDiffuse));
    EXPECT_TRUE(PixelShaderTable::GetPixelProgramTable().Select(PixelShaderTable::kDiffuse));
    // A refused selection returns false, sends nothing and leaves the earlier choice in force; the
    // same is expected of built-in program 21 below.
    EXPECT_FALSE(PixelShaderTable::GetPixelProgramTable().Select(0));
    EXPECT_TRUE(fcVertexProgramCache::Get().SelectBuiltIn(9));
    EXPECT_TRUE(fcVertexProgramCache::Get().SelectBuiltIn(9));
    EXPECT_FALSE(fcVertexProgramCache::Get().SelectBuiltIn(21));
    // Eleven calls leave five entries, in this order. Repeats and refusals add none, while the
    // first SelectBuiltIn(9) adds two, because the program is loaded before it is selected.
    const std::vector<std::string> expected = {"SetRenderState 0 1", "SetTextureStageState 1 0 3",
                                               "SetPixelProgram 1 stages", "LoadVertexProgram 0 6",
                                               "SelectVertexProgram 0 format"};
    EXPECT_EQ(rec->GetCalls(), expected);
    // Still 9 after the refused request for 21.
    EXPECT_EQ(rec->GetVertexProgram(), 9u);
}

TEST_F(RenderStateCacheOnDevice, ConstantsGoToTheirRegisters)
{
    fcGraphicsDeviceXbox* device = OpenDevice("recording");
    ASSERT_NE(device, nullptr);
    platform::RecordingDevice* rec = Recording(device);
    // Fixed constants: register -93 (device register 3).
    const float* fixed = rec->GetVertexConstant(3);
    EXPECT_EQ(fixed[0], 0.001f);
    EXPECT_EQ(fixed[1], 0.01f);
    EXPECT_EQ(fixed[2], 0.02f);
    EXPECT_EQ(fixed[3], 0.98f);
    // A matrix of group 0 (register -92) is stored transposed.
    float matrix[16];
    // Each element holds its own index, so a misplaced one can be recognised by its value.
    for (int i = 0; i < 16; ++i) {
        matrix[i] = static_cast<float>(i);
    }
    SetVertexMatrices(kPositionMatrixSlot, matrix, 1);
    for (u32 column = 0; column < 4; ++column) {
        const float* r = rec->GetVertexConstant(4 + column);
        for (u32 row = 0; row < 4; ++row) {
            // Each register holds one column: the first has 0, 4, 8, 12, where an untransposed
            // matrix would give 0, 1, 2, 3.
            EXPECT_EQ(r[row], matrix[row * 4 + column]) << row << "," << column;
        }
    }
    // The viewport slot (register -84) follows SetViewport.
    FsViewport view;
    view.x = 10;
    view.y = 20;
    view.width = 200;
    view.height = 100;
    device->SetViewport(view);
    const float* offset = rec->GetVertexConstant(12);
    const float* scale = rec->GetVertexConstant(13);
    // The offset is the centre of the viewport, 10 + 200 / 2 = 110 and 20 + 100 / 2 = 70. The
    // scale is half its size, with y negated because screen rows count downwards.
    EXPECT_EQ(offset[0], 110.0f);
    EXPECT_EQ(offset[1], 70.0f);
    EXPECT_EQ(scale[0], 100.0f);
    EXPECT_EQ(scale[1], -50.0f);
}
