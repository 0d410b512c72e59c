// The blade effects drawn headless through the render list as a race
// frame draws them: a chase view of a blade with its smoke ribbon and speed
// streaks, and a cockpit view over water behind another blade, with its
// spray, the air streaks and the drops on the visor. Each is compared with
// its picture within one step per channel (QV_UPDATE_GOLDEN=1 writes the
// pictures instead).
#include "cameras/qcCameraDirector.h"
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "core/text/CrcOfName.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiShader.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FcParticlePool.h"
#include "graphics/xbox/renderables/FcTriangle.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcVelocityNode.h"
#include "services/resource/FcResourceClass.h"
#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/ReferencePicture.h"
#include "tests/track/TrackTestSupport.h"
#include "track/effects/qcAirItem.h"
#include "track/effects/qcSpeedTrailItem.h"
#include "track/effects/qcTrailItem.h"
#include "track/effects/qcVisorEffects.h"
#include "track/effects/qcWaterTrail.h"
#include "tests/support/ColourGround.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// The one time step of both scenes: the frame clock, the scene updates, the spray, the visor and
// the streak length all take it, so a change here moves both pictures.
constexpr float kStep = 1.0f / 30.0f;

// Holds the global state the effects depend on at known values, so that a run repeats closely
// enough to match a stored picture. The particle cursor and the game clock are put back in
// TearDown; the random generator is reseeded for each test.
class BladeEffectPixels : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        // The cursor and the clock are saved before the first ASSERT that can leave SetUp, since
        // TearDown runs even then and would otherwise write back the members' zeros.
        m_cursor = FcParticlePool::Instance().GetCursor();
        m_savedGameFrame = FcFrameClock::Global().game_frame_seconds;
        m_savedGameTotal = FcFrameClock::Global().game_total;
        FcFrameClock::Global().game_frame_seconds = kStep;
        FcFrameClock::Global().game_total = 40000;
        FcRandomGenerator::Shared().Reset(2024);
        m_volume = std::make_unique<ScopedContentVolume>(GeneratedContentFolder());
        device = OpenDevice("headless");
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->BeginFrame());
        SetApplicationGraphicsDevice(device);
        // The shader pointers belong to the classes and outlive a test. Clearing them first means
        // that AcquireShader starts with none kept from an earlier device.
        qcTrailItem::SetShader(nullptr);
        qcAirItem::SetShader(nullptr);
        ASSERT_NE(qcTrailItem::AcquireShader(), nullptr);
        ASSERT_NE(qcAirItem::AcquireShader(), nullptr);
        root = FcSceneNode::Create();
        channels = FcChannelsItem::Create();
        // The channels item is given the address of the fixture's table, so a value a test sets
        // later is seen through the item. The table outlives root, which TearDown destroys first.
        channels->p_driver_table = &table;
        FiSceneNode::AddItem(root, channels);
    }

    // Also runs after a SetUp that stopped half way, which is why root and each shader are checked
    // for null. The scene goes before the shaders its items draw with, and the shaders before the
    // application's device pointer is cleared.
    void TearDown() override
    {
        if (root != nullptr) {
            root->Destroy();
        }
        for (FiShader* shader : {qcTrailItem::GetShader(), qcAirItem::GetShader()}) {
            if (shader != nullptr) {
                shader->Destroy();
            }
        }
        qcTrailItem::SetShader(nullptr);
        qcAirItem::SetShader(nullptr);
        SetApplicationGraphicsDevice(nullptr);
        m_volume.reset();
        // By now the scene and the shaders have gone, so textures that only they referred to can
        // be dropped here, ahead of the base class's own teardown.
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
        FcFrameClock::Global().game_frame_seconds = m_savedGameFrame;
        FcFrameClock::Global().game_total = m_savedGameTotal;
        FcParticlePool::Instance().SetCursor(m_cursor);
        ConsoleDeviceTest::TearDown();
    }

    // Clears, draws the ground and everything under root through a render
    // list from the camera; extra is submitted after the scene.
    void Draw(const FsCameraFrame& camera, fcModelXbox* ground, u32 background, FiSceneItem* extra = nullptr)
    {
        device->GetPlatformDevice()->Clear(platform::kClearColour | platform::kClearDepth | platform::kClearStencil,
                                           background, 1.0f, 0);
        fcRenderListXbox* list = fcRenderListXbox::Create();
        list->Init(16, 256);
        list->BeginFrame();
        FsViewport viewport = device->GetViewport();
        // The rest of the device's viewport is kept; only the depth range is replaced.
        viewport.near = 0.5f;
        viewport.far = 2000.0f;
        list->SetViewport(viewport);
        list->SetCamera(camera);
        FcTriangle groundAt;
        list->SubmitModel(ground, &groundAt);
        root->Submit(list);
        if (extra != nullptr) {
            extra->Submit(list);
        }
        // Null visibility words, so no instance is masked out of the picture.
        list->Render(nullptr);
        list->Destroy();
    }

    // CompareWithReference answers with text that is empty on a match, so a mismatch prints its
    // own account in the failure. The picture is read back from the device, so all drawing has to
    // be finished before the call.
    void Compare(const std::string& name)
    {
        platform::PngImage image;
        ASSERT_TRUE(ReadShownPicture(*device, image));
        const std::string path = std::string(QV_SOURCE_DIR) + "/tests/track/reference/" + name;
        EXPECT_EQ(CompareWithReference(image, path), "");
    }

    fcGraphicsDeviceXbox* device = nullptr;
    FcSceneNode* root = nullptr;
    FcChannelsItem* channels = nullptr;
    tDriverTable table{17};

