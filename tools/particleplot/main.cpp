// particleplot: traces the particle settings of the content and writes each
// trace as CSV and as a picture, so that a person can see what the settings
// do (the cone of an emitter, the swirl of a vortex).
#include "core/files/FcHostFolderMount.h"
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/particles/FsFieldSettings.h"
#include "graphics/particles/SettingsFiles.h"
#include "platform/settings/ProgramOptions.h"
#include "tools/particleplot/ParticlePlot.h"
#include "tools/particleplot/ParticleRender.h"
#include "tools/particleplot/ParticleTrace.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kProgram = "particleplot";

const char* const kAbout =
    "Traces every emitter settings file of the content (particles/emitters/*.fab):\n"
    "an emitter at the origin firing upwards, stepped --frames frames of 1/30 s;\n"
    "and every field settings file (particles/fields/*.fab) with a probe emitter\n"
    "made for its kind of field. Writes into OUT_DIR (created when missing):\n"
    "  emitter_<name>.csv, field_<name>.csv  one line per live particle and frame:\n"
    "                      frame,time,slot,age,x,y,z,vx,vy,vz\n"
    "  emitter_<name>.png, field_<name>.png  the trace seen from the side (x, y)\n"
    "                      and from above (x, z): a dot per particle and frame,\n"
    "                      yellow when young, dark red when old; the emitter a\n"
    "                      white cross, a field's box outlined in blue\n"
    "With --render, draws instead each look of scenes/particle_looks.fab (one\n"
    "emitter of each particle renderable) on the graphics device, headless unless\n"
    "--graphics says otherwise, and writes look_<look>_<frame>.png every 15th\n"
    "frame and at the last, for a person to look at each look.\n"
    "The same seed gives the same files. The content tree is the setting\n"
    "content-dir; by default the folder \"content\" beside the program's folder.\n";

// The names of the ".fab" files of a content folder, sorted.
std::vector<std::string> SettingsFiles(const std::string& content, const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code overload, a folder that cannot be opened gives an empty list instead of
    // an exception, and main decides whether that matters.
    for (const auto& entry : std::filesystem::directory_iterator(content + "/" + folder, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".fab") {
            // The extension is dropped here because the name also serves for the output files;
            // main appends it again to load the settings.
            names.push_back(entry.path().stem().string());
        }
    }
    // Directory order is unspecified, so sorting fixes the order in which traces run and are
    // reported.
    std::sort(names.begin(), names.end());
    return names;
}

