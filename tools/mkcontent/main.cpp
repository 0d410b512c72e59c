// mkcontent: writes the demo content tree through the engine's own classes
// and object-file writer.
#include "platform/settings/ProgramOptions.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackContainer.h"
#include "tools/mkcontent/blades/BladeEffectsContent.h"
#include "tools/mkcontent/blades/BladeProxyContent.h"
#include "tools/mkcontent/blades/BladeTemplates.h"
#include "tools/mkcontent/blades/GhostContent.h"
#include "tools/mkcontent/common/ContentFiles.h"
#include "tools/mkcontent/common/DrawableContent.h"
#include "tools/mkcontent/effects/ExplosionContent.h"
#include "tools/mkcontent/effects/MotionEffectContent.h"
#include "tools/mkcontent/effects/ParticleContent.h"
#include "tools/mkcontent/effects/ParticleLookContent.h"
#include "tools/mkcontent/effects/RaceLookContent.h"
#include "tools/mkcontent/effects/RippleContent.h"
#include "tools/mkcontent/effects/ScreenEffectContent.h"
#include "tools/mkcontent/gui/EntryWidgetContent.h"
#include "tools/mkcontent/gui/InRaceMenuContent.h"
#include "tools/mkcontent/gui/FontContent.h"
#include "tools/mkcontent/gui/BootContent.h"
#include "tools/mkcontent/gui/GalleryContent.h"
#include "tools/mkcontent/gui/GuiContent.h"
#include "tools/mkcontent/gui/HudContent.h"
#include "tools/mkcontent/gui/ReplayOverlayContent.h"
#include "tools/mkcontent/gui/StartupContent.h"
#include "tools/mkcontent/scenes/ItemScenes.h"
#include "tools/mkcontent/scenes/SceneContent.h"
#include "tools/mkcontent/sound/SoundContent.h"
#include "tools/mkcontent/structure/StructureContent.h"
#include "tools/mkcontent/text/LocalisedText.h"
#include "tools/mkcontent/tracks/AIFiles.h"
#include "tools/mkcontent/tracks/AITrackMarks.h"
#include "tools/mkcontent/tracks/ClientTrackContent.h"
#include "tools/mkcontent/tracks/DrivingLines.h"
#include "tools/mkcontent/tracks/RidgewayTrack.h"
#include "tools/mkcontent/tracks/ServerTrackParts.h"
#include "tools/mkcontent/tracks/TrackBuilder.h"
#include "tools/mkcontent/tracks/TrackCatalogue.h"
#include "tools/mkcontent/tracks/TrackRenderContent.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Used for the option parser and for the final output check in main. The error messages in
// WriteTrack spell the name out themselves, so a rename has to touch those strings too.
constexpr const char* kProgram = "mkcontent";
// Beyond this the tracks' vertices outgrow their 16-bit indices.
constexpr std::uint64_t kMostDetail = 16;

