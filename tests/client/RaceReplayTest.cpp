/*
 * These tests build a small race recording in memory, push it through save, load, reversal and
 * copying, and check what comes out. RecordedRace supplies the shared fixture; Saved and Loaded
 * turn a replay into bytes and back, so a round trip needs no disk file. Damage is applied to the
 * live object before saving, or to the saved bytes by cutting them short, and Load must then
 * return null with a reason. The last two tests set apart a clone, which shares player pointers,
 * and a save copy, which has its own.
 */
#include "client/replay/qcRaceReplay.h"
#include "server/race/qcServerPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lets a unique_ptr hold objects made by Create, Clone, Load or MakeSaveCopy, releasing them
// through Destroy instead of delete.
struct ReplayDeleter {
    void operator()(qcRaceReplay* replay) const
    {
        if (replay != nullptr) {
            replay->Destroy();
        }
    }
};
using ReplayPtr = std::unique_ptr<qcRaceReplay, ReplayDeleter>;

ReplayPtr NewReplay()
{
    return ReplayPtr(static_cast<qcRaceReplay*>(qcRaceReplay::Create()));
}

// Frames lie on a straight line consistent with their velocity: at time 2.4, blade 1 sits at (10,
// 1, 72) moving 30 along z. The blade count must fit the frame's fixed blades array, as nothing
// here checks it.
qsServerKeyframe MakeFrame(float time, u8 blades)
{
    qsServerKeyframe frame;
    frame.blade_count = blades;
    frame.server_time = time;
    for (u8 b = 0; b < blades; ++b) {
        frame.blades[b].position = FcVector(10.0f * b, 1.0f, 30.0f * time);
        frame.blades[b].velocity = FcVector(0.0f, 0.0f, 30.0f);
    }
    return frame;
}

// The pid is independent of the position in the players array: after adding pids 0 and 3,
// players[1] is the one with pid 3. Only pid 0 is human.
void AddPlayer(qcRaceReplay& replay, u8 pid)
{
    qcServerPlayer* player = static_cast<qcServerPlayer*>(qcServerPlayer::Create());
    player->pid = pid;
    player->control_method = pid == 0 ? qiPlayer::kControlHuman : qiPlayer::kControlAI;
    replay.players.Add(player);
}

// A two-player race of 40 frames on "strip", the second player eliminated.
ReplayPtr RecordedRace()
{
    ReplayPtr replay = NewReplay();
    AddPlayer(*replay, 0);
    AddPlayer(*replay, 3);
    replay->initial_positions.Add(3);
    replay->initial_positions.Add(0);
    replay->track_name = "strip";
    replay->lap_count = 3;
    qsReplayPlayerPlace places[8];
    places[0] = {true, 0, 2};
    places[3] = {true, 1, 1};
    // Times run from 2.0 to 2.0 + 0.4 * 39 = 17.6, so the elimination at 14.5 set below falls
    // inside the recording.
    for (u32 i = 0; i < 40; ++i) {
        replay->data.Add(MakeFrame(2.0f + 0.4f * i, 2), places);
    }
    replay->elimination_times[3] = 14.5f;
    return replay;
}

class FrameLog : public qiReplayFrameListener {
public:
    void OnReplayFrame(const qsServerKeyframe& frame) override { times.push_back(frame.server_time); }
    std::vector<float> times;
};

// Copies into a std::vector so that tests can compare whole recordings with ==. A failed save is
// reported with EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
std::vector<u8> Saved(qcRaceReplay& replay)
{
    FcArray<u8> bytes;
    EXPECT_TRUE(replay.Save(bytes));
    return std::vector<u8>(bytes.items, bytes.items + bytes.count);
}

// Returns null when the bytes are refused, with the cause in reason. The "replay.dat" given here
// is the prefix that the damage test looks for in that text.
ReplayPtr Loaded(const std::vector<u8>& bytes, FcString& reason)
{
    return ReplayPtr(qcRaceReplay::Load(bytes.data(), static_cast<u32>(bytes.size()), "replay.dat", reason));
}

}  // namespace

TEST(RaceReplay, ANewRecordingRoundTrips)
{
    ReplayPtr replay = NewReplay();
    EXPECT_EQ(replay->data.GetGroupCount(), 500u);
    // 3000 frames over 500 groups makes six frames per group.
    EXPECT_EQ(replay->data.GetCapacity(), 3000u);
    FcString reason;
    ReplayPtr loaded = Loaded(Saved(*replay), reason);
    ASSERT_NE(loaded, nullptr) << reason.GetChars();
    EXPECT_EQ(loaded->data.GetGroupCount(), 500u);
    EXPECT_EQ(loaded->data.GetStoredCount(), 0u);
    EXPECT_EQ(loaded->data.GetWriteIndex(), 0u);
    ASSERT_EQ(loaded->elimination_times.count, 8u);
    for (float time : loaded->elimination_times) {
        // 3.4028235e38 is the largest finite float, the value a slot holds when no elimination
        // time was recorded for it.
        EXPECT_EQ(time, 3.4028235e38f);
    }
    EXPECT_EQ(loaded->players.count, 0u);
}

