// The session playing a saved recording (state 11): what it loads and
// refuses, what a refused one leaves behind (nothing), the recorded players
// it takes in, and the keyframes the playback hands on.
#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "cameras/items/qcChaseCam.h"
#include "cameras/qcCameraDirector.h"
#include "client/replay/qcRaceReplay.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "core/files/FcHostFolderMount.h"
#include "core/files/FiFileVolume.h"
#include "core/time/FcFrameClock.h"
#include "server/race/qiPlayer.h"
#include "server/race/qiServerConnection.h"
#include "tests/client/QuietServerConnection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Position and velocity agree: z is 20 times the time and the speed along z is 20. At 6.0 s blade
// 3 stands at x 15, z 120 with rpm 0.75. Differing values per blade and per frame let a mixed-up
// blade or a skipped frame show in a comparison. The blade count is not checked against the
// keyframe's blade array, so callers keep it small.
qsServerKeyframe Frame(float time, u32 blades)
{
    qsServerKeyframe frame;
    frame.blade_count = blades;
    frame.server_time = time;
    for (u32 b = 0; b < blades; ++b) {
        frame.blades[b].position = FcVector(5.0f * static_cast<float>(b), 1.0f, 20.0f * time);
        frame.blades[b].velocity = FcVector(0.0f, 0.0f, 20.0f);
        frame.blades[b].rpm = 0.25f * static_cast<float>(b);
    }
    return frame;
}

// A recording of `players` blades (player indices pids), `frames` frames
// 0.4 s apart from start; player k's last lap took 60 + k seconds.
qcRaceReplay* MakeRecording(u32 frames, float start, const std::vector<u8>& pids)
{
    // The caller owns the returned recording. The tests pass it on to Bytes, which destroys it.
    qcRaceReplay* replay = static_cast<qcRaceReplay*>(qcRaceReplay::Create());
    for (size_t k = 0; k < pids.size(); ++k) {
        qcClientPlayer player;
        player.pid = pids[k];
        player.profile.name = "Racer";
        player.control_method = qiPlayer::kControlAI;
        // The player is added while its lap data is still at its defaults. The lap time is set
        // afterwards and reaches the recording through StoreLapData, so the two calls must stay in
        // this order around the assignment.
        replay->AddPlayer(player);
        player.lap_data.last_lap_time = 60.0f + static_cast<float>(k);
        replay->StoreLapData(player);
    }
    replay->track_name = "oval";
    replay->lap_count = 2;
    for (size_t k = 0; k < pids.size(); ++k) {
        // Start positions count from 1 while k counts from 0: the first player listed starts in
        // position 1, whatever its player index is.
        replay->initial_positions.Add(static_cast<u8>(k + 1));
    }
    // A fixed eight entries, which is why the loop below stops at 8 as well as at the number of
    // players. The same places are handed in with every frame.
    qsReplayPlayerPlace places[8];
    for (u32 k = 0; k < pids.size() && k < 8; ++k) {
        places[k] = {true, 1, k + 1};
    }
    for (u32 i = 0; i < frames; ++i) {
        // With start 0.5 and 12 frames the times run from 0.5 to 4.9 s; with start 6.0 they run
        // from 6.0 to 10.4 s. The tests choose the start to get a playback with or without the
        // intro.
        replay->data.Add(Frame(start + 0.4f * static_cast<float>(i), static_cast<u32>(pids.size())), places);
    }
    return replay;
}

// Turns a recording into the bytes of its file and uses it up: the recording is destroyed here, so
// the caller's pointer must not be used afterwards.
std::string Bytes(qcRaceReplay* replay)
{
    FcArray<u8> bytes;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(replay->Save(bytes));
    replay->Destroy();
    return std::string(reinterpret_cast<const char*>(bytes.items), bytes.count);
}

