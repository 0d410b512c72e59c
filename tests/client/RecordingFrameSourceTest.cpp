// The recording as the event-driven cameras read ahead in it: frames with
// their places and laps in the playing direction, nothing reaching the
// session, the cursor and its end mark as the scan found them.
#include "client/replay/qcRaceReplay.h"
#include "client/replay/qcRecordingFrameSource.h"
#include "client/replay/qiReplayFrameListener.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CountingListener : public qiReplayFrameListener {
public:
    void OnReplayFrame(const qsServerKeyframe&) override { ++frames; }
    u32 frames = 0;
};

// A recording of two blades over count frames 0.4 s apart from 10 s: blade 1
// passes blade 0 at frame 3 and completes a lap at frame 4.
void Record(qcRaceReplay& recording, u32 count)
{
    recording.lap_count = 3;
    for (u32 f = 0; f < count; ++f) {
        qsServerKeyframe frame;
        frame.blade_count = 2;
        frame.server_time = 10.0f + 0.4f * static_cast<float>(f);
        qsReplayPlayerPlace places[qsReplayFrameRing::kPlayerSlots];
        for (u32 b = 0; b < 2; ++b) {
            frame.blades[b].position = FcVector(10.0f * b, 0.0f, 20.0f * static_cast<float>(f));
            places[b].present = true;
            places[b].lap_count = b == 1 && f >= 4 ? 1 : 0;
            places[b].overall_position = f >= 3 ? 2 - b : b + 1;
        }
        recording.data.Add(frame, places);
    }
}

} // namespace

TEST(RecordingFrameSource, ReadsAheadWithPlacesAndLapsAndPutsTheCursorBack)
{
    qcRaceReplay recording;
    Record(recording, 8);
    recording.PrepareLoadedPlayback();
    CountingListener listener;
    recording.data.SetListener(&listener);
    qcRecordingFrameSource source;
    source.Set(&recording, 0.4f);
    EXPECT_EQ(source.GetLapCount(), 3u);
    EXPECT_EQ(source.GetSampleRate(), 0.4f);
    EXPECT_FALSE(source.IsPlayingBackwards());
    EXPECT_FLOAT_EQ(source.GetEarliestTime(), 10.0f);

    const u32 start = source.GetReadPosition();
    const u8 state = recording.data.GetReadState();
    std::vector<float> times;
    std::vector<u32> places;
    std::vector<u32> laps;
    qsServerKeyframe frame;
    qsReplayRaceRecord records[qsServerKeyframe::kMaxBlades];
    while (source.ReadFrame(frame, records)) {
        times.push_back(frame.server_time);
        places.push_back(records[1].race_position);
        laps.push_back(records[1].lap);
        ASSERT_LT(times.size(), 20u) << "the read ran past the recording's end";
    }
    // The lead-in a second early, then every recorded frame once, up to the
    // newest and no further.
    ASSERT_EQ(times.size(), 9u);
    EXPECT_FLOAT_EQ(times.front(), 9.0f);
    EXPECT_FLOAT_EQ(times.back(), 12.8f);
    EXPECT_EQ(places, (std::vector<u32>{2, 2, 2, 2, 1, 1, 1, 1, 1}));
    EXPECT_EQ(laps, (std::vector<u32>{0, 0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(listener.frames, 0u);
    source.SetReadPosition(start);
    EXPECT_EQ(recording.data.GetReadIndex(), start);
    EXPECT_EQ(recording.data.GetReadState(), state);
    recording.data.SetListener(nullptr);
}

TEST(RecordingFrameSource, ReadsBackwardWhenTheRecordingPlaysBackward)
{
    qcRaceReplay recording;
    Record(recording, 8);
    recording.PrepareLoadedPlayback();
    qcRecordingFrameSource source;
    source.Set(&recording, 0.4f);
    qsServerKeyframe frame;
    qsReplayRaceRecord records[qsServerKeyframe::kMaxBlades];
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(source.ReadFrame(frame, records));
    }
    recording.data.SetForward(false);
    EXPECT_TRUE(source.IsPlayingBackwards());
    std::vector<float> times;
    while (source.ReadFrame(frame, records) && times.size() < 20) {
        times.push_back(frame.server_time);
    }
    ASSERT_FALSE(times.empty());
    EXPECT_GT(times.front(), times.back());
    EXPECT_LE(times.back(), 10.0f);
}

TEST(RecordingFrameSource, WithoutARecordingNothingIsRead)
{
    qcRecordingFrameSource source;
    qsServerKeyframe frame;
    qsReplayRaceRecord records[qsServerKeyframe::kMaxBlades];
    EXPECT_FALSE(source.ReadFrame(frame, records));
    EXPECT_EQ(source.GetPlaybackSpeed(), 0.0f);
    EXPECT_EQ(source.GetLapCount(), 0u);
    EXPECT_EQ(source.GetReadPosition(), 0u);
    source.SetReadPosition(3);
}