TEST(RaceReplay, SaveLoadSaveIsByteForByte)
{
    ReplayPtr replay = RecordedRace();
    const std::vector<u8> first = Saved(*replay);
    FcString reason;
    ReplayPtr loaded = Loaded(first, reason);
    ASSERT_NE(loaded, nullptr) << reason.GetChars();
    ASSERT_EQ(loaded->players.count, 2u);
    EXPECT_EQ(loaded->players[1]->pid, 3);
    EXPECT_EQ(loaded->players[1]->control_method, qiPlayer::kControlAI);
    ASSERT_EQ(loaded->initial_positions.count, 2u);
    EXPECT_EQ(loaded->initial_positions[0], 3);
    EXPECT_STREQ(loaded->track_name.GetChars(), "strip");
    EXPECT_EQ(loaded->lap_count, 3);
    // The 40 Add calls leave 41 stored frames, and the write index agrees. The reversal test
    // depends on this count too.
    EXPECT_EQ(loaded->data.GetStoredCount(), 41u);
    EXPECT_EQ(loaded->data.GetWriteIndex(), 41u);
    EXPECT_FLOAT_EQ(loaded->data.GetEarliestTime(), 2.0f);
    EXPECT_EQ(loaded->elimination_times[3], 14.5f);
    // Comparing the second save with the first also covers saved fields that have no check of
    // their own above.
    EXPECT_EQ(Saved(*loaded), first);
}

TEST(RaceReplay, DamagedRecordingsAreRefusedWithTheFileAndReason)
{
    struct Case {
        const char* what;
        // The lambdas below capture nothing, which is what lets them convert to this plain
        // function pointer.
        void (*damage)(qcRaceReplay&);
    };
    const Case cases[] = {
        {"player index beyond the slots", [](qcRaceReplay& r) { r.players[1]->pid = 8; }},
        {"group count other than the ring's", [](qcRaceReplay& r) { r.data = qsReplayFrameRing(8, 499); }},
    };
    for (const Case& c : cases) {
        ReplayPtr replay = RecordedRace();
        // The damaged replay still has to save successfully, so the refusal comes from Load.
        c.damage(*replay);
        FcString reason;
        ReplayPtr loaded = Loaded(Saved(*replay), reason);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loaded, nullptr);
        // rfind with start position 0 can match only at the beginning, so this is a starts-with
        // test.
        EXPECT_EQ(std::string(reason.GetChars()).rfind("replay.dat: ", 0), 0u) << reason.GetChars();
    }
    // Cut short anywhere, nothing half-loaded comes back.
    const std::vector<u8> whole = Saved(*RecordedRace());
    // The cuts cover an empty buffer, the first 8 bytes, half the recording and everything but the
    // last byte.
    for (size_t size : {size_t(0), size_t(8), whole.size() / 2, whole.size() - 1}) {
        FcString reason;
        ReplayPtr loaded = Loaded(std::vector<u8>(whole.begin(), whole.begin() + size), reason);
        EXPECT_EQ(loaded, nullptr) << size;
        EXPECT_NE(reason.GetLength(), 0u);
    }
}

TEST(RaceReplay, EliminationTimesAreOnePerPlayerSlotAfterLoading)
{
    // Too few times are padded and too many are dropped. With 3 stored, slots 0 to 2 load as 1, 2
    // and 3 and the other five get the largest float; with 12 stored, only the first eight
    // survive.
    for (u32 stored : {0u, 3u, 12u}) {
        ReplayPtr replay = RecordedRace();
        replay->elimination_times.count = 0;
        for (u32 i = 0; i < stored; ++i) {
            replay->elimination_times.Add(1.0f + i);
        }
        FcString reason;
        ReplayPtr loaded = Loaded(Saved(*replay), reason);
        ASSERT_NE(loaded, nullptr) << reason.GetChars();
        ASSERT_EQ(loaded->elimination_times.count, 8u) << stored;
        for (u32 i = 0; i < 8; ++i) {
            EXPECT_EQ(loaded->elimination_times[i], i < stored ? 1.0f + i : 3.4028235e38f);
        }
    }
}

