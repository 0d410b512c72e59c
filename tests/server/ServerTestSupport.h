/*
 * Runs a real race server inside a test and records what it tells its client. The fixture mounts
 * content, loads the blade templates, creates the server and connects a logging console; each Step
 * then drives the server, whose callbacks land in the console's lines and vectors, where a test
 * reads them. The console never answers back by itself, so StepUntil sends the replies a client
 * would give. The fixture does not install the progress database with fixed medal times; a test
 * does that, and TearDown clears the pointer.
 */
#pragma once

// A race server on the generated content, with consoles that write down what
// they are told, for the race server's tests.
#include "server/race/qcServer.h"
#include "server/race/qcServerPlayer.h"
#include "server/race/qiProgressDatabase.h"
#include "server/race/qsPlayerInput.h"
#include "server/race/qsVoicePacketList.h"
#include "server/race/sLapData.h"
#include "core/switches/FcSwitchSet.h"
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "sim/state/qsServerKeyframe.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "tests/sim/ContentVolumeSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Puts a blade on the current track's base line at a lap distance (and a
// lateral offset): position, segment and AI cursor.
inline void PutBladeAt(qcBladeSim& blade, float distance, float offset = 0.0f)
{
    // A current track must be set, as the pointer is used unchecked. The distance is wrapped
    // first, so one beyond a lap's end still gives a point on the track.
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    qsAISegmentCursor cursor;
    cursor.p_segment = common->GetFirstSegment()->GetFirstAISegment();
    const float offsets[2] = {offset, 0.5f};
    FcVector p;
    PointAtTrackDistance(cursor, WrapTrackDistance(distance), offsets, p);
    blade.SetPosition(p);
    blade.segment = FindTrackSegment(p, common->GetFirstSegment());
    // The cursor starts at the first AI segment of the track segment just found, and
    // UpdateTrackCursor moves it on to suit the point. The segment must therefore be set before
    // the cursor.
    blade.cursor.p_segment = blade.segment->GetFirstAISegment();
    UpdateTrackCursor(blade.cursor, p);
}

// A console that writes down every notification as a line ("LoadTrack oval
// 3"); keyframes and countdown ticks are only counted unless asked for.
class RecordingConsole final : public qiClientConnection {
public:
    FiObject* Clone() const override { return nullptr; }

    void ConnectionAdded(u8 connection) override { Log("ConnectionAdded %u", connection); }
    void ConnectionRemoved(u8 connection) override { Log("ConnectionRemoved %u", connection); }
    void PlayerAdded(u8 owner, u8 localPlayer, u8 player, u32 port, const qsPlayerInfo& info, u8 control,
                     u32 playerState) override
    {
        Log("PlayerAdded %u owner %u local %u port %u character %u human %u control %u state %u", player, owner,
            localPlayer, port, info.character, info.human, control, playerState);
        names.push_back(info.name.GetChars());
    }
    void PlayerRejected(u8 localPlayer) override { Log("PlayerRejected %u", localPlayer); }
    void PlayerRemoved(u8 player, float) override { Log("PlayerRemoved %u", player); }
    void PlayerInfoChanged(u8 player, const qsPlayerInfo& info) override
    {
        Log("PlayerInfoChanged %u character %u", player, info.character);
    }
    void LoadTrack(const FcString& track, u8 laps) override { Log("LoadTrack %s %u", track.GetChars(), laps); }
    void UpdateCountdown(float progress) override
    {
        // Every progress value is kept, but a line is written only for exactly 0, so
        // Saw("UpdateCountdown 0") tells that the countdown ended without a line for each tick.
        countdowns.push_back(progress);
        if (progress == 0.0f) {
            Log("UpdateCountdown 0");
        }
    }
    void PlaceOnGrid(u8 player, const FcVector&, const FcQuaternion&, u32 place, bool start) override
    {
        Log("PlaceOnGrid %u place %u start %u", player, place, start ? 1u : 0u);
        grid_places.push_back(place);
        start_flags.push_back(start);
    }
    void RaceInitialised(const qsServerKeyframe& keyframe, const FcArray<u8>& positions) override
    {
        Log("RaceInitialised %u blades %u positions", keyframe.blade_count, positions.count);
    }
    void StartRace() override { Log("StartRace"); }
    void RaceResults(float, const FcArray<u8>& places) override
    {
        std::string list;
        for (u32 i = 0; i < places.count; ++i) {
            // Each place brings its own leading space: places 2 and 0 give "RaceResults 2 0", and
            // an empty array gives just "RaceResults". to_string prints the u8 as a number, not as
            // a character.
            list += " " + std::to_string(places[i]);
        }
        Log("RaceResults%s", list.c_str());
    }
    void ReturnToLobby() override { Log("ReturnToLobby"); }
    void PlayerStateChanged(u8 player, u32 playerState) override
    {
        Log("PlayerStateChanged %u %u", player, playerState);
    }
    void UpdateKeyframe(const qsServerKeyframe& keyframe) override
    {
        keyframes += 1;
        last_keyframe_blades = keyframe.blade_count;
    }
    void SetLapData(u8 player, const sLapData& lap) override
    {
        Log("SetLapData %u lap %d position %u", player, lap.lap_count, lap.overall_position);
        laps.push_back(lap);
    }
    void RaceFinished(u8 winner) override { Log("RaceFinished %u", winner); }
    void SetPlayerPosition(u8 player, u8 position) override { Log("SetPlayerPosition %u %u", player, position); }
    void SetPaused(bool paused, u8 player) override { Log("SetPaused %u %u", paused ? 1u : 0u, player); }
    void ReceiveVoiceData(u8 source, const qsVoicePacketList& packets) override
    {
        Log("ReceiveVoiceData %u %u", source, packets.packets.count);
    }
    void SetVoiceMute(u8 connection, u8 a, u8 b, bool flag) override
    {
        Log("SetVoiceMute %u %u %u %u", connection, a, b, flag ? 1u : 0u);
    }
    void SetCommunicatorState(u8 connection, u8 localPlayer, bool flag) override
    {
        Log("SetCommunicatorState %u %u %u", connection, localPlayer, flag ? 1u : 0u);
    }
    void SetLobbyTrack(u32 track, u32 value) override { Log("SetLobbyTrack %u %u", track, value); }

