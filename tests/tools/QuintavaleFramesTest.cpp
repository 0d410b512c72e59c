// Whole headless races through the quintavale program, judged by their
// pictures: split-screen races of two and four local pilots draw their views
// and reach the results, and a fixed-step race with a fixed field draws the
// same frames at fixed instants in every build of the program.
#include "platform/graphics/PngImage.h"
#include "tests/support/CommandRun.h"
#include "tests/support/ReferencePicture.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Bin(const char* program)
{
    return std::string(QV_BINARY_DIR) + "/bin/" + program;
}

std::string Scratch(const std::string& name)
{
    const char* root = std::getenv("QV_TEST_TMP");
    const fs::path dir = fs::path(root != nullptr ? root : fs::temp_directory_path().string()) /
                         (name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

// The game headless with scripted pads in the first `pads` ports, each
// holding the throttle from the second update on. Only the six seconds before each
// kept picture is drawn: the pictures are the same, the run several times
// quicker.
std::string Quintavale(const std::string& dir, unsigned pads, const std::string& arguments)
{
    std::ofstream script(dir + "/pads.txt");
    for (unsigned port = 0; port < pads; ++port) {
        script << "0 insert " << port << " pad\n";
    }
    for (unsigned port = 0; port < pads; ++port) {
        script << "1 state " << port << " rt=255 a=255\n";
    }
    return "env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS " + Bin("quintavale") +
           " --graphics headless --audio recording --pads scripted --pad-script " + dir +
           "/pads.txt --language english --content-dir " + std::string(QV_BINARY_DIR) + "/content --cache-dir " +
           dir + "/z --save-dir " + dir + "/u --temp-dir " + dir + "/t --fixed-step --draw-before-kept 150 --trace-states " + arguments;
}

std::vector<int> States(const std::string& output)
{
    std::vector<int> states;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("client state ", 0) == 0) {
            states.push_back(std::atoi(line.c_str() + 13));
        }
    }
    return states;
}

// The result lines of the first results a run printed.
std::vector<std::string> FirstResults(const std::string& output)
{
    std::vector<std::string> block;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("result ", 0) == 0) {
            block.push_back(line);
        } else if (!block.empty()) {
            break;
        }
    }
    return block;
}

platform::PngImage ReadPicture(const std::string& path)
{
    platform::PngImage picture;
    std::string error;
    EXPECT_TRUE(picture.ReadFile(path, error)) << error;
    return picture;
}

std::string Reference(const char* name)
{
    const std::string path = std::string(QV_SOURCE_DIR) + "/tests/tools/reference/" + name;
    fs::create_directories(fs::path(path).parent_path());
    return path;
}

// Mean brightness of a region, to tell a drawn view from an empty one.
double MeanLevel(const platform::PngImage& picture, unsigned x0, unsigned y0, unsigned x1, unsigned y1)
{
    double sum = 0.0;
    unsigned count = 0;
    for (unsigned y = y0; y < y1 && y < picture.height; ++y) {
        for (unsigned x = x0; x < x1 && x < picture.width; ++x) {
            const std::uint32_t argb = picture.argb[static_cast<size_t>(y) * picture.width + x];
            sum += ((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF);
            ++count;
        }
    }
    return count != 0 ? sum / (3.0 * count) : 0.0;
}

}  // namespace

TEST(QuintavaleFrames, SplitScreenRacesDrawEveryLocalPilotsViewAndReachTheResults)
{
    struct Case {
        unsigned players;
        // Only the two-player race is run to its results: four views draw
        // slowly in the sanitizer build, and the racing frame shows them.
        unsigned frames;
        const char* reference;
        // The views' rectangles at 640x480, left, top, right, bottom.
        std::vector<std::vector<unsigned>> views;
    };
    const Case cases[] = {
        {2, 1800, "quintavale_players_2.png", {{0, 0, 640, 240}, {0, 240, 640, 480}}},
        {4,
         600,
         "quintavale_players_4.png",
         {{0, 0, 320, 240}, {320, 0, 640, 240}, {0, 240, 320, 480}, {320, 240, 640, 480}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.players);
        const std::string dir = Scratch("quintavale-players-" + std::to_string(c.players));
        const std::string frames = dir + "/frames";
        fs::create_directories(frames);
        const tCommandOutcome run = RunCommand(
            "timeout 600 " +
            Quintavale(dir, c.players,
                       "--race oval --laps 1 --blades 4 --players " + std::to_string(c.players) +
                           " --frames " + std::to_string(c.frames) + " --png-every 600 " + frames) +
            " 2>&1");
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.status, 0) << run.output;
        // Through the race to its end and the replay, or into the race.
        const std::vector<int> states = States(run.output);
        const std::vector<int> expected =
            c.frames >= 1800 ? std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 6, 10} : std::vector<int>{2, 3, 4, 5, 6, 7, 8};
        ASSERT_GE(states.size(), expected.size()) << run.output;
        EXPECT_EQ(std::vector<int>(states.begin(), states.begin() + static_cast<long>(expected.size())), expected);
        // Every local pilot is placed, in a field of four; every racer, the
        // AI's too, by its name.
        const std::vector<std::string> results = FirstResults(run.output);
        EXPECT_EQ(results.size(), c.frames >= 1800 ? 4u : 0u) << run.output;
        for (const std::string& line : results) {
            const size_t named = line.find(": ") + 2;
            EXPECT_LT(named, line.find(" place ")) << line;
        }
        for (unsigned player = 1; player <= c.players && !results.empty(); ++player) {
            const std::string name = "Player " + std::to_string(player) + " place ";
            EXPECT_EQ(std::count_if(results.begin(), results.end(),
                                    [&](const std::string& line) { return line.find(name) != std::string::npos; }),
                      1)
                << name << "\n" << run.output;
        }
        // Mid-race every view holds a picture (not the clear colour).
        const platform::PngImage racing = ReadPicture(frames + "/frame_000600.png");
        ASSERT_EQ(racing.width, 640u);
        ASSERT_EQ(racing.height, 480u);
        for (const std::vector<unsigned>& view : c.views) {
            EXPECT_GT(MeanLevel(racing, view[0], view[1], view[2], view[3]), 10.0)
                << view[0] << "," << view[1];
        }
        // Every view is drawn the same in every run and build, to the one
        // 8-bit step the other pictures are held to.
        EXPECT_EQ(CompareWithReference(racing, Reference(c.reference)), "");
        fs::remove_all(dir);
    }
}

