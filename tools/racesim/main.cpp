// racesim: a headless race through the race server on a generated track.
// One console joins, the server fills the field with AI players, loads the
// track, puts the blades on the grid, counts down, races, places and
// finishes; the AI drives every blade (or, on request, the harness's own
// driver) at a fixed frame time. Once a second a line per blade (or, with --trace, every notification
// the console gets), at the end the results as the server sent them and a
// hash of every blade's state. The same arguments give the same output,
// byte for byte.
#include "platform/files/HostPaths.h"
#include "platform/settings/ProgramOptions.h"
#include "sim/geometry/qcTriangleGrid.h"
#include "sim/track/TrackFiles.h"
#include "tools/racesim/RaceSession.h"
#include "tools/racesim/RemoteConsole.h"
#include "tools/racesim/RemoteHost.h"
#include "platform/kernel/CycleSource.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Reads the options, runs one race to its end and prints what came of it. The option handlers fill
// three blocks of settings: one for the race, one for joining another host and one for hosting. A
// joining console copies the shared values into its own block and leaves main through
// RemoteConsole::Run, so everything after that concerns a local or a hosted race. That race goes
// through Start, for a host also the lobby wait and AskForEvent, then Step until IsOver, then the
// results, the summary and the proxy trace. Failures after the options are accepted give status 1.
constexpr const char* kProgram = "racesim";
constexpr u32 kMaxBlades = 8;
constexpr double kMaxDt = 0.1;  // the frame clock's longest frame
// At 1/60 s this is 5184000 frames, below kMaxFrames, so the longest time is accepted at the
// default --dt. With a shorter frame time the same --seconds can be refused: at 0.01 s it would be
// 8640000 frames.
constexpr double kMaxSeconds = 86400.0;
// The largest value a u8 holds, and the client's LoadTrack takes the laps as a u8.
constexpr u32 kMaxLaps = 255;
// A day of racing at the default frame time; more would run for hours.
constexpr unsigned long long kMaxFrames = 6000000;

const char* const kAbout =
    "Runs a race without presentation through the race server: one console joins\n"
    "and asks for the event, the server fills the field with AI players, loads the\n"
    "track, puts the blades on the grid, counts down, races and finishes, and the\n"
    "console takes the results and goes back to the lobby. The AI drives every blade\n"
    "(the console's pilot hands its blade to the AI too), at a fixed frame time.\n"
    "Prints a line per blade once a second (or, with --trace, the notifications the\n"
    "console gets), then the grid, the results, the totals and a hash of all blade\n"
    "states. The same arguments give the same output, byte for byte.\n";

// The 6000000 in this text is kMaxFrames written out by hand, so the two have to be changed
// together.
const char* const kColumns =
    "The content tree is the setting content-dir; by default the folder \"content\"\n"
    "beside the program's folder (<bin>/../content, links resolved).\n"
    "\n"
    "The console ends the race once every blade has its place (in a time trial,\n"
    "once its player has done the laps), or when --seconds of race time have\n"
    "passed; --seconds / --dt, rounded up, may be at most 6000000 frames.\n"
    "\n"
    "Each second, a line per racing blade (in player order; player 0 is the\n"
    "console's, the others are AI players; an eliminated blade has left the race\n"
    "and has no line):\n"
    "  lap     the laps the server counted: -1 until the blade first crosses the\n"
    "          start line of a circuit, 0 from there, one more each lap\n"
    "  dist    lap distance, in track units (a track unit is 120 world units;\n"
    "          the oval's lap is about 24)\n"
    "  speed   in mph; 0 while the blade is destroyed, before it is put back\n"
    "  damage  0 (none) to 1 (the blade explodes)\n"
    "With --trace, a line per notification instead, after the server time; runs\n"
    "of keyframes and of countdown ticks make one line each (count, first and\n"
    "last value). The grid lists the players from the front; the results give the\n"
    "place (- for none), the player, the pilot, the laps, the race time and the\n"
    "best lap in seconds. In the totals, respawns counts the blades put back on the\n"
    "track, after leaving it, after the AI found them stuck or after an explosion;\n"
    "the longest stall is the longest time a blade raced (from the start to its\n"
    "finish) without gaining 120 world units of race distance.\n";

