// The console device as the movie device's screen, headless: a frame
// written through a lock covers the whole back buffer.
#include "GraphicsTestSupport.h"

#include "graphics/xbox/device/fcMovieScreenXbox.h"

#include <vector>

using MovieScreen = ConsoleDeviceTest;

TEST_F(MovieScreen, AFrameCoversTheBackBuffer)
{
    fcGraphicsDeviceXbox* device = OpenDevice("headless");
    ASSERT_NE(device, nullptr);
    fcMovieScreenXbox screen(*device);
    EXPECT_TRUE(screen.IsOpen());
    // A frame of the display's size is drawn texel for pixel; one of 160 x
    // 120 is stretched, filtered.
    for (u32 width : {640u, 160u}) {
        const u32 height = width * 3 / 4;
        const u32 texture = screen.CreateFrameTexture(width, height);
        ASSERT_NE(texture, 0u);
        u32 pitch = 0;
        u8* texels = screen.LockFrameTexture(texture, pitch);
        ASSERT_NE(texels, nullptr);
        ASSERT_EQ(pitch, width * 4);
        for (u32 y = 0; y < height; ++y) {
            for (u32 x = 0; x < width; ++x) {
                // Blue, green, red, alpha in memory: left half red, right blue.
                u8* p = texels + y * pitch + x * 4;
                const bool left = x < width / 2;
                p[0] = left ? 0 : 255;
                p[1] = static_cast<u8>(y * 255 / (height - 1));
                p[2] = left ? 255 : 0;
                p[3] = 255;
            }
        }
        screen.UnlockFrameTexture(texture);
        ASSERT_TRUE(device->BeginFrame());
        FsViewport quarter;
        quarter.width = 320;
        quarter.height = 240;
        device->SetViewport(quarter);
        screen.DrawTextureFullScreen(texture);
        std::vector<u32> pixels;
        ASSERT_TRUE(device->GetPlatformDevice()->ReadColour(device->back_buffer, pixels));
        ASSERT_EQ(pixels.size(), 640u * 480u);
        // The corners, whatever the viewport in force (the copy writes
        // alpha 0).
        EXPECT_EQ(pixels[0] & 0xFFFF00FFu, 0x00FF0000u) << width;
        EXPECT_EQ(pixels[639] & 0xFFFF00FFu, 0x000000FFu) << width;
        EXPECT_EQ(pixels[479 * 640] & 0x0000FF00u, 0x0000FF00u) << width;
        if (width == 640) {
            // Point-sampled: each pixel is its texel.
            for (u32 y = 0; y < 480; ++y) {
                ASSERT_EQ(pixels[y * 640 + 100], 0x00FF0000u | (y * 255 / 479) << 8) << y;
            }
        }
        screen.ReleaseFrameTexture(texture);
    }
    device->Close();
    EXPECT_FALSE(screen.IsOpen());
    EXPECT_EQ(screen.CreateFrameTexture(16, 16), 0u);
}
