// Loading a race's presentation from the generated content and freeing it:
// the shared common track, the loading bar, the tweaks written on unload,
// the guest's prediction, and a lost network link.
#include "blades/qcBladeProxy.h"
#include "cameras/qcCameraDirector.h"
#include "cameras/qsCameraRace.h"
#include "client/replay/qcRaceReplay.h"
#include "client/replay/qcTimeTrial.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "server/race/qiPlayer.h"
#include "server/race/qiServerConnection.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"
#include "tests/client/QuietServerConnection.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "track/effects/qcDebrisProxy.h"
#include "track/effects/qcExplosionCloud.h"
#include "track/qcClientTrack.h"
#include "track/qcEffectsArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace {

// A session that writes down the loading bar.
class tcClient final : public qcClient {
public:
    void OnProgress(float percent) override { progress.push_back(percent); }
    std::vector<float> progress;
};

bool s_link = true;
bool FakeLink()
{
    return s_link;
}

// The generated content as the disc, a scratch folder in front of it that
// takes written files, and a started session of connection `connection`
// with `racers` players of other consoles (and `own` of its own).
// A scratch copy of the generated content, so that written files land in
// scratch (the file volumes keep to their folder and follow no links).
std::string CopiedContent(const ScratchFolder& scratch)
{
    std::filesystem::copy(GeneratedContentFolder(), scratch.Path(), std::filesystem::copy_options::recursive);
    return scratch.Path();
}

struct tLoad {
    ScratchFolder scratch{"client-race-loading"};
    ScopedContentVolume writable{CopiedContent(scratch)};
    tQuietServerConnection server;
    tcClient* client = new (std::nothrow) tcClient();

    explicit tLoad(u32 racers = 3, u8 connection = 0, u32 own = 0, bool network = false)
    {
        writable.AllowWriting();
        s_link = true;
        qcClient::s_linkUp = &FakeLink;
        client->server = &server;
        client->Start(nullptr);
        client->ConnectToServer(connection);
        // The host console has the race server beside it.
        client->local_server = connection == 0;
        client->settings.online = network ? 1 : 0;
        client->replay = true;  // loads without local players
        for (u32 i = 0; i < racers; ++i) {
            qsPlayerInfo info;
            info.name = "Racer";
            info.character = i;
            client->PlayerAdded(9, 0, static_cast<u8>(i), 0, info, qiPlayer::kControlAI,
                                qiPlayer::kStateRacing);
            if (i < own) {
                // Made as another console's player (this console's own come
                // from its offers); it is this console's by its connection.
                client->GetPlayer(i)->cid = connection;
            }
        }
        client->replay = false;
    }
    ~tLoad()
    {
        client->server = nullptr;
        client->Stop();
        client->UnloadRace();
        client->Destroy();
        qcClient::s_linkUp = &FakeLink;
        s_link = true;
    }
    qcClient* operator->() const { return client; }
};

u32 Live(FiClass* cls)
{
    return cls->GetLiveInstances();
}

TEST(ClientRaceLoading, LoadingOneTrackTwiceSharesTheCommonTrackAndTwoUnloadsBalanceIt)
{
    ASSERT_EQ(qcCommonTrack::GetCurrent(), nullptr);
    tLoad first;
    tLoad second;
    ASSERT_TRUE(first->LoadTrackResources("oval"));
    EXPECT_EQ(first->state, qiClientConnection::kStateTrackLoaded);
    qcCommonTrack* common = qcCommonTrack::GetCurrent();
    ASSERT_NE(common, nullptr);
    const u32 references = common->reference_count;
    ASSERT_GT(common->segments.count, 0u);
    const qcTrackSegment* segment = common->segments[0];

    ASSERT_TRUE(second->LoadTrackResources("oval"));
    // The same common track, its segments not read again.
    EXPECT_EQ(qcCommonTrack::GetCurrent(), common);
    EXPECT_EQ(common->segments[0], segment);
    EXPECT_EQ(common->reference_count, references + 1);
    EXPECT_NE(first->p_track, second->p_track);

    first->UnloadRace();
    EXPECT_EQ(first->p_track, nullptr);
    EXPECT_EQ(first->state, qiClientConnection::kStateLobby);
    ASSERT_EQ(qcCommonTrack::GetCurrent(), common);
    EXPECT_EQ(common->reference_count, references);
    // A second unload does nothing more.
    first->UnloadRace();
    EXPECT_EQ(first->unload_count, 2u);
    EXPECT_EQ(common->reference_count, references);
    second->UnloadRace();
    EXPECT_EQ(qcCommonTrack::GetCurrent(), nullptr);
}

