// The server track: race order and stepping order, standings, sims added and
// removed, blades that left the track put back, the catch-up tuning, and the
// server track as the track files carry it.
#include "sim/server/qcServerTrack.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "sim/ai/qcAICatchup.h"
#include "sim/ai/qcAIDrivingLine.h"
#include "sim/ai/qcAIPack.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/bodies/SimRaceLinks.h"
#include "sim/bodies/qcFixedCollisionSim.h"
#include "sim/physics/qcPhysicsModel.h"
#include "sim/server/BladePlacement.h"
#include "sim/track/qcTrackContainer.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/sim/GeneratedTrackSupport.h"
#include "tests/sim/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// A body that notes each step: who it is, whether the race order had linked
// it round the track by then, and the track's race time it saw.
class tsLoggedSim : public qiRigidBodySim {
    FC_DECLARE_CLASS(tsLoggedSim);

public:
    struct Entry {
        float distance;
        bool linked;
        float race_time;
    };

    void Update(const qsSimFrame&, bool) override
    {
        if (log != nullptr) {
            log->push_back({cursor.lap_distance, next_sim != nullptr && prev_sim != nullptr,
                            track != nullptr ? track->race_time : -1.0f});
        }
    }
    void Integrate(const qcYoke*, const qsSimState&, qsSimState&, const qsSimFrame&, bool) override {}
    void ComputeForces(const qcYoke*, const qsSimState&, const FcVector&, const FcVector&, FcVector&,
                       FcVector&) override
    {
    }
    void CollideWithSegment(const qsTrackContact&, bool&) override {}

    std::vector<Entry>* log = nullptr;
};

FC_DEFINE_CLASS(tsLoggedSim, qiRigidBodySim, GetGameModule) {}

// A blade that does not move by itself, so that a test sets its pose and
// velocity exactly as the server track will find them.
class tsFrozenBlade : public qcBladeSim {
    FC_DECLARE_CLASS(tsFrozenBlade);

public:
    void Update(const qsSimFrame&, bool) override {}
};

FC_DEFINE_CLASS(tsFrozenBlade, qcBladeSim, GetGameModule) {}

namespace {

const qsSimFrame kFrame = qsSimFrame::FromSeconds(1.0f / 60.0f);

struct TrackDeleter {
    void operator()(qcServerTrack* track) const { track->Destroy(); }
};
using TrackPtr = std::unique_ptr<qcServerTrack, TrackDeleter>;

TrackPtr MakeServerTrack()
{
    return TrackPtr(qcServerTrack::Create());
}

qcBladeSim* AddBlade(qcServerTrack& track, u32 laps, float distance)
{
    qcBladeSim* blade = qcBladeSim::Create();
    blade->PostLoad();
    track.AddSim(blade);
    blade->laps = laps;
    blade->cursor.lap_distance = distance;
    return blade;
}

}  // namespace

TEST(ServerTrack, ANewTrackHasNineRegionLengthsAndNothingElse)
{
    TrackPtr track = MakeServerTrack();
    ASSERT_EQ(track->ai_region_lengths.count, qcServerTrack::kAIRegions);
    for (float length : track->ai_region_lengths) {
        EXPECT_EQ(length, 0.0f);
    }
    EXPECT_EQ(track->sims.count, 0u);
    EXPECT_EQ(track->grid_places.count, 0u);
    EXPECT_EQ(track->race_server, nullptr);
    EXPECT_EQ(track->GetCatchup(), nullptr);
    // Copies are refused: a copy would share the sims it destroys.
    EXPECT_EQ(track->Clone(), nullptr);
}

