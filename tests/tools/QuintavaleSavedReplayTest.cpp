// Saved and attract replays through the quintavale program, headless: a
// scripted race is saved as "replay.dat" in the save storage and as the
// track's attract recording in the content overlay; both play back the very
// frames the race's own replay showed; the stored form survives a load and a
// save byte for byte; every damaged recording is refused with the file named
// by the game and by objfile; the attract mode cycles its recordings.
#include "client/replay/qcRaceReplay.h"
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct tRun {
    int status = -1;
    std::string output;
    std::vector<int> states;
    // The frames read during the first playback, as printed.
    std::vector<std::string> frames;
};

tRun Parse(const tCommandOutcome& outcome)
{
    tRun run;
    run.status = outcome.status;
    run.output = outcome.output;
    std::istringstream lines(outcome.output);
    std::string line;
    bool first = true;
    bool played = false;
    while (std::getline(lines, line)) {
        if (line.rfind("client state ", 0) == 0) {
            run.states.push_back(std::atoi(line.c_str() + 13));
            // Back in the lobby after a playback ends the first one.
            first = first && !(played && run.states.back() == 2);
            continue;
        }
        if (line.rfind("replay frame ", 0) == 0 && first) {
            played = true;
            run.frames.push_back(line);
        }
    }
    return run;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutNat32(std::string& bytes, size_t at, u32 value)
{
    for (u32 i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
}

size_t Count(const std::vector<int>& states, int value)
{
    size_t n = 0;
    for (const int s : states) {
        n += s == value ? 1 : 0;
    }
    return n;
}

class QuintavaleSavedReplay : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const char* root = std::getenv("QV_TEST_TMP");
        s_dir = fs::path(root != nullptr ? root : fs::temp_directory_path().string()) /
                ("quintavale-saved-replay-" + std::to_string(getpid()));
        fs::remove_all(s_dir);
        fs::create_directories(s_dir);
        std::ofstream(s_dir / "pads.txt") << "0 insert 0 pad\n1 state 0 rt=255 a=255\n";
        std::ofstream(s_dir / "nopads.txt") << "";
        // One race of four blades, its recording saved both ways.
        s_race = new tRun(Game("pads.txt", "--race oval --laps 1 --blades 4 --frames 1700 --save-replay MYRACE "
                                           "--save-attract --trace-director"));
    }
    static void TearDownTestSuite()
    {
        delete s_race;
        s_race = nullptr;
        fs::remove_all(s_dir);
    }
    static tRun Game(const std::string& pads, const std::string& options)
    {
        const std::string d = s_dir.string();
        const std::string command = "timeout 600 env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS " +
                                    std::string(QV_BINARY_DIR) + "/bin/quintavale --graphics headless --audio " +
                                    "recording --pads scripted --pad-script " + d + "/" + pads +
                                    " --language english --content-dir " + std::string(QV_BINARY_DIR) +
                                    "/content --cache-dir " + d + "/z --save-dir " + d + "/u --temp-dir " + d +
                                    "/t --fixed-step --trace-states --no-raster " + options + " 2>&1";
        const tCommandOutcome outcome = RunCommand(command);
        EXPECT_TRUE(outcome.started);
        return Parse(outcome);
    }
    static fs::path Overlay() { return s_dir / "u" / "content"; }
    // The save container's data file (the only save made).
    static fs::path SavedReplayFile()
    {
        for (const auto& entry : fs::recursive_directory_iterator(s_dir / "u")) {
            if (entry.path().filename() == "replay.dat") {
                return entry.path();
            }
        }
        return {};
    }

    static fs::path s_dir;
    static tRun* s_race;
};

fs::path QuintavaleSavedReplay::s_dir;
tRun* QuintavaleSavedReplay::s_race = nullptr;

