// racesim: a headless race on a generated track. Blades from the catalogue
// start on the grid and are driven round by the harness's own driver while
// the server track is stepped at a fixed frame time; once a second a line
// per blade, at the end the standings and a hash of every blade's state.
// The same arguments give the same output, byte for byte.
#include "platform/files/HostPaths.h"
#include "platform/settings/PlatformSettings.h"
#include "platform/settings/ProgramOptions.h"
#include "sim/track/TrackFiles.h"
#include "tools/racesim/RaceSession.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kProgram = "racesim";
constexpr u32 kMaxBlades = 8;
constexpr double kMaxDt = 0.1;  // the frame clock's longest frame
constexpr double kMaxSeconds = 86400.0;
// A day of racing at the default frame time; more would run for hours.
constexpr unsigned long long kMaxFrames = 6000000;

const char* const kAbout =
    "Runs a race without presentation: blades on the grid of a generated track,\n"
    "driven round by a simple steering driver, the server track stepped at a\n"
    "fixed frame time. Prints a line per blade once a second, then the standings,\n"
    "the totals and a hash of all blade states. The same arguments give the same\n"
    "output, byte for byte.\n";

const char* const kColumns =
    "The content tree is the setting content-dir; by default the folder \"content\"\n"
    "beside the program's folder (<bin>/../content, links resolved).\n"
    "\n"
    "--seconds / --dt, rounded up, is the number of frames run: at most 6000000.\n"
    "\n"
    "Each second, a line per blade (in grid order):\n"
    "  lap     the lap the blade is on: 1 once it has crossed the start line\n"
    "          from the grid, one more at each crossing after most of a lap\n"
    "  dist    lap distance from the start line, in track units (a track unit\n"
    "          is 120 world units; the oval's lap is about 24)\n"
    "  speed   in mph; 0 while the blade is destroyed, before it is put back\n"
    "  damage  0 (none) to 1 (the blade explodes)\n"
    "The standings give \"laps completed\" (lap - 1) and the race distance in track\n"
    "units. In the totals, respawns counts the blades put back on the track, after\n"
    "leaving it or after an explosion.\n";

bool TakeSeconds(const std::string& value, double limit, double& out, std::string& why, const char* range)
{
    double seconds = 0.0;
    if (!platform::ProgramOptions::ParseFiniteNumber(value, seconds) || !(seconds > 0.0) || seconds > limit) {
        why = range;
        return false;
    }
    out = seconds;
    return true;
}

// The content tree beside the program's folder; "content" in the working
// folder when the program's own folder cannot be had.
std::string DefaultContent()
{
    const std::string folder = platform::HostPaths::ProgramFolder();
    return folder.empty() ? std::string("content") : folder + "/../content";
}

}  // namespace

int main(int argc, char** argv)
{
    RaceSession::sSettings settings;
    double seconds = 60.0;
    double dt = 1.0 / 60.0;
    std::string dtText;

    platform::ProgramOptions options(kProgram, "usage: racesim [option...]", kAbout);
    options.AddValue("track", "NAME", "the track, tracks/NAME/NAME.fab in the content: letters, digits\nand '_' (default: oval)",
                     [&](const std::string& value, std::string& why) {
                         FcString name;
                         FcString error;
                         if (!NormaliseTrackName(value.c_str(), name, error)) {
                             why = error.GetChars();
                             return false;
                         }
                         settings.track = name.GetChars();
                         return true;
                     });
    options.AddValue("blades", "N", "blades on the grid, 1 to 8 (default: 8)",
                     [&](const std::string& value, std::string& why) {
                         std::uint64_t number = 0;
                         if (!platform::ProgramOptions::ParseWholeNumber(value, 1, kMaxBlades, number)) {
                             why = "a whole number from 1 to 8 is wanted";
                             return false;
                         }
                         settings.blades = static_cast<u32>(number);
                         return true;
                     });
    options.AddValue("dt", "SECONDS", "frame time, above 0 and at most 0.1 (default: 1/60)",
                     [&](const std::string& value, std::string& why) {
                         dtText = value;
                         return TakeSeconds(value, kMaxDt, dt, why,
                                            "a number of seconds above 0 and at most 0.1 is wanted");
                     });
    options.AddValue("seconds", "SECONDS", "race time to run, above 0 and at most 86400 (default: 60)",
                     [&](const std::string& value, std::string& why) {
                         return TakeSeconds(value, kMaxSeconds, seconds, why,
                                            "a number of seconds above 0 and at most 86400 is wanted");
                     });
    options.AddValue("seed", "N",
                     "seed of the race, 0 to 2147483647 (default: 1); each seed\ngives a race of its own",
                     [&](const std::string& value, std::string& why) {
                         std::uint64_t number = 0;
                         if (!platform::ProgramOptions::ParseWholeNumber(value, 0, RaceSession::kMaxSeed, number)) {
                             why = "a whole number from 0 to 2147483647 is wanted";
                             return false;
                         }
                         settings.seed = static_cast<u32>(number);
                         return true;
                     });
    options.AcceptPlatformSettings();
    options.SetEpilogue(kColumns);
    if (!options.Parse(argc, argv)) {
        return options.ExitStatus();
    }
    if (!options.Operands().empty()) {
        return options.Refuse("unexpected argument '" + options.Operands()[0] + "'");
    }
    settings.dt = static_cast<float>(dt);
    if (!(settings.dt > 0.0f)) {
        return options.Refuse("--dt '" + dtText + "': too small a frame time (0 as a float)");
    }
    // Whole frames covering the time (a frame time that is not exact in
    // binary does not add a frame).
    const double frameCount = std::ceil(seconds / static_cast<double>(settings.dt) * (1.0 - 1e-6));
    if (frameCount > static_cast<double>(kMaxFrames)) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "--seconds %g at --dt %g would run %.0f frames; at most %llu are run "
                      "(raise --dt or lower --seconds)",
                      seconds, dt, frameCount, kMaxFrames);
        return options.Refuse(text);
    }
    const unsigned long long frames = static_cast<unsigned long long>(frameCount);
    settings.content = platform::PlatformSettings::Instance().Get("content-dir", DefaultContent());

    RaceSession race;
    FcString error;
    if (!race.Start(settings, error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.GetChars());
        return 1;
    }
    std::printf("racesim: track %s, %u blades, dt %.6f s, %.3f s of racing, seed %u\n", settings.track.c_str(),
                settings.blades, static_cast<double>(settings.dt), seconds, settings.seed);
    unsigned long long printed = 0;
    for (unsigned long long frame = 0; frame < frames; ++frame) {
        race.Step();
        const unsigned long long second = static_cast<unsigned long long>(race.GetRaceTime() + 1e-9);
        if (second > printed) {
            printed = second;
            std::printf("t %llu s\n", second);
            race.PrintBlades(stdout);
        }
    }
    race.PrintSummary(stdout);
    if (!platform::FinishStandardOutput(kProgram)) {
        return 1;
    }
    return race.GetTotals().non_finite != 0 ? 3 : 0;
}
