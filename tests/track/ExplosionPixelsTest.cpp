// A blade's warning and explosion drawn headless, a few frames of it: the
// flame and smoke of the warning, then the cloud and the four burning
// pieces. Each frame is kept as a picture a person can look at and is
// compared within one step per channel (QV_UPDATE_GOLDEN=1 writes them).
#include "blades/qcBladeProxy.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiParticleRenderable.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FcParticlePool.h"
#include "graphics/xbox/particles/fcParticlePreview.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "platform/graphics/PngImage.h"
#include "scene/items/FiParticleEmitterItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "services/resource/FcResourceClass.h"
#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/graphics/ParticleTestSupport.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/ReferencePicture.h"
#include "track/effects/qcDebrisProxy.h"
#include "track/effects/qcExplosionCloud.h"
#include "track/qcClientTrack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Used both to clear and to tell drawn pixels from empty ones by exact comparison, so the two uses
// must keep the same value.
constexpr u32 kBackground = 0xFF1A2430u;

// Walks depth first, a node's own items before its children, which also fixes the drawing order.
// Items without a renderable, an emitter or live particles are left out, so the size of the list
// says how many emitters really have something to show.
void CollectEmitters(FiSceneNode* node, std::vector<FiParticleEmitterItem*>& out)
{
    for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
        auto* emitter = CastObject<FiParticleEmitterItem>(item);
        if (emitter != nullptr && emitter->GetRenderable() != nullptr && emitter->GetEmitter() != nullptr &&
            emitter->GetEmitter()->live_count > 0) {
            out.push_back(emitter);
        }
    }
    for (FiSceneNode* child = node->p_first_child; child != nullptr; child = child->p_next_sibling) {
        CollectEmitters(child, out);
    }
}

class ExplosionPixels : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        // The particle pool's cursor and the game frame time are process-wide; both are kept here
        // and put back in TearDown so that other tests don't see this one's values.
        m_cursor = FcParticlePool::Instance().GetCursor();
        m_savedGameFrame = FcFrameClock::Global().game_frame_seconds;
        m_volume = std::make_unique<ScopedContentVolume>(GeneratedContentFolder());
        device = OpenDevice("headless");
        ASSERT_NE(device, nullptr);
        // The frame opened here stays open for the whole test; each Draw clears and captures
        // within it.
        ASSERT_TRUE(device->BeginFrame());
        SetApplicationGraphicsDevice(device);
    }
    void TearDown() override
    {
        SetApplicationGraphicsDevice(nullptr);
        m_volume.reset();
        // Drops the textures nothing refers to any more, before the base fixture's own TearDown
        // runs last.
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
        FcFrameClock::Global().game_frame_seconds = m_savedGameFrame;
        FcParticlePool::Instance().SetCursor(m_cursor);
        ConsoleDeviceTest::TearDown();
    }

    // Every live particle emitter under the scene, in one picture.
    platform::PngImage Draw(FiSceneNode* scene, const FcVector& eye, const FcVector& target, u32& drawn)
    {
        platform::PngImage image;
        std::vector<FiParticleEmitterItem*> emitters;
        CollectEmitters(scene, emitters);
        drawn = static_cast<u32>(emitters.size());
        fcParticlePreview preview;
        EXPECT_TRUE(preview.SetCamera(*device, eye, target));
        platform::GraphicsDevice* gl = device->GetPlatformDevice();
        // Each shot starts from a full clear, so nothing of the previous one, in colour or depth,
        // shows through.
        gl->Clear(platform::kClearColour | platform::kClearDepth | platform::kClearStencil, kBackground, 1.0f, 0);
        RenderStateCache::Instance().SetRenderState(platform::RenderState::DepthEnable, 1);
        for (FiParticleEmitterItem* emitter : emitters) {
            emitter->GetRenderable()->Render(nullptr);
        }
        EXPECT_TRUE(preview.Capture(*device, image.argb, image.width, image.height));
        return image;
    }

    fcGraphicsDeviceXbox* device = nullptr;

private:
    std::unique_ptr<ScopedContentVolume> m_volume;
    u32 m_cursor = 0;
    float m_savedGameFrame = 0.0f;
};

