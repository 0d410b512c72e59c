// The session through one race: the notifications, the recording they feed,
// the frame time and the frame update's state work.
#include "client/input/qcXboxController.h"
#include "client/replay/qcRaceReplay.h"
#include "client/replay/qcTimeTrial.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qsViewLayout.h"
#include "track/effects/qcVisorEffects.h"
#include "core/time/FcFrameClock.h"
#include "gui/FrontEndTrackTable.h"
#include "screens/progress/qcProgress.h"
#include "screens/progress/qcProgressDatabase.h"
#include "tests/support/tsIdleProgressDatabase.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "server/race/qiPlayer.h"
#include "server/race/qiServerConnection.h"
#include "services/resource/FcResourceSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A server connection that counts what the race asks of it.
class tRaceLog final : public qiServerConnection {
public:
    FiObject* Clone() const override { return nullptr; }
    void ConnectClient(u8, qiClientConnection*) override {}
    void AddPlayer(u8, u8, u32, const qsPlayerInfo&) override {}
    void RemovePlayer(u8) override {}
    void SetPlayerInfo(u8, const qsPlayerInfo&) override {}
    // Calls that a test checks are kept as text with their arguments, in the order they came. A
    // respawn of player 4, for instance, is stored as "RespawnPlayer 4".
    void SetPlayerState(u8 p, s32 s) override { calls.push_back("SetPlayerState " + std::to_string(p) + " " + std::to_string(s)); }
    void RespawnPlayerSegmentsAway(u8, s32) override {}
    void RespawnPlayerAtSegment(u8, u32) override {}
    void TrackLoaded(u8) override { calls.push_back("TrackLoaded"); }
    void ReadyToStart(u8) override { calls.push_back("ReadyToStart"); }
    void EndRace(u8) override {}
    void LeaveRace(u8) override { calls.push_back("LeaveRace"); }
    void RespawnPlayer(u8 p) override { calls.push_back("RespawnPlayer " + std::to_string(p)); }
    void TogglePause(u8) override { calls.push_back("TogglePause"); }
    void RetirePlayer(u8) override {}
    void AbortRace(u8) override {}
    // Adds up the entries of each batch, not the number of batches, and leaves no entry in the
    // call list.
    void SendInputs(const FcArray<qsPlayerInput>& inputs, float) override { sent += inputs.count; }
    void SendVoiceData(u8, const qsVoicePacketList&) override {}
    void SendVoiceMute(u8, u8, u8, u8, bool) override {}
    void SendCommunicatorState(u8, u8, bool) override {}

    // The whole text must match, so a call logged with arguments has to be asked for with them:
    // "RespawnPlayer" alone finds none of the "RespawnPlayer 4" entries.
    u32 Count(const std::string& call) const
    {
        u32 n = 0;
        for (const std::string& c : calls) {
            n += c == call ? 1 : 0;
        }
        return n;
    }

    std::vector<std::string> calls;
    u32 sent = 0;
};

// A started client in the lobby with `racers` other consoles' players racing
// in slots 0.., the global frame clock restored afterwards.
struct tRace {
    qcClient* client = qcClient::Create();
    tRaceLog log;
    // Copied while the members are initialised, before the constructor's body starts the session,
    // so the destructor can put back the clock as it stood before Start.
    FcFrameClock saved = FcFrameClock::Global();

    explicit tRace(u32 racers = 3, u8 connection = 0)
    {
        // The log is attached before Start and ConnectToServer, so requests they make have
        // somewhere to go. Those requests are cleared again at the end of the constructor.
        client->server = &log;
        client->Start(nullptr);
        client->ConnectToServer(connection);
        for (u32 i = 0; i < racers; ++i) {
            qsPlayerInfo info;
            // The racers come from connection 9 while the session itself connects as `connection`,
            // 0 by default, so none of them is a local player. They are AI players already in the
            // racing state, in slots 0, 1, 2 and so on.
            info.name = "Racer";
            info.character = i;
            client->PlayerAdded(9, 0, static_cast<u8>(i), 0, info, qiPlayer::kControlAI, qiPlayer::kStateRacing);
        }
        // Tests count from an empty list: what the set-up itself asked of the server must not show
        // up in their results. `sent` is not reset here.
        log.calls.clear();
    }
    ~tRace()
    {
        // The log is a member of this struct and not the session's to use once the race is torn
        // down, so it is detached before Stop. The clock is restored last, after whatever stopping
        // and destroying the session did to it.
        client->server = nullptr;
        client->Stop();
        client->Destroy();
        FcFrameClock::Global() = saved;
    }
    // Lets a test write race->member for the session itself and race.member for the helpers around
    // it.
    qcClient* operator->() const { return client; }

    // A recording to feed, as a loaded race has.
    void Record()
    {
        client->recording = qcRaceReplay::Create();
        // A fatal assertion returns from the function it stands in, which therefore has to return
        // void. That is why this is a method called by the tests that need it and not part of the
        // constructor.
        ASSERT_NE(client->recording, nullptr);
    }
    // Sets just the blade count and the server time. Blade positions keep their defaults, so a
    // test that looks at positions fills them in itself.
    static qsServerKeyframe Frame(float time, u8 blades = 3)
    {
        qsServerKeyframe frame;
        frame.blade_count = blades;
        frame.server_time = time;
        return frame;
    }
    // Needs Record() first, since it reads through the session's recording pointer. The count
    // includes the lead-in frame the ring adds.
    u32 Stored() const { return client->recording->data.GetStoredCount(); }
};