TEST_F(QuintavaleSavedReplay, ASavedRaceIsPlayedBackFromTheSaveAndFromTheOverlay)
{
    ASSERT_EQ(s_race->status, 0) << s_race->output;
    EXPECT_NE(s_race->output.find("replay saved as \"MYRACE\""), std::string::npos) << s_race->output;
    EXPECT_NE(s_race->output.find("attract recording saved as \"attract/oval.fab\""), std::string::npos);
    ASSERT_FALSE(SavedReplayFile().empty());
    ASSERT_TRUE(fs::exists(Overlay() / "attract" / "oval.fab"));
    // The installed content is never written.
    EXPECT_FALSE(fs::exists(fs::path(QV_BINARY_DIR) / "content" / "attract" / "oval.fab"));
    ASSERT_GE(s_race->frames.size(), 20u);

    struct sCase {
        const char* name;
        const char* options;
    };
    const sCase cases[] = {
        {"the save", "--replay MYRACE"},
        {"the save, any case", "--replay myrace"},
        {"the overlay's file", "--replay-file attract/oval.fab"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        const tRun run = Game("nopads.txt", c.options);
        EXPECT_EQ(run.status, 0) << run.output;
        // Loaded, played in state 11, then the program ends in the lobby.
        ASSERT_GE(run.states.size(), 2u) << run.output;
        EXPECT_EQ(Count(run.states, 11), 1u);
        EXPECT_EQ(run.states.back(), 2);
        EXPECT_EQ(Count(run.states, 7), 0u);  // never made ready to race
        // The playback reads the frames the race's own replay read.
        EXPECT_EQ(run.frames, s_race->frames);
    }
}

TEST_F(QuintavaleSavedReplay, TheRaceReplayCutsToItsEventsAndChangesTheFollowedBlade)
{
    ASSERT_EQ(s_race->status, 0) << s_race->output;
    std::istringstream lines(s_race->output);
    std::string line;
    u32 cuts = 0;
    std::set<std::string> followed;
    while (std::getline(lines, line)) {
        if (line.rfind("director event ", 0) == 0) {
            ++cuts;
        }
        const std::string follows = "director follows player ";
        if (line.rfind(follows, 0) == 0) {
            followed.insert(line.substr(follows.size(), line.find(' ', follows.size()) - follows.size()));
        }
    }
    // The recording is read ahead for what happens in it, not only shown by
    // random shots, and the cameras move on from one blade to another.
    EXPECT_GE(cuts, 1u) << s_race->output;
    EXPECT_GE(followed.size(), 2u) << s_race->output;
}

TEST_F(QuintavaleSavedReplay, TheStoredFormSurvivesLoadAndSaveByteForByte)
{
    const std::string bytes = ReadBytes(Overlay() / "attract" / "oval.fab");
    ASSERT_FALSE(bytes.empty());
    FcString reason;
    qcRaceReplay* loaded = qcRaceReplay::Load(reinterpret_cast<const u8*>(bytes.data()),
                                              static_cast<u32>(bytes.size()), "oval.fab", reason);
    ASSERT_NE(loaded, nullptr) << reason.GetChars();
    EXPECT_EQ(loaded->track_name, FcString("oval"));
    EXPECT_EQ(loaded->lap_count, 1u);
    EXPECT_EQ(loaded->players.count, 4u);
    FcArray<u8> again;
    ASSERT_TRUE(loaded->Save(again));
    loaded->Destroy();
    ASSERT_EQ(again.count, bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.items), again.count), bytes);
}