private:
    std::unique_ptr<ScopedContentVolume> m_volume;
    u32 m_cursor = 0;
    float m_savedGameFrame = 0.0f;
    u32 m_savedGameTotal = 0;
};

// Drives the blade for 75 steps of 320 / 30, about 10.7 units each or 800 in all, while the
// heading turns by 0.004 a step to 0.3 radians. The trails are built up by those updates, and only
// the final state is drawn.
TEST_F(BladeEffectPixels, AChaseViewOfABladeWithItsSmokeAndSpeedTrails)
{
    // Driver values are keyed by the CRC of their name and reach the scene through the channels
    // item on root.
    table.Set(CrcOfName("damage"), 0.1f);
    table.Set(CrcOfName("skid"), 0.7f);
    table.Set(CrcOfName("slipstream"), 0.6f);
    FcVelocityNode* blade = FcVelocityNode::Create();
    FiSceneNode::AddChild(root, blade);
    qcTrailItem* smoke = qcTrailItem::Create();
    FiSceneNode::AddItem(blade, smoke);
    // The streaks stream from a node at the blade's tail.
    FcSceneNode* tail = FcSceneNode::Create();
    // Forward is +z, as the use of Row(2) below shows, so this is 2 units behind the blade's
    // origin and 2.5 above it.
    tail->transform.translation = FcVector{0.0f, 2.5f, -2.0f};
    FiSceneNode::AddChild(blade, tail);
    qcSpeedTrailItem* streaks = qcSpeedTrailItem::Create();
    streaks->settings_file = "graphics/sfx/speed_trail_emitter.fab";
    streaks->appearance_type = FiParticleEmitterItem::kStreak;
    streaks->appearance_file = "particles/appearance/streak.fab";
    // The settings and the appearance have to be named before PostLoad; the renderable checked
    // next depends on them.
    streaks->PostLoad();
    ASSERT_NE(streaks->GetRenderable(), nullptr);
    FiSceneNode::AddItem(tail, streaks);

    // Along a gentle curve at a forward speed of 320.
    const float speed = 320.0f;
    FcVector at{0.0f, 1.5f, -300.0f};
    float heading = 0.0f;
    for (int frame = 0; frame < 75; ++frame) {
        heading += 0.004f;
        blade->transform.rotation.SetRotationY(heading);
        const FcVector forward = blade->transform.rotation.Row(2);
        // The rotation is set before its forward row is read, so the blade moves along this
        // frame's heading and the velocity given to the node agrees with the distance it covers.
        at += forward * (speed * kStep);
        blade->transform.translation = at;
        blade->SetVelocity(forward * speed);
        root->Update(FsSceneUpdateContext{nullptr, kStep});
        // The whole milliseconds in one step of 1/30 second, so the total advances along with the
        // frame time.
        FcFrameClock::Global().game_total += 33;
    }
    // Both effects must have something to show before anything is drawn. Otherwise a run that
    // writes the pictures could store one with no trails in it.
    ASSERT_GT(smoke->count, 20u);
    ASSERT_GT(streaks->GetEmitter()->live_count, 3u);

    const FcVector forward = blade->transform.rotation.Row(2);
    FsCameraFrame camera;
    // Trailing the blade high and to one side, looking back along its path.
    const FcVector side{forward.z, 0.0f, -forward.x};
    // The side vector is forward turned a quarter in the ground plane: forward (0, 0, 1) gives (1,
    // 0, 0). The eye is thus 10 units behind the blade, 30 to its side and 15 up, aimed at a point
    // 15 behind it.
    ASSERT_TRUE(FsCameraFrame::LookAt(camera, {0, 1, 0}, at - forward * 10.0f + side * 30.0f + FcVector{0.0f, 15.0f, 0.0f},
                                      at - forward * 15.0f, 1.5f));
    fcModelXbox* ground = MakeColourGround(800.0f, FcColour{0.32f, 0.3f, 0.24f});
    // Twice: streaks reach back to where the previous frame's view saw
    // their particles.
    Draw(camera, ground, 0xFF8090A8u);
    Draw(camera, ground, 0xFF8090A8u);
    Compare("blade_chase_trails.png");
    // The ground was submitted by hand and does not hang under root, so the test gives up its own
    // reference.
    ground->ReleaseReference();
}

