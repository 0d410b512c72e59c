// The race operations of the server: the start line, laps and lap times,
// elimination, hot-lap targets, the finish and the early end.
#include "tests/server/ServerTestSupport.h"

#include "core/maths/FcBox.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAISegment.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/geometry/GeometryTests.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include <algorithm>
#include <cmath>
#include <vector>

class RaceServerLapTest : public RaceServerTest {
protected:
    // A race of the given players (the host's human first, then AI) that
    // has just started.
    void StartRace(u32 players, u32 laps, bool elimination = false, bool hotLap = false)
    {
        qsRaceSettings settings = Event("oval", players, laps);
        settings.elimination = elimination ? 1 : 0;
        settings.hot_lap = hotLap ? 1 : 0;
        StartHostRace(1, settings);
        common = qcCommonTrack::GetCurrent();
        line = common->ai_start_finish_z;
        length = common->ai_track_length;
        frame = FsFrameTime::FromSeconds(1.0f / 60.0f);
    }

    const qcCommonTrack* common = nullptr;
    float line = 0.0f;
    float length = 0.0f;
    FsFrameTime frame;
};

TEST_F(RaceServerLapTest, CrossingWindowAroundTheStartLine)
{
    StartRace(1, 1);
    const float window = qcServer::kCrossingWindow * TrackDistanceScale;
    struct Case {
        float previous;  // relative to the line
        float current;
        bool crossed;
    } cases[] = {
        {-0.1f, 0.1f, true},
        {-window * 0.9f, window * 0.9f, true},
        {0.0f, 0.0f, true},                      // on the line counts as over it
        {-window * 1.1f, 0.1f, false},           // came from too far behind
        {-0.1f, window * 1.1f, false},           // went too far past
        {0.1f, -0.1f, false},                    // backwards
        {0.2f, 0.4f, false},                     // already over it
        {-0.4f, -0.2f, false},                   // not yet
        {qcServerPlayer::kNoDistance, 0.1f, false},  // no previous distance
    };
    for (const Case& c : cases) {
        const float previous = c.previous == qcServerPlayer::kNoDistance ? c.previous
                                                                         : WrapTrackDistance(line + c.previous);
        EXPECT_EQ(qcServer::CrossedStartLine(previous, WrapTrackDistance(line + c.current)), c.crossed)
            << c.previous << " -> " << c.current;
    }
}

TEST_F(RaceServerLapTest, FirstCrossingIsLapZeroOf600ThenEveryLapAfterMostOfTheTrack)
{
    StartRace(1, 3);
    // The race clocks run once the countdown is over.
    for (int i = 0; i < 600 && server->IsCountdownOpen(); ++i) {
        Step();
    }
    ASSERT_FALSE(server->IsCountdownOpen());
    qcServerPlayer& player = *server->GetPlayer(0);
    qcBladeSim& blade = *player.blade;
    player.ResetLapRecord(false);
    // Just behind the line, then over it.
    PutBladeAt(blade, line - 0.2f);
    EXPECT_FALSE(server->UpdateLap(player, frame));
    EXPECT_EQ(player.lap, -1);
    PutBladeAt(blade, line + 0.2f);
    EXPECT_TRUE(server->UpdateLap(player, frame));
    EXPECT_EQ(player.lap, 0);
    EXPECT_EQ(player.last_lap_time, 600.0f);
    EXPECT_EQ(player.best_lap_time, 0.0f);

    // Backwards over the line is no lap.
    PutBladeAt(blade, line - 0.2f);
    EXPECT_FALSE(server->UpdateLap(player, frame));
    PutBladeAt(blade, line + 0.2f);
    EXPECT_FALSE(server->UpdateLap(player, frame)) << "not after going back over it";

    // Round the track in small steps: one lap at the line, after 3/4 of it.
    const float start = player.total_race_time;
    const float lapStart = player.lap_start;
    int crossings = 0;
    for (float d = 0.4f; d <= length + 0.3f; d += 0.25f) {
        PutBladeAt(blade, line + d);
        crossings += server->UpdateLap(player, frame) ? 1 : 0;
    }
    EXPECT_EQ(crossings, 1);
    EXPECT_EQ(player.lap, 1);
    EXPECT_GT(player.last_lap_time, 0.0f);
    EXPECT_EQ(player.last_lap_time, player.lap_start - lapStart) << "the time between the two crossings";
    EXPECT_EQ(player.best_lap_time, player.last_lap_time);
    EXPECT_GT(player.total_race_time, start);
    EXPECT_EQ(blade.laps, 1u) << "the race order counts the laps";
}

