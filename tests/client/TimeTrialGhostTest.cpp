// The time-trial ghost as the session makes and shows it: the shared ghost
// shader held while any time trial lives, the ghost proxy made from the
// generated blade content in that shader (pilot and all), its glow reaching
// the back buffer's glow mask (drawn headless), the ghost put on and taken
// off a client track, and the frames of its ring reaching the proxy.
#include "blades/BladeProxyFiles.h"
#include "blades/qcBladeProxy.h"
#include "client/replay/qcTimeTrial.h"
#include "client/session/qcClientPlayer.h"
#include "core/text/CrcOfName.h"
#include "graphics/xbox/resources/fcGlowPixelShader.h"
#include "graphics/xbox/resources/fcModelPreview.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "graphics/xbox/resources/fiModelXbox.h"
#include "graphics/xbox/resources/fiShaderXbox.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "scene/nodes/FiSceneNode.h"
#include "server/race/sLapData.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "track/effects/qcWaterTrail.h"
#include "track/qcClientTrack.h"

#include <gtest/gtest.h>

namespace {

qcTimeTrial* NewTrial()
{
    return static_cast<qcTimeTrial*>(qcTimeTrial::Create());
}

qsBladeState StateAt(float z)
{
    qsBladeState state;
    state.position = FcVector(0.0f, 1.0f, z);
    state.velocity = FcVector(0.0f, 0.0f, 40.0f);
    return state;
}

// The model items of a subtree that show a model.
// The blade's model items, its pilot's apart.
std::vector<FcModelItem*> ShownModelItems(FiSceneNode* root, const FiSceneNode* pilot)
{
    std::vector<FcModelItem*> found;
    for (FcSceneNodeIterator it(root); it.current != nullptr; it.Next()) {
        if (it.current == pilot) {
            continue;
        }
        for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
            FcModelItem* model = CastObject<FcModelItem>(item);
            if (model != nullptr && model->GetModel() != nullptr) {
                found.push_back(model);
            }
        }
    }
    return found;
}

bool OnTrack(const qcClientTrack& track, const qcBladeProxy* proxy)
{
    for (u32 i = 0; i < track.proxies.count; ++i) {
        if (track.proxies.items[i] == proxy) {
            return true;
        }
    }
    return false;
}

// Samples every 0.4 s once recording started, a lap record at the line.
void DriveLap(qcTimeTrial& trial, float& clock, float lapTime)
{
    qsReplayPlayerPlace places[8];
    places[0] = {true, 0, 1};
    const float start = clock;
    while (trial.IsRecordingStarted() && clock + 0.4f < start + lapTime) {
        clock += 0.4f;
        qsServerKeyframe frame;
        frame.blade_count = 1;
        frame.blades[0] = StateAt(40.0f * (clock - start));
        frame.server_time = clock;
        trial.GetRecordingRing().Add(frame, places);
    }
    clock = start + lapTime;
    trial.CompleteLap(lapTime, StateAt(0.0f), clock);
}

// The ghost's two passes in the vertex program given: the see-through
// colour, blended over what is behind, then the glow mask, added, through a
// glow pixel shader.
void ExpectGhostPasses(const fiShaderXbox* first, u32 program)
{
    SCOPED_TRACE(program);
    const fcShaderXbox* colour = CastObject<fcShaderXbox>(first);
    ASSERT_NE(colour, nullptr);
    const fcShaderXbox* mask = CastObject<fcShaderXbox>(colour->p_next_shader);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->p_next_shader, nullptr);
    EXPECT_EQ(colour->src_blend, fcShaderXbox::kBlendSourceAlpha);
    EXPECT_EQ(colour->dest_blend, fcShaderXbox::kBlendInvSourceAlpha);
    EXPECT_EQ(mask->src_blend, fcShaderXbox::kBlendSourceAlpha);
    EXPECT_EQ(mask->dest_blend, fcShaderXbox::kBlendOne);
    EXPECT_NE(CastObject<fcPixelShader>(colour->p_pixel_shader), nullptr);
    EXPECT_NE(CastObject<fcGlowPixelShader>(mask->p_pixel_shader), nullptr);
    for (const fcShaderXbox* pass : {colour, mask}) {
        const fcVertexShader* vs = CastObject<fcVertexShader>(pass->p_vertex_shader);
        ASSERT_NE(vs, nullptr);
        EXPECT_EQ(vs->program, program);
    }
}

}  // namespace