// The cameras read the session only through the record it pushes into its
// track: there from the load on, and pushed again when the views run, so
// that what changed within the frame (a pause, the followed blade, a
// controller) is what they see.
TEST(ClientRaceLoading, TheCamerasReadTheRaceTheSessionPushesIntoItsTrack)
{
    qcCameraDirector director;
    ASSERT_EQ(qcCameraDirector::Get(), &director);
    tLoad load;
    ASSERT_TRUE(load->LoadTrackResources("oval"));
    ASSERT_EQ(director.client_track, load->p_track);
    qsCameraRace race = director.GetRace();
    EXPECT_TRUE(race.has_client);
    EXPECT_EQ(race.player_count, 3u);
    EXPECT_FALSE(race.paused);
    for (u32 i = 0; i < qsCameraRace::kLocalSlots; ++i) {
        EXPECT_FALSE(race.slots[i].has_controller);
        EXPECT_EQ(race.slots[i].yoke, &load->local_players[i].yoke);
    }
    EXPECT_EQ(director.GetRoster().player_count, 3u);

    load->state = qiClientConnection::kStateIntro;
    load->paused = true;
    load->previous_paused = true;
    load->followed_player = 2;
    load->UpdateViews(FsFrameTime::FromSeconds(0.04f));
    race = director.GetRace();
    EXPECT_TRUE(race.paused);
    EXPECT_TRUE(race.was_paused);
    EXPECT_EQ(race.followed_player, 2u);
}

TEST(ClientRaceLoading, TheRaceTakesItsEffectScenesFromTheArchiveAndFreesTheRestOnUnload)
{
    const u32 archives = Live(qcEffectsArchive::GetStaticClass());
    tLoad load(5);
    ASSERT_TRUE(load->LoadTrackResources("oval"));
    const qcEffectsArchive* archive = qcEffectsArchive::GetCurrent();
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(load->LoadPlayers());
    // Each blade took its own scenes, the pools theirs; nothing was read
    // twice, and the generated archive had enough of every kind.
    struct tKind {
        qcEffectsArchive::eKind kind;
        u32 taken;
    };
    const tKind kinds[] = {
        {qcEffectsArchive::kBladeEffectScenes, 5},
        {qcEffectsArchive::kWaterScenes, 5},
        {qcEffectsArchive::kMiniBladeExplosionScenes, 5},
        {qcEffectsArchive::kForceFields, 5},
        {qcEffectsArchive::kExplosionScenes, qcExplosionCloud::kPoolSize},
        {qcEffectsArchive::kDebrisProxyScenes, qcDebrisProxy::kPoolSize},
    };
    for (const tKind& k : kinds) {
        EXPECT_EQ(qcEffectsArchive::GetCounter(k.kind), k.taken) << k.kind;
        EXPECT_GE(archive->GetCount(k.kind), k.taken) << k.kind;
    }
    // The first blade took the explosion flare.
    EXPECT_EQ(archive->p_blade_explosion_flare, nullptr);
    for (u32 i = 0; i < 5; ++i) {
        const qcBladeProxy* proxy = load->GetPlayer(i)->proxy;
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->effects_node, archive->blade_effect_scenes[i]) << i;
    }
    load->UnloadRace();
    EXPECT_EQ(qcEffectsArchive::GetCurrent(), nullptr);
    EXPECT_EQ(Live(qcEffectsArchive::GetStaticClass()), archives);
}

TEST(ClientRaceLoading, ATimeTrialMakesItsGhostOfTheFirstPlayerAndUnloadsItOnceFromTheTrack)
{
    tLoad load(2);
    qcTimeTrial* trial = static_cast<qcTimeTrial*>(qcTimeTrial::Create());
    ASSERT_NE(trial, nullptr);
    trial->SetClient(load.client);
    load->time_trial = trial;
    ASSERT_TRUE(load->LoadTrackResources("oval"));
    ASSERT_TRUE(load->LoadPlayers());
    // The ghost's player copies slot 0's index and record; its proxy is
    // made but kept off the track until a lap is there to show.
    const qcClientPlayer* first = load->players[0];
    ASSERT_NE(first, nullptr);
    ASSERT_NE(trial->p_player, nullptr);
    EXPECT_EQ(trial->p_player->pid, first->pid);
    EXPECT_EQ(trial->p_player->profile.character, first->profile.character);
    EXPECT_STREQ(trial->p_player->profile.name.GetChars(), first->profile.name.GetChars());
    qcBladeProxy* ghost = trial->GetGhostProxy();
    ASSERT_NE(ghost, nullptr);
    EXPECT_NE(ghost, first->proxy);
    EXPECT_EQ(ghost->p_track, nullptr);
    // Two lap records put it on the track; the unload takes it off before
    // the track goes and destroys it once, with the time trial.
    trial->CompleteLap(70.0f, qsBladeState{}, 10.0f);
    trial->CompleteLap(62.5f, qsBladeState{}, 72.5f);
    ASSERT_TRUE(trial->IsGhostVisible());
    EXPECT_EQ(ghost->p_track, load->p_track);
    load->UnloadRace();
    EXPECT_EQ(load->time_trial, nullptr);
    EXPECT_EQ(qcTimeTrial::GetLiveCount(), 0u);
}