TEST_F(RaceServerLapTest, LapDataAndPositionsGoToTheConsoles)
{
    StartRace(1, 3);
    qcServerPlayer& player = *server->GetPlayer(0);
    host.Clear();
    player.lap = 1;
    player.last_lap_time = 31.5f;
    player.best_lap_time = 30.0f;
    server->SendLapData(player);
    ASSERT_EQ(host.laps.size(), 1u);
    EXPECT_EQ(host.laps[0].lap_count, 1);
    EXPECT_EQ(host.laps[0].last_lap_time, 31.5f);
    EXPECT_EQ(host.laps[0].best_lap_time, 30.0f);
    EXPECT_EQ(host.laps[0].overall_position, 1);
    EXPECT_EQ(host.laps[0].server_time, server->GetServerTime());

    // Placed: the final place is the position.
    player.final_place = 3;
    server->SendLapData(player);
    server->SendPlayerPosition(player);
    EXPECT_EQ(host.laps[1].overall_position, 3);
    EXPECT_TRUE(host.Saw("SetPlayerPosition 0 3"));
}

// A racer still running is behind every finisher, even where the race
// order puts it first: the finishers drive on round their slow-down lap,
// which counts one lap less once past a fifth of it.
TEST_F(RaceServerLapTest, ARacerStillRunningIsShownBehindEveryFinisher)
{
    StartRace(3, 1);
    qcServerPlayer& human = *server->GetPlayer(0);
    for (u32 i = 1; i < 3; ++i) {
        server->GetPlayer(i)->lap = 1;
        server->UpdateStandings();
    }
    ASSERT_EQ(server->GetPlayer(1)->final_place, 1);
    ASSERT_EQ(server->GetPlayer(2)->final_place, 2);
    ASSERT_EQ(human.final_place, 0);
    // The race order as the slow-down laps leave it.
    human.blade->race_position = 1;
    server->GetPlayer(1)->blade->race_position = 2;
    server->GetPlayer(2)->blade->race_position = 3;
    host.Clear();
    server->SendPlayerPosition(human);
    human.lap = 0;
    human.last_lap_time = 20.0f;
    server->SendLapData(human);
    EXPECT_TRUE(host.Saw("SetPlayerPosition 0 3")) << "last, not first";
    ASSERT_FALSE(host.laps.empty());
    EXPECT_EQ(host.laps.back().overall_position, 3);
}