TEST(TimeTrialGhost, TheGhostShaderIsLoadedByTheFirstTrialAndReleasedByTheLast)
{
    ScopedContentVolume content(GeneratedContentFolder());
    ASSERT_EQ(qcTimeTrial::GetLiveCount(), 0u);
    EXPECT_EQ(qcTimeTrial::GetGhostShader(), nullptr);
    qcTimeTrial* first = NewTrial();
    FiShader* shader = qcTimeTrial::GetGhostShader();
    ASSERT_NE(shader, nullptr) << "graphics/sfx/ghost.fab";
    // The second trial shares it.
    qcTimeTrial* second = NewTrial();
    EXPECT_EQ(qcTimeTrial::GetGhostShader(), shader);
    EXPECT_EQ(qcTimeTrial::GetLiveCount(), 2u);
    first->Destroy();
    EXPECT_EQ(qcTimeTrial::GetGhostShader(), shader);
    second->Destroy();
    EXPECT_EQ(qcTimeTrial::GetGhostShader(), nullptr);
    EXPECT_EQ(qcTimeTrial::GetLiveCount(), 0u);
    // A later trial loads it again.
    qcTimeTrial* third = NewTrial();
    EXPECT_NE(qcTimeTrial::GetGhostShader(), nullptr);
    third->Destroy();
}

TEST(TimeTrialGhost, WithoutTheShaderFileATrialStillRuns)
{
    // No content mounted: no shader, and the ghost still records and plays.
    qcTimeTrial* trial = NewTrial();
    EXPECT_EQ(qcTimeTrial::GetGhostShader(), nullptr);
    float clock = 10.0f;
    DriveLap(*trial, clock, 70.0f);
    DriveLap(*trial, clock, 62.5f);
    EXPECT_EQ(trial->GetBestLapTime(), 62.5f);
    trial->Destroy();
}