// The accumulator sums the server time between keyframes, and a keyframe is stored when the sum
// reaches 0.4 s. The sum then starts again at zero and does not carry the excess: after a gap of
// 1.0 s it is 0, not 0.6, so the following tenth leaves 0.1.
TEST(ClientRaceRecording, KeyframesAreSampledAtTheSampleRate)
{
    struct sCase {
        const char* name;
        std::vector<float> times;
        u32 stored;
        float accumulator;
    };
    const sCase cases[] = {
        // 0.1 s apart: the 4th, 8th and 12th keyframe reach 0.4 (the ring
        // puts a lead-in frame before its first).
        {"a tenth apart", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f}, 1 + 3, 0.0f},
        // A 1.0 s gap records one and starts the accumulator again.
        {"a second's gap", {1.0f}, 1 + 1, 0.0f},
        {"a gap then a tenth", {1.0f, 1.1f}, 1 + 1, 0.1f},
        {"just short", {0.1f, 0.2f, 0.3f}, 0, 0.3f},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        tRace race;
        race.Record();
        race->state = qiClientConnection::kStateRacing;
        for (float t : c.times) {
            race->UpdateKeyframe(tRace::Frame(t));
        }
        EXPECT_EQ(race.Stored(), c.stored);
        // Compared with a tolerance because the accumulator is built from differences of float
        // times such as 0.3f - 0.2f, which are not exact tenths.
        EXPECT_NEAR(race->sample_accumulator, c.accumulator, 1e-4f);
        // The server time follows every keyframe, stored or not. The "just short" case stores
        // nothing and still ends at 0.3.
        EXPECT_FLOAT_EQ(race->last_server_time, c.times.back());
    }
}

TEST(ClientRaceRecording, OnlyRacingAndFinishedUnpausedStatesRecord)
{
    struct sCase {
        u32 state;
        bool paused;
        // Whether the keyframe was taken note of at all, which is a separate matter from storing
        // it: the intro, a replay and a paused race note it but keep no frame, while the lobby and
        // a reported load do not even note it.
        bool seen;
        u32 stored;
    };
    const sCase cases[] = {
        // A recorded frame comes with the ring's lead-in.
        {qiClientConnection::kStateIntro, false, true, 0},   {qiClientConnection::kStateRacing, false, true, 2},
        {qiClientConnection::kStateFinished, false, true, 2}, {qiClientConnection::kStateRacing, true, true, 0},
        {qiClientConnection::kStateReplay, false, true, 0},  {qiClientConnection::kStateLobby, false, false, 0},
        {qiClientConnection::kStateLoadReported, false, false, 0},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.state);
        tRace race;
        race.Record();
        race->state = c.state;
        race->paused = c.paused;
        // One keyframe a full second in is well past the 0.4 s sample spacing, so only the state
        // and the pause can be the reason it is not stored.
        race->UpdateKeyframe(tRace::Frame(1.0f));
        EXPECT_EQ(race->keyframe_seen, c.seen);
        EXPECT_EQ(race.Stored(), c.stored);
    }
}

// The tail is counted down in game clock seconds, not server time. Keyframes that come with a
// stopped clock therefore add server time without bringing the end any nearer.
TEST(ClientRaceRecording, RecordingStopsTwentyGameSecondsAfterTheFinish)
{
    tRace race;
    race.Record();
    race->state = qiClientConnection::kStateRacing;
    race->RaceFinished(0);
    EXPECT_EQ(race->state, qiClientConnection::kStateFinished);
    EXPECT_FLOAT_EQ(race->recording_tail, 20.0f);
    FcFrameClock& clock = FcFrameClock::Global();
    // Each keyframe comes with half a second of game clock, every third
    // with none (a paused frame stops the clock).
    struct sCase {
        float step;
        float ends;  // game time at which the tail has ended
    };
    // The expected end is the first multiple of the step to reach 20 s: 40 steps of 0.5 make 20.0,
    // 67 steps of 0.3 make 20.1 and 29 steps of 0.7 make 20.3. Reaching 20 exactly already ends
    // the tail.
    for (const sCase c : {sCase{0.5f, 20.0f}, sCase{0.3f, 20.1f}, sCase{0.7f, 20.3f}}) {
        SCOPED_TRACE(c.step);
        // The tail is wound up again by hand so that one finished session serves all three steps.
        // The recording carries on between them, which is why stored counts are compared with an
        // earlier count and not with zero.
        race->recording_tail = 20.0f;
        float t = 0.0f;
        float game = 0.0f;
        float endedAt = -1.0f;
        u32 lastStored = race.Stored();
        // Every third keyframe adds no game time, so the longest case, 67 running steps, needs 100
        // keyframes. The bound of 200 leaves room and still stops the loop if the tail never ends.
        for (u32 i = 0; i < 200 && endedAt < 0.0f; ++i) {
            clock.game_frame_seconds = i % 3 == 2 ? 0.0f : c.step;
            game += clock.game_frame_seconds;
            t += 0.5f;
            race->UpdateKeyframe(tRace::Frame(t));
            // A negative tail marks the end. It is set to exactly -1 rather than left at the
            // overshoot, as the check after the loop shows.
            if (race->recording_tail < 0.0f) {
                endedAt = game;
            }
            lastStored = race.Stored();
        }
        EXPECT_NEAR(endedAt, c.ends, 1e-3f);
        EXPECT_FLOAT_EQ(race->recording_tail, -1.0f);
        // Nothing more is kept, however much server time passes.
        clock.game_frame_seconds = 0.5f;
        for (u32 i = 0; i < 4; ++i) {
            t += 0.5f;
            race->UpdateKeyframe(tRace::Frame(t));
        }
        // Each of the four keyframes comes 0.5 s after the one before, enough to be sampled while
        // recording, so an unchanged count shows that recording has really stopped.
        EXPECT_EQ(race.Stored(), lastStored);
    }
}