// A session in the lobby beside a quiet server, with a scratch folder in
// front of the file volumes for its recordings.
class SavedReplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("QV_TEST_TMP");
        // The process id in the name keeps test processes running at the same time out of each
        // other's folder.
        m_folder = fs::path(tmp != nullptr ? tmp : fs::temp_directory_path().string()) /
                   ("saved-replay-" + std::to_string(getpid()));
        // Process ids are reused, so a folder left by an earlier run is cleared first. The attract
        // folder has to be made here because opening an output stream does not create missing
        // folders.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "attract");
        FcString error;
        ASSERT_TRUE(m_mount.Mount(m_folder.string(), error)) << error.GetChars();
        client = qcClient::Create();
        // The server is set before Start and ConnectToServer, so the session has its connection
        // when it enters the lobby that the tests start from.
        client->server = &m_server;
        client->Start(nullptr);
        client->ConnectToServer(0);
    }
    void TearDown() override
    {
        // The quiet server is detached before the session stops. The lines after Destroy put back
        // what is shared by the whole process, the frame clock and the proxy session view, since a
        // playback leaves its frame reader in that view and the next test would find it there.
        client->server = nullptr;
        client->Stop();
        client->Destroy();
        FcFrameClock::Global() = m_clock;
        ProxySessionView() = sProxySessionView();
        // Unmounted before the folder is deleted, so that the file volumes do not point at a
        // folder that is gone.
        m_mount.Unmount();
        fs::remove_all(m_folder);
    }
    void Put(const std::string& name, const std::string& bytes)
    {
        // The stream is a temporary and closes at the end of this statement, so the whole file is
        // written out before the next line of a test asks for it. Binary mode keeps the bytes
        // unchanged.
        std::ofstream(m_folder / name, std::ios::binary) << bytes;
    }
    static qsReplayRequest FromFile(const char16_t* name)
    {
        qsReplayRequest request;
        request.name = FcUnicodeString(name);
        // Marks the name as a file path, here relative to the mounted scratch folder. A request
        // without this flag is treated as the name of a save, as the MYRACE case shows.
        request.from_file = 1;
        return request;
    }
    u32 PlayerCount() const
    {
        u32 n = 0;
        // Slots are counted by their pointers because seats may have gaps: players 0 and 3 leave
        // slots 1 and 2 null and still count as 2.
        for (const qcClientPlayer* player : client->players) {
            n += player != nullptr ? 1 : 0;
        }
        return n;
    }

    qcClient* client = nullptr;

private:
    fs::path m_folder;
    FcHostFolderMount m_mount;
    tQuietServerConnection m_server;
    // Copied when the fixture is constructed, which is before SetUp runs, so it holds the clock as
    // it was before the session touched it.
    FcFrameClock m_clock = FcFrameClock::Global();
};