TEST_F(RaceServerLapTest, RaceIsDecidedOnceWhenTheHumanFinishes)
{
    StartRace(3, 2);
    // The AI player 1 finishes first, the human second.
    server->GetPlayer(1)->lap = 2;
    server->UpdateStandings();
    EXPECT_EQ(server->GetPlayer(1)->final_place, 1);
    EXPECT_EQ(server->GetState(), qcServer::kStateRacing) << "a human still races";
    server->GetPlayer(0)->lap = 2;
    host.Clear();
    server->UpdateStandings();
    EXPECT_EQ(server->GetPlayer(0)->final_place, 2);
    EXPECT_EQ(server->GetState(), qcServer::kStateFinished);
    EXPECT_EQ(host.lines, (std::vector<std::string>{"SetPlayerPosition 0 2", "RaceFinished 0"}));
    EXPECT_NE(server->GetPlayer(0)->blade->ai_flags & qcBladeSim::kAIDrives, 0u) << "the AI drives a finisher";

    host.Clear();
    server->GetPlayer(2)->lap = 2;
    server->UpdateStandings();
    EXPECT_EQ(server->GetPlayer(2)->final_place, 3);
    EXPECT_EQ(host.lines, (std::vector<std::string>{"SetPlayerPosition 2 3"})) << "RaceFinished goes out once";
    EXPECT_TRUE(server->IsEveryRacerPlaced());

    host.Clear();
    server->EndRace(0);
    EXPECT_EQ(host.lines, (std::vector<std::string>{"RaceResults 2 1 3"}));
    EXPECT_EQ(server->GetState(), qcServer::kStateResults);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(server->GetPlayer(i)->blade, nullptr) << "detached at the results";
        EXPECT_EQ(server->GetPlayer(i)->state, qiPlayer::kStateRaceOver);
    }
    EXPECT_EQ(server->GetSettings().lap_count, 0u);
}

// A time trial places nobody: laps past the lap count neither finish the
// driver nor decide the race; the driver leaves through the pause menu.
TEST_F(RaceServerLapTest, ATimeTrialNeverEndsByLaps)
{
    qsRaceSettings settings = Event("oval", 1, 2);
    settings.time_trial = 1;
    StartHostRace(1, settings);
    ASSERT_EQ(server->GetState(), qcServer::kStateRacing);
    host.Clear();
    for (const s32 lap : {2, 3, 9}) {
        server->GetPlayer(0)->lap = lap;
        server->UpdateStandings();
        EXPECT_EQ(server->GetPlayer(0)->final_place, 0) << lap;
        EXPECT_EQ(server->GetPlayer(0)->finished, 0) << lap;
        EXPECT_EQ(server->GetState(), qcServer::kStateRacing) << lap;
    }
    EXPECT_FALSE(host.Saw("RaceFinished"));
    EXPECT_FALSE(host.Saw("SetPlayerPosition"));
}

TEST_F(RaceServerLapTest, EliminationPlacesFourThreeTwoFromTheBackThenOne)
{
    StartRace(4, 5, true);
    ASSERT_EQ(server->GetFieldSize(), 4u);
    s32 laps[4] = {1, 0, 0, -1};
    u8 expected[4] = {0, 0, 0, 0};
    const u32 order[3] = {3, 2, 1};  // the single slowest each time
    const u8 places[3] = {4, 3, 2};
    for (u32 k = 0; k < 3; ++k) {
        for (u32 i = 0; i < 4; ++i) {
            server->GetPlayer(i)->lap = laps[i];
        }
        server->UpdateStandings();
        qcBladeSim& out = *server->GetPlayer(order[k])->blade;
        EXPECT_NE(out.state_flags & qcBladeSim::kEliminated, 0u) << "step " << k;
        EXPECT_TRUE(out.eliminated) << "the wreck is pending";
        EXPECT_EQ(out.ai_flags, 0u);
        EXPECT_EQ(server->GetPlayer(order[k])->final_place, 0) << "placed once the wreck is dealt with";
        // The blade simulation deals with the wreck.
        out.eliminated = false;
        server->UpdateStandings();
        expected[order[k]] = places[k];
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_EQ(server->GetPlayer(i)->final_place, expected[i]) << "step " << k << " player " << i;
        }
        // The next slowest drops behind.
        laps[order[k] - 1] = -1;
    }
    // Every other blade out and placed: the one left stands last.
    server->UpdateStandings();
    EXPECT_EQ(server->GetPlayer(0)->final_place, 1) << "the last blade standing wins";
    EXPECT_EQ(server->GetState(), qcServer::kStateFinished);
    EXPECT_TRUE(host.Saw("RaceFinished 0"));
}

