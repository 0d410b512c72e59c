/*
 * Builds shell commands that run the game without a display on a scripted pad, plays one whole
 * race that way and reads its trace. A scratch folder comes first, then the pad script in it, then
 * the command that names both. The race is played on the first request and shared by later
 * callers. The last two functions lead from its text output to a frame number, and from a frame
 * number to the name of a kept picture.
 */
#include "tests/tools/ScriptedRaceRun.h"
#include "tests/tools/GameRunSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

std::string ScratchFolder(const std::string& name)
{
    const char* root = std::getenv("QV_TEST_TMP");
    // The process number keeps test programs running at the same time apart. Within one process
    // the same name gives the same folder, emptied again by the second call.
    const fs::path dir = fs::path(root != nullptr ? root : fs::temp_directory_path().string()) /
                         (name + "-" + std::to_string(getpid()));
    // Process numbers come round again, so files of an earlier run could otherwise be found here.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

void WritePadScript(const std::string& dir)
{
    // The unnamed stream is closed at the end of the statement, so the script is complete before a
    // command reads it.
    std::ofstream(dir + "/pads.txt") << "0 insert 0 pad\n1 state 0 rt=255 a=255\n";
}

std::string QuintavaleCommand(const std::string& dir, const std::string& arguments, const std::string& graphics)
{
    // The shell splits this text at spaces, so dir must hold none, while arguments may carry
    // several options.
    return "env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS " + std::string(QV_BINARY_DIR) +
           "/bin/quintavale --graphics " + graphics + " --audio recording --pads scripted --pad-script " + dir +
           "/pads.txt --language english --content-dir " + std::string(QV_BINARY_DIR) + "/content --cache-dir " +
           dir + "/z --save-dir " + dir + "/u --temp-dir " + dir + "/t --fixed-step --trace-states " +
           (graphics == "headless" ? NoRasterUnlessKept(arguments) + " " : std::string()) + arguments;
}

tScriptedRace::~tScriptedRace()
{
    if (!frames.empty()) {
        // With an error code a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ignored;
        // frames is one level below the scratch folder, so its parent takes the pad script, caches
        // and saves with it.
        fs::remove_all(fs::path(frames).parent_path(), ignored);
    }
}

const tScriptedRace& ScriptedOvalRace()
{
    static const tScriptedRace race = [] {
        tScriptedRace made;
        const std::string dir = ScratchFolder("quintavale-race");
        WritePadScript(dir);
        made.frames = dir + "/frames";
        fs::create_directories(made.frames);
        // Enough frames for the race, its results, the whole replay and the
        // next race's start in every build: how many frames loading and the
        // results take differs between builds.
        made.last_frame = 1800;
        // The limit only stops a program that hangs: a loaded machine has
        // taken more than 300 s for this run under the sanitizers.
        made.run = RunCommand("timeout 600 " +
                              QuintavaleCommand(dir, "--race oval --laps 1 --blades 4 --trace-frames --frames " +
                                                         std::to_string(made.last_frame) + " --png-every 100 " +
                                                         made.frames) +
                              " 2>&1");
        return made;
    }();
    return race;
}

unsigned LastFrameBeforeState(const std::string& output, int state, unsigned nth)
{
    // The whole line is compared, so state 1 does not match "client state 12".
    const std::string wanted = "client state " + std::to_string(state);
    std::istringstream lines(output);
    std::string line;
    unsigned drawn = 0;
    unsigned seen = 0;
    while (std::getline(lines, line)) {
        unsigned frame = 0;
        if (std::sscanf(line.c_str(), "frame %u drawn", &frame) == 1) {
            drawn = frame;
        } else if (line == wanted && ++seen == nth) {
            // seen counts only matching lines, as the comparison before it must hold first. A
            // state line that comes before any drawn frame also gives 0.
            return drawn;
        }
    }
    return 0;
}

std::string KeptPictureAtOrBefore(unsigned frame)
{
    char name[32];
    // Whole-number division rounds down: 1234 / 100 * 100 is 1200, giving "/frame_001200.png".
    std::snprintf(name, sizeof name, "/frame_%06u.png", frame / 100 * 100);
    return name;
}