    // Whether a line starting with the text was logged.
    bool Saw(const std::string& start) const
    {
        for (const std::string& line : lines) {
            // rfind from position 0 can match only at the start of the line. It is a plain text
            // prefix, so "PlayerRemoved 1" also matches "PlayerRemoved 12"; "PlayerAdded 1 owner"
            // avoids that.
            if (line.rfind(start, 0) == 0) {
                return true;
            }
        }
        return false;
    }
    size_t Count(const std::string& start) const
    {
        size_t n = 0;
        for (const std::string& line : lines) {
            n += line.rfind(start, 0) == 0 ? 1 : 0;
        }
        return n;
    }
    // Forgets what was logged so that a test can look at the next phase alone. The names and
    // last_keyframe_blades survive, so an index into names still counts from the first player
    // added.
    void Clear()
    {
        lines.clear();
        countdowns.clear();
        grid_places.clear();
        start_flags.clear();
        laps.clear();
        keyframes = 0;
    }

    std::vector<std::string> lines;
    std::vector<std::string> names;
    std::vector<float> countdowns;
    std::vector<u32> grid_places;
    std::vector<bool> start_flags;
    std::vector<sLapData> laps;
    u32 keyframes = 0;
    u32 last_keyframe_blades = 0;

private:
    // The arguments go through C varargs, where u8 is promoted to int; strings must be passed as
    // character pointers, as the callers do with GetChars. A line longer than 255 characters is
    // cut, not overrun.
    template <typename... A>
    void Log(const char* format, A... args)
    {
        char text[256];
        std::snprintf(text, sizeof text, format, args...);
        lines.push_back(text);
    }
};

// A progress database with one hot-lap event: bronze 60 s, silver 50 s, gold
// 40 s.
class FakeProgressDatabase final : public qiProgressDatabase {
public:
    bool IsChampionshipEventInProgress() const override { return championship; }
    u32 GetCurrentEventIndex() const override { return event; }
    void ClearLapTimes() override { lap_times.clear(); }
    void AddLapTime(float time) override { lap_times.push_back(time); }
    // The category is ignored: whatever a test puts in held is the answer for all of them.
    u32 LowestMedalInCategory(u32) const override { return held; }
    u32 MedalForHotLapTime(u32, float time) const override
    {
        if (time <= 0.0f) {
            return kMedalNone;
        }
        // The limits are inclusive and tried from the fastest: 40.0 is gold, 50.0 silver, 50.1
        // bronze and 60.1 no medal. Zero and negative times were turned away above, or they would
        // count as gold.
        return time <= 40.0f ? kMedalGold : (time <= 50.0f ? kMedalSilver : (time <= 60.0f ? kMedalBronze : kMedalNone));
    }
    float HotLapTargetTime(u32, u32 medal) const override
    {
        // The bronze, silver and gold targets must match the limits in MedalForHotLapTime. Any
        // medal not listed gets the largest finite float, a target that every real lap time meets.
        switch (medal) {
        case kMedalBronze:
            return 60.0f;
        case kMedalSilver:
            return 50.0f;
        case kMedalGold:
            return 40.0f;
        case kMedalPerfect:
            return 0.0f;
        default:
            return 3.40282347e38f;
        }
    }