TEST(ClientRaceRecording, ATimeTrialRecordsIntoTheGhostOnly)
{
    tRace race(1);
    // The session gets a recording as well, so that its empty ring at the end proves the frames
    // were sent elsewhere and not merely that there was nowhere to put them.
    race.Record();
    race->time_trial = qcTimeTrial::Create();
    ASSERT_NE(race->time_trial, nullptr);
    race->state = qiClientConnection::kStateRacing;
    // Before the ghost's first lap nothing is kept; the session's recording
    // never gets a frame.
    for (u32 i = 1; i <= 8; ++i) {
        // Eight keyframes half a second apart would each be sampled in an ordinary race. Here both
        // rings must stay empty, because the ghost starts recording with the first completed lap.
        race->UpdateKeyframe(tRace::Frame(0.5f * static_cast<float>(i), 1));
    }
    EXPECT_EQ(race.Stored(), 0u);
    EXPECT_EQ(race->time_trial->GetRecordingRing().GetStoredCount(), 0u);
    race->time_trial->CompleteLap(60.0f, qsBladeState{}, 3.2f);
    ASSERT_TRUE(race->time_trial->IsRecordingStarted());
    // Taken after CompleteLap, so frames that starting the recording may put in the ring are not
    // counted among the four added below.
    const u32 before = race->time_trial->GetRecordingRing().GetStoredCount();
    for (u32 i = 9; i <= 12; ++i) {
        qsServerKeyframe frame = tRace::Frame(0.5f * static_cast<float>(i), 1);
        // The depth encodes the keyframe's number: 9 to 12 give 90, 100, 110 and 120. The last
        // value read back then tells which frame came out and that it held the blade.
        frame.blades[0].position = FcVector(1.0f, 2.0f, 10.0f * static_cast<float>(i));
        race->UpdateKeyframe(frame);
    }
    // The four keyframes are 0.5 s apart, more than the sample spacing, so each adds exactly one
    // frame.
    EXPECT_EQ(race->time_trial->GetRecordingRing().GetStoredCount(), before + 4);
    EXPECT_EQ(race.Stored(), 0u);
    // The frames hold the player's blade (its slot is not left empty).
    qsReplayFrameRing& ring = race->time_trial->GetRecordingRing();
    // Reading has to be wound back to the first stored frame: the index is set and then the state
    // is put at the start, before the first ReadNext.
    ASSERT_TRUE(ring.SetReadIndex(0));
    ring.SetReadState(qsReplayFrameRing::kAtStart);
    qsServerKeyframe read;
    float lastZ = -1.0f;
    for (u32 i = 0; i < ring.GetStoredCount() && ring.ReadNext(read, nullptr, false); ++i) {
        // Overwritten on each frame, so what remains is the depth of the newest one, 120. The
        // starting value of -1 would show that nothing was read.
        lastZ = read.blades[0].position.z;
    }
    EXPECT_NEAR(lastZ, 120.0f, 0.5f);
    // The test made this trial and gives it back itself. The pointer is cleared before the
    // fixture's destructor stops the session, which would otherwise still hold a destroyed object.
    race->time_trial->Destroy();
    race->time_trial = nullptr;
}

