// trackplot: draws a track of the content from above into a PNG file, so
// that a person can see its shape: the floor, walls, centre line, the AI's
// driving lines and obstacle boxes, the start line and the grid.
#include "core/files/FcHostFolderMount.h"
#include "platform/settings/ProgramOptions.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/TrackLoading.h"
#include "sim/track/qcCommonTrack.h"
#include "tools/trackplot/TrackPicture.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kProgram = "trackplot";

const char* const kAbout =
    "Draws the track tracks/NAME/NAME.fab of the content from above into OUT.png\n"
    "(x across, z up the picture), scaled so that its longer side is --size\n"
    "pixels: the floor grey (lighter where it lies higher, blue on the AI's free\n"
    "sections, purple on its mood sections, pale on a strip's finish), the walls\n"
    "orange, the centre line yellow, the AI's racing line green and its second\n"
    "line cyan, obstacle boxes red, the start line and the grid places white.\n"
    "The content tree is the setting content-dir; by default the folder\n"
    "\"content\" beside the program's folder.\n";

// Accepts 1 to 64 ASCII letters, digits or underscores. The name becomes both a folder and a file
// name, so separators and dots are refused: "../oval" fails at its first character.
bool IsTrackName(const std::string& name)
{
    if (name.empty() || name.size() > 64) {
        return false;
    }
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string track = "oval";
    // Held in 64 bits for the option parser; the limit of 4096 makes the later narrowing to 32
    // bits lossless.
    std::uint64_t size = 1024;
    platform::ProgramOptions options(kProgram, "usage: trackplot [--track NAME] [--size N] OUT.png", kAbout);
    options.AddValue("track", "NAME",
                     "the track, tracks/NAME/NAME.fab in the content: letters, digits\nand '_' (default: oval)",
                     [&](const std::string& value, std::string& why) {
                         // The reason and the value are stored before the test, so only the
                         // returned result tells whether the name was accepted.
                         why = "letters, digits and '_' are wanted";
                         track = value;
                         return IsTrackName(value);
                     });
    options.AddValue("size", "N", "the picture's longer side in pixels, 64 to 4096 (default: 1024)",
                     platform::ProgramOptions::WholeNumber(64, 4096, size));
    options.AcceptPlatformSettings(platform::ProgramOptions::kFileSettings);
    std::string out;
    if (!options.Parse(argc, argv) || !options.TakeOneOperand("output file", out)) {
        return options.ExitStatus();
    }
    FcHostFolderMount mount;
    FcString error;
    if (!mount.MountToolContent(error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.GetChars());
        return 1;
    }
    const std::string content = mount.GetFolder();
    sTrackParts parts;
    // Asks for the server's part, which holds the driving lines, obstacles' heights and grid
    // places that the picture needs.
    if (!LoadTrack(FcString(track.c_str()), qcServerTrack::GetStaticClass(), nullptr, parts, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, content.c_str(), error.GetChars());
        return 1;
    }
    TrackPicture picture(static_cast<std::uint32_t>(size));
    std::string why;
    // Uses the common track that LoadTrack left as the current one, so this must stay between a
    // successful load and ReleaseCommonTrack.
    bool ok = picture.Draw(*qcCommonTrack::GetCurrent(), parts.server_track, why);
    // From here a failure is only recorded in ok, without returning, so that the loaded parts are
    // released on both paths.
    if (!ok) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, track.c_str(), why.c_str());
    } else if (!picture.Write(out, why)) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, out.c_str(), why.c_str());
        ok = false;
    }
    // Either part may be null, and Draw accepts a null server track. Both parts go before the
    // common track is released.
    if (parts.server_track != nullptr) {
        parts.server_track->Destroy();
    }
    if (parts.client_track != nullptr) {
        parts.client_track->Destroy();
    }
    ReleaseCommonTrack();
    // The call stands on the left of the && so that it runs even after an earlier failure; a
    // failure of its own also turns the exit status to 1.
    ok = platform::FinishStandardOutput(kProgram) && ok;
    return ok ? 0 : 1;
}