    // Tests set these fields directly to choose the answers the server gets; lap_times collects
    // what was reported since the last ClearLapTimes.
    bool championship = false;
    u32 event = 0;
    u32 held = kMedalNone;
    std::vector<float> lap_times;
};

// A race server over the generated content, with the host's console at
// connection 0. Shared state the server changes (the default switch set, the
// shared generator's draws) is put back afterwards.
class RaceServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The content has to be mounted before the templates are loaded. A failed ASSERT here
        // leaves SetUp at once and the test body is skipped, but TearDown still runs.
        m_content = std::make_unique<ScopedContentVolume>(GeneratedContentFolder());
        ASSERT_TRUE(m_content->Mounted());
        // The templates as the content has them, whatever was loaded before.
        GetBladeSimTemplates().LoadBladeSimTemplates();
        // A copy by value, taken before the server exists, so TearDown can assign it back whatever
        // the test switched.
        m_switches = GetDefaultSwitchSet();
        FcRandom::Global();
        // The same reset before each test keeps the draws from depending on which tests ran
        // earlier.
        FcRandomGenerator::Shared().Reset(1);
        server = qcServer::Create();
        ASSERT_NE(server, nullptr);
        server->Reset();
        server->ConnectClient(0, &host);
    }

    void TearDown() override
    {
        // The server is null when SetUp stopped before creating it. It goes first, while the
        // content, the switches and the host console it was connected to still exist.
        if (server != nullptr) {
            server->Shutdown();
            server->Destroy();
        }
        // A test's database is often a local that is already gone by now, so no pointer to it may
        // remain for the next test.
        SetProgressDatabase(nullptr);
        GetDefaultSwitchSet() = m_switches;
        m_content.reset();
    }

    // A host player (human) with the character, made ready.
    void AddHostPlayer(u32 character = 0, u8 local = 0)
    {
        qsPlayerInfo info;
        // The other fields keep their defaults, which include human = 1.
        info.character = character;
        server->AddPlayer(0, local, 0, info);
    }

    qsRaceSettings Event(const char* track, u32 wanted, u32 laps = 1) const
    {
        qsRaceSettings settings;
        settings.name = track;
        settings.wanted_players = wanted;
        settings.lap_count = laps;
        return settings;
    }

    // With the default step, the 2000 frames StepUntil allows are about 33 seconds of server time.
    void Step(float dt = 1.0f / 60.0f) { server->Update(FsFrameTime::FromSeconds(dt)); }

    // The host's humans (characters 0, 1 ...) made ready, the event asked
    // for and the session stepped until it is in the state.
    void StartHostRace(u32 humans, const qsRaceSettings& settings, u32 state = qcServer::kStateRacing)
    {
        for (u32 i = 0; i < humans; ++i) {
            AddHostPlayer(i, static_cast<u8>(i));
            // AddHostPlayer only adds the player, so the ready state is set here, before the track
            // is asked for. The index i serves as character, local player and player number alike,
            // which fits a server that had no players before.
            server->SetPlayerState(static_cast<u8>(i), qiPlayer::kStateReady);
        }
        // A failed ASSERT returns from this helper only; the calling test carries on unless it
        // checks HasFatalFailure.
        ASSERT_TRUE(server->LoadTrack(settings)) << server->GetLastError().GetChars();
        ASSERT_TRUE(StepUntil(state));
    }

    // Steps until the session is in the state (at most frames steps),
    // answering for the host's console as its client would.
    bool StepUntil(u32 state, u32 frames = 2000)
    {
        // The state is tested before each step, so a session already in the state takes no step at
        // all.
        for (u32 i = 0; i < frames && server->GetState() != state; ++i) {
            if (host.state == qiClientConnection::kStateLobby || host.state == qiClientConnection::kStateWaiting ||
                host.state == qiClientConnection::kStateStarted) {
                if (server->GetState() == qcServer::kStateLoading) {
                    server->TrackLoaded(0);
                } else if (server->GetState() == qcServer::kStatePreStart) {
                    server->ReadyToStart(0);
                }
            } else if (host.state == qiClientConnection::kStateLoadReported &&
                       server->GetState() == qcServer::kStatePreStart) {
                // Once the host's load is reported, only the ready answer remains to be given;
                // TrackLoaded is not sent a second time while the session is still loading.
                server->ReadyToStart(0);
            }
            Step();
        }
        // Asked again after the loop, so a state reached on the very last step still counts as
        // success.
        return server->GetState() == state;
    }

    RecordingConsole host;
    qcServer* server = nullptr;

private:
    // Held by pointer so that the mount can begin in SetUp and end in TearDown after the server is
    // destroyed.
    std::unique_ptr<ScopedContentVolume> m_content;
    FcSwitchSet m_switches;
};
