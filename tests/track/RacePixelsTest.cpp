// A frame of the generated oval with three blades on its grid, drawn
// headless through the client track's Render: the floor, each hull with its
// shadow, engine cone and trail, against a kept picture (within one step
// per channel; QV_UPDATE_GOLDEN=1 writes the picture instead).
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/ReferencePicture.h"
#include "tests/track/RaceSceneSupport.h"
#include "track/qcClientTrack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RacePixels : public ConsoleDeviceTest {};

} // namespace

TEST_F(RacePixels, ThreeBladesOnTheOvalMatchTheirPicture)
{
    fcGraphicsDeviceXbox* device = OpenDevice("headless");
    ASSERT_NE(device, nullptr);
    ScopedContentVolume content(GeneratedContentFolder());
    tRaceScene race(3, device);
    ASSERT_TRUE(race.Ok()) << race.Error();
    ASSERT_EQ(race.proxies.size(), 3u);
    // Under way at full throttle long enough for the cones to heat and the
    // trails to stream.
    for (u32 i = 0; i < 40; ++i) {
        race.Step(1.0f / 30.0f, 60.0f, 1.0f, 0.9f);
    }
    ASSERT_TRUE(device->BeginFrame());
    device->GetPlatformDevice()->Clear(platform::kClearColour | platform::kClearDepth | platform::kClearStencil,
                                       0xFF8CA6CCu, 1.0f, 0);
    FsViewport viewport = device->GetViewport();
    const FsCameraFrame camera = race.ChaseCamera();
    race.track->Render(false, viewport, camera, true);

    // What the frame held: three hulls' shadows.
    EXPECT_EQ(race.list->GetProjectorCount(), 3u);
    for (qcBladeProxy* blade : race.proxies) {
        EXPECT_GT(blade->GetChannel("thrust"), 0.5f);
    }

    platform::PngImage image;
    ASSERT_TRUE(ReadShownPicture(*device, image));
    EXPECT_EQ(CompareWithReference(image, std::string(QV_SOURCE_DIR) + "/tests/track/reference/race_oval.png"), "");
    device->EndFrame();
}
