// The event-driven director of replays: events found between recorded
// frames and merged, the blades whose events count, the choice of the
// pending event, the scan's frame count, and the trails at fast playback.
#include "cameras/items/qcFixedCam.h"
#include "cameras/items/qcGeneratedCam.h"
#include "graphics/camera/FsCameraFrame.h"
#include "sim/ai/qcAISegment.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "tests/cameras/CameraTestSupport.h"
#include "tests/cameras/DirectorTestSupport.h"
#include "tests/sim/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace {

using Frame = RecordedFrames::Frame;

// Frames of a race of count blades, time step apart; blade i in place i+1
// on lap 0, at x = 1000 i.
std::vector<Frame> RecordRace(u32 frames, u32 blades, float step)
{
    std::vector<Frame> out(frames);
    for (u32 f = 0; f < frames; ++f) {
        out[f].keyframe.blade_count = static_cast<u8>(blades);
        out[f].keyframe.server_time = static_cast<float>(f) * step;
        for (u32 b = 0; b < blades; ++b) {
            out[f].keyframe.blades[b].position = {1000.0f * static_cast<float>(b), 0.0f, 0.0f};
            out[f].records[b].race_position = b + 1;
        }
    }
    return out;
}

// The five fixed track cameras the random track shots need, in a scene
// root the caller destroys.
FcSceneNode* AddTrackCameras(StagedDirector& director)
{
    FcSceneNode* root = FcSceneNode::Create();
    for (const char* name : {"CAM_FlyOver", "CAM_NoseCross", "CAM_BackCross", "CAM_FlySide", "CAM_LeftShoulder"}) {
        qcFixedCam* camera = qcFixedCam::Create();
        camera->SetName(FcString(name));
        FiSceneNode::AddItem(root, camera);
        director.track_cameras.Set(camera->type, camera);
    }
    return root;
}

// At track time t, with the running shot past its five seconds: the
// director starts a new random shot.
void StartNextShotAt(StagedDirector& director, float t)
{
    director.track_time = t;
    director.shot_state.elapsed = 6.0f;
    const float frame[] = {0.0f};
    director.UpdateEventDriven(frame, director.shot_state, &director);
}

} // namespace

TEST(ReplayEvents, OvertakesOfOneBladeCloserThanThreeSecondsAreOneEvent)
{
    const struct Case {
        float gap;
        u32 events;
    } cases[] = {{2.9f, 1}, {3.1f, 2}};
    for (const Case& c : cases) {
        FcArray<qsReplayEvent> events;
        qsServerKeyframe before;
        qsServerKeyframe after;
        qsReplayRaceRecord third{3, 0, 0};
        qsReplayRaceRecord second{2, 0, 0};
        after.server_time = 10.0f;
        qcCameraDirector::DetectBladeEvents(1, 0, before, after, third, second, 3, events, true);
        after.server_time = 10.0f + c.gap;
        qcCameraDirector::DetectBladeEvents(1, 0, before, after, third, second, 3, events, true);
        ASSERT_EQ(events.count, c.events) << c.gap;
        EXPECT_EQ(events[0].kind, u32(qsReplayEvent::kOvertake));
        EXPECT_EQ(events[0].time, 8.0f);  // less the lead time of 2
        EXPECT_EQ(events[0].blade, 1);
        EXPECT_EQ(events[0].other, 0);
    }
}

TEST(ReplayEvents, EachKindIsFoundFromItsChange)
{
    const struct Case {
        const char* what;
        qsReplayRaceRecord was;
        qsReplayRaceRecord now;
        u32 gesture;
        u32 power;
        u32 flags;
        std::vector<u32> kinds;
    } cases[] = {
        {"overtake", {3, 0, 0}, {2, 0, 0}, 0, 0, 0, {qsReplayEvent::kOvertake}},
        {"takes the lead", {2, 0, 0}, {1, 0, 0}, 0, 0, 0, {qsReplayEvent::kLeaderChange}},
        {"lap", {2, 0, 0}, {2, 1, 0}, 0, 0, 0, {qsReplayEvent::kCompletedLap}},
        {"win", {1, 2, 0}, {1, 3, 0}, 0, 0, 0, {qsReplayEvent::kWin}},
        {"last lap not first", {2, 2, 0}, {2, 3, 0}, 0, 0, 0, {}},
        {"gesture", {2, 0, 0}, {2, 0, 0}, 3, 0, 0, {qsReplayEvent::kGesture}},
        {"slam right", {2, 0, 0}, {2, 0, 0}, 0, 3, 0, {qsReplayEvent::kPowerSlamRight}},
        {"collision", {2, 0, 0}, {2, 0, 1}, 0, 0, 0, {qsReplayEvent::kCollision}},
        {"destroyed", {2, 0, 0}, {2, 0, 0}, 0, 0, 1u << 4, {qsReplayEvent::kDestroyed}},
    };
    for (const Case& c : cases) {
        FcArray<qsReplayEvent> events;
        qsServerKeyframe before;
        qsServerKeyframe after;
        after.server_time = 20.0f;
        after.blades[0].gesture = c.gesture;
        after.blades[0].power_move = c.power;
        after.blades[0].flags.bits = c.flags;
        after.blades[0].accurate_event_timestamp = 19.5f;
        qcCameraDirector::DetectBladeEvents(0, -1, before, after, c.was, c.now, 3, events, true);
        ASSERT_EQ(events.count, c.kinds.size()) << c.what;
        for (u32 i = 0; i < events.count; ++i) {
            EXPECT_EQ(events[i].kind, c.kinds[i]) << c.what;
            EXPECT_EQ(events[i].other, 0) << c.what;  // none given: itself
            // The accurate kinds take the blade's own timestamp.
            const bool accurate = c.gesture != 0 || c.power != 0 || c.flags != 0;
            EXPECT_FLOAT_EQ(events[i].time, (accurate ? 19.5f : 20.0f) - qsReplayEvent::LeadTime(c.kinds[i]))
                << c.what;
        }
    }
}