TEST(ServerTrack, SimsAreSteppedBackwardsRoundTheTrackFromTheLargestGap)
{
    ScopedLapLength lap(1000.0f);
    struct Case {
        std::vector<float> added;     // lap distances, in the order added
        std::vector<float> stepped;   // lap distances, in the order stepped
    } cases[] = {
        // Gaps 20 and 980: the second sim has the stretch ahead of it.
        {{10, 30}, {30, 10}},
        {{30, 10}, {30, 10}},
        // Gaps 20, 470 and 510 (round the line).
        {{500, 10, 30}, {500, 30, 10}},
        // Gaps 100, 700, 200: from 200 back to 100, then round to 900.
        {{200, 100, 900}, {200, 100, 900}},
        {{700}, {700}},
    };
    for (const Case& c : cases) {
        TrackPtr track = MakeServerTrack();
        std::vector<tsLoggedSim::Entry> log;
        for (float distance : c.added) {
            tsLoggedSim* sim = tsLoggedSim::Create();
            sim->cursor.lap_distance = distance;
            sim->log = &log;
            track->AddSim(sim);
        }
        track->Update(kFrame, false, nullptr);
        std::vector<float> stepped;
        for (const tsLoggedSim::Entry& entry : log) {
            stepped.push_back(entry.distance);
            EXPECT_TRUE(entry.linked) << "the race order runs before the steps";
        }
        EXPECT_EQ(stepped, c.stepped);
        // The ring of next and previous sims follows the lap distances.
        for (u32 i = 0; i < track->sims.count; ++i) {
            const qiSim* sim = track->sims[i];
            EXPECT_EQ(sim->next_sim, track->sims[(i + 1) % track->sims.count]);
            EXPECT_EQ(sim->next_sim->prev_sim, sim);
        }
    }
}

TEST(ServerTrack, RaceTimeAdvancesAfterTheStepsOfEachFrame)
{
    ScopedLapLength lap(1000.0f);
    TrackPtr track = MakeServerTrack();
    std::vector<tsLoggedSim::Entry> log;
    tsLoggedSim* sim = tsLoggedSim::Create();
    sim->log = &log;
    track->AddSim(sim);
    for (int i = 0; i < 3; ++i) {
        track->Update(kFrame, false, nullptr);
    }
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].race_time, 0.0f);
    EXPECT_EQ(log[1].race_time, kFrame.dt);
    EXPECT_FLOAT_EQ(track->race_time, 3.0f * kFrame.dt);
    EXPECT_EQ(GetTrackRaceTime(track.get()), track->race_time);
}

TEST(ServerTrack, RaceDistanceCountsLapsAndTheStretchPastTheStartLine)
{
    ScopedLapLength lap(100.0f);
    qcCommonTrack* common = qcCommonTrack::GetCurrent();
    common->ai_start_finish_z = 10.0f;
    struct Case {
        bool strip;
        u32 laps;
        float distance;
        float expected;
    } cases[] = {
        {false, 0, 20, 10},
        {false, 0, 5, 95},  // just behind the line: nearly a lap past it
        {false, 2, 50, 240},
        {false, 1, 10, 100},
        {true, 0, 5, -5},   // a strip does not wrap
        {true, 1, 60, 150},
    };
    TrackPtr track = MakeServerTrack();
    qcBladeSim* blade = AddBlade(*track, 0, 0.0f);
    for (const Case& c : cases) {
        common->strip_track = c.strip;
        blade->laps = c.laps;
        blade->cursor.lap_distance = c.distance;
        EXPECT_FLOAT_EQ(track->GetRaceDistance(*blade), c.expected) << c.laps << " laps, " << c.distance;
    }
}