TEST(TimeTrialGhost, TheGhostProxyIsItsCharactersBladeInTheGhostShader)
{
    ScopedContentVolume content(GeneratedContentFolder());
    {
        // Without a player there is no ghost.
        qcTimeTrial* trial = NewTrial();
        EXPECT_FALSE(trial->CreateGhostProxy());
        EXPECT_EQ(trial->GetGhostProxy(), nullptr);
        trial->Destroy();
    }
    for (u32 character : {0u, 5u, 11u, 12u}) {
        SCOPED_TRACE(character);
        qcTimeTrial* trial = NewTrial();
        qcClientPlayer* player = static_cast<qcClientPlayer*>(qcClientPlayer::Create());
        ASSERT_NE(player, nullptr);
        player->profile.character = character;
        trial->p_player = player;
        const bool made = trial->CreateGhostProxy();
        qcBladeProxy* ghost = trial->GetGhostProxy();
        if (!made || ghost == nullptr) {
            ADD_FAILURE() << "no ghost proxy";
            trial->Destroy();
            continue;
        }
        EXPECT_TRUE(ghost->prediction);
        EXPECT_FALSE(trial->IsGhostVisible());
        EXPECT_NE(ghost->cameras.GetCount(), 0u) << "the ghost's cameras are collected";
        // The hull, every surface in the one shared ghost pass, glowing by
        // the proxy's "glow" channel.
        const std::vector<FcModelItem*> shown = ShownModelItems(ghost->p_avatar, ghost->p_character);
        EXPECT_EQ(shown.size(), 1u);
        fiModelXbox* hull = shown.empty() ? nullptr : CastObject<fiModelXbox>(shown[0]->GetModel());
        EXPECT_NE(hull, nullptr);
        if (hull != nullptr) {
            EXPECT_EQ(shown[0]->glow_channel.crc, CrcOfName("glow"));
            EXPECT_NE(hull->surfaces.count, 0u);
            for (u32 i = 0; i < hull->surfaces.count; ++i) {
                EXPECT_EQ(hull->surfaces.items[i]->p_shader, qcTimeTrial::GetGhostShader());
            }
        }
        // Its pilot goes through a copy of the ghost passes in the skinned
        // program: see-through, then the glow mask.
        ASSERT_NE(ghost->p_character, nullptr);
        ASSERT_EQ(ghost->p_character->models.Count(), 1u);
        const fiModelXbox* body = CastObject<fiModelXbox>(ghost->p_character->models[0]);
        ASSERT_NE(body, nullptr);
        ASSERT_NE(body->surfaces.count, 0u);
        const fiShaderXbox* pilotPass = body->surfaces.items[0]->p_shader;
        EXPECT_NE(pilotPass, qcTimeTrial::GetGhostShader());
        ExpectGhostPasses(pilotPass, 5);
        for (u32 i = 0; i < body->surfaces.count; ++i) {
            EXPECT_EQ(body->surfaces.items[i]->p_shader, pilotPass);
        }
        ExpectGhostPasses(CastObject<fiShaderXbox>(qcTimeTrial::GetGhostShader()), 6);
        // The ghost's hull is its own copy: the same blade loaded for a
        // racer keeps its hull's own passes.
        FcString error;
        qcBladeProxy* racer = LoadBladeProxyFile(qcBladeCatalogue::GetProxyFileName(character % 12), error);
        ASSERT_NE(racer, nullptr) << error.GetChars();
        const std::vector<FcModelItem*> raced = ShownModelItems(racer->p_avatar, racer->p_character);
        fiModelXbox* own = raced.empty() ? nullptr : CastObject<fiModelXbox>(raced[0]->GetModel());
        EXPECT_NE(own, nullptr);
        EXPECT_NE(own, hull);
        for (u32 i = 0; own != nullptr && i < own->surfaces.count; ++i) {
            EXPECT_NE(own->surfaces.items[i]->p_shader, nullptr);
            EXPECT_NE(own->surfaces.items[i]->p_shader, qcTimeTrial::GetGhostShader());
        }
        const fiModelXbox* racerBody = CastObject<fiModelXbox>(racer->p_character->models[0]);
        ASSERT_NE(racerBody, nullptr);
        EXPECT_NE(racerBody, body);
        for (u32 i = 0; i < racerBody->surfaces.count; ++i) {
            EXPECT_NE(racerBody->surfaces.items[i]->p_shader, pilotPass);
        }
        racer->Destroy();
        // Made again, the old ghost goes and the new one takes its place.
        ASSERT_TRUE(trial->CreateGhostProxy());
        EXPECT_NE(trial->GetGhostProxy(), nullptr);
        trial->Destroy();
    }
}

TEST(TimeTrialGhost, TheGhostIsOnTheTrackFromTheSecondLapRecordUntilItsLapEnds)
{
    qcClientTrack* track = qcClientTrack::Create();
    ASSERT_NE(track, nullptr);
    qcTimeTrial* trial = NewTrial();
    qcBladeProxy* ghost = qcBladeProxy::Create();
    trial->SetGhostProxy(ghost);
    trial->SetClientTrack(track);
    float clock = 10.0f;

    // The playback clock restarts at each line.
    track->playback_accumulator = 3.0f;
    DriveLap(*trial, clock, 70.0f);
    EXPECT_FALSE(OnTrack(*track, ghost));
    EXPECT_EQ(track->playback_accumulator, 0.0f);
    track->playback_accumulator = 3.0f;
    DriveLap(*trial, clock, 62.5f);
    EXPECT_TRUE(OnTrack(*track, ghost));
    EXPECT_EQ(ghost->p_track, track);
    EXPECT_EQ(track->playback_accumulator, 0.0f);

    // The ghost's four snapshots run from the lead-in of its lap.
    ASSERT_EQ(ghost->snapshots.count, 4u);
    EXPECT_FLOAT_EQ(ghost->snapshots.FromNewest(3).time, 79.0f);
    EXPECT_FLOAT_EQ(ghost->snapshots.FromNewest(2).time, 80.0f);
    EXPECT_FLOAT_EQ(ghost->snapshots.FromNewest(0).time, 80.8f);

    // Played to its end, it leaves the track, and comes back at the line.
    qsServerKeyframe frame;
    while (trial->GetPlayingRing().ReadNext(frame, nullptr, true)) {
    }
    trial->Update(false);
    EXPECT_FALSE(OnTrack(*track, ghost));
    EXPECT_EQ(ghost->p_track, nullptr);
    DriveLap(*trial, clock, 64.0f);
    EXPECT_TRUE(OnTrack(*track, ghost));

    // Leaving the track before it goes keeps the ghost the trial's: both go
    // once each (the sanitizer build sees a double destruction).
    trial->LeaveTrack();
    EXPECT_FALSE(OnTrack(*track, ghost));
    track->Destroy();
    trial->SetClientTrack(nullptr);
    trial->Destroy();
}