TEST(QuintavaleFrames, AFixedStepRaceDrawsTheSameFramesInEveryBuild)
{
    // The same seed, field and pad give the same picture at the same frame:
    // the intro, the start, and the race under way. The builds agree to the
    // byte here; one 8-bit step is left for the rasteriser's rounding.
    const std::string dir = Scratch("quintavale-frames");
    const std::string frames = dir + "/frames";
    fs::create_directories(frames);
    const tCommandOutcome run = RunCommand(
        "timeout 600 " + Quintavale(dir, 1, "--race oval --laps 3 --blades 8 --frames 900 --png-every 300 " + frames) +
        " 2>&1");
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.status, 0) << run.output;
    const struct {
        const char* drawn;
        const char* reference;
    } instants[] = {
        {"frame_000300.png", "quintavale_race_0300.png"},
        {"frame_000600.png", "quintavale_race_0600.png"},
        {"frame_000900.png", "quintavale_race_0900.png"},
    };
    for (const auto& instant : instants) {
        SCOPED_TRACE(instant.drawn);
        const platform::PngImage picture = ReadPicture(frames + "/" + instant.drawn);
        EXPECT_EQ(CompareWithReference(picture, Reference(instant.reference)), "");
        // The post chain lights the picture with its glow and exposure, and
        // must not wash it out: hardly a pixel white, the mean brightness
        // that of a daylit track.
        ASSERT_FALSE(picture.argb.empty());
        size_t white = 0;
        double brightness = 0.0;
        for (const std::uint32_t p : picture.argb) {
            const unsigned r = p >> 16 & 0xFF;
            const unsigned g = p >> 8 & 0xFF;
            const unsigned b = p & 0xFF;
            white += r >= 245 && g >= 245 && b >= 245 ? 1 : 0;
            brightness += (0.3 * r + 0.59 * g + 0.11 * b) / 255.0;
        }
        const double pixels = static_cast<double>(picture.argb.size());
        EXPECT_LT(static_cast<double>(white) / pixels, 0.02);
        EXPECT_GT(brightness / pixels, 0.2);
        EXPECT_LT(brightness / pixels, 0.7);
    }
    fs::remove_all(dir);
}

// The race at its start (the countdown over the grid) at the default
// picture size and at the size --window asks for: the picture is drawn at
// that size with square pixels, the HUD laid out over the whole of it.
TEST(QuintavaleFrames, TheRaceStartIsDrawnAtThePictureSizeAskedFor)
{
    const struct {
        const char* window;  // the --window option, or none
        unsigned width, height;
        const char* reference;
    } cases[] = {
        {"", 640, 480, "quintavale_start_640x480.png"},
        {" --window 1024x768", 1024, 768, "quintavale_start_1024x768.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        const std::string dir = Scratch(std::string("quintavale-start-") + std::to_string(c.width));
        const std::string frames = dir + "/frames";
        fs::create_directories(frames);
        const tCommandOutcome run = RunCommand(
            "timeout 600 " +
            Quintavale(dir, 1, "--race oval --laps 3 --blades 8 --frames 760 --png-every 760 " + frames + c.window) +
            " 2>&1");
        ASSERT_TRUE(run.started);
        ASSERT_EQ(run.status, 0) << run.output;
        const platform::PngImage picture = ReadPicture(frames + "/frame_000760.png");
        ASSERT_EQ(picture.width, c.width);
        ASSERT_EQ(picture.height, c.height);
        EXPECT_EQ(CompareWithReference(picture, Reference(c.reference)), "");
        fs::remove_all(dir);
    }
}

// The replay's last kept picture (before the next race begins) at the size
// --window asks for: a one-lap race of four, its replay run to its end.
// (The same picture at 640 x 480 is the scripted race's.)
TEST(QuintavaleFrames, TheReplaysLastPictureIsDrawnAtThePictureSizeAskedFor)
{
    const std::string dir = Scratch("quintavale-replay-end");
    const std::string frames = dir + "/frames";
    fs::create_directories(frames);
    const tCommandOutcome run = RunCommand(
        "timeout 600 " +
        Quintavale(dir, 1,
                   "--race oval --laps 1 --blades 4 --trace-frames --frames 1700 --png-every 100 " + frames +
                       " --window 1024x768") +
        " 2>&1");
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.status, 0) << run.output;
    const unsigned start = LastFrameBeforeState(run.output, 10, 1);
    const unsigned end = LastFrameBeforeState(run.output, 2, 2);
    ASSERT_GT(end, start + 100) << run.output;
    const platform::PngImage picture = ReadPicture(frames + KeptPictureAtOrBefore(end));
    ASSERT_EQ(picture.width, 1024u);
    ASSERT_EQ(picture.height, 768u);
    EXPECT_EQ(CompareWithReference(picture, Reference("quintavale_replay_end_1024x768.png")), "");
    fs::remove_all(dir);
}