TEST(ServerTrack, StandingsRankByRaceDistanceWithEliminatedBladesBackOnTrackLast)
{
    ScopedLapLength lap(100.0f);
    TrackPtr track = MakeServerTrack();
    track->LoadAICatchup("oval");
    qcBladeSim* a = AddBlade(*track, 1, 50);
    qcBladeSim* b = AddBlade(*track, 1, 80);
    qcBladeSim* c = AddBlade(*track, 2, 20);
    // Eliminated and put back on the track: behind everyone.
    qcBladeSim* d = AddBlade(*track, 3, 0);
    d->state_flags = qcBladeSim::kEliminated;
    // Eliminated but not yet put back: ranked by its distance.
    qcBladeSim* e = AddBlade(*track, 3, 10);
    e->state_flags = qcBladeSim::kEliminated;
    e->eliminated = true;
    // The AI drives the two leaders: the catch-up's leader is the first
    // blade it does not drive.
    e->ai_flags = qcBladeSim::kAIDrives;
    c->ai_flags = qcBladeSim::kAIDrives;

    u32 start = 0;
    track->UpdateRaceOrder(start);
    const qcBladeSim* expected[] = {e, c, b, a, d};
    ASSERT_EQ(track->blades.count, 5u);
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_EQ(track->blades[i], expected[i]) << "place " << i + 1;
        EXPECT_EQ(track->blades[i]->race_position, i + 1);
    }
    ASSERT_NE(track->GetCatchup(), nullptr);
    EXPECT_EQ(track->GetCatchup()->leader, b);
    // A leader that leaves the track is not kept.
    b->Destroy();
    EXPECT_EQ(track->GetCatchup()->leader, nullptr);
}

TEST(ServerTrack, StandingsAreTheExchangeSortOfRaceDistancesTiesAndNumbersThatAreNotIncluded)
{
    // More blades than a race has, equal distances and distances that are
    // not numbers: the order is the one the exchange sort gives comparing
    // freshly worked-out distances pair by pair.
    ScopedLapLength lap(100.0f);
    TrackPtr track = MakeServerTrack();
    const float distances[] = {30, 30, 70, NAN, 10, 70, 30, 99, NAN, 0, 55, 30};
    const u32 laps[] = {1, 1, 0, 1, 2, 0, 1, 0, 0, 3, 1, 1};
    for (u32 i = 0; i < 12; ++i) {
        AddBlade(*track, laps[i], distances[i]);
    }
    std::vector<qcBladeSim*> expected(track->blades.begin(), track->blades.end());
    for (size_t i = 0; i < expected.size(); ++i) {
        for (size_t j = i + 1; j < expected.size(); ++j) {
            if (track->GetRaceDistance(*expected[j]) > track->GetRaceDistance(*expected[i])) {
                std::swap(expected[i], expected[j]);
            }
        }
    }
    track->SortByRaceDistance(track->blades);
    ASSERT_EQ(track->blades.count, expected.size());
    for (u32 i = 0; i < track->blades.count; ++i) {
        EXPECT_EQ(track->blades[i], expected[i]) << "place " << i + 1;
    }
}

TEST(ServerTrack, ListsAlreadyInOrderTiesIncludedAreLeftAsTheyAre)
{
    // The order of the frame before: the exchange sorts would swap none of
    // these pairs, equal distances included.
    ScopedLapLength lap(100.0f);
    TrackPtr track = MakeServerTrack();
    const u32 laps[] = {2, 1, 1, 1, 0};
    const float distances[] = {10, 60, 30, 30, 30};
    for (u32 i = 0; i < 5; ++i) {
        AddBlade(*track, laps[i], distances[i]);
    }
    const std::vector<qcBladeSim*> byRace(track->blades.begin(), track->blades.end());
    track->SortByRaceDistance(track->blades);
    EXPECT_EQ(std::vector<qcBladeSim*>(track->blades.begin(), track->blades.end()), byRace);

    // By lap distance, ascending: the three at 30 keep their places.
    FcPOD32Array<qiSim*> sims;
    for (u32 i : {4u, 2u, 3u, 1u}) {
        sims.Add(track->blades[i]);
    }
    const std::vector<qiSim*> byLap(sims.begin(), sims.end());
    track->SortByLapDistance(sims);
    EXPECT_EQ(std::vector<qiSim*>(sims.begin(), sims.end()), byLap);
}

