// The blade proxy's effect emitters (dust, splash, sparks, flakes), the
// explosion flare, the replay timers of the explosion, the cameras around an
// explosion and the gesture chatter.
#include "blades/BladeEventLinks.h"
#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "cameras/items/qcFixedCam.h"
#include "cameras/items/qcGeneratedCam.h"
#include "cameras/qcCameraDirector.h"
#include "cameras/shots/qsShotState.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiParticleRenderable.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/particles/FsStreakSettings.h"
#include "graphics/textures/FcTextureMatrix.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/items/lights/FcLensFlareItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "platform/audio/SoundBankFile.h"
#include "sim/physics/qcPhysicsModel.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "track/effects/qcDebrisProxy.h"
#include "track/effects/qcExplosionCloud.h"
#include "track/effects/qcWaterTrail.h"
#include "track/qcClientTrack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <new>
#include <string>
#include <vector>

namespace {

std::vector<std::string>* s_lines = nullptr;

void RecordChatter(u32 event, u32 player)
{
    s_lines->push_back("chatter " + std::to_string(event) + " player " + std::to_string(player));
}
void RecordElimination(u32 player)
{
    s_lines->push_back("eliminated player " + std::to_string(player));
}

// A sparks renderable of a test: its settings are a streak look with an
// atlas, whose texture the proxy may swap.
class SparksLook final : public FiParticleRenderable {
public:
    SparksLook()
    {
        settings = FsStreakSettings::Create();
        settings->p_texture_matrix = FcTextureMatrix::Create();
    }
    ~SparksLook() override { settings->Destroy(); }
    FiObject* Clone() const override { return nullptr; }
    void Render(FiRenderContext*) override {}
    FiObject* GetSettings() override { return settings; }
    void ApplySettings() override {}
    void LoadSettings(const FcString&) override {}

    FsStreakSettings* settings = nullptr;
};

// A blade proxy with an avatar under a client track's scene, the cloud and
// debris pools, a physics model of known lengths, chatter and eliminations
// recorded. Remake builds the blade again, optionally over the generated
// content, so that the shared flare and spark pictures are taken anew.
class BladeEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProxySessionView() = sProxySessionView{};
        ProxyEventLinks() = sProxyEventLinks{};
        ProxyEventLinks().request_chatter = &RecordChatter;
        ProxyEventLinks().player_eliminated = &RecordElimination;
        s_lines = &lines;
        savedModel = PhysicsModel;
        model = qcPhysicsModel::Create();
        model->pre_explosion_length = 1.0f;
        model->explosion_length = 3.0f;
        PhysicsModel = model;
        savedClock = FcFrameClock::Global().game_total;
        track = qcClientTrack::Create();
        track->p_scene = FcSceneNode::Create();
        qcExplosionCloud::CreatePool();
        qcDebrisProxy::CreatePool(track);
        for (u32 i = 0; i < qcDebrisProxy::kPoolSize; ++i) {
            qcDebrisProxy::GetPoolEntry(i)->p_avatar = FcSceneNode::Create();
        }
        Remake(false);
    }
    void TearDown() override
    {
        blade->Destroy();
        content.reset();
        qcDebrisProxy::DestroyPool();
        qcExplosionCloud::DestroyPool();
        track->Destroy();
        FcFrameClock::Global().game_total = savedClock;
        PhysicsModel = savedModel;
        model->Destroy();
        s_lines = nullptr;
        ProxyEventLinks() = sProxyEventLinks{};
        ProxySessionView() = sProxySessionView{};
    }

    void Remake(bool withContent)
    {
        if (blade != nullptr) {
            blade->Destroy();
        }
        content.reset();
        if (withContent) {
            content = std::make_unique<ScopedContentVolume>(GeneratedContentFolder());
        }
        blade = qcBladeProxy::Create();
        blade->prediction = false;
        blade->p_track = track;
        blade->player_index = 1;
        blade->p_avatar = FcSceneNode::Create();
        FiSceneNode::AddChild(track->p_scene, blade->p_avatar);
    }

    // The blade effects scene of the content, bound to the blade.
    void BindContentScene()
    {
        ASSERT_TRUE(blade->LoadEffectsScene());
        ASSERT_NE(blade->effects_node, nullptr);
    }
    FcControlledParticleEmitterItem* Emitter(u32 crc, FiSceneNode* node = nullptr)
    {
        node = node != nullptr ? node : blade->effects_node;
        for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
            auto* e = CastObject<FcControlledParticleEmitterItem>(item);
            if (e != nullptr && e->GetControlCrc() == crc) {
                return e;
            }
        }
        for (FiSceneNode* child = node->p_first_child; child != nullptr; child = child->p_next_sibling) {
            if (auto* found = Emitter(crc, child)) {
                return found;
            }
        }
        return nullptr;
    }

    void Contact(u8 type, const FcVector& offset)
    {
        qsBladeCollisionState c;
        c.type = type;
        c.delta = offset;
        c.normal = {1, 0, 0};
        c.velocity = {-10.0f, 0, 0};
        blade->display_state.collisions.count = 1;
        blade->display_state.collisions.collisions[0] = c;
    }
    void Frame(float dt)
    {
        const float frame[2] = {dt, 1.0f / dt};
        blade->Update(frame);
        blade->display_state.collisions.count = 0;
    }

    std::vector<std::string> lines;
    std::unique_ptr<ScopedContentVolume> content;
    qcPhysicsModel* model = nullptr;
    qcPhysicsModel* savedModel = nullptr;
    u32 savedClock = 0;
    qcClientTrack* track = nullptr;
    qcBladeProxy* blade = nullptr;
};

} // namespace