TEST_F(QuintavaleSavedReplay, EveryDamagedRecordingIsRefusedWithTheFileNamed)
{
    const std::string good = ReadBytes(Overlay() / "attract" / "oval.fab");
    ASSERT_FALSE(good.empty());
    // The ring's stored count and write index lie together after its
    // groups: found by their values, which occur there only.
    FcString reason;
    qcRaceReplay* loaded = qcRaceReplay::Load(reinterpret_cast<const u8*>(good.data()), static_cast<u32>(good.size()),
                                              "oval.fab", reason);
    ASSERT_NE(loaded, nullptr) << reason.GetChars();
    std::string pair(8, '\0');
    PutNat32(pair, 0, loaded->data.GetStoredCount());
    PutNat32(pair, 4, loaded->data.GetWriteIndex());
    ASSERT_EQ(loaded->data.GetGroupCount(), 500u);
    loaded->Destroy();
    const size_t afterGroups = good.find(pair);
    ASSERT_NE(afterGroups, std::string::npos);
    ASSERT_EQ(good.find(pair, afterGroups + 1), std::string::npos);
    // The group count comes 500 groups of 1,294 bytes or more before them.
    size_t groups = std::string::npos;
    for (size_t at = good.find(std::string("\xF4\x01\x00\x00", 4)); at != std::string::npos && at < afterGroups;
         at = good.find(std::string("\xF4\x01\x00\x00", 4), at + 1)) {
        if (afterGroups - at >= 4 + 500 * 1294) {
            groups = at;
        }
    }
    ASSERT_NE(groups, std::string::npos);
    struct sCase {
        const char* name;
        size_t at;  // where a word is written (npos: cut short at `value`)
        u32 value;
    };
    const sCase cases[] = {
        {"cut short", std::string::npos, static_cast<u32>(good.size() / 2)},
        {"group count", groups, 499},
        {"stored count beyond the ring", afterGroups, 3001},
        {"write index beyond the ring", afterGroups + 4, 3000},
        {"no bytes", std::string::npos, 0},
    };
    const std::string path = (Overlay() / "attract" / "bad.fab").string();
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        if (c.at == std::string::npos) {
            bytes.resize(c.value);
        } else {
            PutNat32(bytes, c.at, c.value);
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        const tRun run = Game("nopads.txt", "--replay-file attract/bad.fab");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("quintavale: the replay cannot be played: "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("attract/bad.fab"), std::string::npos) << run.output;
        EXPECT_EQ(Count(run.states, 11), 0u);
        const tCommandOutcome dump = RunCommand(std::string(QV_BINARY_DIR) + "/bin/objfile dump " + path + " 2>&1");
        EXPECT_NE(dump.status, 0) << dump.output;
        EXPECT_EQ(dump.output.rfind("objfile: " + path + ": ", 0), 0u) << dump.output;
    }
    fs::remove(path);

    // A save whose signed data file was changed by one byte, and a save that
    // is not there.
    const fs::path saved = SavedReplayFile();
    ASSERT_FALSE(saved.empty());
    const std::string original = ReadBytes(saved);
    std::string flipped = original;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x40);
    std::ofstream(saved, std::ios::binary | std::ios::trunc) << flipped;
    const tRun damaged = Game("nopads.txt", "--replay MYRACE");
    std::ofstream(saved, std::ios::binary | std::ios::trunc) << original;
    EXPECT_EQ(damaged.status, 1) << damaged.output;
    EXPECT_NE(damaged.output.find("save \"MYRACE\" (replay.dat)"), std::string::npos) << damaged.output;
    const tRun missing = Game("nopads.txt", "--replay NOSUCH");
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_NE(missing.output.find("save \"NOSUCH\" (replay.dat)"), std::string::npos) << missing.output;
}

TEST_F(QuintavaleSavedReplay, TheAttractModeCyclesItsRecordingsAndPassesOverDamagedOnes)
{
    ASSERT_TRUE(fs::exists(Overlay() / "attract" / "oval.fab"));
    // A damaged one beside it is told and passed over.
    std::ofstream(Overlay() / "attract" / "broken.fab", std::ios::binary) << "not a recording";
    const tRun run = Game("nopads.txt", "--attract --frames 1200");
    fs::remove(Overlay() / "attract" / "broken.fab");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_GE(Count(run.states, 11), 2u) << run.output;
    EXPECT_NE(run.output.find("attract recording skipped: attract/broken.fab"), std::string::npos) << run.output;
    EXPECT_EQ(run.frames, s_race->frames);

    // Nothing to show: the program says so and fails.
    const fs::path kept = s_dir / "oval.fab";
    fs::rename(Overlay() / "attract" / "oval.fab", kept);
    const tRun none = Game("nopads.txt", "--attract");
    fs::rename(kept, Overlay() / "attract" / "oval.fab");
    EXPECT_EQ(none.status, 1) << none.output;
    EXPECT_NE(none.output.find("no attract recording can be played"), std::string::npos) << none.output;
}

}  // namespace