TEST_F(SavedReplay, ARecordingIsPlayedOrRefusedWholeWithTheFileNamed)
{
    // Kept in a variable because the cut-short case needs the first half of the same bytes.
    const std::string good = Bytes(MakeRecording(12, 0.5f, {0, 1, 2}));
    Put("attract/start.fab", good);
    Put("attract/late.fab", Bytes(MakeRecording(12, 6.0f, {0, 3})));
    Put("attract/cut.fab", good.substr(0, good.size() / 2));
    Put("attract/index.fab", Bytes(MakeRecording(12, 0.5f, {0, 9})));
    Put("attract/empty.fab", Bytes(MakeRecording(0, 0.5f, {0, 1})));
    Put("attract/twice.fab", Bytes(MakeRecording(12, 0.5f, {1, 1})));

    struct sCase {
        const char* name;
        qsReplayRequest request;
        bool played;
        u32 state;  // after PlayReplay when played
        u32 players;
        const char* reason;  // a part of the reason when refused
    };
    qsReplayRequest saved;
    saved.name = FcUnicodeString(u"MYRACE");
    // The cases share one session and run in order. Two playbacks come first, so the missing file
    // is refused while two recorded players are still seated, and the expected count of 0 shows
    // that a refusal also clears the earlier playback.
    const sCase cases[] = {
        // From the race's start: the intro, then the playback.
        {"from the start", FromFile(u"attract/start.fab"), true, qiClientConnection::kStateIntro, 3, ""},
        // Six seconds in: no intro.
        {"from the middle", FromFile(u"attract/late.fab"), true, qiClientConnection::kStateSavedReplay, 2, ""},
        {"missing", FromFile(u"attract/none.fab"), false, 0, 0, "attract/none.fab"},
        {"cut short", FromFile(u"attract/cut.fab"), false, 0, 0, "attract/cut.fab"},
        {"player index beyond the slots", FromFile(u"attract/index.fab"), false, 0, 0, "player index"},
        {"no frames", FromFile(u"attract/empty.fab"), false, 0, 0, "holds no frames"},
        {"a player index twice", FromFile(u"attract/twice.fab"), false, 0, 0, "appears twice"},
        // A save without a storage device is a clear failure, not a wait.
        {"saved, no storage device", saved, false, 0, 0, "no save storage device"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool played = client->PlayReplay(c.request);
        EXPECT_EQ(played, c.played) << client->replay_error.GetChars();
        EXPECT_EQ(PlayerCount(), c.players);
        EXPECT_EQ(client->replay, c.played);
        // The requested name is kept for a refused recording too, so it can still be told which
        // one failed.
        EXPECT_EQ(client->replay_name, c.request.name);
        if (!c.played) {
            // Nothing half-loaded stays.
            EXPECT_EQ(client->recording, nullptr);
            EXPECT_NE(std::string(client->replay_error.GetChars()).find(c.reason), std::string::npos)
                << client->replay_error.GetChars();
            continue;
        }
        EXPECT_EQ(client->state, c.state);
        // The intro is a stop on the way: started from 0.5 s the state is the intro with the saved
        // replay pending, while from 6.0 s both are already the saved replay.
        EXPECT_EQ(client->pending_state, qiClientConnection::kStateSavedReplay);
        // ASSERT, because the lines below read through this pointer.
        ASSERT_NE(client->recording, nullptr);
        EXPECT_TRUE(client->recording->IsForward());
        EXPECT_EQ(client->followed_player, 0u);
        EXPECT_EQ(client->replay_panel.recording, client->recording);
        EXPECT_NE(ProxySessionView().read_recorded_frame, nullptr);
        // The recorded players belong to no console of the session.
        for (const qiPlayer* recorded : client->recording->players) {
            const qcClientPlayer* player = client->GetPlayer(recorded->pid);
            ASSERT_NE(player, nullptr);
            // The session is connection 0, so recorded players carry connection 1 and are not
            // taken for its own.
            EXPECT_EQ(player->cid, client->own_connection + 1);
        }
    }
    // The one played before the refusals is gone with its players; a second
    // playback replaces the first one's.
    ASSERT_TRUE(client->PlayReplay(FromFile(u"attract/start.fab")));
    // Players 0, 1, 2 give way to 0 and 3. Slot 3 filled and slot 1 empty tells a replacement from
    // a mix of both recordings, which would leave four players.
    ASSERT_TRUE(client->PlayReplay(FromFile(u"attract/late.fab")));
    EXPECT_EQ(PlayerCount(), 2u);
    EXPECT_NE(client->GetPlayer(3), nullptr);
    EXPECT_EQ(client->GetPlayer(1), nullptr);
}

TEST_F(SavedReplay, EachRecordedPlayersLastLapGoesIntoItsLapRing)
{
    // The player indices have gaps so that they differ from the order in the file: the second
    // player recorded is index 5 with 61 s. Code that stored laps by order instead of by index
    // would fail here.
    Put("attract/laps.fab", Bytes(MakeRecording(12, 0.5f, {2, 5, 7})));
    qsReplayRequest request = FromFile(u"attract/laps.fab");
    request.attract = 1;
    request.port = 3;
    ASSERT_TRUE(client->PlayReplay(request)) << client->replay_error.GetChars();
    EXPECT_TRUE(client->attract);
    EXPECT_EQ(client->replay_menu_port, 3);
    const struct {
        u8 pid;
        float lap;
    } expected[] = {{2, 60.0f}, {5, 61.0f}, {7, 62.0f}};
    for (const auto& e : expected) {
        SCOPED_TRACE(static_cast<int>(e.pid));
        const qcClientPlayer* player = client->GetPlayer(e.pid);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->lap_times.count, 1u);
        // Compared exactly: 60, 61 and 62 have exact float values.
        EXPECT_EQ(player->lap_times.items[0], e.lap);
    }
}

