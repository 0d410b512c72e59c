// A headless time trial through the quintavale program: a scripted pad
// drives three laps alone; the session's trace shows the ghost put on the
// track at the second lap record with that lap's time as the best, and the
// frames show it beside the player's blade.
#include "platform/graphics/PngImage.h"
#include "tests/support/CommandRun.h"
#include "tests/support/ReferencePicture.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The game headless, a scripted pad in port 0 holding the throttle.
std::string Quintavale(const std::string& dir, const std::string& arguments)
{
    std::ofstream(dir + "/pads.txt") << "0 insert 0 pad\n1 state 0 rt=255 a=255\n";
    return "env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS " + std::string(QV_BINARY_DIR) +
           "/bin/quintavale --graphics headless --audio recording --pads scripted --pad-script " + dir +
           "/pads.txt --language english --content-dir " + std::string(QV_BINARY_DIR) + "/content --cache-dir " +
           dir + "/z --save-dir " + dir + "/u --temp-dir " + dir + "/t --fixed-step --trace-states " + arguments;
}

// The ghost's lap records: records seen, shown, best lap time (negative
// for none yet).
struct tGhostLap {
    int records = 0;
    int visible = 0;
    double best = -1.0;
};

std::vector<tGhostLap> GhostLaps(const std::string& output)
{
    std::vector<tGhostLap> laps;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        tGhostLap lap;
        char best[32] = {};
        if (std::sscanf(line.c_str(), "ghost lap %d visible %d best %31s", &lap.records, &lap.visible, best) == 3) {
            if (std::string(best) != "none") {
                lap.best = std::atof(best);
            }
            laps.push_back(lap);
        }
    }
    return laps;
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
    return std::string(QV_SOURCE_DIR) + "/tests/tools/reference/" + name;
}

TEST(QuintavaleGhost, ATimeTrialShowsTheGhostFromTheSecondLap)
{
    const std::string dir = ScratchFolder("quintavale-ghost");
    const std::string frames = dir + "/frames";
    fs::create_directories(frames);
    const tCommandOutcome run = RunCommand(
        "timeout 600 " +
        Quintavale(dir, "--race oval --mode timetrial --laps 3 --blades 1 --frames 840 --draw-before-kept 150 --png-every 280 " + frames) +
        " 2>&1");
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.status, 0) << run.output;

    // The line at the start is the first record: nothing to show yet. The
    // second brings the first full lap as the best, and the ghost onto the
    // track; a faster third lap becomes the new best.
    const std::vector<tGhostLap> laps = GhostLaps(run.output);
    ASSERT_GE(laps.size(), 3u) << run.output;
    EXPECT_EQ(laps[0].records, 1);
    EXPECT_EQ(laps[0].visible, 0);
    EXPECT_LT(laps[0].best, 0.0) << "no best lap before the first full lap";
    EXPECT_EQ(laps[1].records, 2);
    EXPECT_EQ(laps[1].visible, 1);
    EXPECT_GT(laps[1].best, 5.0);
    EXPECT_LT(laps[1].best, 60.0);
    EXPECT_EQ(laps[2].records, 3);
    EXPECT_LE(laps[2].best, laps[1].best);

    // On the first lap only the player's blade; on the second the ghost
    // races beside it, see-through and pale.
    const struct {
        const char* drawn;
        const char* reference;
    } instants[] = {
        {"frame_000280.png", "quintavale_ghost_0280.png"},
        {"frame_000560.png", "quintavale_ghost_0560.png"},
    };
    for (const auto& instant : instants) {
        SCOPED_TRACE(instant.drawn);
        EXPECT_EQ(CompareWithReference(ReadPicture(frames + "/" + instant.drawn), Reference(instant.reference)), "");
    }
    fs::remove_all(dir);
}

}  // namespace