TEST(ClientRaceResults, PlacesAreTakenOnlyFromEntriesThatExist)
{
    struct sCase {
        const char* name;
        // Entry i belongs to the player in slot i. Players beyond the end of the list get place 0,
        // and entries beyond the last player are ignored.
        std::vector<u8> places;
        std::vector<u8> expected;  // final place per racing player
    };
    const sCase cases[] = {
        {"empty", {}, {0, 0, 0}},
        {"short", {2}, {2, 0, 0}},
        {"whole", {3, 1, 2}, {3, 1, 2}},
        {"long", {1, 2, 3, 4, 5}, {1, 2, 3}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        tRace race;
        race->state = qiClientConnection::kStateFinished;
        for (u32 i = 0; i < 3; ++i) {
            // The lap records say 1, 2, 3 while the places sent can differ, which shows where each
            // value comes from. With the list {2}, player 0 gets final_place 2 from the list, but
            // its result row gets 1 from the lap record.
            race->GetPlayer(i)->lap_data.overall_position = static_cast<u8>(i + 1);
        }
        FcArray<u8> places;
        for (u8 p : c.places) {
            places.Add(p);
        }
        race->RaceResults(50.0f, places);
        for (u32 i = 0; i < 3; ++i) {
            EXPECT_EQ(race->GetPlayer(i)->final_place, c.expected[i]) << i;
            // A placed player's place is its lap record's; else 0.
            EXPECT_EQ(race->results[i].final_place, c.expected[i] != 0 ? i + 1 : 0u) << i;
            EXPECT_TRUE(race->results[i].has_result);
        }
        // Results stop the game clock, whichever list of places came with them, even an empty one.
        EXPECT_FALSE(FcFrameClock::Global().game_running);
    }
}

// The race's end travels unreliably; results that reach a console still
// racing end its race first, as the lost message would have.
TEST(ClientRaceResults, ResultsWhileRacingPassThroughTheFinish)
{
    tRace race;
    race.Record();
    race->state = qiClientConnection::kStateRacing;
    // The state was assigned directly, so it is noted by hand. Without this the trace would lack
    // the racing entry that the checks below expect before the finish.
    race->NoteState();
    FcArray<u8> places;
    places.Add(2);
    places.Add(1);
    places.Add(3);
    race->RaceResults(50.0f, places);
    ASSERT_GE(race->state_trace_count, 2u);
    // Looked up from the end of the trace, because earlier states of the session may stand before
    // these two.
    EXPECT_EQ(race->state_trace[race->state_trace_count - 2], u32{qiClientConnection::kStateRacing});
    EXPECT_EQ(race->state_trace[race->state_trace_count - 1], u32{qiClientConnection::kStateFinished});
    // A full 20 s tail is what RaceFinished sets, so it shows that the finish was actually passed
    // through and not just written to the trace.
    EXPECT_FLOAT_EQ(race->recording_tail, 20.0f);
    // The results are still applied after the forced finish: slot 0 has the first entry of the
    // list, which is 2.
    EXPECT_EQ(race->GetPlayer(0)->final_place, 2);
}

// A console whose link went is back in the front end: the race's end and
// results that still arrive change nothing there (they put the session
// back into a race that no longer exists).
TEST(ClientRaceResults, TheEndOfARaceAfterTheLinkWentChangesNothing)
{
    tRace race;
    race.Record();
    race->state = qiClientConnection::kStateRacing;
    race->NoteState();
    race->ResetToFrontEnd();
    ASSERT_EQ(race->state, qiClientConnection::kStateFrontEnd);
    // Counted after the reset, since going to the front end may itself be traced. Only the two
    // late messages are under test.
    const u32 traced = race->state_trace_count;
    race->RaceFinished(0);
    FcArray<u8> places;
    places.Add(1);
    race->RaceResults(50.0f, places);
    EXPECT_EQ(race->state, qiClientConnection::kStateFrontEnd);
    EXPECT_EQ(race->state_trace_count, traced);
    EXPECT_FALSE(race->winner_seen);
    EXPECT_FALSE(race->race_over);
    // Had the late finish been acted on, the tail would stand at 20.
    EXPECT_FLOAT_EQ(race->recording_tail, 0.0f);
}

// The results make record candidates of the racing humans' best laps, on
// the front end's index of the track, when the front end knows the track.
TEST(ClientRaceResults, HumansBestLapsBecomeRecordCandidates)
{
    // Stands in for the progress database and overrides just the entry point for track records,
    // keeping what is entered. The idle base supplies the rest of the interface.
    struct tCandidates final : tsIdleProgressDatabase {
        void InsertTrackRecords(u32 track, float bestLap, float topSpeed) override
        {
            entered.push_back({track, bestLap, topSpeed});
        }
        struct sEntry {
            u32 track;
            float lap;
            float speed;
        };
        std::vector<sEntry> entered;
    } candidates;
    qiProgressDatabase* saved = GetProgressDatabase();
    SetProgressDatabase(&candidates);
    // Only this track is registered, with index 1. The second name in the loop is therefore
    // unknown to the front end and must produce no candidate.
    FrontEndTrackTable::Get().Set("dud-azub", 1);
    for (const char* track : {"dud-azub", "nowhere"}) {
        SCOPED_TRACE(track);
        // One collector serves both passes, so what the first entered must not be seen by the
        // second.
        candidates.entered.clear();
        tRace race;
        race->state = qiClientConnection::kStateFinished;
        race->track_name = track;
        // The fixture's racers are all AI. Turning one into a human means exactly one candidate is
        // expected, so an AI lap that slipped in would raise the count.
        race->GetPlayer(1)->control_method = qiPlayer::kControlHuman;
        race->GetPlayer(1)->lap_data.best_lap_time = 21.5f;
        FcArray<u8> places;
        // The list of places is left empty: a best lap becomes a candidate whether or not its
        // player was placed.
        race->RaceResults(50.0f, places);
        if (std::string(track) == "nowhere") {
            EXPECT_TRUE(candidates.entered.empty());
        } else {
            ASSERT_EQ(candidates.entered.size(), 1u);
            EXPECT_EQ(candidates.entered[0].track, 1u);
            EXPECT_EQ(candidates.entered[0].lap, 21.5f);
        }
    }
    FrontEndTrackTable::Get().Clear();
    SetProgressDatabase(saved);
}

// With the front end's record installed and its track table filled from the
// track-id table (as at start-up), a race's best lap on dud-azub enters that
// track's lap table, held by the player, and no other track's.
TEST(ClientRaceResults, ARacesBestLapEntersItsTracksTable)
{
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    // The record is put in its default state before it is installed, because the lap time used
    // below is chosen to fall between two rows of the default table.
    qcProgress::ResetProgressDatabase(record);
    qcProgressDatabase::Install();
    qcProgressDatabase::Instance().ClearLapTimes();
    // Whatever fails below, the next test finds neither the table nor the
    // record installed.
    struct sRestore {
        ~sRestore()
        {
            qcProgressDatabase::Uninstall();
            FrontEndTrackTable::Get().Clear();
            qcProgress::ResetProgressDatabase(qcProgress::GetProgressDatabase());
        }
    } restore;
    for (u32 t = 0; t < qcProgress::kTrackCount; ++t) {
        FrontEndTrackTable::Get().Set(FcString(qcProgress::TrackIdTable[t]), t);
    }
    u32 index = 0;
    ASSERT_TRUE(FrontEndTrackTable::Get().FindByName("dud-azub", index));
    // The checks below address the record by number, so the name must first be shown to lead to
    // index 1.
    ASSERT_EQ(index, 1u);
    // A copy, not a reference: the race changes the live record, and the rows are compared with
    // their old values afterwards.
    const qsTrackRecordBook before = record.records;
    {
        // The inner scope ends the session before the record is inspected and, later, before the
        // restorer takes the record and the track table away.
        tRace race;
        race->state = qiClientConnection::kStateFinished;
        race->track_name = "dud-azub";
        race->GetPlayer(1)->control_method = qiPlayer::kControlHuman;
        race->GetPlayer(1)->lap_data.best_lap_time = 55.6f;  // between rows 1 and 2 of the default table
        FcArray<u8> places;
        race->RaceResults(50.0f, places);
    }
    // The new time takes row 2, the old row 2 moves down to row 3, and row 1, which is faster,
    // stays. All three are checked, so an overwrite without the shift would be caught.
    EXPECT_EQ(record.Record(1, qcProgress::kLapTime, 2).value, 55.6f);
    EXPECT_EQ(record.Record(1, qcProgress::kLapTime, 2).character, qsProgressDatabase::kPlayer);
    EXPECT_EQ(record.Record(1, qcProgress::kLapTime, 3).value, before.entries[1][0][2].value);
    EXPECT_EQ(record.Record(1, qcProgress::kLapTime, 1).value, before.entries[1][0][1].value);
    for (u32 t = 0; t < qcProgress::kTrackCount; ++t) {
        if (t != 1) {
            // Row 2 is where an insertion of this time was seen on track 1, so it is the row
            // compared on the other tracks.
            EXPECT_EQ(record.Record(t, qcProgress::kLapTime, 2).value, before.entries[t][0][2].value) << t;
        }
    }
}

TEST(ClientRaceResults, StartingPlacesAreTakenOnlyFromEntriesThatExist)
{
    tRace race;
    race->state = qiClientConnection::kStateLoadReported;
    FcArray<u8> positions;
    positions.Add(3);
    // One starting place for three racers: slot 0 takes it, and slots 1 and 2 keep 0 because there
    // is no entry to read for them.
    race->RaceInitialised(tRace::Frame(0.0f), positions);
    EXPECT_EQ(race->state, qiClientConnection::kStateIntro);
    // Initialising the race does not start it. The intro comes first, and the racing state waits
    // as the pending one, with the game clock already running.
    EXPECT_EQ(race->pending_state, qiClientConnection::kStateRacing);
    EXPECT_EQ(race->GetPlayer(0)->lap_data.overall_position, 3);
    EXPECT_EQ(race->GetPlayer(1)->lap_data.overall_position, 0);
    EXPECT_EQ(race->GetPlayer(2)->lap_data.overall_position, 0);
    EXPECT_TRUE(FcFrameClock::Global().game_running);
}

TEST(ClientRaceNotifications, ASecondLoadOnlyRaisesTheLoadCount)
{
    tRace race;
    // A console without local players does not load races.
    race->LoadTrack("oval", 3);
    EXPECT_EQ(race->load_count, 0u);
    race->replay = true;
    // Makes the session believe a race is already loaded, so the next LoadTrack is a second load.
    // It must leave the state and the 3 laps alone and report nothing to the server, although it
    // names another track and 5 laps.
    race->load_count = 1;
    race->state = qiClientConnection::kStateRacing;
    race->lap_count = 3;
    race->LoadTrack("nowhere", 5);
    EXPECT_EQ(race->load_count, 2u);
    EXPECT_EQ(race->state, qiClientConnection::kStateRacing);
    EXPECT_EQ(race->lap_count, 3);
    EXPECT_TRUE(race.log.calls.empty());
}

// An online server puts the host's own session in the lobby with the
// results, its race still loaded; the lobby notification must unload that
// race all the same, or the next event's load counts as a second load of it
// and the host never loads the next race.
TEST(ClientRaceNotifications, TheHostsRaceIsUnloadedWhenTheResultsPutItInTheLobbyFirst)
{
    tRace race;
    race->settings.online = 1;
    const u8 noId[qsPlayerInfo::kOnlineIdBytes] = {};
    // Loading needs a local player, since a console without one ignores LoadTrack and the count
    // would stay at 0.
    ASSERT_TRUE(race->AddLocalPlayer(true, 0, 0, "Host", noId, 0));
    race->LoadTrack("oval", 1);
    race->LoadTrack("oval", 1);
    ASSERT_EQ(race->load_count, 2u);
    // Sets the lobby state without unloading, as the results do on the host. The notification then
    // arrives with the session already in the state it leads to.
    race->state = qiClientConnection::kStateLobby;
    race->ReturnToLobby();
    // The count goes from 2 straight to 0, not down by one. Anything left over would turn the next
    // load into a mere recount.
    EXPECT_EQ(race->load_count, 0u);
    EXPECT_EQ(race->state, qiClientConnection::kStateLobby);
    race->LoadTrack("oval", 1);
    // A count of 1 together with the track-loaded state shows that this was treated as a first
    // load, with the loading actually done.
    EXPECT_EQ(race->load_count, 1u);
    EXPECT_EQ(race->state, qiClientConnection::kStateTrackLoaded);
}

TEST(ClientRaceNotifications, TheLastLapFinishesExceptInAnEliminationRace)
{
    struct sCase {
        bool elimination;
        // Whether the lap data alone finishes the player. In an elimination race completing lap 2
        // of 2 does nothing, and the player finishes with RaceFinished.
        bool finishedByLap;
    };
    for (const sCase c : {sCase{false, true}, sCase{true, false}}) {
        SCOPED_TRACE(c.elimination);
        tRace race;
        race->settings.elimination = c.elimination ? 1 : 0;
        race->lap_count = 2;
        race->state = qiClientConnection::kStateRacing;
        sLapData lap;
        lap.lap_count = 2;
        lap.overall_position = 1;
        lap.total_race_time = 80.0f;
        lap.best_lap_time = 39.0f;
        race->SetLapData(1, lap);
        qcClientPlayer* player = race->GetPlayer(1);
        EXPECT_EQ(player->state == qiPlayer::kStateWinnerShown, c.finishedByLap);
        EXPECT_EQ(race->finish_count, c.finishedByLap ? 1u : 0u);
        // In the ordinary race this is the second finish for the same player. The finish count
        // must stay at 1, so both cases end alike from here on.
        race->RaceFinished(1);
        EXPECT_EQ(player->state, qiPlayer::kStateWinnerShown);
        EXPECT_EQ(race->finish_count, 1u);
        EXPECT_EQ(race->finish_order[1], 1u);
        EXPECT_EQ(race->results[1].final_place, 1u);
        // RaceFinished is given just the player's number, so these times come from the lap data
        // set earlier.
        EXPECT_FLOAT_EQ(race->results[1].total_time, 80.0f);
        EXPECT_FLOAT_EQ(race->results[1].best_lap, 39.0f);
        // The winner is announced once, with its character.
        EXPECT_EQ(race->hud_message_id, 1);
        EXPECT_FLOAT_EQ(race->winner_time, 80.0f);
    }
}

TEST(ClientFrameTime, SpeedStepAndPause)
{
    struct sCase {
        const char* name;
        u32 state;
        float speed;
        bool step;
        bool paused;
        bool network;
        // The expected step for a real frame of 0.02 s. Playback speed applies in the replay
        // states, 0.02 * 4 = 0.08, and not in a race. A single step is 1/24 s whatever the speed,
        // and a pause gives 0 except in a network race, which runs on.
        float dt;
        bool clockRuns;
    };
    const sCase cases[] = {
        {"race", qiClientConnection::kStateRacing, 4.0f, false, false, false, 0.02f, true},
        {"replay at 4", qiClientConnection::kStateReplay, 4.0f, false, false, false, 0.08f, true},
        {"saved replay at 0", qiClientConnection::kStateSavedReplay, 0.0f, false, false, false, 0.0f, false},
        {"frame step", qiClientConnection::kStateReplay, 4.0f, true, false, false, 1.0f / 24.0f, true},
        {"paused", qiClientConnection::kStateRacing, 1.0f, false, true, false, 0.0f, false},
        {"paused network", qiClientConnection::kStateRacing, 1.0f, false, true, true, 0.02f, true},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        tRace race;
        race.Record();
        race->recording->playback_speed = c.speed;
        race->state = c.state;
        race->frame_step = c.step;
        race->paused = c.paused;
        race->settings.online = c.network ? 1 : 0;
        FcFrameClock& clock = FcFrameClock::Global();
        // The clock is in the other state: each case starts or stops it.
        clock.game_running = !c.clockRuns;
        // Cleared beforehand, so that finding it set afterwards can only come from this call
        // having started the clock.
        clock.game_skip = false;
        // A nonzero frame length to begin with, so that the zero expected from a stopped clock is
        // visibly written by the call.
        clock.game_frame_ms = 20;
        const FsFrameTime scaled = race->GetFrameTime(FsFrameTime::FromSeconds(0.02f));
        EXPECT_FLOAT_EQ(scaled.dt, c.dt);
        // With no time passing there is no reciprocal, so the largest finite float takes its place
        // and nothing divides by zero.
        EXPECT_FLOAT_EQ(scaled.inverse_dt, c.dt > 0.0f ? 1.0f / c.dt : 3.40282347e38f);
        EXPECT_EQ(clock.game_running, c.clockRuns);
        // A clock just started skips its first tick.
        EXPECT_EQ(clock.game_skip, c.clockRuns);
        if (!c.clockRuns) {
            EXPECT_EQ(clock.game_frame_ms, 0u);
        }
        // The step is taken once.
        EXPECT_FALSE(race->frame_step);
        if (c.step) {
            // The step has been used up, so the same state falls back to its playback speed: 0.02
            // * 4 = 0.08.
            EXPECT_FLOAT_EQ(race->GetFrameTime(FsFrameTime::FromSeconds(0.02f)).dt, 0.08f);
        }
    }
}

TEST(ClientFrameUpdate, TheDimLevelRisesAndFallsAtItsRates)
{
    tRace race;
    race->state = qiClientConnection::kStateRacing;
    race->paused = true;
    const FsFrameTime frame = FsFrameTime::FromSeconds(0.01f);
    u32 frames = 0;
    while (race->dim_level < 1.0f && frames < 1000) {
        // The second time, the game's, is zero here as it is in a pause. The level rises all the
        // same, so it has to follow the first one.
        race->Update(frame, FsFrameTime::FromSeconds(0.0f));
        ++frames;
    }
    // At 1.5 per second each frame adds 0.015, and 1 / 0.015 is 66.7, hence 67 frames. The limit
    // of 1000 just keeps a level that never moves from hanging the test.
    EXPECT_EQ(frames, 67u);  // 1 / 1.5 s
    race->paused = false;
    frames = 0;
    while (race->dim_level > 0.0f && frames < 1000) {
        race->Update(frame, frame);
        ++frames;
    }
    // At 4 per second each frame takes away 0.04, so 25 frames bring the level from 1 to 0.
    EXPECT_EQ(frames, 25u);  // 1 / 4 s
    EXPECT_FLOAT_EQ(race->dim_level, 0.0f);
}

TEST(ClientFrameUpdate, TheIntroEndsAtOnceInATimeTrialOrANetworkRace)
{
    struct sCase {
        const char* name;
        bool timeTrial;
        bool network;
        u32 pending;
        u32 state;
        u32 ready;
    };
    // Without a camera director or a track the intro cannot run either:
    // every case ends in its first update, which is what is checked here
    // for the wiring (the director's own end is its test's).
    const sCase cases[] = {
        {"time trial", true, false, qiClientConnection::kStateRacing, qiClientConnection::kStateIntro, 1},
        {"network", false, true, qiClientConnection::kStateRacing, qiClientConnection::kStateIntro, 1},
        {"replay", false, false, qiClientConnection::kStateReplay, qiClientConnection::kStateReplay, 0},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        tRace race;
        race->settings.time_trial = c.timeTrial ? 1 : 0;
        race->settings.online = c.network ? 1 : 0;
        // The session has loaded nothing in this test, so it is told that it has a race before the
        // intro begins.
        race->load_count = 1;
        race->BeginIntro(c.pending);
        race->Update(FsFrameTime::FromSeconds(0.02f), FsFrameTime::FromSeconds(0.02f));
        // The server is asked to start only when a race is to follow. Going on to a replay is the
        // session's own affair, so nothing is sent.
        EXPECT_EQ(race.log.Count("ReadyToStart"), c.ready);
        // Asked once, however long the answer takes.
        race->Update(FsFrameTime::FromSeconds(0.02f), FsFrameTime::FromSeconds(0.02f));
        EXPECT_EQ(race.log.Count("ReadyToStart"), c.ready);
        if (c.pending == qiClientConnection::kStateReplay) {
            // Without a recording the replay has nothing to play: the
            // session leaves once it starts.
            EXPECT_EQ(race.log.Count("LeaveRace"), 1u);
        } else {
            // Being ready does not change the state. The session stays in the intro until the
            // server answers, and the log never does.
            EXPECT_EQ(race->state, c.state);
        }
    }
}

TEST(ClientFrameUpdate, RespawnIsAskedOnThePressEdgeOnly)
{
    tRace race(0);
    ASSERT_TRUE(race->AddLocalPlayer(true, 0, 0, "Pilot", nullptr, 1));
    qsPlayerInfo info;
    info.name = "Pilot";
    // The pilot sits in local slot 0 but is player 4 of the race, and it is the race's number that
    // the respawn request must carry.
    race->PlayerAdded(0, 0, 4, 0, info, qiPlayer::kControlHuman, qiPlayer::kStateRacing);
    race->state = qiClientConnection::kStateRacing;
    // Without a controller the pilot has nothing to send.
    race->SendLocalInputs(FsFrameTime::FromSeconds(0.02f));
    EXPECT_EQ(race.log.sent, 0u);
    qcXboxController* controller = qcXboxController::Create();
    ASSERT_NE(controller, nullptr);
    race->local_players[0].controller = controller;
    // The button goes down twice, at the second and at the sixth frame. The frames on which it is
    // merely held must not ask again, so two requests are expected from four pressed frames.
    const bool held[] = {false, true, true, true, false, true, false};
    for (bool h : held) {
        // The yoke is rebuilt on every frame, so the session has to remember for itself whether
        // the button was down the frame before.
        race->local_players[0].yoke.Reset();
        race->local_players[0].yoke.respawn.pressed = h ? 1 : 0;
        race->SendLocalInputs(FsFrameTime::FromSeconds(0.02f));
    }
    EXPECT_EQ(race.log.Count("RespawnPlayer 4"), 2u);
    // One input goes out on each of the seven frames, pressed or not.
    EXPECT_EQ(race.log.sent, 7u);
    // The controller is the test's own. It is taken off the player before it is destroyed, so that
    // the session does not stop with a pointer to it.
    race->local_players[0].controller = nullptr;
    controller->Destroy();
}

TEST(ClientRaceLoading, TheFirstDustTextureIsRenamed)
{
    struct sCase {
        std::vector<const char*> names;
        std::vector<const char*> expected;
    };
    const sCase cases[] = {
        {{"sand.fab", "track_dust_a.fab", "dusty.fab"}, {"sand.fab", "dust.fab", "dusty.fab"}},
        {{"sand.fab", "rock.fab"}, {"sand.fab", "rock.fab"}},
        {{"dust.fab"}, {"dust.fab"}},
    };
    for (const sCase& c : cases) {
        FcResourceSet* set = FcResourceSet::Create();
        ASSERT_NE(set, nullptr);
        for (const char* name : c.names) {
            fcTextureXbox* texture = fcTextureXbox::Create();
            ASSERT_NE(texture, nullptr);
            texture->SetName(name);
            FcResourcePtr held;
            held = texture;
            set->resources.Add(held);
        }
        // Needs no session: it works on the set alone. The first texture with "dust" in its name
        // becomes "dust.fab", so "track_dust_a.fab" changes while the later "dusty.fab" keeps its
        // name.
        qcClient::RenameDustTexture(*set);
        for (u32 i = 0; i < c.expected.size(); ++i) {
            EXPECT_STREQ(set->resources[i].Get()->GetName().GetChars(), c.expected[i]);
        }
        set->Destroy();
    }
}

TEST(ClientRaceViews, SplitScreenLayoutAndViewKinds)
{
    struct sCase {
        u32 players;
        std::vector<std::vector<u32>> views;  // x, y, width, height per active slot
        // One kind for each of the four slots, used or not: 0 fills the screen, 1 is full width at
        // half height, 2 is a quarter, and 3 marks a slot without a view. With three players the
        // third view takes the whole lower half, so its kind is 1.
        std::vector<u32> kinds;
    };
    const sCase cases[] = {
        {1, {{0, 0, 640, 480}}, {0, 3, 3, 3}},
        {2, {{0, 0, 640, 240}, {0, 240, 640, 240}}, {1, 1, 3, 3}},
        {3, {{0, 0, 320, 240}, {320, 0, 320, 240}, {0, 240, 640, 240}}, {2, 2, 1, 3}},
        {4, {{0, 0, 320, 240}, {320, 0, 320, 240}, {0, 240, 320, 240}, {320, 240, 320, 240}}, {2, 2, 2, 2}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.players);
        tRace race(0);
        for (u32 i = 0; i < c.players; ++i) {
            ASSERT_TRUE(race->AddLocalPlayer(true, static_cast<u8>(i), i, "Pilot", nullptr, 1));
            qsPlayerInfo info;
            race->PlayerAdded(0, static_cast<u8>(i), static_cast<u8>(i), i, info, 0, qiPlayer::kStateRacing);
        }
        race->LayoutViews();
        for (u32 i = 0; i < c.players; ++i) {
            const qsLocalPlayer::sView& view = race->local_players[i].view;
            // The extra parentheses keep the commas inside the braces from being read as separate
            // macro arguments.
            EXPECT_EQ((std::vector<u32>{view.x, view.y, view.width, view.height}), c.views[i]) << i;
            // The aspect is the same for every layout, even for a 640 by 240 view, whose own sides
            // are 8 to 3.
            EXPECT_FLOAT_EQ(view.aspect, 4.0f / 3.0f);
            EXPECT_FLOAT_EQ(view.near_distance, 0.1f);
            EXPECT_FLOAT_EQ(view.far_distance, 1000.0f);
        }
        for (u32 slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(qsViewLayout::GetViewKind(c.players, slot), c.kinds[slot]) << slot;
        }
    }
}

}  // namespace

