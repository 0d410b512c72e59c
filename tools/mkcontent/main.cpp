// mkcontent: writes the demo content tree through the engine's own classes
// and object-file writer.
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "platform/files/HostFile.h"
#include "platform/settings/ProgramOptions.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackContainer.h"
#include "tools/mkcontent/BladeTemplates.h"
#include "tools/mkcontent/LocalisedText.h"
#include "tools/mkcontent/SceneContent.h"
#include "tools/mkcontent/ServerTrackParts.h"
#include "tools/mkcontent/TrackBuilder.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* kProgram = "mkcontent";

const char* const kAbout =
    "Writes the demo content tree under DIR (created when missing):\n"
    "  tracks/oval/oval.fab    a closed ring of about 3 km, banked turns and a hill\n"
    "  tracks/strip/strip.fab  a drag strip with its return road\n"
    "                          (each with the race server's eight grid places)\n"
    "  blades/<name>/<name>_sim.fab  the twelve blade simulation templates\n"
    "  text/english.csv, text/french.csv  the localised text of two languages\n"
    "  scenes/<name>.fab       small scenes: transform_tree, channels, animation, camera\n";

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
    platform::ProgramOptions options(kProgram, "usage: mkcontent DIR", kAbout);
    if (!options.Parse(argc, argv)) {
        return options.ExitStatus();
    }
    if (options.Operands().size() > 1) {
        return options.Refuse("unexpected argument '" + options.Operands()[1] + "'");
    }
    if (options.Operands().empty() || options.Operands()[0].empty()) {
        return options.Refuse("no output folder given");
    }
    const std::string& dir = options.Operands()[0];
    if (!platform::HostFile::MakeDirectories(dir)) {
        std::fprintf(stderr, "%s: %s: cannot create the folder\n", kProgram, dir.c_str());
        return 1;
    }
    bool ok = true;
    ok = WriteTrack(dir, MakeOvalDesign) && ok;
    ok = WriteTrack(dir, MakeStripDesign) && ok;
    ok = WriteBladeTemplates(dir, WriteObjectFile) && ok;
    ok = WriteLocalisedText(dir) && ok;
    ok = WriteScenes(dir, WriteObjectFile) && ok;
    ok = platform::FinishStandardOutput(kProgram) && ok;
    return ok ? 0 : 1;
}
