// A frame of the generated oval drawn headless through its render list from
// a fixed camera beside the pond: the sky dome at the cleared depth, the
// floor, walls, pylons and lamp posts in their bins, the pond through the
// water pass (the sky's reflection through the ripple map of the generated
// "graphics/bums.dat" over the water colour by the generated fresnel ramp,
// and the low sun's highlight), fog toward the horizon and the lamps' flares,
// compared with
// its picture within one step per channel (QV_UPDATE_GOLDEN=1 writes it).
#include "GraphicsTestSupport.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "graphics/xbox/renderables/FcTriangle.h"
#include "graphics/xbox/renderlist/FcLensFlareRenderer.h"
#include "graphics/xbox/renderlist/FcSceneRenderer.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "graphics/xbox/renderlist/FsRenderEntry.h"
#include "graphics/xbox/resources/fiModelXbox.h"
#include "services/resource/FcResourceClass.h"
#include "tests/support/ReferencePicture.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "platform/graphics/PngImage.h"
#include "tests/sim/ContentVolumeSupport.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

FiObject* ReadContent(const std::string& name, FiClass* expected)
{
    std::ifstream in(GeneratedContentFolder() + "/" + name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        return nullptr;
    }
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    return ReadBinaryObject(&file, expected);
}

class TrackFramePixels : public ConsoleDeviceTest {
protected:
    void TearDown() override
    {
        m_volume.reset();
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
        ConsoleDeviceTest::TearDown();
    }
    std::unique_ptr<ScopedContentVolume> m_volume;
};

TEST_F(TrackFramePixels, TheGeneratedOvalThroughItsRenderList)
{
    // The flare pictures come from the content tree.
    m_volume = std::make_unique<ScopedContentVolume>(GeneratedContentFolder());
    fcGraphicsDeviceXbox* device = OpenDevice("headless");
    ASSERT_NE(device, nullptr);
    device->InitScreenEffects();
    fcRenderListXbox* list = CastObject<fcRenderListXbox>(
        ReadContent("tracks/oval/oval_render.fab", fcRenderListXbox::GetStaticClass()));
    ASSERT_NE(list, nullptr);
    fiModelXbox* sky = CastObject<fiModelXbox>(ReadContent("graphics/models/sky_dome.fab", FiObject::GetStaticClass()));
    ASSERT_NE(sky, nullptr);
    sky->AddReference();
    list->Init(list->static_instances.count + 8, 2048);
    list->PrepareStaticInstances();

    // The pond is the instance the shader sharing marked as water; the
    // camera stands beyond it, looking back over it at the track.
    const fsStaticInstance* pond = nullptr;
    for (const fsStaticInstance& instance : list->static_instances) {
        if (instance.model != nullptr && (instance.model->type_tag & kRenderWater) != 0) {
            pond = &instance;
        }
    }
    ASSERT_NE(pond, nullptr);
    ASSERT_GE(list->static_instances.count, 3u);
    ASSERT_GE(list->static_flares.count, 1u);
    const FcVector trackCentre = list->static_instances[0].centroid;
    FcVector away{pond->centroid.x - trackCentre.x, 0.0f, pond->centroid.z - trackCentre.z};
    const float length = std::sqrt(away.x * away.x + away.z * away.z);
    away = FcVector{away.x / length, 0.0f, away.z / length};
    const FcVector eye{pond->centroid.x + 45.0f * away.x, pond->centroid.y + 14.0f, pond->centroid.z + 45.0f * away.z};
    const FcVector target{pond->centroid.x - 40.0f * away.x, pond->centroid.y, pond->centroid.z - 40.0f * away.z};
    FsCameraFrame camera;
    ASSERT_TRUE(FsCameraFrame::LookAt(camera, FcVector{0, 1, 0}, eye, target, 1.2f));

    FcTriangle skyAt;
    skyAt.transform.translation = eye;
    skyAt.transform.scaling = FcVector{4000.0f, 4000.0f, 4000.0f};
    FsRenderEnvironment environment;
    environment.first_flag = 1;
    environment.first[0] = 0.78f;
    environment.first[1] = 0.85f;
    environment.first[2] = 0.92f;
    environment.first[3] = 150.0f;
    environment.first[4] = 1200.0f;
    environment.second[0] = 0.3f; // ripple scale
    environment.second[1] = 0.8f; // ripple strength
    environment.second[2] = 1.0f; // ripple speed
    environment.second[4] = 0.05f;
    environment.second[5] = 0.22f;
    environment.second[6] = 0.3f;
    environment.second[7] = 1.0f;
    environment.second[8] = 0.9f;
    environment.second[9] = 0.7f;
    // The sun low ahead of the camera, so that its highlight lies on the
    // far half of the pond.
    const float sunUp = 0.35f;
    const float sun[6] = {1.0f, 0.9f, 0.7f, -away.x * std::cos(sunUp), std::sin(sunUp), -away.z * std::cos(sunUp)};
    list->SetGlobalConstants(sun);
    FcLensFlareRenderer::Get().SetVisibilitySource(nullptr);
    // The flares grow and shrink over frames from their tests' answers, and
    // whether the first frame's answer is back yet depends on the renderer's
    // threads: ten frames let every run settle on the flares shown whole.
    constexpr u32 kFrames = 10;
    for (u32 frame = 0; frame < kFrames; ++frame) {
        ASSERT_TRUE(device->BeginFrame());
        device->GetPlatformDevice()->Clear(platform::kClearColour | platform::kClearDepth | platform::kClearStencil,
                                           0xFF000000u, 1.0f, 0);
        list->BeginFrame();
        FsViewport viewport = device->GetViewport();
        viewport.near = 0.5f;
        viewport.far = 6000.0f;
        list->SetViewport(viewport);
        list->SetCamera(camera);
        list->SetEnvironment(environment);
        list->DisableCulling();
        list->SubmitModel(sky, &skyAt);
        list->EnableCulling();
        list->Render(nullptr);
        if (frame + 1 < kFrames) {
            device->EndFrame();
            // The flares' visibility tests are answered when the renderer
            // gets to them: waiting for the frame makes every run read the
            // same answers.
            device->GetPlatformDevice()->BlockOnFence(device->GetPlatformDevice()->InsertFence());
        }
    }
    EXPECT_GE(FcLensFlareRenderer::Get().GetDrawnCount(), 1u);
    EXPECT_EQ(FcSceneRenderer::Get().GetRippleTextureCount(), 17u);
    EXPECT_EQ(FcSceneRenderer::Get().GetWaterProgram(), 32u);

    platform::PngImage image;
    ASSERT_TRUE(ReadShownPicture(*device, image));
    EXPECT_EQ(CompareWithReference(image, std::string(QV_SOURCE_DIR) +
                                              "/tests/graphics/reference/renderlist_oval_frame.png"),
              "");
    list->Destroy();
    sky->ReleaseReference();
    device->EndFrame();
}

} // namespace
