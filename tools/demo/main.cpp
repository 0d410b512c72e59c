// The demo: exercises what the engine can do so far.
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "core/string/FcString.h"
#include "core/text/CrcOfName.h"
#include "core/time/FcFrameClock.h"

#include <cstdio>
#include <cstring>

// Prints four small results in turn: the CRC of a track name, a lower-cased copy of it, four
// random numbers and a lap time as text.
int main(int argc, char** argv)
{
    // Both branches return, so only the first argument is looked at: --help ends with status 0,
    // anything else with status 2.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: demo\nRuns a short demonstration of the engine.\n");
            return 0;
        }
        std::fprintf(stderr, "demo: unknown argument '%s'\n", argv[i]);
        return 2;
    }

    const char* name = "tracks/oval/oval.fab";
    std::printf("name CRC of \"%s\": 0x%08X\n", name, CrcOfName(name));

    FcString a(name);
    FcString b = a;
    b.ToLower();
    std::printf("strings: \"%s\" (lower-cased copy; the original keeps its own)\n", b.GetChars());

    // Has to come before the draws, which are labelled with this seed.
    FcRandomGenerator::Shared().Reset(2026);
    std::printf("random (seed 2026):");
    for (int i = 0; i < 4; ++i)
        std::printf(" %.4f", FcRandom::Global()->Float(0.0f, 1.0f));
    std::printf("\n");

    char lap[32];
    FormatMinutesSeconds(83.456f, lap, sizeof lap);
    std::printf("lap time 83.456 s shows as %s\n", lap);
    return 0;
}
