// The end of 3D and the composite, headless on the software renderer.
#include "GraphicsTestSupport.h"

#include "graphics/interfaces/FsPostProcessSettings.h"

#include <vector>

namespace {

class PostChain : public ConsoleDeviceTest {
protected:
    // Every pixel of the texture's level 0; empty when it cannot be read.
    std::vector<u32> Read(platform::TextureHandle texture)
    {
        platform::GraphicsDevice* gl = m_console->GetPlatformDevice();
        const platform::SurfaceHandle surface = gl->GetTextureSurface(texture);
        std::vector<u32> pixels;
        EXPECT_TRUE(gl->ReadColour(surface, pixels));
        gl->ReleaseSurface(surface);
        return pixels;
    }
    fcGraphicsDeviceXbox* m_console = nullptr;
};

} // namespace

TEST_F(PostChain, Probe)
{
    m_console = OpenDevice("headless");
    ASSERT_NE(m_console, nullptr);
    ASSERT_TRUE(m_console->BeginFrame());
    m_console->ClearTexture(m_console->back_buffer_texture, 0x00808080u);
    m_console->End3D();
    for (u32 i = 0; i < 9; ++i) {
        std::vector<u32> p = Read(m_console->post_targets[i]);
        printf("post %u: %08x %08x\n", i, p[0], p[p.size() / 2 + 80]);
    }
    for (u32 i = 0; i < 3; ++i) {
        std::vector<u32> p = Read(m_console->reduction_targets[i]);
        printf("red %u: %08x %08x\n", i, p[0], p[p.size() / 2]);
    }
    std::vector<u32> p = Read(m_console->half_view);
    printf("half: %08x %08x\n", p[0], p[p.size() / 2 + 160]);
    p = Read(m_console->luminance_readback);
    printf("lum: %08x\n", p[0]);
    FsPostProcessSettings s;
    s.default_exposure = 1.0f;
    FsViewport whole;
    m_console->SetViewport(whole);
    m_console->PostProcess(s);
    p = Read(m_console->back_buffer_texture);
    printf("composite: %08x %08x\n", p[0], p[p.size() / 2 + 320]);
}