// The race's saved replay (the object file inside its signed save) and its
// attract recording go through objfile to the text form and back byte for
// byte, with nothing passed over on the way: the pilots' names and the key
// samples' positions live in record members the text form must carry.
TEST_F(QuintavaleSavedReplay, SavedAndAttractRecordingsSurviveObjfileConvertBothWays)
{
    ASSERT_EQ(s_race->status, 0) << s_race->output;
    const std::string objfile = std::string(QV_BINARY_DIR) + "/bin/objfile";
    const fs::path work = s_dir / "convert";
    fs::create_directories(work);
    const auto convert = [&](const fs::path& from, const fs::path& to) {
        const tCommandOutcome outcome = RunCommand(objfile + " convert " + from.string() + " " + to.string() + " 2>&1");
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_EQ(outcome.output.find("warning"), std::string::npos) << outcome.output;
        return outcome.status == 0;
    };
    // The save's payload, as the object file it holds.
    ASSERT_TRUE(convert(SavedReplayFile(), work / "saved.fab"));
    const fs::path recordings[] = {work / "saved.fab", Overlay() / "attract" / "oval.fab"};
    for (const fs::path& recording : recordings) {
        SCOPED_TRACE(recording.string());
        const std::string binary = ReadBytes(recording);
        ASSERT_FALSE(binary.empty());
        ASSERT_TRUE(convert(recording, work / "text.xml"));
        const std::string text = ReadBytes(work / "text.xml");
        // The first player's name is in the text, under the field that holds it.
        EXPECT_NE(text.find("<profile type = \"FcString&amp;\">Player 1</profile>"), std::string::npos);
        ASSERT_TRUE(convert(work / "text.xml", work / "back.fab"));
        EXPECT_TRUE(ReadBytes(work / "back.fab") == binary) << "binary -> text -> binary differs";
        ASSERT_TRUE(convert(work / "back.fab", work / "again.xml"));
        EXPECT_TRUE(ReadBytes(work / "again.xml") == text) << "text -> binary -> text differs";
    }
    // A text file with an element the reader must pass over is refused.
    std::string text = ReadBytes(work / "text.xml");
    const size_t name = text.find("<profile ");
    ASSERT_NE(name, std::string::npos);
    text.replace(name, 9, "<profil ");
    const size_t end = text.find("</profile>", name);
    ASSERT_NE(end, std::string::npos);
    text.replace(end, 10, "</profil>");
    std::ofstream(work / "passed.xml", std::ios::binary | std::ios::trunc) << text;
    const tCommandOutcome refused =
        RunCommand(objfile + " convert " + (work / "passed.xml").string() + " " + (work / "x.fab").string() + " 2>&1");
    EXPECT_NE(refused.status, 0) << refused.output;
    EXPECT_NE(refused.output.find("passed over"), std::string::npos) << refused.output;
    EXPECT_FALSE(fs::exists(work / "x.fab"));
    fs::remove_all(work);
}

// A run asked to save its replay that cannot (the save folder is a file)
// says why, and ends with a failure.
TEST_F(QuintavaleSavedReplay, AReplayThatCannotBeSavedIsSaidWithWhyAndFailsTheRun)
{
    std::ofstream(s_dir / "not-a-folder") << "x";
    const tRun run = Game("pads.txt", "--race oval --laps 1 --blades 2 --frames 1700 --save-replay NOWHERE --save-dir " +
                                          (s_dir / "not-a-folder").string());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("quintavale: the replay could not be saved as \"NOWHERE\": the save \"NOWHERE\" could "
                              "not be written: "),
              std::string::npos)
        << run.output;
}
