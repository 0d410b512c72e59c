// qvserver: the stand-alone race server. It hosts a system-link session with
// no console of its own, asks for an event of its settings once enough
// players are ready (AI players fill the field), races, sends the results
// and goes back to the lobby for the next event, until SIGINT or SIGTERM;
// then it leaves its session and exits with 0.
#include "core/app/AppRunner.h"
#include "platform/kernel/TerminationSignal.h"
#include "platform/settings/PlatformSettings.h"
#include "platform/settings/ProgramOptions.h"
#include "server/remote/qcServerApp.h"

#include <cstdio>
#include <string>

namespace {

const char* const kUsage = "usage: qvserver [option...] [SESSION-NAME]";
const char* const kAbout =
    "Hosts races over system link with no console of its own, under SESSION-NAME\n"
    "(default: \"Quintavale server\"), until SIGINT or SIGTERM. Once race-players\n"
    "human players are in the lobby and all of them are ready, it asks for an event\n"
    "on race-track with race-laps laps, AI players filling the field to race-blades;\n"
    "when every blade has its place it sends the results, and a few seconds later\n"
    "takes the session back to the lobby. Its files (the content tree) are read\n"
    "from resource-dir. One line on standard output tells each player who joins or\n"
    "leaves, each race start, each race's results and each return to the lobby.\n";

const bool s_registered = [] {
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    settings.Register("resource-dir", "the folder of the server's files, the content tree (default: the\nfolder content beside the program)",
                      "FOLDER");
    settings.Register("race-track", "the track of the events: letters, digits and '_' (default: oval)", "NAME");
    settings.Register("race-laps", "laps of an event, 1 to 255; 0 the server's own count (default: 0)", "N");
    settings.Register("race-blades", "blades of an event, 1 to 8, AI players filling the field (default: 8)", "N");
    settings.Register("race-players", "human players an event waits for, 1 to 8 (default: 1)", "N");
    settings.Register("server-sleep-ms", "the server loop's wait each turn, 0 to 1000 ms (default: 50)", "MS");
    settings.Register("server-step-ms",
                      "a fixed frame time of 1 to 100 ms instead of the measured one; 0\nmeasures (default: 0)",
                      "MS");
    return true;
}();

}  // namespace

int main(int argc, char** argv)
{
    // Its own settings are platform settings: every option is one of them,
    // and anything else is a bad command line.
    platform::ProgramOptions options("qvserver", kUsage, kAbout);
    options.AcceptPlatformSettings(platform::ProgramOptions::kFileSettings |
                                   platform::ProgramOptions::kKernelSettings |
                                   platform::ProgramOptions::kNetSettings |
                                   platform::ProgramOptions::kRaceSettings);
    if (!options.Parse(argc, argv)) {
        return options.ExitStatus();
    }
    if (options.Operands().size() > 1) {
        return options.Refuse("unexpected argument '" + options.Operands()[1] + "' (one SESSION-NAME at most)");
    }
    qcServerApp::sSettings settings;
    std::string why;
    if (!qcServerApp::ReadSettings(settings, why)) {
        return options.Refuse(why);
    }
    if (!platform::InstallTerminationHandlers()) {
        std::fprintf(stderr, "qvserver: the termination signals could not be taken\n");
        return 1;
    }
    FcArray<FcString> args;
    for (const std::string& text : options.Operands()) {
        if (args.Add(FcString(text.c_str())) == nullptr) {
            std::fprintf(stderr, "qvserver: out of memory for the launch arguments\n");
            return 1;
        }
    }
    // Every program links the game's application classes too: this one runs
    // the server's.
    const s32 result = RunMainApplication(args, qcServerApp::GetStaticClass());
    const bool written = platform::FinishStandardOutput("qvserver");
    if (result == -1 && !written) {
        return 1;
    }
    return result == 0 && written ? 0 : 1;
}