TEST_F(RaceServerLapTest, NoEliminationWhileTheLowestLapIsShared)
{
    StartRace(3, 5, true);
    server->GetPlayer(0)->lap = 2;
    server->GetPlayer(1)->lap = 0;
    server->GetPlayer(2)->lap = 0;
    server->UpdateStandings();
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(server->GetPlayer(i)->blade->state_flags & qcBladeSim::kEliminated, 0u) << i;
    }
}

TEST_F(RaceServerLapTest, HotLapTargetMovesFromSilverToGold)
{
    FakeProgressDatabase database;
    database.held = qiProgressDatabase::kMedalBronze;
    SetProgressDatabase(&database);
    StartRace(1, 5, false, true);
    qcServerPlayer& player = *server->GetPlayer(0);
    EXPECT_EQ(player.target_time, 50.0f) << "a bronze holder aims at silver";

    player.lap = 1;
    player.last_lap_time = 45.0f;
    player.best_lap_time = 45.0f;
    server->SendLapData(player);
    EXPECT_EQ(player.target_time, 40.0f) << "beating silver aims at gold";
    EXPECT_EQ(host.laps.back().target_time, 40.0f);

    player.last_lap_time = 47.0f;
    server->SendLapData(player);
    EXPECT_EQ(player.target_time, 40.0f) << "a slower lap leaves the target";

    player.last_lap_time = 38.0f;
    player.best_lap_time = 38.0f;
    server->SendLapData(player);
    EXPECT_EQ(player.target_time, 38.0f) << "a gold lap equal to the best becomes the target";
    EXPECT_EQ(database.lap_times, (std::vector<float>{45.0f, 47.0f, 38.0f}));
}

// The record candidates are the laps a human completes: the lap that
// finishes the race (a hot lap's only lap) among them, the flying start's
// first crossing (no lap) and the AI's laps not.
TEST_F(RaceServerLapTest, EveryCompletedHumanLapIsARecordCandidate)
{
    FakeProgressDatabase database;
    SetProgressDatabase(&database);
    StartRace(2, 2);
    qcServerPlayer& human = *server->GetPlayer(0);
    qcServerPlayer& ai = *server->GetPlayer(1);
    database.lap_times.clear();
    human.lap = 0;
    human.last_lap_time = qcServer::kFirstCrossingLapTime;
    server->SendLapData(human);
    human.lap = 1;
    human.last_lap_time = 14.5f;
    server->SendLapData(human);
    ai.lap = 1;
    ai.last_lap_time = 13.0f;
    server->SendLapData(ai);
    // The last lap places the player before its lap data goes out.
    human.lap = 2;
    human.last_lap_time = 13.9f;
    human.final_place = 1;
    server->SendLapData(human);
    EXPECT_EQ(database.lap_times, (std::vector<float>{14.5f, 13.9f}));
}

TEST_F(RaceServerLapTest, HotLapStartTargetsByMedalHeld)
{
    struct Case {
        u32 held;
        float target;
    } cases[] = {
        {qiProgressDatabase::kMedalNone, 60.0f},
        {qiProgressDatabase::kMedalBronze, 50.0f},
        {qiProgressDatabase::kMedalSilver, 40.0f},
        {qiProgressDatabase::kMedalGold, 40.0f},
        {qiProgressDatabase::kMedalPerfect, qcServerPlayer::kNoDistance},
    };
    FakeProgressDatabase database;
    SetProgressDatabase(&database);
    for (const Case& c : cases) {
        database.held = c.held;
        server->Shutdown();
        server->Reset();
        server->ConnectClient(0, &host);
        qsRaceSettings settings = Event("oval", 1, 1);
        settings.hot_lap = 1;
        StartHostRace(1, settings, qcServer::kStatePreStart);
        EXPECT_EQ(server->GetPlayer(0)->target_time, c.target) << "medal held " << c.held;
    }
}