bool ViewerHere(FcVector& out)
{
    out = {};
    return true;
}

} // namespace

TEST_F(ExplosionPixels, TheWarningAndTheExplosionMatchTheirPictures)
{
    // Seeded before anything is created, so that random draws repeat from run to run and the
    // pictures can be compared.
    SeedRandom(50);
    qcExplosionCloud::SetViewerLookup(&ViewerHere);
    qcClientTrack* track = qcClientTrack::Create();
    track->p_scene = FcSceneNode::Create();
    qcExplosionCloud::CreatePool();
    qcDebrisProxy::CreatePool(track);
    qcBladeProxy* blade = qcBladeProxy::Create();
    blade->prediction = false;
    blade->p_track = track;
    blade->p_avatar = FcSceneNode::Create();
    FiSceneNode::AddChild(track->p_scene, blade->p_avatar);
    auto* effects = CastObject<FiSceneNode>(
        LoadBinaryObjectFile("particles/player_blade_setup.fab", FiSceneNode::GetStaticClass()));
    ASSERT_NE(effects, nullptr);
    blade->BindEffectsScene(effects);
    // The test writes display_state itself, here and in the loop, instead of feeding the blade
    // received states.
    blade->display_state.velocity = {0.0f, 0.0f, 6.0f};

    // A second of warning, then the explosion; pictures at the times below.
    struct Shot {
        u32 frame;
        const char* name;
    } shots[] = {{24, "explosion_1_warning.png"},
                 {36, "explosion_2_blast.png"},
                 {48, "explosion_3_cloud.png"},
                 {72, "explosion_4_debris.png"}};
    // At this step the shots fall at 0.8, 1.2, 1.6 and 2.4 s. The flags change on frame 31, so the
    // blast picture comes after six frames of explosion and the debris picture after 42.
    const float dt = 1.0f / 30.0f;
    FcFrameClock::Global().game_frame_seconds = dt;
    // The step and its inverse, 1/30 and 30; the two must agree.
    const float frame[2] = {dt, 1.0f / dt};
    u32 next = 0;
    for (u32 f = 1; f <= 72; ++f) {
        // The whole flag word is replaced, so the warning bit is gone in the same frame that the
        // explosion bit appears.
        blade->display_state.flags.bits = f <= 30 ? 16u : 8u;
        // The blade goes first, so a cloud or piece it starts gets its first step in this same
        // frame. The scene goes last, when the effects that control its emitters already stand at
        // this frame's time.
        blade->Update(frame);
        for (u32 i = 0; i < qcExplosionCloud::kPoolSize; ++i) {
            qcExplosionCloud::GetPoolEntry(i)->Update(dt);
        }
        qcDebrisProxy::UpdateAll(dt);
        track->p_scene->Update({nullptr, dt});
        // One index walks the list, so shots must be in ascending order of frame; one out of order
        // would never be reached, which the check after the loop catches.
        if (next < std::size(shots) && f == shots[next].frame) {
            SCOPED_TRACE(shots[next].name);
            u32 emitters = 0;
            const platform::PngImage image =
                Draw(track->p_scene, {0.0f, 7.0f, -28.0f}, {0.0f, 3.0f, 0.0f}, emitters);
            EXPECT_GE(emitters, 2u);
            // Guards the comparison itself: an empty picture would match an empty reference, so
            // more than 500 pixels must differ from the background.
            u32 covered = 0;
            for (u32 pixel : image.argb) {
                covered += pixel != kBackground ? 1 : 0;
            }
            EXPECT_GT(covered, 500u) << "the picture shows something";
            const std::string path = std::string(QV_SOURCE_DIR) + "/tests/track/reference/" + shots[next].name;
            EXPECT_EQ(CompareWithReference(image, path), "");
            ++next;
        }
    }
    EXPECT_EQ(next, std::size(shots));

    // The track goes last: the blade points to it, the debris pool was made with it, and the
    // effects hang in its scene.
    blade->Destroy();
    qcDebrisProxy::DestroyPool();
    qcExplosionCloud::DestroyPool();
    qcExplosionCloud::SetViewerLookup(nullptr);
    track->Destroy();
}
