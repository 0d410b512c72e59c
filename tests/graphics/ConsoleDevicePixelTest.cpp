// The console device drawing headless on the software renderer.
#include "GraphicsTestSupport.h"

#include "graphics/xbox/device/FcTestCard.h"
#include "graphics/xbox/device/fcTextureXbox.h"

#include <vector>

using ConsoleDevicePixels = ConsoleDeviceTest;

TEST_F(ConsoleDevicePixels, BeginFrameClearsDepthAndTheGlowTarget)
{
    fcGraphicsDeviceXbox* device = OpenDevice("headless");
    ASSERT_NE(device, nullptr);
    platform::GraphicsDevice* gl = device->GetPlatformDevice();
    // Leave something in both first.
    FcTestCard card;
    ASSERT_TRUE(card.Draw(*device, 0));
    // Filled with ones because the check below expects zeros; a target that was zero already would
    // pass without any clear.
    device->ClearTexture(device->post_targets[fcGraphicsDeviceXbox::kGlowPostTarget], 0xFFFFFFFFu);
    ASSERT_TRUE(device->BeginFrame());

    std::vector<float> depth;
    ASSERT_TRUE(gl->ReadDepth(device->depth_buffer, depth));
    ASSERT_EQ(depth.size(), 640u * 480u);
    for (float d : depth) {
        // ASSERT and not EXPECT, so the first wrong value ends the test instead of reporting up to
        // 640 * 480 = 307200 failures.
        ASSERT_EQ(d, 1.0f);
    }
    const platform::SurfaceHandle glow =
        gl->GetTextureSurface(device->post_targets[fcGraphicsDeviceXbox::kGlowPostTarget]);
    std::vector<u32> pixels;
    ASSERT_TRUE(gl->ReadColour(glow, pixels));
    // The surface was obtained from the texture for this one read and is given back as soon as the
    // pixels are copied out.
    gl->ReleaseSurface(glow);
    ASSERT_EQ(pixels.size(), 160u * 120u);
    for (u32 p : pixels) {
        ASSERT_EQ(p, 0u);
    }
    card.Release();
}

TEST_F(ConsoleDevicePixels, DrawingIntoATextureTargetAndBack)
{
    fcGraphicsDeviceXbox* device = OpenDevice("headless");
    ASSERT_NE(device, nullptr);
    platform::GraphicsDevice* gl = device->GetPlatformDevice();
    FiTextureImage* texture = device->CreateTexture(128, 128);
    ASSERT_NE(texture, nullptr);
    FcResourcePtr hold;
    hold = texture;
    ASSERT_TRUE(device->BeginFrame());
    device->SetRenderTarget(texture);
    ASSERT_EQ(device->GetWidth(), 128u);
    FsViewport whole;
    whole.width = 128;
    whole.height = 128;
    // Set after the target change, so that the card covers exactly the 128 by 128 texture.
    device->SetViewport(whole);
    FcTestCard card;
    ASSERT_TRUE(card.Draw(*device, 3));
    device->SetRenderTarget(nullptr);
    EXPECT_EQ(device->GetWidth(), 640u);

    // The texture is 16-bit colour: the bars keep their pure colours.
    const platform::TextureHandle handle = static_cast<fcTextureXbox*>(texture)->GetPlatformTexture();
    const platform::SurfaceHandle surface = gl->GetTextureSurface(handle);
    std::vector<u32> pixels;
    ASSERT_TRUE(gl->ReadColour(surface, pixels));
    gl->ReleaseSurface(surface);
    const FcTestCard::sLayout layout = FcTestCard::Layout(128, 128);
    for (u32 bar = 0; bar < FcTestCard::kBars; ++bar) {
        // Samples halfway between this bar's left edge and the next one's, well away from the
        // borders. For the last bar, BarLeft(bar + 1) is its right edge.
        const u32 x = (layout.BarLeft(bar) + layout.BarLeft(bar + 1)) / 2;
        // The row is half of bar_bottom, inside the bars, and each row is 128 pixels, so the index
        // is row * 128 + x.
        EXPECT_EQ(pixels[(layout.bar_bottom / 2) * 128 + x], FcTestCard::BarColour(bar)) << bar;
    }
    card.Release();
    hold.Release();
}