// One long string: the compiler joins the adjacent literals, so each printed line needs its own \n
// and a literal without one runs into the next. Nothing derives this text from the writers called
// in main, so a new or renamed output has to be entered here by hand.
const char* const kAbout =
    "Writes the demo content tree under DIR (created when missing):\n"
    "  tracks/oval/oval.fab    a closed ring of about 3 km, banked turns and a hill\n"
    "  tracks/strip/strip.fab  a drag strip with its return road\n"
    "  tracks/<id>/<id>.fab    the championship's tracks, variants of those three:\n"
    "                          dud-azu, dud-azub (narrower), raridaza, raridazb\n"
    "                          (narrower), didazev (longer), each with its preview\n"
    "                          film xbox/videos/<id>.xmv\n"
    "  structure/championship.xml, structure/gallery.xml  the championship's events\n"
    "                          and pilots' keys, the gallery's categories and items\n"
    "  tracks/ridgeway/ridgeway.fab  a circuit of about 5.8 km: long straights,\n"
    "                          hairpins, sweepers, esses, narrow and wide floors,\n"
    "                          climbs, a dip and banked turns\n"
    "                          (each with the race server's eight grid places\n"
    "                          and the AI's two driving lines, obstacle boxes,\n"
    "                          free and mood stretches)\n"
    "  ai/<track>_catchup.pai  each track's AI catch-up tuning and packs\n"
    "  ai/personality.pai      the twelve characters' AI personalities\n"
    "  ai/steering_function.fab  the AI's steering table, built from blade 0 on the strip\n"
    "  blades/<name>/<name>_sim.fab  the twelve blade simulation templates\n"
    "  blades/<name>/<name>_proxy.fab  the twelve blade proxies with their avatar scenes\n"
    "  tracks/<track>/tweaks.xml  each track's look settings\n"
    "  text/english.csv, french, german, spanish, italian  the localised text of five languages\n"
    "  scenes/<name>.fab       small scenes: transform_tree, channels, animation, camera,\n"
    "                          models, skeleton, lights, sounds, particles, particle_looks\n"
    "  particles/...           emitter, field and renderable settings, atlases;\n"
    "  graphics/sfx/particles/<name>.fab  the atlases' generated textures\n"
    "  audio/<bank>.xsb, .xwb, _im.xwb  the sound banks radio, music, gui and effects\n"
    "  xbox/videos/intro.xmv   a short movie (the movie device's folder of the disc)\n"
    "  graphics/fonts/<name>.fab  the fonts agency_26, agency_18 and arial_12 with its\n"
    "                          language variants: a bitmap design with the button pictures\n"
    "  graphics/sfx/*.fab, graphics/fresnel.fab  the screen effects' textures: the\n"
    "                          vignette, water drops, the water's fresnel ramp, flares\n"
    "  graphics/bums.dat       the water's ripple animation: 17 frames of a bump map\n"
    "  graphics/models/*.fab, blades/<name>/<name>_hull.fab  drawable models: the tracks'\n"
    "                          floors and walls, the blade hulls, a morphed pilot head;\n"
    "  graphics/textures/<format>.fab  a texture in each texel format, with mips\n"
    "  graphics/loading.fab, graphics/gui/*.fab, graphics/gui.fab  the loading screen's\n"
    "                          art, the logos and the GUI resource set\n"
    "  graphics/gui/...        the 192 GUI texture rows (icons, medal frames, selection\n"
    "                          pictures) and the widgets' panel textures\n"
    "  graphics/gui/a.fab, b.fab, x.fab, lobby/<pilot>.fab  the in-race menus' button\n"
    "                          badges and the lobby's portraits\n"
    "  graphics/fonts/onlineicons.fab  the online notices' and presence icons\n"
    "  blades/<blade>/<blade>_setup.fab, <pilot>_setup_gui_loop.fab  the menus' previews\n"
    "  xbox/videos/menu_loop.xmv, gallery.xmv  the menus' movies\n"
    "  xbox/videos/<film>.xmv  the boot road's films: us_legal, eu_legal, brio, tinfrog,\n"
    "                          halcyon, us_intro, eu_intro, esrb, loop, options,\n"
    "                          us_gallery, eu_gallery, multiplay (a card naming each)\n"
    "  icon/championship.ico   the saves' icon\n"
    "  gallery/images/..., gallery/thumbnails/..., graphics/gui/icons/credits.fab,\n"
    "  xbox/gallery/movies/*.xmv, text/credits_<language>.txt  the gallery's pictures,\n"
    "                          thumbnails, films and credits\n";

// Builds one track, hangs its server, AI and client parts on the container, writes it as a single
// object file and then takes everything down again. After the container exists, no failure returns
// early: each one clears written, the later steps skip themselves, and control still reaches the
// Destroy calls. Only a failed BuildTrack returns at once, since then there is no container to
// destroy.
bool WriteTrack(const std::string& dir, void (*design)(TrackDesign&), u32 detail)
{
    // The design function fills in the name, shape and tuning. The detail is set after it, so the
    // command line's value wins over whatever a design might put there.
    TrackDesign track;
    design(track);
    track.detail = detail;
    // BuildTrack receives both of these along with the design. The grid then goes to
    // MakeServerTrack and the stations to AddDrivingLines, so neither may be used before the build
    // has succeeded.
    GridPlace grid[kGridPlaces];
    TrackStations stations;
    // Shared by all the steps below. Because a failed step makes the later ones skip, the text
    // printed is that of the step that has just failed.
    FcString error;
    qcTrackContainer* container = BuildTrack(track, grid, stations, error);
    if (container == nullptr) {
        std::fprintf(stderr, "mkcontent: %s\n", error.GetChars());
        return false;
    }
    // Attached to the container at once, even when null: the null is what the later checks test,
    // first to stop the remaining steps and then to pick the out-of-memory message.
    container->p_server_track = MakeServerTrack(grid);
    // The track's name serves as both folder and file name, so "oval" gives
    // "tracks/oval/oval.fab".
    const std::string name = std::string("tracks/") + track.name + "/" + track.name + ".fab";
    bool written = container->p_server_track != nullptr;
    // The marks are looked up under track.marks when the design sets it, and under the track's own
    // name otherwise. A variant can thus share the marks of the track it is derived from while
    // keeping its own file name.
    if (written && !AddAITrackMarks(track.marks != nullptr ? track.marks : track.name, *container->p_common_track, error)) {
        std::fprintf(stderr, "mkcontent: %s: %s\n", name.c_str(), error.GetChars());
        written = false;
    }
    // The test of written comes first for a reason: it is false when the server track is null, and
    // the short circuit then keeps the dereference on this line from happening.
    if (written && !AddDrivingLines(stations, *container->p_server_track, error)) {
        std::fprintf(stderr, "mkcontent: %s: %s\n", name.c_str(), error.GetChars());
        written = false;
    }
    // Takes the whole container, as it is the step that can give it a client track. It has to come
    // before WriteObjectFile, or the written file would lack that part.
    if (written && !AddClientTrack(dir, track.name, *container, error)) {
        std::fprintf(stderr, "mkcontent: %s: %s\n", name.c_str(), error.GetChars());
        written = false;
    }
    // Reached with written false after any earlier failure, in which case no object file is
    // written for this track.
    written = written && WriteObjectFile(dir, name, container);
    // Tested apart from written, because MakeServerTrack has no error string: a null pointer is
    // the only sign of its failure, and this is where it gets reported.
    if (container->p_server_track == nullptr) {
        std::fprintf(stderr, "mkcontent: %s: out of memory\n", name.c_str());
    } else {
        container->p_server_track->Destroy();
    }
    // The parts are reached through the container's pointers, so they are destroyed first and the
    // container last.
    container->p_common_track->Destroy();
    // Null when an earlier failure made AddClientTrack skip, so unlike the common track it needs a
    // test.
    if (container->p_client_track != nullptr) {
        container->p_client_track->Destroy();
    }
    container->Destroy();
    // The catch-up file is written only when the track file was, so a failed track does not get a
    // new one. The design object is a local of this function and still valid after the container
    // is gone.
    return written && WriteCatchupFile(dir, track.name, track.tuneCatchup);
}

}  // namespace

