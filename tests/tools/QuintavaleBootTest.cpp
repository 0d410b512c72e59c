// The game from power-on to the main menu, headless with a scripted pad
// that follows the GUI's trace: the films skipped with A, the title screen,
// a profile "ACE" typed on the on-screen keyboard and saved, the options
// (music down) and back, then a second run that loads "ACE", and a third
// whose "ACE" is damaged: the load fails with its notice and nothing saves
// over it.
#include "platform/graphics/PngImage.h"
#include "services/movie/FcMovieFile.h"
#include "screens/progress/qcProfileWrapper.h"
#include "tests/support/ReferencePicture.h"
#include "tests/tools/GameRunSupport.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void ComparePicture(const std::string& folder, u32 frame, const char* name, u32 every = 10)
{
    CompareRunPicture(folder, frame, name, every);
}

} // namespace

TEST(QuintavaleBoot, CreateAProfileChangeTheMusicThenLoadItAndRefuseItDamaged)
{
    const std::string dir = ScratchFolder("quintavale-boot-road");

    // First run (North America): create "ACE", the options, back.
    tsPadScript script = ToTheMainMenu(1, true);
    script.Wait("screen 1", 30).Left().A();  // left wraps to "options"
    // The audio levels edited: music down two steps, confirmed; leaving
    // saves the profile.
    script.Wait("screen 25", 30).Right().A().Down().Left(2).A().B();
    fs::create_directories(dir + "/frames1");
    const sGameRun first = RunGame(dir, 1, script.text, 900, " --png-every 10 " + dir + "/frames1");
    ASSERT_EQ(first.outcome.status, 0) << first.outcome.output;
    EXPECT_EQ(MissingInOrder(first.trace, {"screen 3", "film start videos/us_legal", "film end videos/us_legal",
                                           "film start videos/brio", "film end videos/brio", "screen 2",
                                           "screen 18", "box 18 4 Autosave", "screen 1", "screen 25", "screen 1"}),
              "")
        << first.trace;
    // The road's pictures (the frame after the traced one is the one drawn
    // then): the title screen over its film, the keyboard over the tape, the
    // main menu, the options with the sliders.
    ComparePicture(dir + "/frames1", first.FrameOf("shown 2") + 1, "boot_title.png");
    ComparePicture(dir + "/frames1", first.FrameOf("screen 18") + 48, "boot_keyboard.png");
    ComparePicture(dir + "/frames1", first.FrameOf("screen 1") + 25, "boot_main_menu.png");
    ComparePicture(dir + "/frames1", first.FrameOf("screen 25") + 40, "boot_options_sliders.png");
    fs::remove_all(dir + "/frames1");
    qcProfileWrapper* ace = nullptr;
    ASSERT_TRUE(LoadSavedProfile(dir, u"ACE", ace)) << first.trace;
    EXPECT_NEAR(ace->audio_levels_music, 0.6f, 1e-4f);
    EXPECT_NEAR(ace->audio_levels_effects, 0.9f, 1e-4f);
    ace->Destroy();

    // The list shows the save's time: a fixed one, for its picture.
    for (const auto& entry : fs::recursive_directory_iterator(dir + "/u")) {
        if (entry.is_regular_file() && entry.path().filename() == "save.dat") {
            const std::chrono::sys_seconds written =
                std::chrono::sys_days{std::chrono::year{2004} / 3 / 7} + std::chrono::hours{9} + std::chrono::minutes{5};
            const auto fixed = std::chrono::file_clock::from_sys(written);
            fs::last_write_time(entry.path(), fixed);
        }
    }
    // Second run (rest of the world): "load_game", "ACE", the main menu.
    script = SkipFilmsAndStart(4);
    script.Wait("screen 18", 20).A();
    script.n += 20;
    script.A();
    fs::create_directories(dir + "/frames2");
    const sGameRun second = RunGame(dir, 4, script.text, 400, " --png-every 10 " + dir + "/frames2");
    ASSERT_EQ(second.outcome.status, 0) << second.outcome.output;
    EXPECT_EQ(MissingInOrder(second.trace, {"film start videos/eu_legal", "screen 2", "screen 18", "screen 1"}), "")
        << second.trace;
    EXPECT_EQ(second.trace.find("box 18 14"), std::string::npos) << second.trace;
    ComparePicture(dir + "/frames2", second.FrameOf("screen 18") + 32, "boot_profile_list.png");
    fs::remove_all(dir + "/frames2");

    // Third run: the save's data damaged and the drive nearly full (100
    // blocks free). The space warning is taken with A (the top menu then
    // offers to go on without saving); the load fails with its notice;
    // going on without a profile and leaving the options saves nothing, so
    // the damaged save stays as it was.
    std::vector<fs::path> dataFiles;
    for (const auto& entry : fs::recursive_directory_iterator(dir + "/u")) {
        if (entry.is_regular_file() && entry.path().filename() == "save.dat") {
            dataFiles.push_back(entry.path());
        }
    }
    ASSERT_EQ(dataFiles.size(), 1u) << "the profile's data file";
    {
        std::fstream data(dataFiles[0], std::ios::in | std::ios::out | std::ios::binary);
        data.seekp(8);
        data.write("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
    }
    const auto damagedTime = fs::last_write_time(dataFiles[0]);
    const uintmax_t damagedSize = fs::file_size(dataFiles[0]);
    script = SkipFilmsAndStart(1);
    script.Wait("box 18 15", 20).A();
    script.n += 30;
    script.A();                               // "load_game": the list
    script.n += 10;
    script.A();                               // "ACE"
    script.Wait("box 18 14", 10).A();         // the load-failed notice
    script.n += 10;
    script.B();                               // the top menu
    script.n += 10;
    script.Right(2).A();                      // "continue_no_save"
    script.Wait("screen 1", 30).Left().A();   // the options
    script.Wait("screen 25", 30).B();         // leaving: no profile, no save
    const sGameRun third = RunGame(dir, 1, script.text, 700, " --save-free-blocks 100");
    ASSERT_EQ(third.outcome.status, 0) << third.outcome.output;
    EXPECT_EQ(MissingInOrder(third.trace, {"screen 18", "box 18 15", "box 18 14 Load failed", "screen 1", "screen 25",
                                           "screen 1"}),
              "")
        << third.trace;
    EXPECT_EQ(fs::last_write_time(dataFiles[0]), damagedTime);
    EXPECT_EQ(fs::file_size(dataFiles[0]), damagedSize);
}

// The title left alone past the end of its background film: the film starts
// again and the logo and the blinking prompt stay over it (the prompt shows
// for 13 frames of 40 ms, then hides for 13: of two pictures 13 frames apart
// one has it).
TEST(QuintavaleBoot, TheTitleLeftAloneKeepsItsFilmItsLogoAndItsPrompt)
{
    const std::string dir = ScratchFolder("quintavale-title-loop");
    const std::string film = ReadText(std::string(QV_BINARY_DIR) + "/content/xbox/videos/loop.xmv");
    FcMovieFile parsed;
    std::string error;
    ASSERT_TRUE(parsed.Parse(reinterpret_cast<const std::uint8_t*>(film.data()), film.size(), error)) << error;
    // The film's length in the run's frames of 40 ms.
    const u32 filmFrames =
        static_cast<u32>(std::ceil(parsed.FrameCount() * 1000.0 / parsed.rate_millihertz / 0.04));
    constexpr u32 kEvery = 13;
    fs::create_directories(dir + "/frames");
    const sGameRun run = RunGame(dir, 1, SkipFilms(1).text, 200 + filmFrames + 3 * kEvery,
                                 " --draw-before-kept 1 --png-every 13 " + dir + "/frames");
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.output;
    EXPECT_EQ(MissingInOrder(run.trace, {"screen 2", "film start videos/loop", "shown 2"}), "") << run.trace;
    EXPECT_EQ(run.trace.find("film end videos/loop"), std::string::npos) << run.trace;
    const u32 ended = run.FrameOf("film start videos/loop") + filmFrames + kEvery;
    ComparePicture(dir + "/frames", ended, "boot_title_looped_1.png", kEvery);
    ComparePicture(dir + "/frames", ended + kEvery, "boot_title_looped_2.png", kEvery);
    fs::remove_all(dir);
}

// A player's run (real time: neither --frames nor --fixed-step) draws its
// films and title at a console's 60 frames a second, however quickly the
// machine could draw them: left to run for five seconds from power-on,
// headless, it counts no more frames than its clock's seconds allow. (A
// machine too slow for 60 draws fewer; nothing here asks for more.)
TEST(QuintavaleBoot, ARealTimeRunDrawsItsMenusAtSixtyFramesASecond)
{
    const std::string dir = ScratchFolder("quintavale-paced");
    const tCommandOutcome run = RunCommand(
        "timeout --preserve-status -s INT 5 env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS " +
        std::string(QV_BINARY_DIR) + "/bin/quintavale --graphics headless --audio recording --pads none --region 1 " +
        "--language english --content-dir " + std::string(QV_BINARY_DIR) + "/content --cache-dir " + dir +
        "/z --save-dir " + dir + "/u --temp-dir " + dir + "/t --no-raster --trace-frames 2>&1");
    ASSERT_EQ(run.status, 0) << run.output;
    // "frame N drawn T": T the seconds the frames up to N have counted.
    std::istringstream lines(run.output);
    std::string line;
    u32 frames = 0;
    double seconds = 0.0;
    while (std::getline(lines, line)) {
        unsigned frame = 0;
        double drawn = 0.0;
        if (std::sscanf(line.c_str(), "frame %u drawn %lf", &frame, &drawn) == 2) {
            frames = frame + 1;
            seconds = drawn;
        }
    }
    ASSERT_GE(frames, 30u) << run.output;
    EXPECT_LE(frames, static_cast<u32>(62.0 * seconds) + 2) << seconds << " s";
    fs::remove_all(dir);
}

// Left pressed three times as the main menu fades in, then three times as
// soon as it has faded in. The screen takes no input while it fades in (the
// first three are let go unheard, as the menus do everywhere), then every
// press: left wraps from quick race to options, gallery and multiplayer,
// which A opens.
TEST(QuintavaleBoot, TheMainMenuTakesEveryPressFromTheEndOfItsFadeIn)
{
    const std::string dir = ScratchFolder("quintavale-menu-presses");
    tsPadScript script = ToTheMainMenu(1, true);
    script.Wait("screen 1", 0).Left(3);
    script.Wait("shown 1", 0).Left(3).A();
    const sGameRun run = RunGame(dir, 1, script.text, 500);
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.output;
    EXPECT_EQ(MissingInOrder(run.trace, {"screen 1", "shown 1", "sound 0", "sound 0", "sound 0", "sound 1",
                                         "screen 10"}),
              "")
        << run.trace;
    // Nothing answered the presses made while it faded in.
    const size_t entered = run.trace.find("screen 1\n");
    const size_t shown = run.trace.find("shown 1\n");
    ASSERT_NE(entered, std::string::npos);
    ASSERT_NE(shown, std::string::npos);
    EXPECT_EQ(run.trace.substr(entered, shown - entered).find("sound"), std::string::npos) << run.trace;
    fs::remove_all(dir);
}

namespace {

// A display is named but no window can open on it (no server answers):
// the game says so and ends with status 1 rather than run on unseen;
// "--graphics headless" is the way to play without a window.
TEST(QuintavaleBoot, AWindowThatCannotOpenEndsTheRunWithItsReason)
{
    const std::string dir = ScratchFolder("quintavale-no-window");
    std::ofstream(dir + "/pads.txt") << "";
    // The headless command with the graphics left to "auto" and a display
    // nothing listens on.
    std::string command = GameCommand(dir, 1, 60);
    const std::string headless = "--graphics headless";
    command.replace(command.find(headless), headless.size(), "--graphics auto");
    const size_t program = command.find(std::string(QV_BINARY_DIR) + "/bin/quintavale");
    ASSERT_NE(program, std::string::npos) << command;
    command = "env -u WAYLAND_DISPLAY -u QV_GRAPHICS DISPLAY=:9731 " + command.substr(program) + " 2>&1";
    const tCommandOutcome outcome = RunCommand(command);
    ASSERT_TRUE(outcome.started);
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("no window could be opened"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("--graphics headless"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("gui "), std::string::npos) << "the game ran on: " << outcome.output;
}

}  // namespace

// A profile named with the unlock code, typed on the keyboard: a pilot and a
// track that a new profile has locked are taken with A and the race starts
// on them.
TEST(QuintavaleUnlockCode, AProfileNamedWithTheUnlockCodeOpensLockedPilotsAndTracks)
{
    const std::string dir = ScratchFolder("quintavale-unlock-code");
    tsPadScript script = SkipFilmsAndStart(1);
    // "create_profile"; the keyboard opens on "done" (bottom row, seventh
    // column): up to G, then L A N T E R N S, then down to "done".
    script.Wait("screen 18", 20).A();
    script.n += 30;
    script.Up(3);
    script.Down().Left(5).A();   // L
    script.Up().Left().A();      // A
    script.Down().Right(3).A();  // N
    script.Right(6).A();         // T
    script.Up().Left(5).A();     // E
    script.Down().Right(3).A();  // R
    script.Left(4).A();          // N
    script.Right(5).A();         // S
    script.Down(2).A();          // done
    script.Wait("box 18 4", 10).A();  // the auto-save notice
    // Quick race. The tape opens on the last pilot in its order (locked
    // ones first, then by icon); ten steps left is a locked pilot, with the
    // code or without it. Then its blade and gears.
    script.Wait("screen 1", 30).A();
    script.Wait("screen 4", 40);
    for (int i = 0; i < 10; ++i) {
        script.Left().Pause(10);
    }
    script.A();
    script.n += 40;
    script.A();
    // The tracks likewise: six steps left is the first in the order, a
    // locked one (the long oval).
    script.Wait("screen 9", 40);
    for (int i = 0; i < 6; ++i) {
        script.Left().Pause(10);
    }
    script.A();
    script.n += 10;
    script.A();
    script.n += 10;
    script.A();
    const sGameRun run = RunGame(dir, 1, script.text, 1500);
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.output;
    EXPECT_EQ(MissingInOrder(run.trace, {"screen 18", "box 18 4 Autosave", "screen 1", "screen 4", "screen 9",
                                         "race state 6"}),
              "")
        << run.trace;
    qcProfileWrapper* saved = nullptr;
    ASSERT_TRUE(LoadSavedProfile(dir, u"LANTERNS", saved)) << run.trace;
    saved->Destroy();
}

// A profile whose name file is damaged, or names another save, stays listed
// (as damaged, refusing A) and keeps its data: creating a profile of its
// name is refused with the reason in the save-failed box (the box opens as
// the auto-save notice closes, at that notice's address: the trace still
// shows it), and the data file is the same bytes after.
TEST(QuintavaleBoot, ASaveWhoseNameFileIsDamagedStaysListedAndIsNeverSavedOver)
{
    struct sCase {
        const char* label;
        std::string name_file;  // its new bytes; "-" deletes it
        const char* reason;
    };
    const std::vector<sCase> cases = {
        {"cut", std::string("A\0C", 3), "holds a save whose name file is damaged"},
        {"foreign", std::string("B\0O\0B\0", 6), "holds a save whose name file names another save"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string dir = ScratchFolder(std::string("quintavale-boot-name-") + c.label);
        ASSERT_TRUE(SaveProfile(dir, u"ACE", 0.3f));
        fs::path folder;
        for (const auto& entry : fs::directory_iterator(dir + "/u")) {
            folder = entry.path();
        }
        const std::string data = ReadText((folder / "save.dat").string());
        ASSERT_FALSE(data.empty());
        std::ofstream(folder / "display_name.u16", std::ios::binary | std::ios::trunc) << c.name_file;

        // "load_game": the list holds the damaged save, which refuses A;
        // back, "create_profile", "ACE" typed, done; the auto-save notice.
        tsPadScript script = SkipFilmsAndStart(1);
        script.Wait("screen 18", 20).A();
        script.n += 20;
        script.A();
        script.Wait("box 18 14", 10).A();
        script.n += 10;
        script.B();
        script.n += 10;
        script.Right().A();
        TypeAce(script);
        script.Wait("box 18 4", 10).A();
        const sGameRun run = RunGame(dir, 1, script.text, 700);
        ASSERT_EQ(run.outcome.status, 0) << run.outcome.output;
        EXPECT_EQ(MissingInOrder(run.trace, {"screen 18", "box 18 14 Load failed", "box 18 4 Autosave",
                                             "box 18 9 Save failed"}),
                  "")
            << run.trace;
        // The box's lines joined, one blank between words.
        std::string words;
        for (const char ch : run.trace) {
            if (ch != ' ' || (!words.empty() && words.back() != ' ')) {
                words.push_back(ch);
            }
        }
        EXPECT_NE(words.find("box text the save \"ACE\" could not be written: its folder "), std::string::npos)
            << run.trace;
        EXPECT_NE(words.find(c.reason), std::string::npos) << run.trace;
        EXPECT_EQ(ReadText((folder / "save.dat").string()), data);
        fs::remove_all(dir);
    }
}

// Damaged films (empty, cut short, another magic, an absurd frame rate) are
// said, each with why, and the game goes on to the next film and the title.
TEST(QuintavaleBoot, DamagedFilmsAreSaidWithWhyAndPassedOver)
{
    const std::string dir = ScratchFolder("quintavale-boot-films");
    const std::string disc = LinkedContent(dir);
    const std::string videos = disc + "/xbox/videos/";
    const std::string film = ReadText(videos + "brio.xmv");
    ASSERT_GT(film.size(), 64u);
    std::string badMagic = film;
    badMagic[0] = 'X';
    std::string noRate = film;
    noRate.replace(12, 4, std::string(4, '\0'));
    struct sCase {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const std::vector<sCase> cases = {
        {"brio", "", "not a movie"},
        {"tinfrog", film.substr(0, 20), "the movie's header is cut short"},
        {"us_intro", badMagic, "not a movie"},
        {"esrb", noRate, "frame rate out of range"},
    };
    for (const sCase& c : cases) {
        ReplaceContentFile(disc, std::string("xbox/videos/") + c.name + ".xmv", c.bytes);
    }
    const sGameRun run = RunGame(dir, 1, "0 insert 0\n", 150, " --content-dir " + disc);
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.output;
    for (const sCase& c : cases) {
        const std::string said = std::string("warning: d:\\xbox\\videos\\") + c.name + ".xmv: damaged, going on without it (" +
                                 c.reason;
        EXPECT_NE(run.outcome.output.find(said), std::string::npos) << said << "\n" << run.outcome.output;
        EXPECT_EQ(run.trace.find(std::string("film start videos/") + c.name), std::string::npos) << run.trace;
    }
    EXPECT_EQ(MissingInOrder(run.trace, {"screen 2", "film start videos/loop"}), "") << run.trace;
    fs::remove_all(dir);
}
