/*
 * Checks how a recorded race is played back: speed and direction requests, stopping at either end,
 * jumps, saving and loading, and the choice of the blade to follow. A recording is built from
 * synthetic frames, prepared for playback and then connected to a listener that keeps a copy of
 * each delivered frame. The tests compare those copies, mostly by their server time, with the
 * times that went in. The listener is attached after the preparation, so the log covers only the
 * reads under test.
 */
#include "client/replay/qcRaceReplay.h"
#include "client/replay/qiReplayFrameListener.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class FrameLog : public qiReplayFrameListener {
public:
    void OnReplayFrame(const qsServerKeyframe& frame) override { frames.push_back(frame); }
    std::vector<qsServerKeyframe> frames;
};

// Three blades stand 5 apart in x and move along z at 20 per second. Position and velocity agree
// with each other: at 0.5 s z is 10, and 0.4 s later it is 18.
qsServerKeyframe MakeFrame(float time)
{
    qsServerKeyframe frame;
    frame.blade_count = 3;
    frame.server_time = time;
    for (u8 b = 0; b < 3; ++b) {
        frame.blades[b].position = FcVector(5.0f * b, 0.0f, 20.0f * time);
        frame.blades[b].velocity = FcVector(0.0f, 0.0f, 20.0f);
    }
    return frame;
}

struct Recording {
    qcRaceReplay* replay = static_cast<qcRaceReplay*>(qcRaceReplay::Create());
    FrameLog log;
    explicit Recording(u32 frames, float start = 0.5f)
    {
        qsReplayPlayerPlace places[8];
        for (u32 p = 0; p < 3; ++p) {
            places[p] = {true, 0, p + 1};
        }
        for (u32 i = 0; i < frames; ++i) {
            replay->data.Add(MakeFrame(start + 0.4f * i), places);
        }
    }
    // The body runs before the members are destroyed, so the log is still there while the replay
    // that may point to it goes away.
    ~Recording() { replay->Destroy(); }
    // Playback feeds the log instead of a session.
    void Listen() { replay->data.SetListener(&log); }
};

}  // namespace

TEST(ReplayPlayback, SpeedRequestsReverseOnlyOnASignChangeAndMuteAwayFromOne)
{
    Recording rec(30);
    rec.replay->PrepareLoadedPlayback();
    rec.Listen();
    struct Step {
        float request;
        bool forward;
        float speed;
        qcRaceReplay::SoundChange sound;
    };
    // The steps build on each other. The sign of a request sets the direction and its size the
    // speed. Zero has no sign to act on and keeps the direction, and asking for the same speed
    // again leaves the sound alone.
    const Step steps[] = {
        {1.0f, true, 1.0f, qcRaceReplay::kSoundUnchanged},
        {4.0f, true, 4.0f, qcRaceReplay::kSoundMute},
        {-4.0f, false, 4.0f, qcRaceReplay::kSoundMute},  // FF to RW: reversed once
        {-4.0f, false, 4.0f, qcRaceReplay::kSoundUnchanged},
        {1.0f, true, 1.0f, qcRaceReplay::kSoundRestore},  // RW to play: reversed again
        {0.0f, true, 0.0f, qcRaceReplay::kSoundMute},     // paused
        {1.0f, true, 1.0f, qcRaceReplay::kSoundRestore},
    };
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(step++);
        EXPECT_EQ(rec.replay->RequestPlaybackSpeed(s.request), s.sound);
        EXPECT_EQ(rec.replay->IsForward(), s.forward);
        EXPECT_EQ(rec.replay->data.IsForward(), s.forward);
        EXPECT_EQ(rec.replay->playback_speed, s.speed);
    }
}

TEST(ReplayPlayback, RewindStopsAtTheStartAndPlayRunsForwardAgain)
{
    Recording rec(12);
    rec.replay->PrepareLoadedPlayback();
    rec.Listen();
    qsServerKeyframe frame;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(rec.replay->data.ReadNext(frame, nullptr, true));
    }
    rec.replay->RequestPlaybackSpeed(-4.0f);
    // Reads backwards until nothing is left; the last frame delivered is the lead-in, one second
    // before the first recorded time: 0.5 - 1.0 = -0.5.
    while (rec.replay->data.ReadPrevious(nullptr, true)) {
    }
    EXPECT_EQ(rec.replay->data.GetReadState(), qsReplayFrameRing::kAtStart);
    EXPECT_FLOAT_EQ(rec.log.frames.back().server_time, -0.5f);  // the lead-in
    rec.replay->RequestPlaybackSpeed(1.0f);
    EXPECT_TRUE(rec.replay->data.IsForward());
    // Counted after the change of direction, which can deliver frames by itself, so that the
    // growth below comes from ReadNext alone.
    const size_t before = rec.log.frames.size();
    EXPECT_TRUE(rec.replay->data.ReadNext(frame, nullptr, true));
    EXPECT_GT(rec.log.frames.size(), before);
    EXPECT_GT(rec.log.frames.back().server_time, -0.5f);
}