// Shared by --dt and --seconds. Takes a finite number above 0 and up to and including limit: with
// 86400 as the limit, 86400 passes and 86401 does not. On refusal only why is written, so out
// keeps its default.
bool TakeSeconds(const std::string& value, double limit, double& out, std::string& why, const char* range)
{
    double seconds = 0.0;
    // The parse has to come first, because the two range tests read the number it stores. Zero
    // must not pass, since the frame count is later found by dividing by the frame time.
    if (!platform::ProgramOptions::ParseFiniteNumber(value, seconds) || !(seconds > 0.0) || seconds > limit) {
        why = range;
        return false;
    }
    out = seconds;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // The handlers below hold references to these locals and write into them while Parse runs, so
    // each must stay alive until Parse has returned. An option that is not given leaves the value
    // set here.
    RaceSession::sSettings settings;
    double seconds = settings.seconds;
    double dt = 1.0 / 60.0;
    std::string dtText;

    platform::ProgramOptions options(kProgram, "usage: racesim [option...]", kAbout);
    options.AddValue("track", "NAME", "the track, tracks/NAME/NAME.fab in the content: letters, digits,\n'_' and '-' (default: oval)",
                     [&](const std::string& value, std::string& why) {
                         FcString name;
                         FcString error;
                         if (!NormaliseTrackName(value.c_str(), name, error)) {
                             why = error.GetChars();
                             return false;
                         }
                         // Stores the normalised name rather than the typed text, so the rest of
                         // the program sees a single form of it.
                         settings.track = name.GetChars();
                         return true;
                     });
    options.AddValue("laps", "N", "laps of the race, 1 to 255 (default: the server's own lap\ncount for the track; a race on a strip track is one run)",
                     platform::ProgramOptions::WholeNumber(1, kMaxLaps, settings.laps));
    options.AddValue("mode", "MODE", "race, timetrial, hotlap or elimination (default: race)",
                     [&](const std::string& value, std::string& why) {
                         if (!RaceSession::ParseMode(value, settings.mode)) {
                             why = "race, timetrial, hotlap or elimination is wanted";
                             return false;
                         }
                         return true;
                     });
    options.AddValue("blades", "N", "blades in the race, 1 to 8: the console's player and AI\nplayers (default: 8)",
                     platform::ProgramOptions::WholeNumber(1, kMaxBlades, settings.blades));
    options.AddValue("dt", "SECONDS", "frame time, above 0 and at most 0.1 (default: 1/60)",
                     [&](const std::string& value, std::string& why) {
                         // Keeps the text as typed, so that the refusal after parsing can quote
                         // it; by then the number may have become 0.
                         dtText = value;
                         return TakeSeconds(value, kMaxDt, dt, why,
                                            "a number of seconds above 0 and at most 0.1 is wanted");
                     });
    options.AddValue("seconds", "SECONDS",
                     "race time by which the console ends the race, above 0 and\nat most 86400 (default: 900)",
                     [&](const std::string& value, std::string& why) {
                         return TakeSeconds(value, kMaxSeconds, seconds, why,
                                            "a number of seconds above 0 and at most 86400 is wanted");
                     });
    options.AddValue("seed", "N",
                     "seed of the race, 0 to 2147483647 (default: 1); each seed\ngives a race of its own",
                     platform::ProgramOptions::WholeNumber(0, RaceSession::kMaxSeed, settings.seed));
    options.AddValue("driver", "WHO",
                     "who drives the blades: ai (the AI drivers; the default) or\nharness (a simple steering driver of the harness's own)",
                     [&](const std::string& value, std::string& why) {
                         if (!RaceSession::ParseDriver(value, settings.driver)) {
                             why = "ai or harness is wanted";
                             return false;
                         }
                         return true;
                     });
    options.AddValue("console", "KIND",
                     "the console: session (the game's client session; the default)\nor harness (a stand-in that only answers the server)",
                     [&](const std::string& value, std::string& why) {
                         if (!RaceSession::ParseConsole(value, settings.console)) {
                             why = "session or harness is wanted";
                             return false;
                         }
                         return true;
                     });
    bool fullScan = false;
    options.AddFlag("full-scan",
                    "test every triangle of a segment instead of those its grid\nfinds (the same output, more slowly: "
                    "the reference)",
                    fullScan);
    options.AddFlag("trace", "print every notification the console gets instead of the\nlines per blade", settings.trace);
    options.AddValue("trace-proxies", "FILE",
                     "write, per frame of the race, each blade proxy's shown position\n(interpolated from the "
                     "keyframes as a client shows it) beside the\nserver's, as CSV",
                     platform::ProgramOptions::NonEmpty("a file name", settings.trace_proxies));
    RemoteConsole::sSettings remote;
    bool joining = false;
    // Joining and hosting register their own options with the same parser. Which of them was asked
    // for shows afterwards in joining and hostSettings.hosting.
    RemoteConsole::AddOptions(options, remote, joining);
    RemoteHost::sSettings hostSettings;
    RemoteHost::AddOptions(options, hostSettings);
    options.AcceptPlatformSettings(platform::ProgramOptions::kFileSettings |
                                   platform::ProgramOptions::kKernelSettings |
                                   platform::ProgramOptions::kNetSettings |
                                   platform::ProgramOptions::kRaceSettings);
    options.SetEpilogue(kColumns);
    if (!options.Parse(argc, argv) || !options.TakeNoOperands()) {
        return options.ExitStatus();
    }
    // This is a switch on the class, not on one grid, so it is set before either kind of run
    // begins.
    qcTriangleGrid::SetFullScan(fullScan);
    settings.dt = static_cast<float>(dt);
    settings.seconds = seconds;
    // TakeSeconds checked the double, but the race runs on the float. For example, 1e-50 is above
    // 0 as a double and becomes 0 as a float, and the division below would then divide by zero.
    if (!(settings.dt > 0.0f)) {
        return options.Refuse("--dt '" + dtText + "': too small a frame time (0 as a float)");
    }
    // Whole frames covering the time (a frame time that is not exact in
    // binary does not add a frame).
    const double frameCount = std::ceil(seconds / static_cast<double>(settings.dt) * (1.0 - 1e-6));
    // Example: 10 s at --dt 0.02. As a float the frame time is slightly below 0.02, so the
    // quotient is about 500.00001; the factor brings it to about 499.9995, and rounding up gives
    // 500 instead of 501. The comparison is done in double, before the cast, because casting a
    // double too large for the integer type is undefined.
    if (frameCount > static_cast<double>(kMaxFrames)) {
        // The smallest frame time that survives as a float gives a count of about 50 digits, which
        // still fits in this buffer.
        char text[200];
        std::snprintf(text, sizeof text,
                      "--seconds %g at --dt %g would run %.0f frames; at most %llu are run "
                      "(raise --dt or lower --seconds)",
                      seconds, dt, frameCount, kMaxFrames);
        return options.Refuse(text);
    }
    const unsigned long long frames = static_cast<unsigned long long>(frameCount);
    if (joining && hostSettings.hosting) {
        return options.Refuse("--join and --host: a console joins or hosts, not both");
    }
    // Set ahead of the branch, because a joining console and a race run here both read it.
    settings.content = platform::HostPaths::ToolContentFolder();
    // Only the values copied here reach a joining console. --track, --laps, --mode, --blades and
    // --driver stay behind in settings and have no effect on it.
    if (joining) {
        remote.content = settings.content;
        remote.dt = settings.dt;
        remote.seconds = seconds;
        remote.seed = settings.seed;
        remote.trace = settings.trace;
        remote.trace_proxies = settings.trace_proxies;
        remote.session_console = settings.console == RaceSession::ConsoleKind::kSession;
        return RemoteConsole::Run(remote);
    }

    // Shows the frame time after rounding to float, which is the value the race steps with.
    std::printf("racesim: track %s, %u blades, %s, dt %.6f s, seed %u, %s driver\n", settings.track.c_str(),
                settings.blades, RaceSession::ModeName(settings.mode), static_cast<double>(settings.dt), settings.seed,
                RaceSession::DriverName(settings.driver));
    RaceSession race(stdout);
    FcString error;
    // Has to be set before Start, which takes the settings. A hosted race asks for its event
    // later, through AskForEvent, once the lobby is full.
    settings.wait_for_event = hostSettings.hosting;
    if (!race.Start(settings, error)) {
        // stdout may be buffered while stderr is not; flushing first keeps the heading above the
        // error when both go to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", kProgram, error.GetChars());
        return 1;
    }
    // A host waits for its consoles in the lobby, then races in real time.
    RemoteHost host;
    // host is declared after race and so destroyed before it, which matters because it works on
    // the server obtained from race.
    if (hostSettings.hosting) {
        if (!host.Start(*race.GetServer(), hostSettings, error)) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s: %s\n", kProgram, error.GetChars());
            return 1;
        }
        std::printf("racesim: hosting \"%s\", waiting for %u console(s)\n", hostSettings.session.c_str(),
                    hostSettings.consoles);
        double waited = 0.0;
        // Readiness is tested before the time limit, so a console that arrives in the last allowed
        // pass still counts.
        while (!host.IsReady()) {
            if (waited >= hostSettings.wait) {
                std::fprintf(stderr, "%s: %u of %u consoles joined in %.0f s\n", kProgram, host.GetConsoleCount(),
                             hostSettings.consoles, hostSettings.wait);
                return 1;
            }
            host.StepLobby(settings.dt);
            // The cast drops the fraction: 1/60 s gives 16 ms, and a frame time below 1 ms gives
            // 0. waited adds the nominal frame time rather than reading a clock, so the real wait
            // can differ somewhat from the limit.
            platform::SleepMs(static_cast<u32>(settings.dt * 1000.0f));
            waited += static_cast<double>(settings.dt);
        }
        if (!race.AskForEvent(error)) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s: %s\n", kProgram, error.GetChars());
            return 1;
        }
    }
    (void)frames;
    unsigned long long printed = 0;
    // Only the fixed frame time moves the simulation on, never a clock, so a local run goes as
    // fast as it computes and repeats exactly.
    while (!race.IsOver()) {
        race.Step();
        // Only a hosted race is slowed to about real time. The host is updated after the step, so
        // it follows the frame just simulated.
        if (hostSettings.hosting) {
            host.Update(settings.dt);
            platform::SleepMs(static_cast<u32>(settings.dt * 1000.0f));
        }
        // The small addition makes up for rounding in summed frame times: 2.9999999995 counts as
        // second 3, not 2. printed holds the last second shown and starts at 0, so there is no
        // block for second 0.
        const unsigned long long second = static_cast<unsigned long long>(race.GetRaceTime() + 1e-9);
        if (second > printed) {
            printed = second;
            if (!settings.trace) {
                std::printf("t %llu s\n", second);
                race.PrintBlades();
            }
        }
    }
    race.PrintResults();
    race.PrintSummary();
    // Comes after the results are printed, so a trace that cannot be written costs the exit status
    // but not the results.
    if (!race.FinishProxyTrace()) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s: the proxy trace could not be written\n", kProgram,
                     settings.trace_proxies.c_str());
        return 1;
    }
    if (!platform::FinishStandardOutput(kProgram)) {
        return 1;
    }
    // Status 3 sets a race whose totals count non-finite values apart from the failures that
    // return 1. The results and the hash have been printed all the same.
    return race.GetTotals().non_finite != 0 ? 3 : 0;
}