TEST_F(BladeEffectPixels, ACockpitViewOverWaterBehindAnotherBlade)
{
    qcClientTrack* track = qcClientTrack::Create();
    // The track only borrows the fixture's root here; the pointer is taken out again before the
    // track is destroyed.
    track->p_scene = root;
    // The blade ahead sprays; ours follows it in its slipstream.
    qcBladeProxy* ahead = BladeAt({3.0f, 1.5f, 50.0f});
    ahead->p_avatar = FcVelocityNode::Create();
    ahead->p_track = track;
    ahead->display_state.velocity = FcVector{0.0f, 0.0f, 320.0f};
    ahead->surface_type = 1;
    ahead->previous_surface_type = 1;
    qcBladeProxy* own = BladeAt({0.0f, 1.5f, 0.0f});
    own->display_state.velocity = FcVector{0.0f, 0.0f, 330.0f};
    own->display_state.slipstream = 1.0f;
    own->surface_type = 1;
    // Differs from the present surface for the first update only; the loop sets it to 1
    // afterwards, so our blade comes onto surface 1 just once.
    own->previous_surface_type = 0;
    // The entries are stored straight into items, so the capacity must cover both beforehand.
    track->proxies.SetCapacity(2);
    track->proxies.items[track->proxies.count++] = own;
    track->proxies.items[track->proxies.count++] = ahead;
    qcWaterTrail* spray = qcWaterTrail::Create();
    spray->proxy = ahead;
    qcVisorEffects* visor = qcVisorEffects::Create();
    visor->track = track;
    visor->blade = own;
    visor->active = true;

    FsCameraFrame camera;
    ASSERT_TRUE(FsCameraFrame::LookAt(camera, {0, 1, 0}, {0.0f, 2.2f, 0.0f}, {2.0f, 1.0f, 50.0f}, 1.3f));
    visor->SetCamera(camera);
    // Runs 45 steps, 1.5 seconds. Neither blade is moved: the spray is fed the same point under
    // the blade ahead each time, and speed enters through the velocities alone.
    for (int frame = 0; frame < 45; ++frame) {
        spray->UpdateSpray({3.0f, 0.0f, 50.0f}, kStep, true);
        root->Update(FsSceneUpdateContext{nullptr, kStep});
        visor->Update(kStep);
        own->previous_surface_type = 1;
        FcFrameClock::Global().game_total += 33;
    }
    // The spray has hung its own scene in the tree. Without a parent it would be missed by Draw,
    // which submits what is under root.
    ASSERT_NE(spray->scene->p_parent, nullptr);
    ASSERT_GT(visor->drops.live_count, 3u);

    // The air streaks around the cockpit, as the director scatters them.
    qsAirStreakSet streaks;
    streaks.camera_position = camera.position;
    streaks.camera_velocity = own->display_state.velocity;
    // The length follows our blade's speed of 330: 330 * 2.25 / 30 * 0.75 is about 18.6 units.
    streaks.streak_length = 330.0f * 2.25f * kStep * 0.75f;
    FcRandom* random = FcRandom::Global();
    for (qsAirStreakSet::sPoint& p : streaks.points) {
        // Each coordinate is drawn in a statement of its own, which fixes the order of the draws
        // as x, y, z. The points fill a cube reaching 20 units from the camera each way.
        const float x = random->Float(-20.0f, 20.0f);
        const float y = random->Float(-20.0f, 20.0f);
        const float z = random->Float(-20.0f, 20.0f);
        p.position = camera.position + FcVector{x, y, z};
        p.alpha = 0.15f;
    }
    qcAirItem* air = qcAirItem::Create();
    // The item points at the local set, which therefore has to stay alive until the item has been
    // drawn and destroyed.
    air->set = &streaks;

    fcModelXbox* water = MakeColourGround(800.0f, FcColour{0.15f, 0.35f, 0.5f});
    Draw(camera, water, 0xFFA0B8D0u, air);
    // The drops lie on the visor, in front of the whole view, so the 3D part is closed first and
    // they are drawn last, over the air streaks.
    device->End3D();
    device->InitScreenEffects();
    device->DrawScreenParticles(visor->drops);
    Compare("cockpit_over_water.png");

    water->ReleaseReference();
    air->Destroy();
    // The visor and the spray point at the blades and the track, so they go first.
    visor->Destroy();
    spray->Destroy();
    // Empties the list so that the track no longer refers to the two blades, which the test
    // destroys itself.
    track->proxies.count = 0;
    own->Destroy();
    ahead->Destroy();
    // Taken back before the track goes, since the fixture still destroys root in TearDown.
    track->p_scene = nullptr;
    track->Destroy();
}

} // namespace
