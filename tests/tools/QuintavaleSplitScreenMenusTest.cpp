// Split screen from the menus, headless with four scripted pads that follow
// the GUI's trace: the films skipped, going on without a profile, the main
// menu's multiplayer, split screen, the four pads joining and choosing
// pilot and gears in the multiplayer select screen, the lobby, the track
// chosen on the race select screen, a two-lap race the AI drives for the
// four players, and the session back in the lobby.
#include "core/CoreTypes.h"
#include "tests/support/CommandRun.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Presses of the four pads a few updates apart, each released at the next
// update; a wait restarts the count from the traced line.
class tsFourPads {
public:
    tsFourPads() : text("0 insert 0\n0 insert 1\n0 insert 2\n0 insert 3\n") {}
    tsFourPads& Wait(const std::string& line, u32 after)
    {
        text += "wait " + line + "\n";
        n = after;
        return *this;
    }
    tsFourPads& Press(u32 port, const char* down, const char* up, u32 count = 1)
    {
        for (u32 i = 0; i < count; ++i, n += 3) {
            text += std::to_string(n) + " state " + std::to_string(port) + " " + down + "\n" +
                    std::to_string(n + 1) + " state " + std::to_string(port) + " " + up + "\n";
        }
        return *this;
    }
    tsFourPads& A(u32 port = 0, u32 count = 1) { return Press(port, "a=255", "a=0", count); }
    tsFourPads& Right(u32 port = 0, u32 count = 1) { return Press(port, "buttons=0x8", "buttons=0", count); }
    tsFourPads& Pause(u32 updates)
    {
        n += updates;
        return *this;
    }

    std::string text;
    u32 n = 0;
};

// Each text found as a line's start (whole words), each after the one
// before; the first text missing, or empty.
std::string MissingInOrder(const std::string& output, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = output.find(line, at);
        while (found != std::string::npos &&
               ((found != 0 && output[found - 1] != '\n') ||
                (found + line.size() < output.size() && output[found + line.size()] != '\n' &&
                 output[found + line.size()] != ' '))) {
            found = output.find(line, found + 1);
        }
        if (found == std::string::npos) {
            return line;
        }
        at = found + line.size();
    }
    return "";
}

// The gui lines without their frame numbers.
std::string GuiTrace(const std::string& output)
{
    std::string trace;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            end = output.size();
        }
        const std::string line = output.substr(start, end - start);
        if (line.rfind("gui ", 0) == 0) {
            trace += line.substr(line.find(' ', 4) + 1) + "\n";
        }
        start = end + 1;
    }
    return trace;
}

}  // namespace

TEST(QuintavaleSplitScreenMenus, FourPadsFromTheMainMenuThroughTheLobbyToARaceAndBack)
{
    const std::string dir = ScratchFolder("quintavale-split-screen-menus");
    tsFourPads pads;
    for (const char* film : {"brio", "tinfrog", "us_intro", "esrb"}) {
        pads.Wait(std::string("film start videos/") + film, 20).A();
    }
    pads.Wait("shown 2", 5).A();
    // Too little room for a profile: go on without one.
    pads.Wait("box 18 15", 20).A().Pause(30).Right().A();
    pads.Wait("screen 1", 30).Right(0, 3).A();  // multiplayer
    pads.Wait("screen 10", 30).A();              // split screen
    // The menu's pad joined at once; the three others join, then every pad
    // chooses its pilot and its gears, and the first opens the lobby.
    pads.Wait("screen 5", 30);
    for (u32 port = 1; port < 4; ++port) {
        pads.A(port);
    }
    pads.Pause(10);
    for (u32 port = 0; port < 4; ++port) {
        pads.A(port);
    }
    pads.Pause(5);
    for (u32 port = 0; port < 4; ++port) {
        pads.A(port);
    }
    pads.Pause(5).A();
    // The lobby's track entry: track, two laps, AI skill; back in the
    // lobby, the start entry.
    pads.Wait("screen 7", 40).A();
    pads.Wait("screen 9", 40).A().Pause(10).A().Pause(10).A();
    pads.Wait("screen 7", 40).Right().A();
    std::ofstream(dir + "/pads.txt") << pads.text;
    // The screens and the race are told by the traces, no picture is
    // looked at: the draw calls are recorded, not rasterised.
    const tCommandOutcome run = RunCommand(
        "timeout 900 " +
        QuintavaleCommand(dir, "--region 1 --trace-gui --autopilot --save-free-blocks 100 --frames 3300", "recording") +
        " 2>&1");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string trace = GuiTrace(run.output);
    EXPECT_EQ(MissingInOrder(trace, {"screen 2", "screen 18", "screen 1", "screen 10", "screen 5", "screen 7",
                                     "screen 9", "screen 7"}),
              "")
        << trace;
    EXPECT_EQ(trace.find("screen 16"), std::string::npos) << trace;
    // Four views raced to the end, and the session is back in the lobby.
    EXPECT_EQ(MissingInOrder(run.output, {"race views: 4", "client state 8", "client state 9", "client state 2"}), "")
        << run.output;
    for (const char* player : {"speed Player 1", "speed Player 2", "speed Player 3", "speed Player 4"}) {
        EXPECT_NE(run.output.find(player), std::string::npos) << player;
    }
}