TEST(ServerTrack, ASimIsListedOnceOnOneTrackAndLeavesWhenDestroyed)
{
    ScopedLapLength lap(100.0f);
    const u32 before = tsLoggedSim::GetStaticClass()->GetLiveInstances();
    TrackPtr first = MakeServerTrack();
    TrackPtr second = MakeServerTrack();
    tsLoggedSim* sims[3];
    for (tsLoggedSim*& sim : sims) {
        sim = tsLoggedSim::Create();
        first->AddSim(sim);
    }
    qcBladeSim* blade = AddBlade(*first, 0, 0);

    // Added again: nothing changes (it would otherwise be destroyed twice).
    first->AddSim(sims[1]);
    first->AddSim(blade);
    first->AddSim(nullptr);
    EXPECT_EQ(first->sims.count, 4u);
    EXPECT_EQ(first->blades.count, 1u);

    // Removing from the middle moves the last entry into the gap.
    first->RemoveSim(sims[0]);
    ASSERT_EQ(first->sims.count, 3u);
    EXPECT_EQ(first->sims[0], blade);
    EXPECT_EQ(sims[0]->track, nullptr);
    // A sim that is not listed is only detached.
    first->RemoveSim(sims[0]);
    EXPECT_EQ(first->sims.count, 3u);

    // Added to another track: it leaves the first.
    second->AddSim(blade);
    EXPECT_EQ(blade->track, second.get());
    EXPECT_EQ(first->sims.count, 2u);
    EXPECT_EQ(first->blades.count, 0u);
    EXPECT_EQ(second->blades.count, 1u);
    // The first track does not take it from the second by removing it.
    first->RemoveSim(blade);
    EXPECT_EQ(blade->track, second.get());
    EXPECT_EQ(second->sims.count, 1u);

    // A destroyed sim takes itself off its track.
    blade->Destroy();
    EXPECT_EQ(second->sims.count, 0u);
    EXPECT_EQ(second->blades.count, 0u);

    sims[0]->Destroy();
    first.reset();  // destroys the two sims still on it
    EXPECT_EQ(tsLoggedSim::GetStaticClass()->GetLiveInstances(), before);
}

TEST(ServerTrack, ALoadedTrackListingAnObjectTwiceOwnsItOnce)
{
    TrackPtr written = MakeServerTrack();
    qcFixedCollisionSim* obstacle = qcFixedCollisionSim::Create();
    qcAIDrivingLine* line = qcAIDrivingLine::Create();
    written->sims.Add(obstacle);
    written->sims.Add(obstacle);
    written->best_lines.Add(line);
    written->best_lines.Add(line);
    written->grid_places.Add({{1, 2, 3}, {0.5f, 0.5f, 0.5f, 0.5f}});
    written->ai_region_lengths[4] = 7.5f;
    FcMemoryOutputFile out;
    ASSERT_TRUE(WriteBinaryObject(&out, written.get(), qcServerTrack::GetStaticClass()));
    written->sims.count = 1;
    written->best_lines.count = 1;

    const u32 before = qcFixedCollisionSim::GetStaticClass()->GetLiveInstances();
    const u32 linesBefore = qcAIDrivingLine::GetStaticClass()->GetLiveInstances();
    FcMemoryInputFile in(out.GetData(), out.GetSize());
    TrackPtr read(CastObject<qcServerTrack>(ReadBinaryObject(&in, qcServerTrack::GetStaticClass())));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(qcFixedCollisionSim::GetStaticClass()->GetLiveInstances(), before + 1);
    EXPECT_EQ(qcAIDrivingLine::GetStaticClass()->GetLiveInstances(), linesBefore + 1);
    EXPECT_EQ(read->sims.count, 1u);
    EXPECT_EQ(read->best_lines.count, 1u);
    ASSERT_EQ(read->grid_places.count, 1u);
    EXPECT_EQ(read->grid_places[0].position, (FcVector{1, 2, 3}));
    EXPECT_EQ(read->grid_places[0].orientation, (FcQuaternion{0.5f, 0.5f, 0.5f, 0.5f}));
    ASSERT_EQ(read->ai_region_lengths.count, qcServerTrack::kAIRegions);
    EXPECT_EQ(read->ai_region_lengths[4], 7.5f);
    read.reset();
    EXPECT_EQ(qcFixedCollisionSim::GetStaticClass()->GetLiveInstances(), before);
}