namespace {

TEST(ClientRaceViews, EachLocalPilotGetsAVisorWhoseDropsFollowTheFirstPersonShot)
{
    // Visors are counted relative to what already lives in the process, so instances from
    // elsewhere do not upset the checks.
    const u32 before = qcVisorEffects::GetStaticClass()->GetLiveInstances();
    {
        tRace race(0);
        ASSERT_TRUE(race->AddLocalPlayer(true, 1, 1, "Pilot", nullptr, 1));
        qsPlayerInfo info;
        // Local slot 1 holds player 2 of the race. The visor is found by the local slot, while
        // DropPlayer below takes the race's number.
        race->PlayerAdded(0, 1, 2, 1, info, qiPlayer::kControlHuman, qiPlayer::kStateRacing);
        race->CreateVisorEffects();
        // Only the slot with a pilot.
        EXPECT_EQ(race->local_players[0].visor, nullptr);
        qcVisorEffects* visor = race->local_players[1].visor;
        ASSERT_NE(visor, nullptr);
        EXPECT_EQ(qcVisorEffects::GetStaticClass()->GetLiveInstances(), before + 1);
        // Made again, nothing more.
        race->CreateVisorEffects();
        EXPECT_EQ(race->local_players[1].visor, visor);
        struct sStep {
            bool firstPerson;
            const void* camera;
            bool active;
        };
        // Cameras are told apart by address alone, so two static variables serve as two different
        // cameras and their values do not matter.
        static const int kHead = 0;
        static const int kChase = 0;
        const sStep steps[] = {
            {true, &kHead, true}, {true, &kHead, true}, {false, &kChase, false}, {true, &kHead, true},
        };
        for (const sStep& step : steps) {
            // Set before each step, so that a rate of zero afterwards means this update dropped
            // it. On the second step neither the camera nor the shot changes, and the 5 must
            // survive.
            visor->rate = 5.0f;
            race->first_person[1] = step.firstPerson;
            race->view_camera[1] = step.camera;
            // Both flags are read before the update, which overwrites the remembered camera and
            // the active state they depend on.
            const bool changed = race->visor_camera[1] != step.camera;
            const bool wasActive = visor->active;
            race->UpdateVisorEffects(0.0f);
            EXPECT_EQ(visor->active, step.active);
            // Leaving the first-person shot or changing camera drops the rate.
            EXPECT_EQ(visor->rate == 0.0f, changed || (wasActive && !step.firstPerson));
            EXPECT_EQ(race->visor_camera[1], step.camera);
        }
        // A dropped player takes its visor with it.
        race->DropPlayer(2);
        EXPECT_EQ(race->local_players[1].visor, nullptr);
        EXPECT_EQ(qcVisorEffects::GetStaticClass()->GetLiveInstances(), before);
        ASSERT_TRUE(race->AddLocalPlayer(true, 0, 0, "Pilot", nullptr, 1));
        // A fresh pilot in the other slot leaves one visor alive at the end of the scope, so the
        // check after it tests that stopping the session frees it.
        race->PlayerAdded(0, 0, 3, 0, info, qiPlayer::kControlHuman, qiPlayer::kStateRacing);
        race->CreateVisorEffects();
        EXPECT_EQ(qcVisorEffects::GetStaticClass()->GetLiveInstances(), before + 1);
    }
    // Stopping the session frees the rest.
    EXPECT_EQ(qcVisorEffects::GetStaticClass()->GetLiveInstances(), before);
}

}  // namespace