// Reads the options, then runs every writer in turn and reports one overall result. The exit
// status is 0 only when all of them succeeded, and 1 when at least one failed. When the command
// line or output folder stops the run, the status comes from the options object instead.
int main(int argc, char** argv)
{
    platform::ProgramOptions options(kProgram, "usage: mkcontent [--detail N] DIR", kAbout);
    u32 detail = 1;
    // The limit is written out as 16 in this help text and again in the error message below. Both
    // must change along with kMostDetail.
    options.AddValue("detail", "N",
                     "cut the tracks' floor and walls into N times as many\ntriangles, the same shape (1 to 16; "
                     "default: 1)",
                     [&detail](const std::string& value, std::string& why) {
                         std::uint64_t n = 0;
                         // The bounds are inclusive: 1 and 16 pass, while 0 and 17 are refused
                         // with the message below. The 64-bit result therefore fits the narrower
                         // type it is cast to.
                         if (!platform::ProgramOptions::ParseWholeNumber(value, 1, kMostDetail, n)) {
                             why = "a whole number from 1 to 16 is wanted";
                             return false;
                         }
                         detail = static_cast<u32>(n);
                         return true;
                     });
    std::string dir;
    // The order matters: the operand can be taken only from a parsed command line, and the folder
    // can be made only once dir holds that operand. The first failure stops the chain, so nothing
    // is written.
    if (!options.Parse(argc, argv) || !options.TakeOneOperand("output folder", dir) ||
        !options.MakeOutputFolder(dir)) {
        return options.ExitStatus();
    }
    // In each line below the writer stands to the left of &&, so it runs even when ok is already
    // false. One run thus reports as many problems as it can. With the operands swapped, the first
    // failure would silently skip all the writers after it.
    bool ok = true;
    for (const CatalogueTrack& track : TrackCatalogue()) {
        ok = WriteTrack(dir, track.design, detail) && ok;
    }
    ok = WriteBladeTemplates(dir, WriteObjectFile) && ok;
    ok = WriteBladeProxies(dir, WriteObjectFile) && ok;
    ok = WritePersonalityFile(dir) && ok;
    // Keep this after the tracks and the blade templates. The help text describes the table as
    // built from blade 0 on the strip, and the call is given nothing but the content folder and
    // the track's name.
    ok = WriteSteeringTable(dir, "strip") && ok;
    ok = WriteLocalisedText(dir) && ok;
    ok = WriteScenes(dir, WriteObjectFile) && ok;
    ok = WriteItemScenes(dir, WriteObjectFile) && ok;
    ok = WriteParticleContent(dir, WriteObjectFile) && ok;
    ok = WriteParticleLookContent(dir, WriteObjectFile) && ok;
    ok = WriteExplosionContent(dir, WriteObjectFile) && ok;
    ok = WriteBladeEffectsContent(dir, WriteObjectFile) && ok;
    ok = WriteMotionEffectContent(dir, WriteObjectFile) && ok;
    ok = WriteRaceLookContent(dir, WriteObjectFile) && ok;
    ok = WriteGhostContent(dir, WriteObjectFile) && ok;
    ok = WriteSoundBanks(dir) && ok;
    ok = WriteMovies(dir) && ok;
    ok = WriteStructureContent(dir) && ok;
    ok = WriteFonts(dir) && ok;
    ok = WriteScreenEffectTextures(dir) && ok;
    ok = WriteRippleFile(dir) && ok;
    ok = WriteDrawableContent(dir) && ok;
    ok = WriteTrackRenderContent(dir) && ok;
    ok = WriteStartupContent(dir) && ok;
    ok = WriteHudContent(dir) && ok;
    ok = WriteReplayOverlayContent(dir) && ok;
    ok = WriteGuiContent(dir) && ok;
    ok = WriteGalleryContent(dir) && ok;
    ok = WriteFilms(dir) && ok;
    ok = WriteSaveIcon(dir) && ok;
    ok = WriteEntryWidgetTextures(dir) && ok;
    ok = WriteInRaceMenuContent(dir) && ok;
    // Comes last so that it covers output printed by all the writers. A failure here turns an
    // otherwise good run into exit status 1.
    ok = platform::FinishStandardOutput(kProgram) && ok;
    return ok ? 0 : 1;
}