// A launched start (hot lap, time trial) moves the grid back into the bend
// before the line: every blade there faces along the road, and once
// launched it runs on down the road instead of into the wall.
TEST_F(RaceServerLapTest, AFlyingStartFacesTheRoadAndRunsOnAlongIt)
{
    for (const bool hotLap : {true, false}) {
        server->Shutdown();
        server->Reset();
        server->ConnectClient(0, &host);
        qsRaceSettings settings = Event("dud-azu", hotLap ? 4 : 1, 1);
        (hotLap ? settings.hot_lap : settings.time_trial) = 1;
        StartHostRace(1, settings, qcServer::kStatePreStart);
        common = qcCommonTrack::GetCurrent();
        ASSERT_NE(common, nullptr);
        const float lap = common->ai_track_length;
        std::vector<float> before;
        u32 blades = 0;
        for (u32 i = 0; i < qcServer::kMaxPlayers; ++i) {
            const qcServerPlayer* player = server->GetPlayer(i);
            if (player == nullptr || player->blade == nullptr) {
                continue;
            }
            ++blades;
            const qcBladeSim& blade = *player->blade;
            qsAISegmentCursor cursor = blade.cursor;
            ASSERT_NE(cursor.p_segment, nullptr) << i;
            const float offsets[2] = {cursor.offset_x, cursor.offset_y};
            FcVector here;
            FcVector ahead;
            PointAtTrackDistance(cursor, WrapTrackDistance(cursor.lap_distance), offsets, here);
            PointAtTrackDistance(cursor, WrapTrackDistance(cursor.lap_distance + 20.0f * TrackDistanceScale),
                                 offsets, ahead);
            FcVector road = ahead - here;
            road.y = 0.0f;
            road.Normalise();
            FcVector nose;
            FcQuaternion::RotateVector(nose, {0.0f, 0.0f, 1.0f}, blade.orientation);
            nose.y = 0.0f;
            nose.Normalise();
            EXPECT_GT(nose.Dot(road), 0.98f) << "blade " << i << (hotLap ? " hot lap" : " time trial");
            before.push_back(blade.cursor.lap_distance);
        }
        EXPECT_EQ(blades, hotLap ? 4u : 1u);
        ASSERT_TRUE(StepUntil(qcServer::kStateRacing));
        for (int k = 0; k < 600 && server->IsCountdownOpen(); ++k) {
            Step();
        }
        for (int k = 0; k < 120; ++k) {
            Step();
        }
        // Two seconds after the launch the human's blade (no input) has
        // coasted well round the bend, not stopped in the wall.
        const float covered = WrapTrackDistance(server->GetPlayer(0)->blade->cursor.lap_distance - before[0] + lap);
        EXPECT_GT(covered, 250.0f * TrackDistanceScale) << (hotLap ? "hot lap" : "time trial");
    }
}

