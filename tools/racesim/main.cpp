// racesim: a headless race on a generated track. Blades from the catalogue
// start on the grid and are driven round by the harness's own driver while
// the server track is stepped at a fixed frame time; once a second a line
// per blade, at the end the standings and a hash of every blade's state.
// The same arguments give the same output, byte for byte.
#include "sim/geometry/qcTriangleGrid.h"
#include "sim/track/TrackFiles.h"
#include "tools/racesim/RaceSession.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr u32 kMaxBlades = 8;
constexpr double kMaxDt = 0.1;         // the frame clock's longest frame
constexpr double kMaxSeconds = 86400.0;

const char* const kUsage =
    "usage: racesim [options]\n"
    "Runs a race without presentation: blades on the grid of a generated track,\n"
    "driven round by a simple steering driver, the server track stepped at a\n"
    "fixed frame time. Prints a line per blade once a second (lap, lap distance,\n"
    "speed in mph, damage), then the standings and a hash of all blade states.\n"
    "\n"
    "  --content DIR     the content tree (default: <program folder>/../content)\n"
    "  --track NAME      the track (default: oval)\n"
    "  --blades N        blades on the grid, 1 to 8 (default: 8)\n"
    "  --dt SECONDS      frame time, above 0 and at most 0.1 (default: 1/60)\n"
    "  --seconds SECONDS race time to run, above 0 (default: 60)\n"
    "  --seed N          seed of the random generator, 0 to 4294967295 (default: 1)\n"
    "  --full-scan       test every triangle of a segment instead of those its grid\n"
    "                    finds (the same results, more slowly: a reference)\n"
    "  --help            this text\n";

int Fail(const std::string& message)
{
    std::fprintf(stderr, "racesim: %s\n", message.c_str());
    return 2;
}

bool ParseUnsigned(const std::string& text, unsigned long long limit, unsigned long long& out)
{
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value > limit) {
        return false;
    }
    out = value;
    return true;
}

bool ParseSeconds(const std::string& text, double limit, double& out)
{
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || !(value > 0.0) || value > limit) {
        return false;
    }
    out = value;
    return true;
}

// The content tree next to the program's folder: <bin>/../content.
std::string DefaultContent(const char* program)
{
    const std::string path = program != nullptr ? program : "";
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    return folder + "/../content";
}

}  // namespace

int main(int argc, char** argv)
{
    RaceSession::sSettings settings;
    settings.content = DefaultContent(argc > 0 ? argv[0] : nullptr);
    double seconds = 60.0;
    double dt = 1.0 / 60.0;

    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (option == "--full-scan") {
            qcTriangleGrid::SetFullScan(true);
            continue;
        }
        std::string value;
        const size_t equals = option.find('=');
        if (option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
        } else if (option.rfind("--", 0) == 0) {
            if (i + 1 >= argc) {
                return Fail("option " + option + " needs a value\n" + kUsage);
            }
            value = argv[++i];
        } else {
            return Fail("unexpected argument '" + option + "'\n" + kUsage);
        }

        unsigned long long number = 0;
        if (option == "--content") {
            if (value.empty()) {
                return Fail("--content: empty folder name");
            }
            settings.content = value;
        } else if (option == "--track") {
            FcString name;
            FcString error;
            if (!NormaliseTrackName(value.c_str(), name, error)) {
                return Fail("--track '" + value + "': " + error.GetChars());
            }
            settings.track = name.GetChars();
        } else if (option == "--blades") {
            if (!ParseUnsigned(value, kMaxBlades, number) || number == 0) {
                return Fail("--blades '" + value + "': a whole number from 1 to 8 is wanted");
            }
            settings.blades = static_cast<u32>(number);
        } else if (option == "--dt") {
            if (!ParseSeconds(value, kMaxDt, dt)) {
                return Fail("--dt '" + value + "': a number of seconds above 0 and at most 0.1 is wanted");
            }
        } else if (option == "--seconds") {
            if (!ParseSeconds(value, kMaxSeconds, seconds)) {
                return Fail("--seconds '" + value + "': a number of seconds above 0 and at most 86400 is wanted");
            }
        } else if (option == "--seed") {
            if (!ParseUnsigned(value, 0xFFFFFFFFull, number)) {
                return Fail("--seed '" + value + "': a whole number from 0 to 4294967295 is wanted");
            }
            settings.seed = static_cast<u32>(number);
        } else {
            return Fail("unknown option '" + option + "'\n" + kUsage);
        }
    }
    settings.dt = static_cast<float>(dt);

    RaceSession race;
    FcString error;
    if (!race.Start(settings, error)) {
        std::fprintf(stderr, "racesim: %s\n", error.GetChars());
        return 1;
    }
    // Whole frames covering the time (a frame time that is not exact in
    // binary does not add a frame).
    const unsigned long long frames =
        static_cast<unsigned long long>(std::ceil(seconds / static_cast<double>(settings.dt) * (1.0 - 1e-6)));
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
    return race.GetTotals().non_finite != 0 ? 3 : 0;
}