// The generated scene holds every emitter the proxy knows, each bound to
// the proxy, and the flakes emitters are found for both sides.
TEST_F(BladeEffects, TheEffectsSceneBindsEveryEmitter)
{
    EXPECT_FALSE(blade->LoadEffectsScene());  // no content: nothing bound
    EXPECT_EQ(blade->effects_node, nullptr);
    Remake(true);
    {
        // Without an avatar the scene stays the proxy's, and goes with it.
        qcBladeProxy* alone = qcBladeProxy::Create();
        ASSERT_TRUE(alone->LoadEffectsScene());
        EXPECT_EQ(alone->effects_node->p_parent, nullptr);
        alone->Destroy();
    }
    BindContentScene();
    EXPECT_EQ(blade->effects_node->p_parent, blade->p_avatar);
    const u32 crcs[] = {qcBladeProxy::kWaterSplashCrc,   qcBladeProxy::kDustCrc,
                        qcBladeProxy::kLeftSparksCrc,    qcBladeProxy::kRightSparksCrc,
                        qcBladeProxy::kLeftFlakesCrc,    qcBladeProxy::kRightFlakesCrc,
                        qcBladeProxy::kExplosionFlameCrc, qcBladeProxy::kExplosionSmokeCrc,
                        qcBladeProxy::kDamageSmokeCrc,   qcBladeProxy::kLeftDamageBurstCrc,
                        qcBladeProxy::kRightDamageBurstCrc};
    for (u32 crc : crcs) {
        SCOPED_TRACE(crc);
        FcControlledParticleEmitterItem* e = Emitter(crc);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetController(), static_cast<FiEmitterController*>(blade));
    }
    EXPECT_EQ(blade->left_impact.flakes, Emitter(qcBladeProxy::kLeftFlakesCrc));
    EXPECT_EQ(blade->right_impact.flakes, Emitter(qcBladeProxy::kRightFlakesCrc));
    EXPECT_FALSE(blade->IsActive(qcBladeProxy::kDamageSmokeCrc, Emitter(qcBladeProxy::kDamageSmokeCrc)));
}