TEST(ServerTrack, ATrackFileWhoseClientPartIsTheServersOrOneOfItsSimsIsRefused)
{
    for (bool clientIsServer : {false, true}) {
        qcCommonTrack* common = MakeStraightTrack(4, 1);
        qcTrackContainer* container = qcTrackContainer::Create();
        container->p_common_track = common;
        container->p_first_segment = common->segments[0];
        container->p_server_track = qcServerTrack::Create();
        qcFixedCollisionSim* obstacle = qcFixedCollisionSim::Create();
        container->p_server_track->sims.Add(obstacle);
        container->p_client_track = clientIsServer ? static_cast<FiObject*>(container->p_server_track) : obstacle;
        FcMemoryOutputFile out;
        ASSERT_TRUE(WriteBinaryObject(&out, container, qcTrackContainer::GetStaticClass()));
        container->p_server_track->Destroy();
        common->Destroy();
        container->Destroy();

        const u32 before = qcFixedCollisionSim::GetStaticClass()->GetLiveInstances();
        FcMemoryInputFile in(out.GetData(), out.GetSize());
        sTrackParts parts;
        FcString error;
        EXPECT_FALSE(ReadTrack(&in, "straight", qcServerTrack::GetStaticClass(), nullptr, parts, error));
        EXPECT_NE(std::string(error.GetChars()).find("refers to the track's own objects"), std::string::npos);
        EXPECT_EQ(parts.server_track, nullptr);
        EXPECT_EQ(qcCommonTrack::GetCurrent(), nullptr);
        EXPECT_EQ(qcFixedCollisionSim::GetStaticClass()->GetLiveInstances(), before);
    }
}

TEST(ServerTrack, GridPlacesThatGrowTheArrayStartWithTheIdentityOrientation)
{
    TrackPtr track = MakeServerTrack();
    ASSERT_TRUE(track->grid_places.SetCapacity(3));
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(track->grid_places.items[i].orientation, FcQuaternion{});
    }
}

TEST(ServerTrack, TheGeneratedTracksCarryEightGridPlacesBehindTheStartLine)
{
    for (const char* name : {"oval", "strip"}) {
        LoadedDemoTrack loaded;
        loaded.Load(name);
        ASSERT_NE(loaded.Track(), nullptr) << loaded.Error();
        qcServerTrack* track = loaded.ServerTrack();
        ASSERT_NE(track, nullptr) << name;
        EXPECT_EQ(track->sims.count, 0u);
        ASSERT_EQ(track->grid_places.count, 8u) << name;
        const qcCommonTrack& common = *loaded.Track();
        for (const qcServerTrack::sGridPlace& place : track->grid_places) {
            const FcQuaternion& q = place.orientation;
            EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-5f);
            FcVector p = place.position;
            qcTrackSegment* segment = FindTrackSegment(p, common.GetFirstSegment());
            ASSERT_NE(segment, nullptr);
            qsAISegmentCursor cursor;
            cursor.p_segment = segment->GetFirstAISegment();
            UpdateTrackCursor(cursor, p);
            EXPECT_LT(cursor.lap_distance, common.ai_start_finish_z) << name;
            EXPECT_GT(cursor.lap_distance, common.ai_start_finish_z - 0.5f) << name;
            // Nose along the track.
            FcVector nose;
            FcQuaternion::RotateVector(nose, {0, 0, 1}, q);
            FcVector ahead;
            FcVector behind;
            const float offsets[2] = {0.0f, 0.0f};
            qsAISegmentCursor probe = cursor;
            PointAtTrackDistance(probe, WrapTrackDistance(cursor.lap_distance + 0.05f), offsets, ahead);
            PointAtTrackDistance(probe, WrapTrackDistance(cursor.lap_distance - 0.05f), offsets, behind);
            FcVector along = ahead - behind;
            along.y = 0.0f;
            along.Normalise();
            EXPECT_GT(nose.Dot(along), 0.999f) << name;
        }
    }
}

