// Each particle look of the generated scene drawn headless on the software
// renderer after a second of simulation, against a kept picture (within one
// step per channel; QV_UPDATE_GOLDEN=1 writes the pictures instead).
#include "GraphicsTestSupport.h"
#include "ParticleTestSupport.h"

#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FcParticlePool.h"
#include "graphics/xbox/particles/fcParticlePreview.h"
#include "platform/graphics/PngImage.h"
#include "scene/items/FiParticleEmitterItem.h"
#include "scene/nodes/FiSceneNode.h"
#include "scene/nodes/SceneFiles.h"
#include "services/resource/FcResourceClass.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/ReferencePicture.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Passed to Draw as the background and then compared exactly with each captured pixel, so both
// uses must keep the same value or the coverage count means nothing.
constexpr u32 kBackground = 0xFF102030u;

class ParticleLookPixels : public ConsoleDeviceTest {
protected:
    // The pool cursor and the frame time are process-wide, so both are saved before anything here
    // can change them. TearDown runs even when an assertion here fails.
    void SetUp() override
    {
        m_cursor = FcParticlePool::Instance().GetCursor();
        m_savedGameFrame = FcFrameClock::Global().game_frame_seconds;
        m_volume = std::make_unique<ScopedContentVolume>(GeneratedContentFolder());
        device = OpenDevice("headless");
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->BeginFrame());
        SetApplicationGraphicsDevice(device);
    }

    void TearDown() override
    {
        // Null when SetUp or the scene load failed. The scene goes first, while the device and the
        // content volume it was loaded with are still in place.
        if (scene != nullptr) {
            scene->Destroy();
        }
        SetApplicationGraphicsDevice(nullptr);
        m_volume.reset();
        // Runs after the scene is destroyed, since textures it still referenced would not be
        // purged.
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
        FcFrameClock::Global().game_frame_seconds = m_savedGameFrame;
        FcParticlePool::Instance().SetCursor(m_cursor);
        ConsoleDeviceTest::TearDown();
    }

    // A failed size assertion returns from this helper only, so the caller's loop goes on to the
    // next look.
    void Compare(const platform::PngImage& drawn, const std::string& name)
    {
        ASSERT_EQ(drawn.argb.size(), 640u * 480u);
        const std::string path = std::string(QV_SOURCE_DIR) + "/tests/graphics/reference/" + name;
        EXPECT_EQ(CompareWithReference(drawn, path), "");
    }

    fcGraphicsDeviceXbox* device = nullptr;
    FiSceneNode* scene = nullptr;

private:
    std::unique_ptr<ScopedContentVolume> m_volume;
    u32 m_cursor = 0;
    float m_savedGameFrame = 0.0f;
};

TEST_F(ParticleLookPixels, EachLookOfTheSceneMatchesItsPicture)
{
    // Seeded before the load so that random draws repeat from run to run; an extra draw ahead of
    // the particles could change the pictures.
    SeedRandom(1234);
    FcString error;
    scene = LoadSceneFile("scenes/particle_looks.fab", error);
    ASSERT_NE(scene, nullptr) << error.GetChars();
    FcFrameClock::Global().game_frame_seconds = 1.0f / 30.0f;
    for (int frame = 0; frame < 30; ++frame) {
        scene->Update({nullptr, 1.0f / 30.0f});
    }
    u32 looks = 0;
    // Visits the items of the root's direct children only; an emitter nested deeper would be
    // neither drawn nor counted.
    for (FiSceneNode* node = scene->p_first_child; node != nullptr; node = node->p_next_sibling) {
        for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
            FiParticleEmitterItem* emitter = CastObject<FiParticleEmitterItem>(item);
            if (emitter == nullptr) {
                continue;
            }
            ASSERT_NE(emitter->GetRenderable(), nullptr) << emitter->group_tag.GetChars();
            ASSERT_GT(emitter->GetEmitter()->live_count, 2u) << emitter->group_tag.GetChars();
            const FcVector at = emitter->ComputeWorldTransform().translation;
            fcParticlePreview preview;
            // The camera is placed relative to the emitter, so looks are framed alike wherever
            // they stand: one at (10, 0, 0) is seen from (10, 2.5, -7) towards (10, 1.5, 0).
            ASSERT_TRUE(preview.SetCamera(*device, at + FcVector{0.0f, 2.5f, -7.0f}, at + FcVector{0.0f, 1.5f, 0.0f}));
            preview.Draw(*device, *emitter->GetRenderable(), kBackground);
            platform::PngImage image;
            ASSERT_TRUE(preview.Capture(*device, image.argb, image.width, image.height));
            u32 covered = 0;
            for (u32 pixel : image.argb) {
                covered += pixel != kBackground ? 1 : 0;
            }
            // 200 of 307200 pixels is under 0.1 percent. This catches a blank drawing even when
            // the pictures are being rewritten.
            EXPECT_GT(covered, 200u) << emitter->group_tag.GetChars() << " draws something";
            // The tag names the picture, so two emitters sharing a tag would share one file.
            Compare(image, std::string("particles_") + emitter->group_tag.GetChars() + ".png");
            ++looks;
        }
    }
    // Without this count, a scene with no emitters would pass.
    EXPECT_EQ(looks, 5u);
}

} // namespace