TEST(ReplayEvents, ComputerBladeFarFromHumansRecordsOnlyWinAndDestroyed)
{
    // Humans 0 and 1 side by side, the computer 2 far off. The computer
    // overtakes, wins its last lap and is destroyed in one step.
    StagedDirector director;
    DirectedBlade blades[3];
    director.SetPlayers({&blades[0], &blades[1], &blades[2]}, {0, 0, 2});
    RecordedFrames recording;
    recording.frames = RecordRace(3, 3, 0.4f);
    for (Frame& f : recording.frames) {
        f.keyframe.blades[1].position = {10.0f, 0.0f, 0.0f};
        f.keyframe.blades[2].position = {5000.0f, 0.0f, 0.0f};
    }
    recording.laps = 3;
    recording.frames[1].records[2] = {3, 2, 0};
    recording.frames[2].records[2] = {1, 3, 1};
    recording.frames[2].keyframe.blades[2].flags.bits = 1u << 4;
    // A human overtake at the same step is kept.
    recording.frames[2].records[1] = {1, 0, 0};
    director.source = &recording;
    director.ScanReplayForEvents(9.0f);
    std::vector<std::pair<u8, u32>> found;
    for (const qsReplayEvent& e : director.events) {
        found.emplace_back(e.blade, e.kind);
    }
    const std::vector<std::pair<u8, u32>> expected = {
        {1, qsReplayEvent::kLeaderChange}, {2, qsReplayEvent::kWin}, {2, qsReplayEvent::kDestroyed}};
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(recording.read, 0u);  // the read position is restored
    EXPECT_EQ(director.next_event, 0);
}

TEST(ReplayEvents, ScanCountsFramesBySampleRateAndSkipsWithoutOne)
{
    const struct Case {
        float rate;
        u32 reads;
    } cases[] = {{0.4f, 23}, {1.0f, 10}, {0.0f, 0}, {-1.0f, 0}};
    for (const Case& c : cases) {
        StagedDirector director;
        RecordedFrames recording;
        recording.frames = RecordRace(100, 1, 0.4f);
        recording.sample_rate = c.rate;
        director.source = &recording;
        director.ScanReplayForEvents(9.0f);
        EXPECT_EQ(recording.reads, c.reads) << c.rate;
    }
}

TEST(ReplayEvents, PendingOvertakeGivesWayOnlyToALeaderChangeInsideItsWindow)
{
    const struct Case {
        float leader_time;
        s32 pending_kind;
    } cases[] = {{12.0f, qsReplayEvent::kLeaderChange}, {15.0f, qsReplayEvent::kOvertake}};
    for (const Case& c : cases) {
        StagedDirector director;
        DirectedBlade blades[2];
        director.SetPlayers({&blades[0], &blades[1]}, {2, 2});
        ASSERT_FLOAT_EQ(director.lists[12].total_duration, 3.0f);
        RecordedFrames recording;
        director.source = &recording;
        director.playback_time = 5.0f;
        director.events.Add(qsReplayEvent{10.0f, qsReplayEvent::kOvertake, 1, 0});
        director.next_event = 0;
        EXPECT_FALSE(director.UpdateEventSchedule());
        ASSERT_EQ(director.pending_kind, s32(qsReplayEvent::kOvertake));
        EXPECT_EQ(director.pending_priority, 30u);
        director.events.Add(qsReplayEvent{c.leader_time, qsReplayEvent::kLeaderChange, 0, 1});
        EXPECT_FALSE(director.UpdateEventSchedule());
        EXPECT_EQ(director.pending_kind, c.pending_kind) << c.leader_time;
        // Once its time has passed the pending event is due.
        director.playback_time = director.pending_time + 0.1f;
        EXPECT_TRUE(director.UpdateEventSchedule());
    }
}

