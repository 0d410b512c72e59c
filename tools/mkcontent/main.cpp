// mkcontent: writes the demo content tree through the engine's own classes
// and object-file writer.
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "platform/files/HostFile.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackContainer.h"
#include "tools/mkcontent/BladeTemplates.h"
#include "tools/mkcontent/LocalisedText.h"
#include "tools/mkcontent/ServerTrackParts.h"
#include "tools/mkcontent/TrackBuilder.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void PrintUsage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: mkcontent [--help] DIR\n"
                 "Writes the demo content tree under DIR (created when missing):\n"
                 "  tracks/oval/oval.fab    a closed ring of about 3 km, banked turns and a hill\n"
                 "  tracks/strip/strip.fab  a drag strip with its return road\n"
                 "                          (each with the race server's eight grid places)\n"
                 "  blades/<name>/<name>_sim.fab  the twelve blade simulation templates\n"
                 "  text/english.csv, text/french.csv  the localised text of two languages\n");
}

// Writes the object tree as DIR/name; false (with the reason on standard
// error) when it cannot.
bool WriteObjectFile(const std::string& dir, const std::string& name, FiObject* object)
{
    FcMemoryOutputFile bytes;
    if (!WriteBinaryObject(&bytes, object, object->GetClass())) {
        std::fprintf(stderr, "mkcontent: %s: the object file could not be written (out of memory)\n", name.c_str());
        return false;
    }
    const std::string path = dir + "/" + name;
    platform::HostFile file;
    if (!file.Open(path, platform::HostFile::Mode::Write) || !file.Write(bytes.GetData(), bytes.GetSize())) {
        std::fprintf(stderr, "mkcontent: %s: cannot write the file\n", path.c_str());
        return false;
    }
    return true;
}

bool WriteTrack(const std::string& dir, void (*design)(TrackDesign&))
{
    TrackDesign track;
    design(track);
    GridPlace grid[kGridPlaces];
    FcString error;
    qcTrackContainer* container = BuildTrack(track, grid, error);
    if (container == nullptr) {
        std::fprintf(stderr, "mkcontent: %s\n", error.GetChars());
        return false;
    }
    container->p_server_track = MakeServerTrack(grid);
    const std::string name = std::string("tracks/") + track.name + "/" + track.name + ".fab";
    const bool written = container->p_server_track != nullptr && WriteObjectFile(dir, name, container);
    if (container->p_server_track == nullptr) {
        std::fprintf(stderr, "mkcontent: %s: out of memory\n", name.c_str());
    } else {
        container->p_server_track->Destroy();
    }
    container->p_common_track->Destroy();
    container->Destroy();
    return written;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* dir = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        if (argv[i][0] == '-' || dir != nullptr) {
            std::fprintf(stderr, "mkcontent: unexpected argument '%s'\n", argv[i]);
            PrintUsage(stderr);
            return 2;
        }
        dir = argv[i];
    }
    if (dir == nullptr || dir[0] == '\0') {
        std::fprintf(stderr, "mkcontent: no output folder given\n");
        PrintUsage(stderr);
        return 2;
    }
    if (!platform::HostFile::MakeDirectories(dir)) {
        std::fprintf(stderr, "mkcontent: %s: cannot create the folder\n", dir);
        return 1;
    }
    bool ok = true;
    ok = WriteTrack(dir, MakeOvalDesign) && ok;
    ok = WriteTrack(dir, MakeStripDesign) && ok;
    ok = WriteBladeTemplates(dir, WriteObjectFile) && ok;
    ok = WriteLocalisedText(dir) && ok;
    return ok ? 0 : 1;
}