TEST(ReplayPlayback, PlaybackDeliversWhatDecodingTheRingGives)
{
    Recording rec(40);
    FcArray<u8> bytes;
    ASSERT_TRUE(rec.replay->Save(bytes));
    FcString reason;
    qcRaceReplay* loaded = qcRaceReplay::Load(bytes.items, bytes.count, "replay.dat", reason);
    ASSERT_NE(loaded, nullptr) << reason.GetChars();
    loaded->PrepareLoadedPlayback();
    FrameLog played;
    loaded->data.SetListener(&played);
    qsServerKeyframe frame;
    while (loaded->data.ReadNext(frame, nullptr, true)) {
    }
    // The log is a separate object holding copies, so the loaded replay can go before the
    // comparison.
    loaded->Destroy();
    // The 40 recorded frames and the lead-in.
    ASSERT_EQ(played.frames.size(), 41u);
    for (u32 i = 0; i < played.frames.size(); ++i) {
        qsServerKeyframe direct;
        // Groups hold six frames each, so frame 40 is number 4 in group 6. The lead-in has index 0
        // in both recordings, which lets the same index serve for both.
        rec.replay->data.DecodeFrame(rec.replay->data.GetGroup(i / 6), direct, i % 6, nullptr);
        EXPECT_EQ(played.frames[i], direct) << i;
    }
}

TEST(ReplayPlayback, TheLastRaceIsPlayedOnlyWhenSomethingWasRecorded)
{
    // Without frames there is nothing to extend, so the call refuses and must not add a lead-in or
    // a closing frame.
    Recording empty(0);
    EXPECT_FALSE(empty.replay->PrepareLastRacePlayback());
    EXPECT_EQ(empty.replay->data.GetStoredCount(), 0u);

    Recording rec(10);
    ASSERT_TRUE(rec.replay->PrepareLastRacePlayback());
    // One more frame a second past the end, read from the start forward.
    EXPECT_EQ(rec.replay->data.GetStoredCount(), 12u);
    // The last recorded frame is at 0.5 + 3.6 = 4.1 s, so the added one is at 5.1 s. With the
    // lead-in that makes 12 stored frames.
    EXPECT_FLOAT_EQ(rec.replay->data.GetLastFrame().server_time, 0.5f + 0.4f * 9 + 1.0f);
    EXPECT_EQ(rec.replay->data.GetReadIndex(), 0u);
    EXPECT_EQ(rec.replay->data.GetReadState(), qsReplayFrameRing::kAtStart);
    EXPECT_TRUE(rec.replay->data.IsForward());
}

TEST(ReplayPlayback, JumpsReadFourFramesAwayFromTheEndJumpedTo)
{
    Recording rec(20);
    rec.replay->PrepareLoadedPlayback();
    rec.Listen();
    // Jumping to the end leaves playback running backwards, so the four frames come newest first:
    // 8.1, 7.7, 7.3 and 6.9 s.
    rec.replay->JumpToEnd();
    EXPECT_FALSE(rec.replay->IsForward());
    ASSERT_EQ(rec.log.frames.size(), 4u);
    EXPECT_FLOAT_EQ(rec.log.frames[0].server_time, 0.5f + 0.4f * 19);
    EXPECT_FLOAT_EQ(rec.log.frames[3].server_time, 0.5f + 0.4f * 16);
    rec.log.frames.clear();
    rec.replay->JumpToStart();
    EXPECT_TRUE(rec.replay->IsForward());
    // Turning round delivers up to five frames, then the jump's four.
    ASSERT_GE(rec.log.frames.size(), 4u);
    // Counting from the back of the log skips the frames delivered by turning round, whose number
    // varies. The jump's own four are -0.5, 0.5, 0.9 and 1.3 s.
    const size_t n = rec.log.frames.size();
    EXPECT_FLOAT_EQ(rec.log.frames[n - 4].server_time, -0.5f);
    EXPECT_FLOAT_EQ(rec.log.frames[n - 1].server_time, 0.5f + 0.4f * 2);
}

TEST(ReplayPlayback, IntroSkipAndFollowing)
{
    EXPECT_FALSE(qcRaceReplay::SkipsIntro(0.0f));
    // Exactly 5.0 still shows the intro; the limit itself is not part of the range that skips it.
    EXPECT_FALSE(qcRaceReplay::SkipsIntro(5.0f));
    EXPECT_TRUE(qcRaceReplay::SkipsIntro(5.5f));

    struct Case {
        u32 current;
        u32 racing;
        bool followable[8];
        u32 next;
    };
    // The search goes upwards from the current player, wraps at the racing count and ends at the
    // current player if it finds no other. With a count of 0 it has to return the current player
    // without wrapping, since a remainder by zero is undefined.
    const Case cases[] = {
        {0, 4, {1, 1, 1, 1}, 1},
        {3, 4, {1, 1, 1, 1}, 0},  // wraps
        {0, 4, {1, 0, 0, 1}, 3},  // eliminated blades are passed over
        {1, 4, {0, 1, 0, 0}, 1},  // nobody else: stays
        {2, 0, {}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qcRaceReplay::NextFollowedPlayer(c.current, c.racing, c.followable), c.next) << c.current;
    }
}