TEST(ReplayEvents, FastPlaybackStopsTheCuttingAndTheTrailsOnce)
{
    StagedDirector director;
    RecordedFrames recording;
    director.source = &recording;
    director.manual_replay = 0;
    const float frame[] = {1.0f / 60.0f};
    const struct Case {
        float speed;
        std::vector<bool> switches;
        u8 fast;
    } cases[] = {
        {4.0f, {false}, 1},
        {4.0f, {false}, 1},
        {1.0f, {false, true}, 0},
        {1.0f, {false, true}, 0},
    };
    qsShotState& state = director.shot_state;
    state.mode = director.mode = qcCameraDirector::kEventDriven;
    for (const Case& c : cases) {
        recording.previous_speed = recording.speed;
        recording.speed = c.speed;
        director.UpdateEventDriven(frame, state, &director);
        EXPECT_EQ(director.trail_switches, c.switches) << c.speed;
        EXPECT_EQ(director.fast_playback, c.fast) << c.speed;
    }
}

TEST(ReplayEvents, EarlyInARecordingBladeShotsComeFromThePreLiftOffList)
{
    StagedDirector director;
    DirectedBlade blades[2];
    director.SetPlayers({&blades[0], &blades[1]}, {0, 2});
    FcSceneNode* root = AddTrackCameras(director);
    RecordedFrames recording;
    recording.earliest = 100.0f;
    director.source = &recording;
    const struct Case {
        float playback_time;
        bool early;
    } cases[] = {{101.0f, true}, {110.0f, false}};
    RestartRandom(11);
    for (const Case& c : cases) {
        director.playback_time = c.playback_time;
        std::set<s32> lists;
        for (int i = 0; i < 40; ++i) {
            director.shot_state.Reset();
            director.shot_state.mode = director.mode = qcCameraDirector::kEventDriven;
            const float frame[] = {0.0f};
            director.UpdateEventDriven(frame, director.shot_state, &director);
            if (director.shot_state.list != -1) {
                lists.insert(director.shot_state.list);
            }
        }
        // Track shots find no track camera here: only blade shots start.
        EXPECT_EQ(lists, c.early ? std::set<s32>{4} : std::set<s32>{3}) << c.playback_time;
    }
    root->Destroy();
}

TEST(ReplayEvents, ANewTrackClearsThePendingEvent)
{
    StagedDirector director;
    director.pending_priority = 30;
    director.pending_time = 5.0f;
    director.pending_started = 1;
    director.pending_kind = qsReplayEvent::kOvertake;
    director.next_event = 3;
    director.Attach(nullptr);
    EXPECT_EQ(director.pending_priority, 0u);
    EXPECT_EQ(director.pending_time, 0.0f);
    EXPECT_EQ(director.pending_started, 0);
    EXPECT_EQ(director.next_event, -1);
    EXPECT_EQ(director.mode, u32(qcCameraDirector::kPreRace));
}

namespace {

// A director playing a recording 50 s in, event-driven, with the track
// cameras its random track shots need.
struct ReplayShots {
    explicit ReplayShots(std::vector<qiProxy*> blades)
    {
        director.SetPlayers(blades, std::vector<u32>(blades.size(), 2));
        root = AddTrackCameras(director);
        director.source = &recording;
        director.playback_time = 50.0f;
        director.shot_state.mode = director.mode = qcCameraDirector::kEventDriven;
        RestartRandom(5);
    }
    ~ReplayShots() { root->Destroy(); }
    ReplayShots(const ReplayShots&) = delete;
    ReplayShots& operator=(const ReplayShots&) = delete;

    StagedDirector director;
    RecordedFrames recording;
    FcSceneNode* root = nullptr;
};

} // namespace

// At a recording's end every blade has finished: the random shots still
// follow one of them (a shot on none stood at the track's origin).
TEST(ReplayEvents, WithEveryBladeFinishedTheShotsStillFollowOne)
{
    DirectedBlade blades[2];
    ReplayShots replay({&blades[0], &blades[1]});
    replay.director.roster.players[0].finished = true;
    replay.director.roster.players[1].finished = true;
    for (int shot = 0; shot < 20; ++shot) {
        StartNextShotAt(replay.director, static_cast<float>(shot));
        EXPECT_NE(replay.director.shot_state.list, -1);
        EXPECT_TRUE(replay.director.shot_state.target == &blades[0] ||
                    replay.director.shot_state.target == &blades[1]);
    }
}