TEST(ClientRaceLoading, AMissingTrackFailsWithoutAClientTrack)
{
    tLoad load;
    EXPECT_FALSE(load->LoadTrackResources("nowhere"));
    // No race follows to free the effects archive: it is gone already.
    EXPECT_EQ(qcEffectsArchive::GetCurrent(), nullptr);
    EXPECT_EQ(load->p_track, nullptr);
    EXPECT_EQ(load->state, qiClientConnection::kStateLobby);
    EXPECT_STREQ(load->track_name.GetChars(), "nowhere");
    EXPECT_EQ(qcCommonTrack::GetCurrent(), nullptr);
}

TEST(ClientRaceLoading, TheLoadingBarFillsHalfOverTheTrackThenInEqualStepsPerPlayer)
{
    tLoad load(4);
    ASSERT_TRUE(load->LoadTrackResources("oval"));
    const std::vector<float> track = load.client->progress;
    ASSERT_FALSE(track.empty());
    for (u32 i = 0; i < track.size(); ++i) {
        EXPECT_GE(track[i], i == 0 ? 0.0f : track[i - 1]) << i;
        EXPECT_LE(track[i], 50.0f) << i;
    }
    EXPECT_GT(track.back(), 45.0f);
    load.client->progress.clear();
    ASSERT_TRUE(load->LoadPlayers());
    const std::vector<float> expected = {50.0f, 62.5f, 75.0f, 87.5f, 100.0f};
    EXPECT_EQ(load.client->progress, expected);
    // Every player has its blade on the track, with its cameras.
    for (u32 i = 0; i < 4; ++i) {
        qcBladeProxy* proxy = load->GetPlayer(i)->proxy;
        ASSERT_NE(proxy, nullptr) << i;
        EXPECT_EQ(proxy->player_index, i);
        EXPECT_GT(proxy->cameras.GetCount(), 0u);
        // Beside a local server the blades show the server's states.
        EXPECT_FALSE(proxy->prediction);
        EXPECT_EQ(proxy->local_sim, nullptr);
    }
    EXPECT_EQ(load->p_track->proxies.count, 4u);
    EXPECT_EQ(load->recording->players.count, 4u);
}

TEST(ClientRaceLoading, UnloadingWritesTheTweaksIntoTheWritableFolder)
{
    const u32 tracks = Live(qcClientTrack::GetStaticClass());
    const u32 proxies = Live(qcBladeProxy::GetStaticClass());
    {
        tLoad load(2);
        ASSERT_TRUE(load->LoadTrackResources("oval"));
        ASSERT_TRUE(load->LoadPlayers());
        const std::string written = load.scratch.Path() + "/tracks/oval/tweaks_edit.xml";
        EXPECT_FALSE(std::filesystem::exists(written));
        load->UnloadRace();
        EXPECT_TRUE(std::filesystem::exists(written));
        EXPECT_FALSE(std::filesystem::exists(GeneratedContentFolder() + "/tracks/oval/tweaks_edit.xml"));
        EXPECT_EQ(load->GetPlayer(0)->proxy, nullptr);
        // The recording stays for a replay of the race.
        EXPECT_NE(load->recording, nullptr);
    }
    EXPECT_EQ(Live(qcClientTrack::GetStaticClass()), tracks);
    EXPECT_EQ(Live(qcBladeProxy::GetStaticClass()), proxies);
}