// The ghost's spray over water hangs in the track's scene: leaving the
// track takes it out, so that the track can go before the ghost (as a
// race's unloading has it) and the ghost's end touches nothing of it.
TEST(TimeTrialGhost, TheGhostsSprayLeavesTheTrackWithIt)
{
    qcClientTrack* track = qcClientTrack::Create();
    ASSERT_NE(track, nullptr);
    track->p_scene = FcSceneNode::Create();
    qcTimeTrial* trial = NewTrial();
    qcBladeProxy* ghost = qcBladeProxy::Create();
    trial->SetGhostProxy(ghost);
    trial->SetClientTrack(track);
    float clock = 10.0f;
    DriveLap(*trial, clock, 70.0f);
    DriveLap(*trial, clock, 62.5f);
    ASSERT_TRUE(OnTrack(*track, ghost));
    ASSERT_NE(ghost->water_trail, nullptr);
    ghost->water_trail->UpdateSpray(FcVector(0.0f, 0.0f, 10.0f), 0.1f, true);
    ASSERT_NE(ghost->water_trail->scene, nullptr);
    ASSERT_EQ(ghost->water_trail->scene->p_parent, track->p_scene);

    trial->LeaveTrack();
    EXPECT_EQ(ghost->water_trail->scene->p_parent, nullptr);
    // The sanitizer build sees any use of the track's scene from here.
    track->Destroy();
    trial->SetClientTrack(nullptr);
    trial->Destroy();
}

TEST(TimeTrialGhost, OnlyAShownGhostTakesTheFramesOfItsRing)
{
    struct Case {
        bool visible;
    };
    for (const Case& c : {Case{false}, Case{true}}) {
        qcTimeTrial* trial = NewTrial();
        qcBladeProxy* ghost = qcBladeProxy::Create();
        trial->SetGhostProxy(ghost);
        float clock = 10.0f;
        if (c.visible) {
            DriveLap(*trial, clock, 70.0f);
            DriveLap(*trial, clock, 62.5f);
        }
        qsServerKeyframe frame;
        frame.blade_count = 1;
        frame.blades[0] = StateAt(123.0f);
        frame.server_time = 321.5f;
        trial->OnReplayFrame(frame);
        EXPECT_EQ(ghost->snapshots.count != 0, c.visible);
        if (c.visible && ghost->snapshots.count != 0) {
            EXPECT_EQ(ghost->snapshots.FromNewest(0).time, 321.5f);
            EXPECT_EQ(ghost->snapshots.FromNewest(0).state.position.z, 123.0f);
        }
        trial->Destroy();
    }
}

TEST(TimeTrialGhost, TheSessionsLapRecordCrossesAtTheProxysNewestTimePlusItsClock)
{
    struct Case {
        bool withProxy;
        u32 snapshots;
        float clockSinceArrival;
        float crossing;
    };
    // Without a proxy, or one with no state yet, the record's own time.
    for (const Case& c : {Case{true, 2, 0.25f, 20.25f}, Case{true, 0, 0.25f, 33.0f}, Case{false, 0, 0.0f, 33.0f}}) {
        qcTimeTrial* trial = NewTrial();
        qcBladeProxy* player = qcBladeProxy::Create();
        for (u32 i = 0; i < c.snapshots; ++i) {
            qsBladeSnapshot snapshot;
            snapshot.state = StateAt(7.0f + i);
            snapshot.time = 19.0f + i;
            player->snapshots.Push(snapshot);
        }
        player->keyframe_clock = 5.0f;
        player->clock = 5.0f + c.clockSinceArrival;
        sLapData lap;
        lap.last_lap_time = 61.0f;
        lap.server_time = 33.0f;
        trial->CompleteLap(lap, c.withProxy ? player : nullptr);
        const qsReplayFrameRing& ring = trial->GetRecordingRing();
        EXPECT_FLOAT_EQ(ring.GetEarliestTime(), c.crossing) << c.withProxy << " " << c.snapshots;
        if (c.snapshots != 0) {
            EXPECT_EQ(ring.GetLastFrame().blades[0].position.z, 8.0f);
        }
        player->Destroy();
        trial->Destroy();
    }
}

