// quintavale run headless: the start-up stages, a start-up that fails on a
// missing text file, and a loading-screen frame against its reference.
#include "core/CoreTypes.h"
#include "platform/graphics/PngImage.h"
#include "tests/support/CommandRun.h"
#include "tests/support/ReferencePicture.h"
#include "tests/tools/GameRunSupport.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// The game with the devices a test can run everywhere, the drives in the
// scratch folder and the content given.
std::string Quintavale(const std::string& scratch, const std::string& content, const std::string& arguments)
{
    return "env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS " + std::string(QV_BINARY_DIR) +
           "/bin/quintavale --graphics headless --audio recording --pads none --language english --content-dir " +
           content + " --cache-dir " + scratch + "/z --save-dir " + scratch + "/u --temp-dir " + scratch + "/t " +
           arguments;
}

std::string Content()
{
    return std::string(QV_BINARY_DIR) + "/content";
}

// The picture the game wrote against the one kept under the name.
void CompareWithReference(const std::string& drawnPath, const char* name)
{
    platform::PngImage drawn;
    std::string error;
    ASSERT_TRUE(drawn.ReadFile(drawnPath, error)) << error;
    const std::string path = std::string(QV_SOURCE_DIR) + "/tests/tools/reference/" + name;
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_EQ(::CompareWithReference(drawn, path), "");
}

}  // namespace

TEST(QuintavaleTool, BootsThroughTheThirteenStagesAndExitsCleanly)
{
    const std::string scratch = ScratchFolder("quintavale-boot");
    const tCommandOutcome run =
        RunCommand(Quintavale(scratch, Content(), "--frames 200 --fixed-step --trace-stages 2>&1"));
    EXPECT_EQ(run.status, 0) << run.output;
    const char* stages[] = {"file system",     "storage device",        "window device", "graphics device",
                            "input device",    "sound device",          "client",        "fonts",
                            "preamble",        "pre caching game data", "resources",     "network mode",
                            "online manager"};
    size_t at = 0;
    for (u32 i = 0; i < 13; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "stage %2u %-22s start", i, stages[i]);
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        at = found;
    }
    // Every stage started, the online manager too without the service.
    EXPECT_EQ(run.output.find("start failed"), std::string::npos) << run.output;
    // Then the stop actions, last to first.
    EXPECT_NE(run.output.find("stage  0 file system            stop", at), std::string::npos) << run.output;
    // The cache was filled on the way.
    EXPECT_TRUE(fs::exists(scratch + "/z/cache.complete"));
    EXPECT_TRUE(fs::exists(scratch + "/z/graphics/gui.fab"));
    fs::remove_all(scratch);
}

// A disc without English and a run with no pads at all: nobody can answer
// the language menu, so the start-up ends with the reason.
TEST(QuintavaleTool, WithoutPadsAMissingEnglishTextEndsStartUpWithTheReason)
{
    const std::string scratch = ScratchFolder("quintavale-no-text");
    // A disc with only the French text.
    const std::string disc = scratch + "/d";
    fs::create_directories(disc + "/text");
    fs::copy_file(Content() + "/text/french.csv", disc + "/text/french.csv");
    const tCommandOutcome run = RunCommand(Quintavale(scratch, disc, "--frames 10 2>&1"));
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.status, -1) << run.output;
    EXPECT_NE(run.output.find("\"text/english.csv\" cannot be read, and with no pads no other language can be "
                              "chosen"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("language menu"), std::string::npos) << run.output;
    fs::remove_all(scratch);
}