TEST(RaceReplay, ReverseDirectionTogglesBothFlagsAndMirrorsTheClock)
{
    ReplayPtr replay = RecordedRace();
    FrameLog log;
    replay->data.SetListener(&log);
    qsServerKeyframe frame;
    // Drains the recording so the cursor stands at its end; the log is cleared before the reversal
    // so that only frames delivered by the turn are counted.
    while (replay->data.ReadNext(frame, nullptr, true)) {
    }
    ASSERT_EQ(replay->data.GetReadIndex(), 41u);  // one past the newest frame
    int mirrored = 0;
    // The context pointer carries the counter, so each ReverseDirection call can be shown to run
    // the callback exactly once.
    auto mirror = [](void* context) { ++*static_cast<int*>(context); };
    // At the end, turning round reads five frames back from the newest.
    log.times.clear();
    replay->ReverseDirection(mirror, &mirrored);
    EXPECT_FALSE(replay->IsForward());
    EXPECT_FALSE(replay->data.IsForward());
    EXPECT_EQ(log.times.size(), 5u);
    EXPECT_FLOAT_EQ(log.times.front(), 2.0f + 0.4f * 39);
    // The cursor was at 41, so the turn delivers frames 40, 39, 38, 37 and 36, newest first, and
    // stops at 35.
    EXPECT_EQ(replay->data.GetReadIndex(), 35u);
    EXPECT_EQ(mirrored, 1);
    // Forward again: five frames on from the cursor.
    replay->ReverseDirection(mirror, &mirrored);
    EXPECT_TRUE(replay->IsForward() && replay->data.IsForward());
    EXPECT_EQ(replay->data.GetReadIndex(), 40u);

    // A recording at its start turned backward: nothing to deliver, yet both
    // flags turn and so does the clock.
    ReplayPtr fresh = RecordedRace();
    FrameLog none;
    fresh->data.SetListener(&none);
    int freshMirrored = 0;
    fresh->ReverseDirection(mirror, &freshMirrored);
    EXPECT_TRUE(none.times.empty());
    EXPECT_FALSE(fresh->IsForward());
    EXPECT_FALSE(fresh->data.IsForward());
    EXPECT_EQ(fresh->data.GetReadIndex(), 0u);
    EXPECT_EQ(freshMirrored, 1);
}

TEST(RaceReplay, ACopySharesThePlayersAndLeavesThemToTheOriginal)
{
    ReplayPtr replay = RecordedRace();
    ReplayPtr copy(static_cast<qcRaceReplay*>(replay->Clone()));
    ASSERT_NE(copy, nullptr);
    // This compares pointers, not contents: a clone refers to the same player objects, so
    // destroying it must leave them intact.
    EXPECT_EQ(copy->players[0], replay->players[0]);
    EXPECT_EQ(copy->data.GetStoredCount(), 41u);
    copy.reset();
    // Still alive: the sanitizer build would catch a use after free.
    EXPECT_EQ(replay->players[1]->pid, 3);
}

// The copy a replay save keeps outlives the recording it came from: its
// players are its own, and it stores what the original stored. The save's
// header holds the figures the replay lists show.
TEST(RaceReplay, ASaveCopyOwnsItsPlayersAndOutlivesTheRecording)
{
    ReplayPtr replay = RecordedRace();
    // The bytes, header and span are all taken before replay.reset(), since the recording cannot
    // be consulted afterwards.
    const std::vector<u8> original = Saved(*replay);
    FcString reason;
    ReplayPtr copy(replay->MakeSaveCopy(reason));
    ASSERT_NE(copy, nullptr) << reason.GetChars();
    ASSERT_EQ(copy->players.count, 2u);
    EXPECT_NE(copy->players[0], replay->players[0]);
    const qcGUIStorage::qsReplayHeader header = replay->GetSaveHeader();
    const float span = replay->data.GetLatestTime() - replay->data.GetEarliestTime();
    replay.reset();
    // Read after the original went: the sanitizer build catches a shared
    // player or frame.
    EXPECT_EQ(copy->players[1]->pid, 3);
    EXPECT_EQ(Saved(*copy), original);
    EXPECT_EQ(header.kind, qcGUIStorage::kHeaderReplay);
    EXPECT_STREQ(header.track.GetChars(), "strip");
    // The fixture spans 17.6 - 2.0 = 15.6 seconds, so this guards against comparing the header
    // with a span that is itself zero.
    EXPECT_GT(span, 15.0f);
    EXPECT_FLOAT_EQ(header.span, span);
    EXPECT_EQ(header.laps, 3u);
    EXPECT_EQ(header.players, 2u);
}