// A flying start on every track of the content with a full grid: every
// blade, whichever grid place it took, stands clear of the side walls and
// of every other blade, with room for a blade's sway as it launches.
TEST_F(RaceServerLapTest, AFlyingStartPlacesEveryBladeClearOfTheWallsAndOfEachOther)
{
    // World units: between a blade's bounds and a wall, and between two
    // blades' bounds (the narrowest road is just wide enough for two
    // abreast with a blade's length between rows).
    constexpr float kWallClearance = 0.5f;
    constexpr float kBladeClearance = 0.5f;
    for (const char* track : {"oval", "strip", "ridgeway", "dud-azu", "dud-azub", "raridaza", "raridazb", "didazev"}) {
        // A server of its own for each track, so that each fills its grid.
        server->Shutdown();
        server->Destroy();
        server = qcServer::Create();
        ASSERT_NE(server, nullptr);
        server->Reset();
        server->ConnectClient(0, &host);
        qsRaceSettings settings = Event(track, qcServer::kMaxPlayers, 1);
        settings.hot_lap = 1;
        StartHostRace(1, settings, qcServer::kStatePreStart);
        std::vector<const qcBladeSim*> blades;
        for (u32 i = 0; i < qcServer::kMaxPlayers; ++i) {
            const qcServerPlayer* player = server->GetPlayer(i);
            if (player != nullptr && player->blade != nullptr) {
                blades.push_back(player->blade);
            }
        }
        ASSERT_EQ(blades.size(), qcServer::kMaxPlayers) << track;
        std::vector<FcBox> boxes;
        for (u32 i = 0; i < blades.size(); ++i) {
            const qcBladeSim& blade = *blades[i];
            ASSERT_NE(blade.cursor.p_segment, nullptr) << track << " blade " << i;
            const FcBoundingBox& b = blade.bounds;
            const FcVector lo{b.xmin, b.ymin, b.zmin};
            const FcVector hi{b.xmax, b.ymax, b.zmax};
            FcBox box;
            FcQuaternion::RotateVector(box.centre, (lo + hi) * 0.5f, blade.orientation);
            box.centre = box.centre + blade.position;
            box.extents = (hi - lo) * 0.5f;
            FcMatrix3x3 m;
            blade.orientation.ToMatrix(m);
            box.x_axis = {m.m00, m.m01, m.m02};
            box.y_axis = {m.m10, m.m11, m.m12};
            box.z_axis = {m.m20, m.m21, m.m22};
            // Its half width across the road, from the wall it is nearest.
            float fractions[2];
            const qcAISegment& section = *blade.cursor.p_segment;
            section.OffsetsToFractions(blade.cursor.offset_x, blade.cursor.offset_y, blade.cursor.t, fractions);
            float walls[4];
            section.GetWallDistances(fractions[0], fractions[1], blade.cursor.t, walls);
            const float half = box.extents.x;
            EXPECT_GT(std::min(walls[0], walls[1]), half + kWallClearance)
                << track << " blade " << i << ": " << walls[0] << " and " << walls[1] << " from the walls";
            box.extents = box.extents + FcVector{kBladeClearance, kBladeClearance, kBladeClearance} * 0.5f;
            boxes.push_back(box);
        }
        for (u32 i = 0; i < boxes.size(); ++i) {
            for (u32 j = i + 1; j < boxes.size(); ++j) {
                EXPECT_FALSE(OrientedBoxesOverlap(boxes[i], boxes[j]))
                    << track << ": blades " << i << " and " << j << " at " << (boxes[i].centre - boxes[j].centre).Length()
                    << " apart";
            }
        }
    }
}

TEST_F(RaceServerLapTest, EarlyEndWithoutAFinisherPlacesFromOne)
{
    StartRace(4, 3);
    // No one placed: the unfinished are ranked by estimated time from 1.
    server->GetPlayer(0)->lap = 1;
    server->GetPlayer(0)->total_race_time = 20.0f;
    server->GetPlayer(1)->lap = 2;
    server->GetPlayer(1)->total_race_time = 20.0f;
    server->GetPlayer(2)->lap = 0;
    server->GetPlayer(2)->total_race_time = 20.0f;
    server->GetPlayer(3)->lap = -1;
    server->GetPlayer(3)->total_race_time = 0.0f;
    server->GetPlayer(3)->blade->segment = nullptr;
    server->FinishRemainingPlayers();
    EXPECT_EQ(server->GetPlayer(1)->final_place, 1);
    EXPECT_EQ(server->GetPlayer(0)->final_place, 2);
    EXPECT_EQ(server->GetPlayer(2)->final_place, 3);
    EXPECT_EQ(server->GetPlayer(3)->final_place, 4) << "no distance covered: last";
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isfinite(server->GetPlayer(i)->total_race_time)) << i;
        EXPECT_EQ(server->GetPlayer(i)->finished, 1) << i;
        EXPECT_EQ(server->GetPlayer(i)->lap, 3) << i;
    }
}