TEST_F(SavedReplay, ThePlaybackHandsOnWhatDecodingTheRingGives)
{
    // Starting at 6.0 s leaves out the intro, so PlayReplay goes straight to the playback and has
    // already read its first frames when it returns.
    const std::string bytes = Bytes(MakeRecording(40, 6.0f, {0, 1, 2, 3}));
    Put("attract/log.fab", bytes);
    ASSERT_TRUE(client->PlayReplay(FromFile(u"attract/log.fab"))) << client->replay_error.GetChars();

    // The same file decoded straight from its ring, past the four frames the
    // playback's start read.
    FcString reason;
    qcRaceReplay* direct = qcRaceReplay::Load(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()),
                                              "log.fab", reason);
    ASSERT_NE(direct, nullptr) << reason.GetChars();
    direct->PrepareLoadedPlayback();
    qsServerKeyframe decoded;
    // Brings the direct copy level with the session. The equal server times checked after the loop
    // confirm that both stand on the same frame; without that the comparison below would be
    // shifted.
    for (u32 i = 0; i < 4; ++i) {
        ASSERT_TRUE(direct->data.ReadNext(decoded, nullptr, true));
    }
    EXPECT_EQ(client->last_keyframe.server_time, decoded.server_time);

    u32 compared = 0;
    // The session's playback drives the loop and the direct copy must deliver a frame each time.
    // Together with the check after the loop that the direct copy is used up too, this shows that
    // neither side has frames the other lacks.
    while (client->ReadRecordedFrame()) {
        ASSERT_TRUE(direct->data.ReadNext(decoded, nullptr, true)) << compared;
        const qsServerKeyframe& shown = client->last_keyframe;
        // Must hold before the blades are compared, since the inner loop takes its range from the
        // decoded frame.
        ASSERT_EQ(shown.blade_count, decoded.blade_count);
        EXPECT_EQ(shown.server_time, decoded.server_time);
        for (u32 b = 0; b < decoded.blade_count; ++b) {
            SCOPED_TRACE(b);
            // Exact equality is right here because both sides decode the same stored bytes.
            // Comparing with the values from Frame would also test what storing does to their
            // precision.
            EXPECT_EQ(shown.blades[b].position.x, decoded.blades[b].position.x);
            EXPECT_EQ(shown.blades[b].position.y, decoded.blades[b].position.y);
            EXPECT_EQ(shown.blades[b].position.z, decoded.blades[b].position.z);
            EXPECT_EQ(shown.blades[b].velocity.z, decoded.blades[b].velocity.z);
            EXPECT_EQ(shown.blades[b].rpm, decoded.blades[b].rpm);
            EXPECT_EQ(shown.blades[b].orientation.w, decoded.blades[b].orientation.w);
        }
        ++compared;
        // Ends the test if the playback never reports its end; 37 rounds are expected.
        ASSERT_LT(compared, 100u);
    }
    EXPECT_FALSE(direct->data.ReadNext(decoded, nullptr, true));
    // The lead-in and 40 frames: four read at the start, the rest here.
    EXPECT_EQ(compared, 37u);
    direct->Destroy();
}

TEST_F(SavedReplay, LoadingTheBladesKeepsThePlayedRecordingsPlayersAsTheyAre)
{
    Put("attract/keep.fab", Bytes(MakeRecording(12, 0.5f, {0, 4, 6})));
    ASSERT_TRUE(client->PlayReplay(FromFile(u"attract/keep.fab"))) << client->replay_error.GetChars();
    for (qcClientPlayer* player : client->players) {
        if (player != nullptr) {
            // Gives each seated player a blade before LoadPlayers runs. The pointer is set
            // directly, without AttachProxy, so the test has to release these blades itself.
            player->proxy = static_cast<qcBladeProxy*>(qcBladeProxy::Create());
        }
    }
    client->LoadPlayers();
    // Three players were recorded and three must remain: seating and loading them must not add
    // them to the recording again.
    EXPECT_EQ(client->recording->players.count, 3u);
    for (qcClientPlayer* player : client->players) {
        if (player != nullptr && player->proxy != nullptr) {
            qcBladeProxy* proxy = player->proxy;
            // The slot is cleared before the blade is destroyed, so that stopping the session in
            // TearDown finds no pointer to a destroyed blade.
            player->proxy = nullptr;
            proxy->Destroy();
        }
    }
}

TEST(SavedReplayAttract, AShowingEndsEightySecondsInOrAtTheRecordingsEnd)
{
    // The showing ends at the smaller of earliest + 80 and latest, with the limit itself included.
    // From 10 s that is 90, so 89.9 goes on and 90.0 ends; with the recording ending at 30 the
    // limit is 30, long before 90.
    const struct {
        float t;
        float earliest;
        float latest;
        bool ends;
    } cases[] = {
        {50.0f, 10.0f, 200.0f, false},
        {89.9f, 10.0f, 200.0f, false},
        {90.0f, 10.0f, 200.0f, true},   // 80 s after the earliest frame
        {29.0f, 10.0f, 30.0f, false},
        {30.0f, 10.0f, 30.0f, true},    // the recording's end comes first
        {-1.0f, 10.0f, 30.0f, false},  // not started
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qcClient::AttractShowingEnds(c.t, c.earliest, c.latest), c.ends) << c.t << " " << c.latest;
    }
}