// Between events the followed blade holds for 30 s of track time, then
// another blade is drawn; each random shot between keeps to it.
TEST(ReplayEvents, TheFollowedBladeChangesEveryThirtySeconds)
{
    DirectedBlade blades[3];
    ReplayShots replay({&blades[0], &blades[1], &blades[2]});
    StagedDirector& director = replay.director;
    std::vector<std::pair<int, qiProxy*>> changes;
    qiProxy* followed = nullptr;
    for (int t = 0; t <= 90; ++t) {
        StartNextShotAt(director, static_cast<float>(t));
        if (director.shot_state.target != nullptr && director.shot_state.target != followed) {
            followed = director.shot_state.target;
            changes.emplace_back(t, followed);
        }
    }
    std::vector<int> times;
    for (const auto& change : changes) {
        times.push_back(change.first);
    }
    EXPECT_EQ(times, (std::vector<int>{0, 31, 62}));
    for (size_t i = 1; i < changes.size(); ++i) {
        EXPECT_NE(changes[i].second, changes[i - 1].second);
    }
}

// Two blades over (or under) the straight test track's floor (y 0, x 0..2),
// 35 units along it, in a replay whose director has the track's generated
// camera; the track is current while the rig lives.
struct TrackShotRig {
    explicit TrackShotRig(float height) : previous(qcCommonTrack::GetCurrent()), track(MakeStraightTrack(8, 1))
    {
        qcCommonTrack::SetCurrent(track);
        for (DirectedBlade& blade : blades) {
            blade.position = {1.0f, height, 35.0f};
            blade.cursor.p_segment = track->segments[3]->GetFirstAISegment();
            blade.cursor.t = 0.5f;
            blade.cursor.lap_distance = 35.0f * TrackDistanceScale;
        }
        replay = std::make_unique<ReplayShots>(std::vector<qiProxy*>{&blades[0], &blades[1]});
        generated = qcGeneratedCam::Create();
        generated->SetName(FcString(qcGeneratedCam::kTrackName));
        FiSceneNode::AddItem(replay->root, generated);
        replay->director.track_cameras.Set(generated->type, generated);
    }
    ~TrackShotRig()
    {
        replay.reset();
        qcCommonTrack::SetCurrent(previous);
        track->Destroy();
    }
    TrackShotRig(const TrackShotRig&) = delete;
    TrackShotRig& operator=(const TrackShotRig&) = delete;

    qcCommonTrack* previous;
    qcCommonTrack* track;
    DirectedBlade blades[2];
    std::unique_ptr<ReplayShots> replay;
    qcGeneratedCam* generated = nullptr;
};

// A random track shot whose eye the track hides its blade from gives way to
// another track shot, and when none sees it, to the blade's own cameras: a
// blade over the floor is in sight of every track shot, one under it of
// none.
TEST(ReplayEvents, RandomTrackShotsKeepTheirBladeInSight)
{
    const struct Case {
        float height;
        std::set<s32> lists;
    } cases[] = {{0.5f, {3, 5}}, {-2.0f, {3}}};
    for (const Case& c : cases) {
        TrackShotRig rig(c.height);
        std::set<s32> lists;
        for (int shot = 0; shot < 40; ++shot) {
            StartNextShotAt(rig.replay->director, static_cast<float>(shot));
            lists.insert(rig.replay->director.shot_state.list);
        }
        EXPECT_EQ(lists, c.lists) << "blade at height " << c.height;
    }
}

// After the finish, a track shot whose blade the track hides for over half
// a second is over: the list moves on to its next shot.
TEST(ReplayEvents, AfterTheFinishATrackShotOnAHiddenBladeMovesOn)
{
    TrackShotRig rig(-2.0f);
    StagedDirector& director = rig.replay->director;
    director.shot_state.mode = director.mode = qcCameraDirector::kPostRace;
    // A generated shot of the track on the blade (list 5, shot 1).
    ASSERT_TRUE(director.shot_state.StartShot(5, 1, &rig.blades[0], &rig.blades[0], &director, false));
    ASSERT_EQ(director.shot_state.camera, rig.generated);
    const float frame[] = {0.08f};
    FsCameraFrame view;
    std::vector<s32> shots;
    for (int i = 0; i < 10; ++i) {
        director.UpdateView(frame, 0, nullptr, view);
        shots.push_back(director.shot_state.shot);
    }
    // Hidden from the first frame: after 0.48 s it plays on, after 0.56 s
    // the next shot starts, with its own half second.
    EXPECT_EQ(shots, (std::vector<s32>{1, 1, 1, 1, 1, 1, 1, 2, 2, 2}));
}