TEST_F(RaceServerLapTest, EarlyEndRanksTheRestBehindTheLastFinisher)
{
    StartRace(3, 3);
    qcServerPlayer& first = *server->GetPlayer(1);
    first.final_place = 1;
    first.finished = 1;
    first.total_race_time = 90.0f;
    server->GetPlayer(0)->lap = 2;
    server->GetPlayer(0)->total_race_time = 50.0f;
    server->GetPlayer(2)->lap = 1;
    server->GetPlayer(2)->total_race_time = 50.0f;
    server->FinishRemainingPlayers();
    EXPECT_EQ(server->GetPlayer(0)->final_place, 2);
    EXPECT_EQ(server->GetPlayer(2)->final_place, 3);
    EXPECT_GE(server->GetPlayer(0)->total_race_time, 90.0f);
    EXPECT_LE(server->GetPlayer(0)->total_race_time, server->GetPlayer(2)->total_race_time);
}

// A strip race is one run: whatever the event asks, the server races one
// lap, and the run ends on the step that enters the finish stretch. Steps
// inside the stretch do not count again (each would be a lap of one frame);
// the lap time is the run's time.
TEST_F(RaceServerLapTest, AStripRaceIsOneRunThatEndsOnEnteringTheFinish)
{
    StartHostRace(1, Event("strip", 1, 3));
    EXPECT_EQ(server->GetSettings().lap_count, qcServer::kStripRaceLaps);
    common = qcCommonTrack::GetCurrent();
    frame = FsFrameTime::FromSeconds(1.0f / 60.0f);
    ASSERT_TRUE(common->strip_track);
    for (int i = 0; i < 600 && server->IsCountdownOpen(); ++i) {
        Step();
    }
    ASSERT_FALSE(server->IsCountdownOpen());
    // The finish stretch: the lap distances of the segments that carry the flag.
    float finishFrom = -1.0f;
    float finishTo = -1.0f;
    for (const qcTrackSegment* segment : common->segments) {
        const qcAISegment* first = segment->GetFirstAISegment();
        if ((first->flags & 4u) != 0) {
            finishFrom = finishFrom < 0.0f ? first->start_z : finishFrom;
            finishTo = segment->ai_segments[segment->ai_segments.count - 1]->start_z;
        }
    }
    ASSERT_GT(finishFrom, 0.0f);
    ASSERT_GT(finishTo, finishFrom);

    qcServerPlayer& player = *server->GetPlayer(0);
    qcBladeSim& blade = *player.blade;
    player.ResetLapRecord(true);
    EXPECT_EQ(player.lap, 0);
    std::vector<int> crossedAt;
    int step = 0;
    // Up the strip, through the stretch, onto the return road and back in.
    for (float d = common->ai_start_finish_z; d < finishTo; d += 0.1f, ++step) {
        PutBladeAt(blade, d);
        crossedAt.push_back(server->UpdateLap(player, frame) ? step : -1);
    }
    const int entered = static_cast<int>(std::count_if(crossedAt.begin(), crossedAt.end(), [](int s) { return s >= 0; }));
    EXPECT_EQ(entered, 1) << "one crossing however many steps lie in the stretch";
    EXPECT_EQ(player.lap, 1);
    EXPECT_GT(player.last_lap_time, 10.0f * frame.dt) << "the run's time, not a frame's";
    EXPECT_EQ(player.best_lap_time, player.last_lap_time);

    PutBladeAt(blade, finishFrom - 0.5f);
    EXPECT_FALSE(server->UpdateLap(player, frame));
    PutBladeAt(blade, finishFrom + 0.05f);
    EXPECT_TRUE(server->UpdateLap(player, frame)) << "back into the stretch from outside it";
    EXPECT_FALSE(server->UpdateLap(player, frame));
    EXPECT_EQ(player.lap, 2);
}
