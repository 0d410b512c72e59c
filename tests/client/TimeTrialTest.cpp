#include "blades/qcBladeProxy.h"
#include "client/replay/qcTimeTrial.h"
#include "core/text/CrcOfName.h"

#include <gtest/gtest.h>

namespace {

qsBladeState StateAt(float z)
{
    qsBladeState state;
    state.position = FcVector(0.0f, 1.0f, z);
    state.velocity = FcVector(0.0f, 0.0f, 40.0f);
    return state;
}

// A time trial with a bare ghost proxy and no track, fed like the session
// does: a sample every 0.4 s once recording started, a lap record at each
// line crossing.
class TimeTrialTest : public testing::Test {
protected:
    void SetUp() override
    {
        trial = static_cast<qcTimeTrial*>(qcTimeTrial::Create());
        ghost = qcBladeProxy::Create();
        trial->SetGhostProxy(ghost);
    }
    void TearDown() override { trial->Destroy(); }

    // Drives one lap of the given length, ending with its lap record.
    void DriveLap(float lapTime)
    {
        qsReplayPlayerPlace places[8];
        places[0] = {true, 0, 1};
        const float start = clock;
        while (trial->IsRecordingStarted() && clock + 0.4f < start + lapTime) {
            clock += 0.4f;
            qsServerKeyframe frame;
            frame.blade_count = 1;
            frame.blades[0] = StateAt(40.0f * (clock - start));
            frame.server_time = clock;
            trial->GetRecordingRing().Add(frame, places);
        }
        clock = start + lapTime;
        trial->CompleteLap(lapTime, StateAt(0.0f), clock);
    }

    qcTimeTrial* trial = nullptr;
    qcBladeProxy* ghost = nullptr;
    float clock = 10.0f;
};

}  // namespace

TEST_F(TimeTrialTest, TheFirstLapRecordShowsNothingAndStartsRecordingAtTheLine)
{
    trial->CompleteLap(80.0f, StateAt(0.0f), 10.0f);
    EXPECT_TRUE(trial->IsRecordingStarted());
    EXPECT_FALSE(trial->IsGhostVisible());
    EXPECT_EQ(trial->GetBestLapTime(), qcTimeTrial::kNoLapTime);
    // The crossing with its lead-in one second before.
    EXPECT_EQ(trial->GetRecordingRing().GetStoredCount(), 2u);
    EXPECT_FLOAT_EQ(trial->GetRecordingRing().GetEarliestTime(), 10.0f);
}

TEST_F(TimeTrialTest, AFasterSecondLapBecomesTheGhost)
{
    DriveLap(70.0f);  // to the line: recording starts
    qsReplayFrameRing* recorded = &trial->GetRecordingRing();
    DriveLap(62.5f);
    EXPECT_TRUE(trial->IsGhostVisible());
    EXPECT_EQ(trial->GetBestLapTime(), 62.5f);
    EXPECT_EQ(&trial->GetPlayingRing(), recorded);
    EXPECT_NE(&trial->GetRecordingRing(), recorded);
    // The ghost starts the lap with four snapshots from its lead-in on.
    EXPECT_EQ(ghost->snapshots.count, 4u);
    EXPECT_EQ(trial->GetPlayingRing().GetReadIndex(), 4u);
    // The new lap's recording starts at the line.
    EXPECT_EQ(trial->GetRecordingRing().GetStoredCount(), 2u);

    // A slower lap: no swap, the ghost restarts its best lap at the line.
    qsReplayFrameRing* playing = &trial->GetPlayingRing();
    DriveLap(64.0f);
    EXPECT_EQ(&trial->GetPlayingRing(), playing);
    EXPECT_EQ(trial->GetBestLapTime(), 62.5f);
    EXPECT_EQ(trial->GetPlayingRing().GetReadIndex(), 4u);
    EXPECT_EQ(trial->GetRecordingRing().GetStoredCount(), 2u);
    EXPECT_EQ(ghost->snapshots.count, 4u);
}

TEST_F(TimeTrialTest, ALapThatOverflowedTheRingIsNeverTheGhost)
{
    DriveLap(70.0f);
    DriveLap(0.4f * 3100);  // past 3,000 samples
    EXPECT_FALSE(trial->IsGhostVisible());
    EXPECT_EQ(trial->GetBestLapTime(), qcTimeTrial::kNoLapTime);
}

TEST_F(TimeTrialTest, TheGlowIsRefreshedOnlyWhileRunningAndTheGhostLeavesAtItsLapsEnd)
{
    DriveLap(70.0f);
    DriveLap(62.5f);
    ASSERT_TRUE(trial->IsGhostVisible());
    const u32 glow = CrcOfName("glow");
    ghost->channels.Set(glow, 0.0f);
    trial->Update(true);
    EXPECT_EQ(*ghost->channels.Find(glow), 0.0f);
    trial->Update(false);
    EXPECT_EQ(*ghost->channels.Find(glow), 100.0f);

    qsServerKeyframe frame;
    while (trial->GetPlayingRing().ReadNext(frame, nullptr, true)) {
    }
    trial->Update(false);
    EXPECT_FALSE(trial->IsGhostVisible());
}