namespace {

// A server track on the generated oval with one blade that does not move by
// itself, standing at a grid place.
class LostBlade : public ::testing::Test {
protected:
    void SetUp() override
    {
        loaded.Load("oval");
        ASSERT_NE(loaded.Track(), nullptr) << loaded.Error();
        track = loaded.ServerTrack();
        ASSERT_NE(track, nullptr);
        blade = tsFrozenBlade::Create();
        blade->PostLoad();
        grid = track->grid_places[0].position;
        Place(grid, grid, {});
        track->AddSim(blade);
    }

    void Place(const FcVector& position, const FcVector& previous, const FcVector& velocity)
    {
        blade->position = position;
        blade->previous_position = previous;
        blade->orientation = track->grid_places[0].orientation;
        blade->previous_orientation = blade->orientation;
        blade->velocity = velocity;
        blade->linear_momentum = velocity * blade->mass;
    }

    LoadedDemoTrack loaded;
    qcServerTrack* track = nullptr;
    tsFrozenBlade* blade = nullptr;
    FcVector grid;
};

}  // namespace

TEST_F(LostBlade, ABladeThatLeftTheTrackIsPutBackNearItsPreviousPositionInTheSameFrame)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        FcVector position;  // relative to the grid place
        FcVector previous;
        FcVector velocity;
        bool lost;
    } cases[] = {
        {"falling fast", {}, {}, {0, -900, 0}, true},
        {"falling, not yet too fast", {}, {}, {0, -800, 0}, false},
        {"below the world", {0, -2600, 0}, {}, {}, true},
        {"too fast across", {}, {}, {1800, 0, 0}, true},
        {"too fast along, backwards", {}, {}, {0, 0, -1800}, true},
        {"a jump of 60000 in one frame", {60000, 0, 0}, {}, {}, true},
        {"velocity not a number", {}, {}, {nan, 0, 0}, true},
        {"at rest on the grid", {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        Place(grid + c.position, grid + c.previous, c.velocity);
        const FcVector before = blade->position;
        track->Update(kFrame, false, nullptr);
        EXPECT_EQ(track->GetCounts().respawns, c.lost ? 1u : 0u) << c.what;
        if (!c.lost) {
            EXPECT_EQ(blade->position, before) << c.what;
            continue;
        }
        // Put back before the track pass, which then has no sweep of it: the
        // one from the previous position down through the floor is gone.
        EXPECT_EQ(track->GetCounts().track_contacts, 0u) << c.what;
        // On the floor's normal above the floor of the segment nearest the
        // previous position, at hover height, nose along the track, with a
        // fresh placement and no vertical or turning motion.
        EXPECT_LT((blade->position - grid).Length(), 60.0f) << c.what;
        EXPECT_EQ(blade->previous_position, blade->position) << c.what;
        EXPECT_NEAR(blade->ground_distance, BladeHoverHeight(*blade), 0.05f) << c.what;
        EXPECT_TRUE(IsFiniteVector(blade->velocity)) << c.what;
        EXPECT_EQ(blade->linear_momentum.y, 0.0f) << c.what;
        EXPECT_EQ(blade->angular_momentum, FcVector{}) << c.what;
        EXPECT_NE(blade->segment, nullptr) << c.what;
        EXPECT_NE(blade->cursor.p_segment, nullptr) << c.what;
        FcVector nose;
        FcQuaternion::RotateVector(nose, {0, 0, 1}, blade->orientation);
        FcVector gridNose;
        FcQuaternion::RotateVector(gridNose, {0, 0, 1}, track->grid_places[0].orientation);
        EXPECT_GT(nose.Dot(gridNose), 0.9f) << c.what;
    }
}

TEST(ServerTrackCatchup, TheFileNameIsFormedOnlyFromAValidTrackName)
{
    struct Case {
        const char* track;
        const char* file;  // null: refused
    } cases[] = {
        {"oval", "ai/oval_catchup.pai"},
        {"Strip_2", "ai/strip_2_catchup.pai"},
        {"", nullptr},
        {"../oval", nullptr},
        {"a/b", nullptr},
        {"c:oval", nullptr},
        {"oval ", nullptr},
        {"a234567890123456789012345678901234567890123456789012345678901234", nullptr},
    };
    for (const Case& c : cases) {
        FcString file;
        FcString error;
        const bool made = MakeCatchupFileName(c.track, file, error);
        EXPECT_EQ(made, c.file != nullptr) << c.track;
        if (c.file != nullptr) {
            EXPECT_STREQ(file.GetChars(), c.file);
        } else {
            EXPECT_FALSE(error.IsEmpty()) << c.track;
        }
    }
}

TEST(ServerTrackCatchup, WithoutAFileOrWithARefusedNameTheDefaultsAreUsed)
{
    ScopedLapLength lap(100.0f);
    for (const char* name : {"oval", "../../etc/oval"}) {
        TrackPtr track = MakeServerTrack();
        float unused[3] = {};
        EXPECT_FALSE(GetTrackCatchup(track.get(), unused[0], unused[1], unused[2]));
        EXPECT_EQ(track->LoadAICatchup(name), std::string(name) == "oval") << name;
        const qcAICatchup* catchup = track->GetCatchup();
        ASSERT_NE(catchup, nullptr) << name;
        const float defaults[] = {2.5f, 200.0f, 1.2f, 0.75f, 60.0f, 1.0f, 0.5f, 0.0f, 2.0f};
        const float values[] = {catchup->player_best_lap_catchup_modifier, catchup->player_distance_of_catchup_range,
                                catchup->best_lap_catchup_modifier,        catchup->slowest_lap_catchup_modifier,
                                catchup->distance_of_catchup_range,        catchup->acceleration_factor_multiplier,
                                catchup->braking_factor_multiplier,        catchup->braking_factor_constant,
                                catchup->hold_off_time};
        for (u32 i = 0; i < 9; ++i) {
            EXPECT_EQ(values[i], defaults[i]) << name << " field " << i;
        }
        EXPECT_EQ(catchup->p_field, nullptr);
        EXPECT_EQ(catchup->leader, nullptr);
    }
}

TEST(ServerTrackCatchup, AFileGivesTheTuningTheForceModelReads)
{
    ScopedLapLength lap(100.0f);
    ScratchFolder folder("catchup");
    auto write = [&](const char* name, FiObject* object) {
        FcMemoryOutputFile text;
        ASSERT_TRUE(WriteXmlObject(&text, object, FiObject::GetStaticClass()));
        folder.Write(name, text.GetData(), text.GetSize());
        object->Destroy();
    };
    qcAICatchup* tuned = qcAICatchup::Create();
    tuned->ResetPacks();
    tuned->acceleration_factor_multiplier = 1.5f;
    tuned->braking_factor_constant = 0.25f;
    tuned->hold_off_time = 4.0f;
    write("ai/oval_catchup.pai", tuned);
    // A file that holds something else.
    write("ai/strip_catchup.pai", qcPhysicsModel::Create());
    ScopedContentVolume volume(folder.Path());
    ASSERT_TRUE(volume.Mounted());

    TrackPtr track = MakeServerTrack();
    EXPECT_TRUE(track->LoadAICatchup("OVAL"));
    float acceleration = 0.0f;
    float braking = 0.0f;
    float holdOff = 0.0f;
    ASSERT_TRUE(GetTrackCatchup(track.get(), acceleration, braking, holdOff));
    EXPECT_EQ(acceleration, 1.5f);
    EXPECT_EQ(braking, 0.25f);
    EXPECT_EQ(holdOff, 4.0f);

    // Loading again replaces the tuning; a file that holds no catch-up gives
    // the defaults, with a warning that names it.
    const u32 live = qcAICatchup::GetStaticClass()->GetLiveInstances();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(track->LoadAICatchup("strip"));
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("ai/strip_catchup.pai"), std::string::npos) << warning;
    ASSERT_TRUE(GetTrackCatchup(track.get(), acceleration, braking, holdOff));
    EXPECT_EQ(acceleration, 1.0f);
    EXPECT_EQ(holdOff, 2.0f);
    EXPECT_EQ(qcAICatchup::GetStaticClass()->GetLiveInstances(), live);
}