// A director whose every camera name finds one chase camera, so that each
// shot of a list can start.
class tAnyCameraDirector final : public qcCameraDirector {
public:
    // The director owns this one camera from construction to destruction, and FindCamera lends it
    // out for any name, class or proxy.
    tAnyCameraDirector() : m_camera(qcChaseCam::Create()) {}
    ~tAnyCameraDirector() override { m_camera->Destroy(); }
    qiCameraItem* FindCamera(const FcString&, FiClass*, qiProxy*) override { return m_camera; }

private:
    qcChaseCam* m_camera;
};

TEST_F(SavedReplay, TheCameraControlsStepTheDirectorsShotsAndSwitchToTheManualCameras)
{
    // Constructing a director makes it the one Get returns, so none may be left from before. The
    // local director is gone again when the test body ends, ahead of TearDown.
    ASSERT_EQ(qcCameraDirector::Get(), nullptr);
    tAnyCameraDirector director;
    ASSERT_EQ(qcCameraDirector::Get(), &director);
    Put("attract/cams.fab", Bytes(MakeRecording(12, 6.0f, {0, 1})));
    ASSERT_TRUE(client->PlayReplay(FromFile(u"attract/cams.fab"))) << client->replay_error.GetChars();
    // The automatic cameras play list 1 (the in-game list) here.
    ASSERT_TRUE(director.shot_state.StartShot(1, 2, nullptr, nullptr, &director, false));
    struct sStep {
        const char* name;
        u32 control;
        s32 list;
        s32 shot;
        u8 manual;
    };
    // The steps build on each other: from shot 2 of list 1 to 3, round to 0, over to list 2 at
    // shot 0, then 1, then 2. Reordering or dropping a step changes what the later ones must
    // expect.
    const sStep steps[] = {
        {"next camera", qsReplayOverlay::kChangeCamera, 1, 3, 0},
        {"next camera wraps", qsReplayOverlay::kChangeCamera, 1, 0, 0},
        {"manual cameras start list 2", qsReplayOverlay::kCameraMode, 2, 0, 1},
        {"next manual camera", qsReplayOverlay::kChangeCamera, 2, 1, 1},
        {"automatic again steps on", qsReplayOverlay::kCameraMode, 2, 2, 0},
    };
    for (const sStep& step : steps) {
        SCOPED_TRACE(step.name);
        // Imitates a press on the open panel. All three fields are set anew for each step, so no
        // step depends on what the update before it left in them.
        client->replay_panel.minimised = 0;
        client->replay_panel.activated = 1;
        client->replay_panel.selected = static_cast<s32>(step.control);
        client->UpdateReplayPlayback();
        EXPECT_EQ(director.shot_state.list, step.list);
        EXPECT_EQ(director.shot_state.shot, step.shot);
        EXPECT_EQ(director.manual_replay, step.manual);
    }
    // A minimised panel leaves the shot alone.
    client->replay_panel.minimised = 1;
    client->replay_panel.activated = 1;
    client->replay_panel.selected = qsReplayOverlay::kChangeCamera;
    client->UpdateReplayPlayback();
    // The press is the same as in the camera steps and just the panel differs, so the shot must
    // still be the 2 that the last step reached.
    EXPECT_EQ(director.shot_state.shot, 2);
}

}  // namespace

// The players of a recording are seated to be shown, not met.
TEST_F(SavedReplay, RecordedPlayersAreNotPlayersMet)
{
    // The players are made to look like people worth remembering, human and with an online id, so
    // that an empty list at the end comes from their being recorded. Adding 1 keeps the id from
    // being zero for any index, and gives player 4 the id byte 5.
    qcRaceReplay* recording = MakeRecording(12, 0.5f, {1, 4});
    for (qiPlayer* player : recording->players) {
        player->profile.online_id[0] = static_cast<u8>(player->pid + 1);
        player->profile.human = 1;
    }
    Put("attract/met.fab", Bytes(recording));
    ASSERT_TRUE(client->PlayReplay(FromFile(u"attract/met.fab"))) << client->replay_error.GetChars();
    ASSERT_NE(client->GetPlayer(4), nullptr);
    // Shows that the id came through saving and loading. Had it been lost, the empty list below
    // would prove nothing.
    EXPECT_EQ(client->GetPlayer(4)->profile.online_id[0], 5u);
    EXPECT_EQ(client->GetRecentPlayers().count, 0u);
}