namespace {

// A preview whose instance glows as the ghost's model items do.
class tGlowingPreview : public fcModelPreview {
public:
    float GetGlow() const override { return glow; }
    float glow = 0.0f;
};

class TimeTrialGhostPixels : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        device = OpenDevice("headless");
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->BeginFrame());
    }

    // The model over a clear of colour (its alpha, the glow mask, 0), the
    // back buffer read with its alpha.
    std::vector<u32> Draw(fiModelXbox& model, float glow, u32 colour)
    {
        tGlowingPreview preview;
        preview.glow = glow;
        EXPECT_TRUE(preview.SetCamera(*device, model, 0.6f, 1.4f));
        preview.Draw(*device, model, colour);
        std::vector<u32> argb;
        EXPECT_TRUE(device->GetPlatformDevice()->ReadColour(device->back_buffer, argb));
        return argb;
    }

    fcGraphicsDeviceXbox* device = nullptr;
};

} // namespace

TEST_F(TimeTrialGhostPixels, TheGhostAndItsPilotAreSeeThroughAndTheirGlowFillsTheMask)
{
    ScopedContentVolume content(GeneratedContentFolder());
    qcTimeTrial* trial = NewTrial();
    qcClientPlayer* player = static_cast<qcClientPlayer*>(qcClientPlayer::Create());
    ASSERT_NE(player, nullptr);
    player->profile.character = 3;
    trial->p_player = player;
    ASSERT_TRUE(trial->CreateGhostProxy());
    qcBladeProxy* ghost = trial->GetGhostProxy();
    const std::vector<FcModelItem*> shown = ShownModelItems(ghost->p_avatar, ghost->p_character);
    ASSERT_EQ(shown.size(), 1u);
    fiModelXbox* hull = CastObject<fiModelXbox>(shown[0]->GetModel());
    ASSERT_NE(ghost->p_character, nullptr);
    fiModelXbox* body = CastObject<fiModelXbox>(ghost->p_character->models[0]);
    ASSERT_NE(hull, nullptr);
    ASSERT_NE(body, nullptr);
    constexpr u32 kDark = 0x00102030u, kLight = 0x00C0A080u;
    for (fiModelXbox* model : {hull, body}) {
        SCOPED_TRACE(model == hull ? "hull" : "pilot");
        const std::vector<u32> dark = Draw(*model, 0.0f, kDark);
        const std::vector<u32> light = Draw(*model, 0.0f, kLight);
        const std::vector<u32> glowing = Draw(*model, 100.0f, kDark);
        ASSERT_EQ(dark.size(), glowing.size());
        ASSERT_EQ(dark.size(), light.size());
        u32 covered = 0, seeThrough = 0, masked = 0, unmasked = 0, recoloured = 0;
        for (size_t i = 0; i < dark.size(); ++i) {
            if ((dark[i] & 0xFFFFFFu) == kDark) {
                continue;
            }
            ++covered;
            // What is behind shows through the ghost.
            seeThrough += (dark[i] & 0xFFFFFFu) != (light[i] & 0xFFFFFFu) ? 1 : 0;
            // Without glow its mask stays low; with the time trial's glow it
            // is full, and the colour is the same.
            unmasked += (dark[i] >> 24) < 0x80u ? 1 : 0;
            masked += (glowing[i] >> 24) == 0xFFu ? 1 : 0;
            recoloured += (dark[i] & 0xFFFFFFu) != (glowing[i] & 0xFFFFFFu) ? 1 : 0;
        }
        EXPECT_GT(covered, 2000u);
        EXPECT_EQ(seeThrough, covered);
        EXPECT_EQ(unmasked, covered);
        EXPECT_EQ(masked, covered);
        EXPECT_EQ(recoloured, 0u);
    }
    trial->Destroy();
}