TEST(ClientRaceLoading, AGuestPredictsEveryBladeAndDrivesOnlyItsOwnTheHostNeither)
{
    struct sCase {
        const char* name;
        u8 connection;
        bool predictionTrack;
    };
    for (const sCase c : {sCase{"host", 0, false}, sCase{"guest", 1, true}}) {
        SCOPED_TRACE(c.name);
        tLoad load(3, c.connection, 1, true);
        // A guest's session has no local server.
        load->local_server = c.connection == 0;
        ASSERT_TRUE(load->LoadTrackResources("oval"));
        EXPECT_EQ(load->prediction_track != nullptr, c.predictionTrack);
        ASSERT_TRUE(load->LoadPlayers());
        for (u32 i = 0; i < 3; ++i) {
            qcBladeProxy* proxy = load->GetPlayer(i)->proxy;
            ASSERT_NE(proxy, nullptr);
            EXPECT_EQ(proxy->local_sim != nullptr, c.predictionTrack) << i;
            EXPECT_EQ(proxy->predicting, c.predictionTrack && i == 0) << i;
            if (proxy->local_sim != nullptr) {
                EXPECT_EQ(proxy->local_sim->track, load->prediction_track);
                EXPECT_TRUE((proxy->local_sim->state_flags & qcBladeSim::kHeld) != 0);
                EXPECT_FLOAT_EQ(proxy->local_sim->speed_stat, 1.0f);
            }
        }
        if (c.predictionTrack) {
            EXPECT_EQ(load->prediction_track->sims.count, 3u);
            // The countdown's end releases them.
            load->state = qiClientConnection::kStateReady;
            load->UpdateCountdown(1.0f);
            for (u32 i = 0; i < 3; ++i) {
                EXPECT_EQ(load->GetPlayer(i)->proxy->local_sim->state_flags & qcBladeSim::kHeld, 0u) << i;
            }
        }
        load->UnloadRace();
        EXPECT_EQ(load->prediction_track, nullptr);
        EXPECT_EQ(qcCommonTrack::GetCurrent(), nullptr);
    }
}

TEST(ClientRaceLoading, LosingTheLinkInANetworkRaceGoesToTheFrontEndWithNothingLeft)
{
    const u32 tracks = Live(qcClientTrack::GetStaticClass());
    const u32 proxies = Live(qcBladeProxy::GetStaticClass());
    const u32 players = Live(qcClientPlayer::GetStaticClass());
    struct sCase {
        const char* name;
        bool duringLoad;
    };
    for (const sCase c : {sCase{"racing", false}, sCase{"loading", true}}) {
        SCOPED_TRACE(c.name);
        {
            tLoad load(3, 1, 1, true);
            load->local_server = false;
            load->load_count = 1;
            ASSERT_TRUE(load->LoadTrackResources("oval"));
            if (c.duringLoad) {
                s_link = false;
                EXPECT_FALSE(load->LoadPlayers());
            } else {
                ASSERT_TRUE(load->LoadPlayers());
                load->state = qiClientConnection::kStateRacing;
                s_link = false;
                load->Update(FsFrameTime::FromSeconds(0.02f), FsFrameTime::FromSeconds(0.02f));
            }
            EXPECT_EQ(load->state, qiClientConnection::kStateFrontEnd);
            EXPECT_EQ(load->p_track, nullptr);
            EXPECT_EQ(load->prediction_track, nullptr);
            EXPECT_EQ(load->load_count, 0u);
            EXPECT_EQ(load->session_player_count, 0u);
            EXPECT_EQ(qcCommonTrack::GetCurrent(), nullptr);
            EXPECT_EQ(Live(qcBladeProxy::GetStaticClass()), proxies);
        }
        EXPECT_EQ(Live(qcClientTrack::GetStaticClass()), tracks);
        EXPECT_EQ(Live(qcClientPlayer::GetStaticClass()), players);
    }
}

TEST(ClientRaceLoading, AMissingControllerAsksForThePauseOncePerLoss)
{
    tLoad load(3);
    load->state = qiClientConnection::kStateRacing;
    qsLocalPlayer& slot = load->local_players[0];
    // The missing controller's player is the one paused for.
    slot.player = load->GetPlayer(2);
    // Frames: the controller goes, stays away (the pause answer is slow),
    // comes back, goes again.
    const bool missing[] = {false, true, true, true, false, true, true};
    for (bool gone : missing) {
        if (gone) {
            load->port_map.Set(0, &slot);
        } else {
            load->port_map.Remove(0);
        }
        load->RequestPauseForMissingController();
    }
    EXPECT_EQ(load.server.pauses, 2u);
    EXPECT_EQ(load.server.pause_player, 2u);
    // Already paused: no request.
    load->pause_requested = false;
    load->paused = true;
    load->RequestPauseForMissingController();
    EXPECT_EQ(load.server.pauses, 2u);
    // A slot without a player asks for nobody.
    load->paused = false;
    load->pause_requested = false;
    slot.player = nullptr;
    load->RequestPauseForMissingController();
    EXPECT_EQ(load.server.pauses, 2u);
}

}  // namespace
