#include "tests/tools/ScriptedRaceRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

std::string ScratchFolder(const std::string& name)
{
    const char* root = std::getenv("QV_TEST_TMP");
    const fs::path dir = fs::path(root != nullptr ? root : fs::temp_directory_path().string()) /
                         (name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

void WritePadScript(const std::string& dir)
{
    std::ofstream(dir + "/pads.txt") << "0 insert 0 pad\n1 state 0 rt=255 a=255\n";
}

std::string QuintavaleCommand(const std::string& dir, const std::string& arguments, const std::string& graphics)
{
    return "env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS " + std::string(QV_BINARY_DIR) +
           "/bin/quintavale --graphics " + graphics + " --audio recording --pads scripted --pad-script " + dir +
           "/pads.txt --language english --content-dir " + std::string(QV_BINARY_DIR) + "/content --cache-dir " +
           dir + "/z --save-dir " + dir + "/u --temp-dir " + dir + "/t --fixed-step --trace-states " + arguments;
}

tScriptedRace::~tScriptedRace()
{
    if (!frames.empty()) {
        std::error_code ignored;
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
                              QuintavaleCommand(dir, "--race oval --laps 1 --blades 4 --frames " +
                                                         std::to_string(made.last_frame) + " --png-every 100 " +
                                                         made.frames) +
                              " 2>&1");
        return made;
    }();
    return race;
}