bool WriteTrace(const sTrace& trace, const std::string& out, unsigned frames)
{
    std::string error;
    const std::string csv = out + "/" + trace.name + ".csv";
    // The CSV comes first: if it fails, no picture is tried, while a failed picture leaves the
    // finished CSV in place. Either failure is reported here, and the caller only has to remember
    // the result.
    if (!WriteTraceCsv(trace, csv, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, csv.c_str(), error.c_str());
        return false;
    }
    const std::string png = out + "/" + trace.name + ".png";
    if (!WriteTracePng(trace, frames, png, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, png.c_str(), error.c_str());
        return false;
    }
    std::printf("%s: %zu samples\n", trace.name.c_str(), trace.samples.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Both numbers are held in 64 bits for the option parser. The ranges given below, up to 3000
    // and 4294967295, make the later casts to 32 bits lossless.
    std::uint64_t frames = 90;
    std::uint64_t seed = 1;
    platform::ProgramOptions options(kProgram, "usage: particleplot [--frames N] [--seed N] [--render] OUT_DIR", kAbout);
    options.AddValue("frames", "N", "frames of 1/30 s to trace, 1 to 3000 (default: 90)",
                     platform::ProgramOptions::WholeNumber(1, 3000, frames));
    options.AddValue("seed", "N", "the random generator's seed, 0 to 4294967295 (default: 1)",
                     platform::ProgramOptions::WholeNumber(0, 0xFFFFFFFFu, seed));
    bool render = false;
    options.AddFlag("render", "draw each particle look headless into PNG frames instead of tracing", render);
    options.AcceptPlatformSettings(platform::ProgramOptions::kFileSettings |
                                   platform::ProgramOptions::kGraphicsSettings);
    std::string out;
    // The operand is taken only after a successful parse. Either call can end the program, and the
    // exit code then comes from the options object, not from a fixed value.
    if (!options.Parse(argc, argv) || !options.TakeOneOperand("output folder", out)) {
        return options.ExitStatus();
    }
    // Lives until main returns, since settings and scenes are loaded by paths relative to the
    // content tree throughout the run.
    FcHostFolderMount mount;
    FcString error;
    if (!mount.MountToolContent(error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.GetChars());
        return 1;
    }
    const std::string content = mount.GetFolder();
    // Done after the content is mounted, so a run that finds no content does not leave a new
    // output folder behind.
    if (!options.MakeOutputFolder(out)) {
        return options.ExitStatus();
    }
    // Rendering branches off before the settings folders are listed, so it does not need any files
    // in them.
    if (render) {
        std::string error;
        if (!RenderParticleLooks(out, static_cast<unsigned>(frames), static_cast<unsigned>(seed), error)) {
            std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
            return 1;
        }
        // Even when all pictures were written, trouble in finishing standard output makes the exit
        // code 1.
        return platform::FinishStandardOutput(kProgram) ? 0 : 1;
    }
    const std::vector<std::string> emitters = SettingsFiles(content, "particles/emitters");
    const std::vector<std::string> fields = SettingsFiles(content, "particles/fields");
    // One empty folder is fine, as the loop below then has nothing to do and reports success; only
    // two empty ones are an error.
    if (emitters.empty() && fields.empty()) {
        std::fprintf(stderr, "%s: %s: no particle settings under particles/emitters or particles/fields\n", kProgram,
                     content.c_str());
        return 1;
    }

    const unsigned count = static_cast<unsigned>(frames);
    // Each trace from the same start of the random sequence.
    auto trace = [&](const std::vector<std::string>& names, const char* kind, FiClass* c, auto run) {
        // A file that fails turns the result false but does not stop the loop, so the remaining
        // files are still traced.
        bool written = true;
        for (const std::string& name : names) {
            // The kind gives both the folder and the prefix of the output: kind "field" and name
            // "swirl" load "particles/fields/swirl.fab" and write "field_swirl.csv" and
            // "field_swirl.png".
            const std::string file = std::string("particles/") + kind + "s/" + name + ".fab";
            FiObject* settings = LoadSettingsObject(file.c_str(), c);
            if (settings == nullptr) {
                std::fprintf(stderr, "%s: %s: no %s settings in the file\n", kProgram, file.c_str(), kind);
                written = false;
                continue;
            }
            FcRandom::Global();
            // Reset for each file, so a trace does not depend on how many random numbers earlier
            // ones drew, and adding a settings file leaves the other traces as they were.
            FcRandomGenerator::Shared().Reset(static_cast<u32>(seed));
            // WriteTrace stands on the left of the && so that it still runs after an earlier
            // failure. The run callback takes over the settings, so they must not be used or
            // destroyed after this call.
            written = WriteTrace(run(std::string(kind) + "_" + name, settings), out, count) && written;
        }
        return written;
    };
    // The cast in the callback is unchecked; it relies on the class passed here being the one that
    // the loader was asked for.
    bool ok = trace(emitters, "emitter", FsEmitterSettings::GetStaticClass(), [&](const std::string& name, FiObject* s) {
        return TraceEmitter(name, static_cast<FsEmitterSettings*>(s), count);
    });
    // The fields are traced even if an emitter failed, because ok is tested last.
    ok = trace(fields, "field", FsFieldSettings::GetStaticClass(), [&](const std::string& name, FiObject* s) {
        return TraceField(name, static_cast<FsFieldSettings*>(s), count);
    }) && ok;
    // Standard output is finished whatever the traces returned, and a failure there also counts
    // against the exit code.
    ok = platform::FinishStandardOutput(kProgram) && ok;
    return ok ? 0 : 1;
}
