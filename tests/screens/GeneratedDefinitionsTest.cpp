// The generated definition files: their shape, and a first hot lap whose
// gold target a steady computer lap beats.
#include "tests/screens/ProgressTestSupport.h"
#include "tests/support/CommandRun.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

std::string ContentFile(const std::string& name)
{
    std::ifstream in(std::string(QV_BINARY_DIR) + "/content/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using GeneratedDefinitionsTest = ProgressTest;

TEST_F(GeneratedDefinitionsTest, TheChampionshipHasItsShape)
{
    ASSERT_TRUE(ReadChampionshipText(ContentFile("structure/championship.xml")));
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    EXPECT_GE(table.event_count, 10u);
    std::set<u32> types;
    std::set<u32> medalsNamingOne;
    u32 cups = 0;
    u32 challengers = 0;
    u32 offsets = 0;
    for (u32 e = 0; e < table.event_count; ++e) {
        const qsChampionshipEvent& event = table.events[e];
        types.insert(event.type);
        cups += event.type == qsChampionshipEvent::kCup && event.race_count == 3 ? 1 : 0;
        challengers += event.type == qsChampionshipEvent::kChallenge && event.challenge_opponent < 12 ? 1 : 0;
        for (float offset : event.ai_skill_offsets) {
            offsets += offset != 0.0f ? 1 : 0;
        }
        if (event.unlock.prerequisite_id == "cup_1") {
            medalsNamingOne.insert(event.unlock.medal);
        }
    }
    EXPECT_EQ(types.size(), 6u);
    EXPECT_GE(cups, 1u);
    EXPECT_GE(challengers, 1u);
    EXPECT_GE(offsets, 2u);
    EXPECT_EQ(medalsNamingOne, (std::set<u32>{1, 2, 3, 4}));
    // Two pilots behind events.
    u32 lockedPilots = 0;
    for (const qsUnlockRequirement& q : table.characters) {
        lockedPilots += q.medal != 0 ? 1 : 0;
    }
    EXPECT_EQ(lockedPilots, 2u);
    // The first event: a hot lap of dud-azu, the only one open at the start
    // (with the tracks that are always open).
    EXPECT_EQ(table.events[0].type, qsChampionshipEvent::kHotLap);
    EXPECT_EQ(table.events[0].races[0].track_id, 0u);
    EXPECT_TRUE(qcProgress::IsCategoryUnlocked(0, record));
    EXPECT_FALSE(qcProgress::IsCategoryUnlocked(1, record));
    EXPECT_TRUE(qcProgress::IsTrackAvailable(record, 0));
    EXPECT_TRUE(qcProgress::IsTrackAvailable(record, 3));
    EXPECT_FALSE(qcProgress::IsTrackAvailable(record, 1));  // dud-azub
    EXPECT_FALSE(qcProgress::IsTrackAvailable(record, 6));  // didazev
    // Every event won: everything open, the last event opening didazev.
    for (u32 e = 0; e < table.event_count; ++e) {
        for (u32 r = 0; r < table.events[e].race_count; ++r) {
            record.cup_medals[e][r] = e + 1 == table.event_count ? 0 : 4;
        }
    }
    EXPECT_FALSE(qcProgress::IsTrackAvailable(record, 6));
    record.cup_medals[table.event_count - 1][0] = 1;
    EXPECT_TRUE(qcProgress::IsTrackAvailable(record, 6));
    EXPECT_TRUE(qcProgress::IsChampionshipComplete(record));
}

TEST_F(GeneratedDefinitionsTest, TheGalleryNestsUnderTheRoot)
{
    ASSERT_TRUE(ReadGalleryText(ContentFile("structure/gallery.xml")));
    const qsGalleryTable& g = qcProgress::GetGalleryTable();
    ASSERT_GE(g.category_count, 3u);
    EXPECT_EQ(g.categories[0].name, "0");
    u32 images = 0;
    u32 movies = 0;
    u32 twoDots = 0;
    u32 open = 0;
    for (u32 i = 0; i < g.item_count; ++i) {
        (g.items[i].type == qsGalleryItem::kMovie ? movies : images) += 1;
        const std::string file = g.items[i].filename.GetChars();
        twoDots += std::count(file.begin(), file.end(), '.') == 2 ? 1 : 0;
        open += qcProgress::IsGalleryItemUnlocked(i, record) ? 1 : 0;
    }
    EXPECT_GE(images, 2u);
    EXPECT_GE(movies, 1u);
    EXPECT_GE(twoDots, 1u);
    EXPECT_GT(open, 0u);
    EXPECT_LT(open, g.item_count);
}

// racesim's hot lap of one computer blade on dud-azu, for a few seeds: its
// lap beats the first event's gold target with room to spare.
TEST_F(GeneratedDefinitionsTest, ASteadyLapBeatsTheFirstGold)
{
    ASSERT_TRUE(ReadChampionshipText(ContentFile("structure/championship.xml")));
    const float gold = qcProgress::HotLapTargetTime(0, kMedalGold);
    for (int seed : {1, 2, 3}) {
        const tCommandOutcome run =
            RunCommand(std::string(QV_BINARY_DIR) + "/bin/racesim --content-dir " + QV_BINARY_DIR +
                       "/content --track dud-azu --mode hotlap --laps 1 --blades 1 --seed " + std::to_string(seed));
        ASSERT_EQ(run.status, 0) << run.output;
        // "      1       0  Player 1   1   15.300   12.050": the best lap last.
        const size_t at = run.output.find("Player 1");
        ASSERT_NE(at, std::string::npos) << run.output;
        std::istringstream line(run.output.substr(at + 8));
        float laps = 0.0f, raceTime = 0.0f, best = 0.0f;
        line >> laps >> raceTime >> best;
        EXPECT_GT(best, 0.0f);
        EXPECT_LT(best, gold - 1.0f) << "seed " << seed;
    }
}

// Every track the championship names is whole enough to race: a headless
// one-lap race on it (no pads: the computer drives) reaches the results.
TEST_F(GeneratedDefinitionsTest, EveryChampionshipTrackRacesToItsResults)
{
    ASSERT_TRUE(ReadChampionshipText(ContentFile("structure/championship.xml")));
    std::set<u32> tracks;
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    for (u32 e = 0; e < table.event_count; ++e) {
        for (u32 r = 0; r < table.events[e].race_count; ++r) {
            tracks.insert(table.events[e].races[r].track_id);
        }
    }
    ASSERT_GE(tracks.size(), 5u);
    const char* tmp = std::getenv("QV_TEST_TMP");
    const std::string scratch = std::string(tmp != nullptr ? tmp : "/tmp") + "/championship-races-" +
                                std::to_string(::getpid());
    // The longest of them (raridaza) reaches its results between frames
    // 1,500 and 2,000; --frames only bounds a race that never ends. The run
    // ends at its first result line instead: a termination signal ends the
    // game as closing its window does, so its exit status still tells a
    // clean end from a failure.
    for (u32 track : tracks) {
        const std::string id = qcProgress::TrackIdTable[track];
        SCOPED_TRACE(id);
        const std::string fifo = scratch + "/output-" + id;
        const tCommandOutcome run = RunCommand(
            "mkdir -p " + scratch + " && rm -f " + fifo + " && mkfifo " + fifo +
            " && { env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS timeout 600 " + std::string(QV_BINARY_DIR) +
            "/bin/quintavale --graphics recording --audio recording --language english --content-dir " +
            QV_BINARY_DIR + "/content --cache-dir " + scratch + "/z --save-dir " + scratch + "/u --temp-dir " +
            scratch + "/t --fixed-step --trace-states --race " + id + " --laps 1 --pads none --frames 2400 > " + fifo +
            " 2>&1 & pid=$!; awk -v pid=$pid '{ print } /^result / && !sent { sent = 1; system(\"kill -TERM \" pid) }' < " +
            fifo + "; wait $pid; }");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("\nresult "), std::string::npos) << run.output.substr(0, 4000);
    }
    RunCommand("rm -rf " + scratch);
}

}  // namespace
