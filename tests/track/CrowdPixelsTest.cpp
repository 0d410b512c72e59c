// The generated oval's upright stand seen from in front, drawn headless as
// the crowd manager hands it over (its crowd model and its waving flags),
// against a kept picture (within one step per channel;
// QV_UPDATE_GOLDEN=1 writes the picture instead).
#include "core/random/FcRandomGenerator.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiRenderable.h"
#include "sim/track/TrackLoading.h"
#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/PlacedModelsPicture.h"
#include "tests/support/tsRecordingRenderList.h"
#include "track/ClientTrackFiles.h"
#include "track/crowds/qcCrowdManager.h"
#include "track/qcClientTrack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class CrowdPixels : public ConsoleDeviceTest {};

void Compare(const platform::PngImage& drawn, const std::string& name)
{
    const std::string path = std::string(QV_SOURCE_DIR) + "/tests/track/reference/" + name;
    const char* update = std::getenv("QV_UPDATE_GOLDEN");
    std::string error;
    if (update != nullptr && std::string(update) == "1") {
        ASSERT_TRUE(drawn.Write(path, error)) << error;
        return;
    }
    platform::PngImage kept;
    ASSERT_TRUE(kept.ReadFile(path, error)) << error;
    ASSERT_EQ(kept.width, drawn.width);
    ASSERT_EQ(kept.height, drawn.height);
    u32 differing = 0;
    for (size_t i = 0; i < kept.argb.size(); ++i) {
        for (u32 shift = 0; shift < 32; shift += 8) {
            const int a = static_cast<int>((kept.argb[i] >> shift) & 0xFF);
            const int b = static_cast<int>((drawn.argb[i] >> shift) & 0xFF);
            differing += std::abs(a - b) > 1 ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0u) << name << ": channels differing by more than one step";
}

} // namespace

TEST_F(CrowdPixels, TheUprightStandWithItsFlagsMatchesItsPicture)
{
    fcGraphicsDeviceXbox* device = OpenDevice("headless");
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->BeginFrame());
    ScopedContentVolume content(GeneratedContentFolder());
    FcString error;
    qcClientTrack* track = LoadClientTrack("oval", error);
    ASSERT_NE(track, nullptr) << error.GetChars();
    qcCrowdManager& m = *track->crowd_manager;
    FcRandomGenerator::Shared().Reset(7); // the same flags and phases in any test order
    m.Initialise(track->crowds, "graphics/sfx/tracks/oval/", 100, 30, 12);
    ASSERT_NE(m.crowd_records[0].crowd_model, nullptr);

    // In front of the stand, a little above, looking at its middle.
    const FcTransform& placement = m.crowd_records[0].quad_placement.transform;
    const FcVector stand = placement.translation;
    const FcVector eye = stand + placement.rotation.Row(2) * 26.0f + placement.rotation.Row(0) * 6.0f + FcVector{0, 4, 0};
    FsCameraFrame camera;
    ASSERT_TRUE(FsCameraFrame::LookAt(camera, {0, 1, 0}, eye, stand, 1.2f));
    m.UpdateVisibility(camera);
    m.Update(0.35f); // the flags take up their orientations
    m.UpdateVisibility(camera);
    tsRecordingRenderList list;
    m.Submit(&list);
    std::vector<sPlacedModel> models;
    for (const auto& s : list.submissions) {
        models.push_back({s.renderable, *s.context->GetTransform()});
    }
    ASSERT_GT(models.size(), 1u);
    platform::PngImage picture;
    std::string drawError;
    EXPECT_TRUE(DrawPlacedModels(*device, models, camera, 0xFF406080u, picture, drawError)) << drawError;
    Compare(picture, "crowd_stand.png");
    track->Destroy();
    ReleaseCommonTrack();
}