// Dust rises near the ground over dust at speed, and for 0.15 s after a
// dust contact; its rate falls with height above 4.2 and is held to 0..20.
TEST_F(BladeEffects, DustRateFollowsHeightAndContacts)
{
    Remake(true);
    BindContentScene();
    FcControlledParticleEmitterItem* dust = Emitter(qcBladeProxy::kDustCrc);
    ASSERT_NE(dust, nullptr);
    ASSERT_NE(dust->GetEmitter(), nullptr);
    struct Case {
        float height;
        s32 surface;
        float speed;
        float boost;
        bool active;
        float rate;  // checked when active
    } cases[] = {
        {3.0f, 2, 120.0f, 0.0f, true, 20.0f},   {4.7f, 2, 120.0f, 0.0f, true, 12.5f},
        {5.1f, 2, 100.0f, 0.0f, true, 6.5f},    {5.3f, 2, 120.0f, 0.0f, false, 0.0f},
        {4.7f, 0, 120.0f, 0.0f, false, 0.0f},   {4.7f, 2, 99.0f, 0.0f, false, 0.0f},
        {6.0f, 0, 0.0f, 0.075f, true, 0.5f},    {3.0f, 0, 0.0f, 0.15f, true, 20.0f},
        {10.0f, 0, 0.0f, 0.01f, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        blade->height = c.height;
        blade->surface_type = c.surface;
        blade->speed = c.speed;
        blade->dust_boost = c.boost;
        dust->GetEmitter()->p_settings->emission_rate = -1.0f;
        EXPECT_EQ(blade->IsActive(qcBladeProxy::kDustCrc, dust), c.active);
        if (c.active) {
            EXPECT_NEAR(dust->GetEmitter()->p_settings->emission_rate, c.rate, 1e-4f);
        }
    }
    // A dust contact holds the boost for 0.15 s.
    blade->height = 50.0f;
    blade->surface_type = 0;
    blade->speed = 0.0f;
    blade->dust_boost = 0.0f;
    Contact(2, {});
    Frame(0.05f);
    float lit = 0.0f;
    for (int i = 1; i <= 10; ++i) {
        if (blade->IsActive(qcBladeProxy::kDustCrc, dust)) {
            lit = i * 0.05f;
        }
        Frame(0.05f);
    }
    EXPECT_NEAR(lit, 0.15f, 0.051f);
}

// A water contact throws one burst at the ground under the blade; every
// frame leaves the splash's rate at 0, so nothing follows.
TEST_F(BladeEffects, WaterContactThrowsOneSplash)
{
    Remake(true);
    BindContentScene();
    FcControlledParticleEmitterItem* splash = Emitter(qcBladeProxy::kWaterSplashCrc);
    ASSERT_NE(splash, nullptr);
    FcEmitter* emitter = splash->GetEmitter();
    ASSERT_NE(emitter, nullptr);
    blade->height = 3.5f;

    EXPECT_TRUE(blade->IsActive(qcBladeProxy::kWaterSplashCrc, splash));  // no splash yet
    EXPECT_EQ(emitter->live_count, 0u);
    EXPECT_EQ(emitter->p_settings->emission_rate, 0.0f);

    Contact(1, {});
    blade->UpdateContacts(0.02f);
    ASSERT_TRUE(blade->water_splash);
    EXPECT_TRUE(blade->IsActive(qcBladeProxy::kWaterSplashCrc, splash));
    EXPECT_FLOAT_EQ(splash->p_node->transform.translation.y, -3.5f);
    const u32 burst = emitter->live_count;
    EXPECT_GT(burst, 0u);
    EXPECT_EQ(emitter->p_settings->emission_rate, 0.0f);

    blade->display_state.collisions.count = 0;
    blade->UpdateContacts(0.02f);
    EXPECT_TRUE(blade->IsActive(qcBladeProxy::kWaterSplashCrc, splash));
    EXPECT_EQ(emitter->live_count, burst);  // not reset, nothing added
    EXPECT_EQ(emitter->p_settings->emission_rate, 0.0f);
}

// The flakes of a side start at the contact, turned to its normal: the
// avatar's world placement with the side's frame and the offset turned by
// the avatar.
TEST_F(BladeEffects, FlakesStartAtTheContact)
{
    Remake(true);
    BindContentScene();
    auto* flakes = CastObject<FcControlledParticleEmitterItem>(blade->right_impact.flakes);
    ASSERT_NE(flakes, nullptr);
    ASSERT_NE(flakes->GetEmitter(), nullptr);
    // A quarter turn about y: x goes to -z.
    FcTransform& world = blade->p_avatar->world_transform;
    world.rotation = FcMatrix3x3{};
    world.rotation.m00 = 0.0f, world.rotation.m02 = -1.0f;
    world.rotation.m20 = 1.0f, world.rotation.m22 = 0.0f;
    world.translation = {10.0f, 1.0f, 5.0f};
    Contact(0, {1.0f, 0.5f, 2.0f});
    blade->UpdateContacts(0.02f);
    EXPECT_TRUE(blade->IsActive(qcBladeProxy::kRightFlakesCrc, flakes));
    const FcTransform& placed = flakes->GetEmitter()->current_transform;
    EXPECT_FLOAT_EQ(placed.translation.x, 12.0f);
    EXPECT_FLOAT_EQ(placed.translation.y, 1.5f);
    EXPECT_FLOAT_EQ(placed.translation.z, 4.0f);
    EXPECT_FLOAT_EQ(placed.rotation.m20, 1.0f);  // third row: the normal
    EXPECT_FLOAT_EQ(placed.rotation.m21, 0.0f);
    EXPECT_FLOAT_EQ(placed.rotation.m22, 0.0f);
}

// A force field contact turns the side's sparks blue, any other contact
// back; the new picture's reference is taken and the old one's given up.
// The pictures are let go with the last blade.
TEST_F(BladeEffects, SparksPictureFollowsTheContactKind)
{
    Remake(true);
    FiTextureImage* plain = qcBladeProxy::GetSparksTexture(false);
    FiTextureImage* blue = qcBladeProxy::GetSparksTexture(true);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(blue, nullptr);
    ASSERT_NE(plain, blue);
    const s32 plainHeld = plain->GetReferenceCount();
    const s32 blueHeld = blue->GetReferenceCount();

    FcControlledParticleEmitterItem* item = FcControlledParticleEmitterItem::Create();
    auto* look = new (std::nothrow) SparksLook();
    item->p_renderable = look;
    FcResourcePtr& texture = look->settings->p_texture_matrix->p_texture;
    struct Step {
        u8 type;
        FiTextureImage* want;
        s32 plainHeld;
        s32 blueHeld;
    } steps[] = {
        {3, blue, plainHeld, blueHeld + 1},
        {3, blue, plainHeld, blueHeld + 1},  // the same picture: no change
        {0, plain, plainHeld + 1, blueHeld},
        {255, plain, plainHeld + 1, blueHeld},
        {3, blue, plainHeld, blueHeld + 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(static_cast<int>(s.type));
        Contact(s.type, {-1.0f, 0.0f, 0.0f});  // the left side
        blade->UpdateContacts(0.02f);
        EXPECT_TRUE(blade->IsActive(qcBladeProxy::kLeftSparksCrc, item));
        EXPECT_EQ(texture.Get(), s.want);
        EXPECT_EQ(plain->GetReferenceCount(), s.plainHeld);
        EXPECT_EQ(blue->GetReferenceCount(), s.blueHeld);
    }
    texture.Release();
    item->p_renderable = nullptr;
    look->Destroy();
    item->Destroy();

    blade->Destroy();
    blade = nullptr;
    EXPECT_EQ(qcBladeProxy::GetSparksTexture(false), nullptr);
    EXPECT_EQ(qcBladeProxy::GetSparksTexture(true), nullptr);
    Remake(false);
}

// The shared flare: the content's, clamped, options bit 5 set and bit 3
// cleared; without the scene a dark stand-in. Every proxy's flare is a copy.
TEST_F(BladeEffects, SharedFlareFromTheSceneOrTheStandIn)
{
    struct Case {
        bool content;
        u32 keys;
        float span;
        float distance;
        u16 options;
        u8 streaks;
        u32 argb;
    } cases[] = {
        {false, 1, 0.0f, 1200.0f, 1, 0, 0xFFCCC17Fu},
        {true, 4, 1.6f, 1200.0f, 33, 64, 0xFFFFD9A0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        Remake(c.content);
        const FsLensFlare& flare = qcBladeProxy::GetSharedFlare();
        ASSERT_EQ(flare.intensity.keyframes.count, c.keys);
        EXPECT_FLOAT_EQ(flare.intensity.keyframes[c.keys - 1].time - flare.intensity.keyframes[0].time, c.span);
        EXPECT_EQ(flare.intensity.wrap_mode, FcEnvelope::kClamp);
        EXPECT_EQ(flare.nominal_distance, c.distance);
        EXPECT_EQ(flare.options, c.options);
        EXPECT_EQ(flare.streak_intensity, c.streaks);
        EXPECT_EQ(flare.argb, c.argb);
        ASSERT_NE(blade->explosion_flare, nullptr);
        EXPECT_EQ(blade->explosion_flare->lens_flare.intensity.keyframes.count, c.keys);
        EXPECT_EQ(blade->explosion_flare->lens_flare.argb, c.argb);
    }
}

// The flare shows over the last fifth of its envelope's span before the
// warning ends, playing from the game clock's now; the flame after 0.3 s;
// the end of the explosion takes both away.
TEST_F(BladeEffects, FlareAndFlameOverTheWarning)
{
    struct Case {
        bool content;
        u32 flareFrame;  // first frame (of 0.25 s) with the flare
    } cases[] = {{false, 6}, {true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        Remake(c.content);
        FcFrameClock::Global().game_total = 4000;
        blade->display_state.flags.bits = 16;
        for (u32 frame = 1; frame <= 7; ++frame) {
            SCOPED_TRACE(frame);
            Frame(0.25f);
            const bool flare = frame >= c.flareFrame;
            EXPECT_EQ((blade->explosion_flags & 1u) != 0, flare);
            EXPECT_EQ(blade->explosion_flare_node->p_parent, flare ? blade->p_avatar : nullptr);
            EXPECT_EQ(blade->IsActive(qcBladeProxy::kExplosionFlameCrc, nullptr), frame >= 3);
            EXPECT_TRUE(blade->IsActive(qcBladeProxy::kExplosionSmokeCrc, nullptr));
        }
        const FcEnvelope& shared = qcBladeProxy::GetSharedFlare().intensity;
        const FcEnvelope& played = blade->explosion_flare->lens_flare.intensity;
        ASSERT_EQ(played.keyframes.count, shared.keyframes.count);
        for (u32 i = 0; i < played.keyframes.count; ++i) {
            EXPECT_FLOAT_EQ(played.keyframes[i].time, shared.keyframes[i].time + 4.0f);
        }
        blade->display_state.flags.bits = 8;
        Frame(0.25f);
        EXPECT_FALSE(blade->IsActive(qcBladeProxy::kExplosionFlameCrc, nullptr));
        blade->display_state.flags.bits = 0;
        Frame(0.25f);
        EXPECT_EQ(blade->explosion_flags & 7u, 0u);
        EXPECT_EQ(blade->explosion_flare_node->p_parent, nullptr);
    }
}

// In a replay the timers play the warning for the pre-explosion length +
// 0.1 s and the explosion for its length - 0.3 s, whatever the recorded
// flags say; nobody is eliminated by a replay.
TEST_F(BladeEffects, ReplayTimersPlayTheWarningThenTheExplosion)
{
    ProxySessionView().playing_recording = true;
    ProxyEventLinks().eliminating_race = true;
    blade->display_state.flags.bits = 8 | 16;  // removed while a recording plays
    blade->pre_explosion_timer = 0.0f;
    struct Step {
        u32 frame;
        bool pre;
        bool exploded;
    } steps[] = {{1, true, false},   {5, true, false},   {6, false, true},
                 {16, false, true},  {17, false, false}, {18, false, false}};
    u32 frame = 0;
    u32 clouds = 0;
    for (const Step& s : steps) {
        while (frame < s.frame) {
            Frame(0.25f);
            ++frame;
        }
        SCOPED_TRACE(frame);
        EXPECT_EQ(blade->pre_exploding, s.pre);
        EXPECT_EQ(blade->exploded, s.exploded);
    }
    for (u32 i = 0; i < qcExplosionCloud::kPoolSize; ++i) {
        clouds += qcExplosionCloud::GetPoolEntry(i)->IsRunning() ? 1 : 0;
    }
    EXPECT_EQ(clouds, 1u);
    EXPECT_FALSE(blade->eliminated);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(blade->pre_explosion_timer, -1.0f);
    EXPECT_EQ(blade->explosion_timer, -1.0f);
}

// A local player's explosion hands debris piece 0 to the director's shot;
// once the race is over the end of the explosion hands the shot back to
// the blade. While racing the player's own shot is reset instead.
TEST_F(BladeEffects, CamerasFollowTheDebrisAndComeBack)
{
    qcCameraDirector director;
    qcFixedCam* camera = qcFixedCam::Create();
    director.shot_state.camera = camera;
    director.mode = qcCameraDirector::kInGame;
    sProxySessionView& session = ProxySessionView();
    session.human_player[1] = true;
    session.local_proxies[0] = blade;

    blade->shot_state->list = 25;
    blade->shot_state->target = blade;
    blade->display_state.flags.bits = 8;
    Frame(0.1f);
    EXPECT_EQ(director.shot_state.target, static_cast<qiProxy*>(qcDebrisProxy::GetPoolEntry(0)));
    blade->display_state.flags.bits = 0;
    Frame(0.1f);  // racing: the own shot is reset
    EXPECT_EQ(blade->shot_state->list, -1);
    EXPECT_EQ(blade->shot_state->shot, -1);
    EXPECT_EQ(blade->shot_state->target, nullptr);
    EXPECT_EQ(blade->shot_state->camera, nullptr);
    EXPECT_EQ(director.shot_state.target, static_cast<qiProxy*>(qcDebrisProxy::GetPoolEntry(0)));

    session.client_state = 9;  // the race is over
    blade->display_state.flags.bits = 8;
    Frame(0.1f);
    blade->display_state.flags.bits = 0;
    Frame(0.1f);
    EXPECT_EQ(director.shot_state.target, static_cast<qiProxy*>(blade));

    // Not the player's blade and no replay: the shot stays where it is.
    session.local_proxies[0] = nullptr;
    director.shot_state.target = nullptr;
    blade->display_state.flags.bits = 8;
    Frame(0.1f);
    EXPECT_EQ(director.shot_state.target, nullptr);
    director.shot_state.camera = nullptr;
    camera->Destroy();
}

// Gestures 3 and 4 ask for radio event 10, 5 for 9, 6 for 8; others and
// paused frames nothing.
TEST_F(BladeEffects, GesturesAskForTheirRadioLines)
{
    struct Case {
        s32 gesture;
        float dt;
        const char* line;
    } cases[] = {
        {3, 0.1f, "chatter 10 player 1"}, {4, 0.1f, "chatter 10 player 1"}, {5, 0.1f, "chatter 9 player 1"},
        {6, 0.1f, "chatter 8 player 1"},  {2, 0.1f, ""},                     {7, 0.1f, ""},
        {5, 0.0f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gesture);
        lines.clear();
        blade->display_state.gesture = static_cast<decltype(blade->display_state.gesture)>(c.gesture);
        blade->UpdateGestureChatter(c.dt);
        EXPECT_EQ(lines.empty() ? std::string() : lines[0], c.line);
        EXPECT_LE(lines.size(), 1u);
    }
}

// Stopping the effects unlinks the spray and drops every particle under the
// avatar.
TEST_F(BladeEffects, StopEffectsClearsSprayAndParticles)
{
    Remake(true);
    BindContentScene();
    FcControlledParticleEmitterItem* splash = Emitter(qcBladeProxy::kWaterSplashCrc);
    ASSERT_NE(splash, nullptr);
    Contact(1, {});
    blade->UpdateContacts(0.02f);
    blade->IsActive(qcBladeProxy::kWaterSplashCrc, splash);
    ASSERT_GT(splash->GetEmitter()->live_count, 0u);
    blade->surface_type = 1;
    blade->display_state.velocity = {0.0f, 0.0f, 200.0f};
    blade->UpdateSpray(0.02f);
    ASSERT_NE(blade->water_trail->scene->p_parent, nullptr);
    blade->fade_pulse = 1.5f;
    blade->StopEffects();
    EXPECT_EQ(splash->GetEmitter()->live_count, 0u);
    EXPECT_EQ(blade->water_trail->scene->p_parent, nullptr);
    EXPECT_EQ(blade->GetFadePulse(), 0.0f);
}

// The warning of a local player's blade, while racing, cuts the player's
// own view to a random shot of list 25, counted in the blade's usage; the
// warning of another blade, or after the race, cuts nothing.
TEST_F(BladeEffects, TheWarningCutsTheOwnViewToAnExplosionShot)
{
    qcCameraDirector director;
    qcGeneratedCam* generated = qcGeneratedCam::Create();
    generated->SetName(FcString("CAM_GeneratedTrack"));
    director.track_cameras.Set(generated->type, generated);
    sProxySessionView& session = ProxySessionView();
    session.human_player[1] = true;
    struct Case {
        bool local;
        u32 state;
        s32 list;
    } cases[] = {{true, sProxySessionView::kStateRacing, qcBladeProxy::kPreExplosionShotList},
                 {false, sProxySessionView::kStateRacing, -1},
                 {true, 9, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        session.local_proxies[0] = c.local ? blade : nullptr;
        session.client_state = c.state;
        blade->shot_state->Reset();
        u32 usedBefore = 0;
        for (u32 i = 0; i < blade->shot_usage.count; ++i) {
            usedBefore += blade->shot_usage[i];
        }
        blade->display_state.flags.bits = 16;
        Frame(0.1f);
        EXPECT_EQ(blade->shot_state->list, c.list);
        u32 usedAfter = 0;
        for (u32 i = 0; i < blade->shot_usage.count; ++i) {
            usedAfter += blade->shot_usage[i];
        }
        EXPECT_EQ(usedAfter - usedBefore, c.list >= 0 ? 1u : 0u);
        blade->display_state.flags.bits = 0;
        Frame(0.1f);
    }
    director.DetachTrack();
    generated->Destroy();
}

// The effects bank holds every cue the impact table, the mini explosion and
// the cloud ask for.
TEST(BladeEffectCues, TheEffectsBankHoldsEveryContactAndExplosionCue)
{
    std::ifstream in(GeneratedContentFolder() + "/audio/effects.xsb", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::SoundBankFile bank;
    std::string error;
    ASSERT_TRUE(bank.Parse(bytes.data(), bytes.size(), error)) << error;
    std::set<std::string> names;
    for (const auto& cue : bank.cues) {
        names.insert(cue.name);
    }
    std::vector<std::string> wanted = {"mini_explosion", "mini_explosion_additional", "blade_explosion"};
    for (const char* tier : {"slow_", "", "fast_"}) {
        for (const char* surface : {"blade", "stone", "water", "dust", "force_field", "stone", "metal"}) {
            wanted.push_back(std::string("impact_") + tier + surface);
        }
    }
    for (const std::string& name : wanted) {
        EXPECT_EQ(names.count(name), 1u) << name;
    }
}