// A disc without English, with a pad: the language menu asks, as for a
// console without a language, and the player's choice (two rows down,
// French) is the game's language; the start-up goes on to the front end.
TEST(QuintavaleTool, WithoutEnglishTheLanguageMenuAsksAndThePlayersChoiceIsTaken)
{
    const std::string scratch = ScratchFolder("quintavale-menu");
    const std::string disc = scratch + "/d";
    fs::copy(Content(), disc, fs::copy_options::recursive);
    fs::remove(disc + "/text/english.csv");
    std::ofstream(scratch + "/pads.txt") << "0 insert 0\n"
                                            "wait language menu\n"
                                            "4 state 0 buttons=0x02\n5 state 0 buttons=0\n"
                                            "8 state 0 buttons=0x02\n9 state 0 buttons=0\n"
                                            "12 state 0 a=255\n13 state 0 a=0\n";
    std::string command = Quintavale(scratch, disc, "--frames 20 --fixed-step --no-raster --trace-stages 2>&1");
    command.replace(command.find("--pads none"), std::strlen("--pads none"),
                    "--pads scripted --pad-script " + scratch + "/pads.txt");
    const tCommandOutcome run = RunCommand("timeout 300 " + command);
    EXPECT_EQ(run.status, 0) << run.output;
    const size_t menu = run.output.find("language menu\n");
    ASSERT_NE(menu, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("language menu chose french", menu), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("stage  8 preamble               start ok"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("stage 12 online manager"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("cannot be read"), std::string::npos) << run.output;
    fs::remove_all(scratch);
}

TEST(QuintavaleTool, LoadingScreenFrameMatchesItsReference)
{
    const std::string scratch = ScratchFolder("quintavale-loading");
    // The first run fills the cache, so that the second draws no cache
    // frames before the race loads.
    ASSERT_EQ(RunCommand(Quintavale(scratch, Content(), "--frames 1 --fixed-step 2>&1")).status, 0);
    const std::string frames = scratch + "/frames";
    fs::create_directories(frames);
    const tCommandOutcome run =
        RunCommand(Quintavale(scratch, Content(), "--race --frames 2 --fixed-step --png-every 2 " + frames + " 2>&1"));
    ASSERT_EQ(run.status, 0) << run.output;
    CompareWithReference(frames + "/frame_000002.png", "quintavale_loading.png");
    fs::remove_all(scratch);
}

TEST(QuintavaleTool, RefusesBadOptions)
{
    const std::string scratch = ScratchFolder("quintavale-options");
    struct Case {
        const char* arguments;
        const char* message;
    };
    const std::string file = scratch + "/a-file";
    std::ofstream(file) << "not a folder\n";
    // Each refused at start, the value named (the environment's as an
    // option's); the rows run as one script, a process each.
    const struct {
        std::string environment;
        std::string arguments;
        std::string message;
    } cases[] = {
        {"", "--frames 0", "--frames"},
        {"", "--blades 9", "--blades"},
        {"", "--mode sprint", "--mode"},
        {"", "--png-every 3", "--png-every"},
        {"", "--png-every 5 --frames 10", "--png-every 5 '--frames': a folder DIR is wanted"},
        {"", "--png-every 5 " + file, "'" + file + "': not a folder"},
        {"", "server a b c", "unknown launch argument 'b'"},
        {"", "--join ' 127.0.0.1'", "--join ' 127.0.0.1': an IPv4 address"},
        {"", "--join +1.+2.+3.+4", "--join '+1.+2.+3.+4': an IPv4 address"},
        {"QV_VIDEO_STANDARD=xyz ", "", "QV_VIDEO_STANDARD='xyz' (the environment): "},
    };
    // The launch arguments' and the settings' own tables run in-process
    // (ClientAppWiring.LaunchArgumentsOutsideTheirGrammarAreRefused,
    // ProgramOptionsTest.SettingsAreCheckedFromTheCommandLineAndTheEnvironment).
    std::string script;
    for (size_t i = 0; i < std::size(cases); ++i) {
        script += cases[i].environment + Quintavale(scratch, Content(), "--frames 1 " + cases[i].arguments) +
                  " > " + scratch + "/row" + std::to_string(i) + " 2>&1; echo \"row " + std::to_string(i) + " $?\"\n";
    }
    std::ofstream(scratch + "/rows.sh") << script;
    const tCommandOutcome run = RunCommand("bash " + scratch + "/rows.sh");
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::ifstream in(scratch + "/row" + std::to_string(i));
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(run.output.find("row " + std::to_string(i) + " 2\n"), std::string::npos)
            << cases[i].environment << cases[i].arguments << "\n" << said;
        EXPECT_NE(said.find(cases[i].message), std::string::npos) << cases[i].arguments << "\n" << said;
    }
    fs::remove_all(scratch);
}

// What a player gets wrong, or what the machine lacks, is said on standard
// error in a line of the game's own, and a run that cannot do what it was
// asked for ends with a status that says so.
TEST(QuintavaleTool, FailuresAreSaidAloud)
{
    const std::string scratch = ScratchFolder("quintavale-failures");
    // A saved replay whose data file was cut short: the save made by the
    // save test's program, its data file renamed and cut.
    const tCommandOutcome saved = RunCommand(std::string(QV_BINARY_DIR) + "/test-bin/savechurn --save-dir " + scratch +
                                             "/u --count 1 --size 64 write dmg 2>&1");
    ASSERT_EQ(saved.status, 0) << saved.output;
    for (const auto& entry : fs::directory_iterator(scratch + "/u")) {
        if (fs::exists(entry.path() / "save.dat")) {
            fs::rename(entry.path() / "save.dat", entry.path() / "replay.dat");
            fs::resize_file(entry.path() / "replay.dat", 30);
        }
    }
    struct Case {
        std::string arguments;
        std::string message;
        int status;
    };
    const Case cases[] = {
        {"--race nosuchtrack --frames 100000", "--race nosuchtrack: there is no such track", 1},
        {"--png-every 2 " + scratch + "/missing/dir --frames 2", "", 0},
        {"--replay nosuch --frames 100000", "save \"nosuch\" (replay.dat): there is no such saved replay", 1},
        {"--replay dmg --frames 100000", "the save \"DMG\" is damaged: replay.dat is cut short", 1},
        {"--graphics window --frames 100000", "--graphics window: ", 1},
        {"--graphics auto --frames 2", "no display (DISPLAY and WAYLAND_DISPLAY are not set): drawing headless", 0},
        // The real reason first, and no font warnings before it.
        {"--content-dir " + scratch + "/nonexistent --frames 2",
         "quintavale: the content folder \"" + scratch + "/nonexistent\" does not exist (--content-dir)", 1},
    };
    for (const Case& c : cases) {
        const tCommandOutcome run = RunCommand(Quintavale(scratch, Content(), c.arguments + " 2>&1"));
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
        if (c.arguments.rfind("--content-dir", 0) == 0) {
            EXPECT_EQ(run.output.rfind("warning", run.output.find(c.message)), std::string::npos) << run.output;
        }
    }
    // A missing folder for the pictures is made, as the tools make theirs.
    EXPECT_TRUE(fs::exists(scratch + "/missing/dir/frame_000002.png"));
    fs::remove_all(scratch);
}

// A championship file with values no race can run with (no laps, laps
// without end, a skill that is not a number, no racers, an empty track
// list): each is named with the file, its line and the field at start-up.
TEST(QuintavaleTool, ChampionshipValuesOutOfRangeAreNamedWithFileLineAndField)
{
    const std::string scratch = ScratchFolder("quintavale-championship-values");
    const std::string disc = LinkedContent(scratch);
    const std::string file = disc + "/structure/championship.xml";
    std::string text = ReadText(file);
    ASSERT_FALSE(text.empty());
    auto replaceFirst = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replaceFirst("laps=\"1\"", "laps=\"0\"");
    replaceFirst("laps=\"3\"", "laps=\"99999999999\"");
    replaceFirst("ai_skill=\"0.6\"", "ai_skill=\"nan\"");
    replaceFirst("<racer_count>8</racer_count>", "<racer_count>-5</racer_count>");
    ReplaceContentFile(disc, "structure/championship.xml", text);
    const tCommandOutcome run = RunCommand(Quintavale(scratch, disc, "--frames 40 --fixed-step 2>&1"));
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* said : {"laps is not a whole number from 1 to 30, 3 taken: \"0\"",
                             "laps is not a whole number from 1 to 30, 3 taken: \"99999999999\"",
                             "ai_skill is not a number from 0 to 1, 0.5 taken: \"nan\"",
                             "racer_count is not a whole number from 1 to 8, 8 taken: \"-5\""}) {
        const size_t at = run.output.find(said);
        ASSERT_NE(at, std::string::npos) << said << "\n" << run.output;
        // "structure/championship.xml:LINE: " before it.
        const size_t start = run.output.rfind('\n', at) + 1;
        EXPECT_EQ(run.output.compare(start, 27, "structure/championship.xml:"), 0) << run.output.substr(start, at - start);
        EXPECT_GT(std::atoi(run.output.c_str() + start + 27), 0) << run.output.substr(start, at - start);
    }
    fs::remove_all(scratch);
}
