// The whole game in a real X window as a person plays it: keys pressed
// through the X server (window_session.sh's steps, each waiting on the GUI
// trace, never on a guessed time), a copy of the screen at each screen of
// the road checked for what that screen must show, and the window closed
// through the window manager's protocol at the end.
#include "platform/graphics/PngImage.h"
#include "screens/progress/qcProfileWrapper.h"
#include "tests/support/XwdScreen.h"
#include "tests/tools/GameRunSupport.h"
#include "tests/tools/ScriptedRaceRun.h"
#include "tests/tools/WindowRunSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Pixels of a picture's greens (the viewer's track seen from above), the
// blues of the films' cards and the orange of the credits' headings.
std::size_t CountGreenPixels(const platform::PngImage& picture)
{
    std::size_t count = 0;
    for (const std::uint32_t pixel : picture.argb) {
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        count += g > 40 && g > r + 15 && g > b + 10 ? 1 : 0;
    }
    return count;
}

// Pixels of a pilot's portrait: its colour, which the empty slots' grey
// panels lack.
std::size_t CountPortraitPixels(const platform::PngImage& picture)
{
    std::size_t count = 0;
    for (const std::uint32_t pixel : picture.argb) {
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        count += std::max({r, g, b}) - std::min({r, g, b}) > 60 ? 1 : 0;
    }
    return count;
}

std::size_t CountBluePixels(const platform::PngImage& picture)
{
    return static_cast<std::size_t>(TapeBlueFraction(picture) * static_cast<double>(picture.argb.size()));
}

std::size_t CountOrangePixels(const platform::PngImage& picture)
{
    std::size_t count = 0;
    for (const std::uint32_t pixel : picture.argb) {
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        count += r > 200 && g > 60 && g < 170 && b < 90 ? 1 : 0;
    }
    return count;
}

// The title box's text, top left, in the menus' white.
tPictureCheck Title(const char* what)
{
    return {what, 60, 20, 200, 30, &CountWhiteTextPixels, 60};
}

// The tape across the lower part with its tiles (that many pixels of their
// amber outlines: a tape of one entry has one tile; a tape full of tiles
// shows less of its blue), its entry's name in white above them.
void CheckTape(const std::string& scratch, const std::string& name, const platform::PngImage& window,
               std::size_t tileOutlines = 500, double blue = 0.6)
{
    if (window.width != kWindowWidth) {
        return;
    }
    EXPECT_GT(TapeBlueFraction(CropImage(window, 150, 330, 480, 100)), blue) << scratch << "/" << name << ".png";
    EXPECT_GE(CountTileOutlinePixels(CropImage(window, 40, 370, 220, 40)), tileOutlines)
        << scratch << "/" << name << ".png";
    EXPECT_GE(CountWhiteTextPixels(CropImage(window, 40, 328, 240, 20)), 40u) << scratch << "/" << name << ".png";
}

// From the main menu, a quick race set up and started: the pilot and its
// gears, the first track, the fewest laps, the AI's skill, the intro
// skipped; with shots, the set-up's screens shot on the way.
std::string QuickRaceStart(bool shots)
{
    const auto shot = [shots](const char* name) { return shots ? std::string("shot ") + name + "\n" : std::string(); };
    return "tap Return\nwait shown 4\n" + shot("pilot") + "tap Return until screen 9\nwait shown 9\n" + shot("track") +
           "tap Return\nwait sound 1\nframes 2\n" + shot("laps") +
           "tap Return\nwait sound 1\nframes 2\ntap Return\nwait race state 6 within 300\n"
           "tap Return until race state 7 within 120\n";
}

// Then a quick race: the pilot (a silent choice) and its gears, the first
// track, the fewest laps the lap menu offers (two, its first entry), the
// AI's skill; the intro skipped, the throttle held to the finish; the
// results, the replay left through its menu without a save; back from the
// race set-up to the main menu, and the window closed.
const std::string kQuickRace = QuickRaceStart(true) + R"(
hold space
wait race lap 1 within 300
shot race
wait race state 9 within 300
release space
frames 30
shot results
wait race state 10 within 120
frames 10
shot replay
tap Escape
wait race replay menu
shot replay_menu
tap Down
frames 2
tap Return
wait race confirm
frames 2
tap Down
frames 2
tap Return
wait shown 9 within 120
shot track_again
tap BackSpace
wait shown 4
tap BackSpace
wait shown 1
shot menu_again
close
)";

// Then the gallery (the main menu's fifth entry): the images, a category
// opened, a picture in the viewer, back out to the gallery, along to its
// last entry, the credits, scrolled a while; the window closed.
const std::string kGallery = StepsRight(4) + R"(
tap Return
wait shown 19
shot gallery
tap Return
wait shown 21
shot images
tap Return
wait sound 1
frames 5
shot category
tap Return
wait sound 1
frames 10
shot viewer
tap BackSpace
wait sound
frames 3
tap BackSpace
wait sound
frames 3
tap BackSpace
wait shown 19
)" + StepsRight(5) + R"(
tap Return
wait shown 26
seconds 6
shot credits
close
)";

// Then split screen with the keyboard's two halves (Enter and the arrows
// the first player's, Space the second's): the multiplayer menu (the main
// menu's fourth entry), its first entry; the first player's pilot, the
// second joins and chooses one, each gears' choice made ready once the
// blade's view has turned to it (a second of the game's clock), on to the
// lobby; the window closed.
const std::string kSplitScreen = StepsRight(3) + R"(
tap Return
wait shown 10
shot multiplayer
tap Return
wait shown 5
frames 5
shot join
tap Return
wait sound 1
tap space
wait race players 2
tap space
wait sound 1
seconds 1
tap Return
wait race players 2 ready 1
tap space
wait race players 2 ready 2
frames 2
shot select
tap Return
wait shown 7
shot lobby
close
)";

// Then the two-player select (--split-screen-select two-player), the
// keyboard's two halves a player each (Enter and the arrows the top half's,
// Space the bottom half's): the multiplayer entry of the main menu, each
// player's pilot, each one's gears made ready once the blade's view has
// turned to it, on to the track select; the window closed.
const std::string kTwoPlayerSelect = StepsRight(3) + R"(
tap Return
wait race players 4 ready 0 within 30
wait shown 6
frames 5
shot two_player
tap Return
wait sound 1
tap space
wait sound 1
seconds 1
frames 2
shot two_player_gears
tap Return
wait race players 4 ready 1 within 30
tap space
wait race players 4 ready 2 within 30
wait shown 8
frames 5
shot two_player_track
close
)";

// Then a quick race the AI drives (--autopilot), its replay saved from the
// replay menu's first entry, yes on its question, the save's box waited
// out; back to the main menu and into the gallery: a film played to its end
// (the list comes back), the saved replay played a while and left through
// its exit menu (back on the replays), the record tables; the window closed.
const std::string kGalleryReplay = QuickRaceStart(false) + R"(
wait race state 10 within 300
frames 10
tap Escape
wait race replay menu
frames 2
tap Return
wait race confirm
frames 2
tap Down
frames 2
tap Return
wait box 9 11 within 120
wait sound 1 within 120
frames 5
tap BackSpace
wait shown 4
tap BackSpace
wait shown 1
)" + StepsRight(4) + R"(
tap Return
wait shown 19
)" + StepsRight(1) + R"(
tap Return
wait shown 22
frames 3
shot films
tap Return
wait film start gallery/movies/laps within 30
frames 3
shot film
wait film end gallery/movies/laps within 60
frames 5
shot films_again
tap BackSpace
wait shown 19
)" + StepsRight(1) + R"(
tap Return
wait shown 17
frames 5
shot replays
tap Return
wait race state 11 within 120
frames 20
shot replay
tap Escape
wait race replay menu
frames 2
tap Down
frames 2
tap Return
wait race confirm
frames 2
tap Down
frames 2
tap Return
wait shown 17 within 120
tap BackSpace
wait shown 19
)" + StepsRight(1) + R"(
tap Return
wait shown 23
frames 5
shot records
close
)";

// Then the championship (the main menu's second entry): the pilot right of
// the first, its gears, the event list; the first event's race, which the AI
// drives (--autopilot), and its replay played to its end (a menu's first
// press, taken a frame or two after the menu opens, was at times lost, and
// the replay saved where it was to be left); back on the event list, each
// unlock notice dismissed in turn (the first shot a second of the game's
// clock after it opens, once its fade-in is over, as a count of frames is
// not on a fast machine), the list shot once the last has gone;
// the window closed.
const std::string kChampionship = StepsRight(1) + R"(
tap Return
wait shown 4
)" + StepsRight(1) + R"(
tap Return until screen 20
wait shown 20
shot events
tap Return
wait sound 1
frames 5
shot races
tap Return
wait race state 6 within 300
tap Return until race state 7 within 120
wait race state 8
seconds 3
shot race
wait race state 2 within 600
wait box text Blades within 120
seconds 1
shot notice
tap Return
wait box text Circuit I
frames 5
tap Return
wait box text Films
frames 5
tap Return
wait sound 1
frames 10
shot events_after
close
)";

// The screens of the road to the main menu.
void CheckPowerOn(const std::string& scratch)
{
    // (Its "press start" blinks.)
    CheckShot(scratch, "title", {{"the film's card", 200, 190, 240, 100, &CountWhiteTextPixels, 2000},
                                 {"the card's bar", 0, 60, 640, 360, &CountBluePixels, 5000}});
    CheckTape(scratch, "profile", CheckShot(scratch, "profile", {Title("profiles")}), 200);
    CheckShot(scratch, "autosave", {{"the notice's text", 120, 200, 400, 70, &CountWhiteTextPixels, 300}});
    CheckTape(scratch, "menu", CheckShot(scratch, "menu", {}));
}

} // namespace

TEST(QuintavaleWindowGame, FromPowerOnThroughAQuickRaceBackToTheMainMenuAndClosed)
{
    const std::string scratch = ScratchFolder("quintavale-window-game");
    std::string log;
    if (!RunRoad(scratch, kQuickRace, log)) {
        GTEST_SKIP() << "the virtual X server (xvfb) or xdotool is not installed";
    }
    EXPECT_EQ(MissingInOrder(log, {"screen 3", "screen 2", "screen 18", "box 18 4 Autosave", "screen 1", "screen 4",
                                   "screen 9", "race state 8", "race lap 1", "race lap 2", "race state 10",
                                   "race replay menu", "race confirm", "race state 2", "shown 9", "screen 4",
                                   "screen 1"}),
              "")
        << log;
    // The last lap's line and the finished state come in the same frames,
    // in either order.
    EXPECT_EQ(MissingInOrder(log, {"race lap 1", "race state 9", "race state 10"}), "") << log;

    // Each screen of the road, as drawn in the window.
    CheckPowerOn(scratch);
    const platform::PngImage pilot = CheckShot(scratch, "pilot", {Title("choose your pilot")});
    // The pilot's preview is a 3D scene over the whole screen.
    EXPECT_GE(Summarise(CropImage(pilot, 0, 100, 640, 200)).colours, 256u) << scratch << "/pilot.png";
    CheckTape(scratch, "track", CheckShot(scratch, "track", {Title("choose a track")}));
    CheckTape(scratch, "laps", CheckShot(scratch, "laps", {Title("choose the laps")}));
    // The race with its HUD: the speed dial bottom right, the position and
    // lap lines top left.
    const platform::PngImage race =
        CheckShot(scratch, "race", {{"the speed dial", 470, 320, 160, 150, &CountHudPixels, 100},
                                    {"position and laps", 30, 15, 260, 60, &CountHudPixels, 100}});
    EXPECT_GE(Summarise(race).colours, 256u) << scratch << "/race.png";
    // (Half a second after the finish the board holds at least its first
    // row; its rows fade in a quarter of a second each.)
    CheckShot(scratch, "results", {{"the board's rows", 60, 35, 540, 130, &CountWhiteTextPixels, 100}});
    CheckShot(scratch, "replay", {{"the replay's panel", 270, 395, 370, 60, &CountWhiteTextPixels, 100}});
    CheckShot(scratch, "replay_menu", {{"the replay menu", 200, 190, 240, 100, &CountWhiteTextPixels, 150}});
    CheckTape(scratch, "track_again", CheckShot(scratch, "track_again", {Title("choose a track")}));
    CheckTape(scratch, "menu_again", CheckShot(scratch, "menu_again", {}));

    // The profile was saved after the race (the race takes more than 20 s;
    // the name is written once, when the profile is made) and loads.
    qcProfileWrapper* profile = nullptr;
    ASSERT_TRUE(LoadSavedProfile(scratch, u"PLAYER", profile)) << log;
    profile->Destroy();
    fs::path folder;
    for (const auto& entry : fs::recursive_directory_iterator(scratch + "/u")) {
        if (entry.path().filename() == "display_name.u16") {
            folder = entry.path().parent_path();
        }
    }
    ASSERT_FALSE(folder.empty());
    EXPECT_GT(fs::last_write_time(folder / "save.dat") - fs::last_write_time(folder / "display_name.u16"),
              std::chrono::seconds(20));
    if (!HasFailure()) {
        fs::remove_all(scratch);
    }
}

TEST(QuintavaleWindowGallery, ThePicturesAViewerAndTheCreditsWithTheKeyboard)
{
    const std::string scratch = ScratchFolder("quintavale-window-gallery");
    std::string log;
    if (!RunRoad(scratch, kGallery, log)) {
        GTEST_SKIP() << "the virtual X server (xvfb) or xdotool is not installed";
    }
    EXPECT_EQ(MissingInOrder(log, {"screen 1", "screen 19", "screen 21", "screen 19", "screen 26"}), "") << log;
    CheckPowerOn(scratch);
    CheckTape(scratch, "gallery", CheckShot(scratch, "gallery", {Title("gallery")}));
    CheckTape(scratch, "images", CheckShot(scratch, "images", {Title("pictures")}));
    CheckTape(scratch, "category", CheckShot(scratch, "category", {Title("a category's pictures")}));
    // The picture alone, in the middle, the list hidden behind it.
    const platform::PngImage viewer =
        CheckShot(scratch, "viewer", {{"the picture", 208, 128, 224, 224, &CountGreenPixels, 20000}});
    // (Behind it the gallery's film goes on: no tape, no entry's name in
    // white where the tape would be.)
    EXPECT_LT(CountWhiteTextPixels(CropImage(viewer, 40, 328, 240, 20)), 10u) << scratch << "/viewer.png";
    // The credits' headings in orange, their lines in white.
    CheckShot(scratch, "credits", {{"the headings", 0, 0, 640, 480, &CountOrangePixels, 300},
                                   {"the lines", 0, 0, 640, 480, &CountWhiteTextPixels, 500}});
    if (!HasFailure()) {
        fs::remove_all(scratch);
    }
}

TEST(QuintavaleWindowSplitScreen, TheKeyboardsTwoHalvesReachTheLobby)
{
    const std::string scratch = ScratchFolder("quintavale-window-split");
    std::string log;
    // No option: the keyboard alone is two pads once players choose.
    if (!RunRoad(scratch, kSplitScreen, log)) {
        GTEST_SKIP() << "the virtual X server (xvfb) or xdotool is not installed";
    }
    EXPECT_EQ(MissingInOrder(log, {"screen 1", "screen 10", "screen 5", "race players 2 ready 0",
                                   "race players 2 ready 2", "screen 7"}),
              "")
        << log;
    CheckPowerOn(scratch);
    CheckTape(scratch, "multiplayer", CheckShot(scratch, "multiplayer", {Title("multiplayer")}));
    // Two panels, each with its player's pilot.
    // On entering, the player of the menus is in with a pilot, and the
    // keyboard's other half has a panel of its own with its prompt ("Press
    // Tab to join"; the panels without a pad say "NO CONTROLLER").
    CheckShot(scratch, "join", {{"the first panel", 34, 84, 262, 150, &CountPortraitPixels, 1000},
                                {"the second panel", 344, 84, 262, 150, &CountWhiteTextPixels, 50}});
    // Two panels, each with its player's pilot, and at the bottom bar's
    // right end what to do now that both are ready.
    CheckShot(scratch, "select", {{"the first panel", 34, 84, 262, 150, &CountPortraitPixels, 1000},
                                  {"the second panel", 344, 84, 262, 150, &CountPortraitPixels, 1000},
                                  {"the next step", 330, 406, 290, 30, &CountWhiteTextPixels, 60}});
    CheckShot(scratch, "lobby", {Title("the lobby")});
    if (!HasFailure()) {
        fs::remove_all(scratch);
    }
}

TEST(QuintavaleWindowSplitScreen, TheTwoPlayerSelectTakesAPlayerOnEachHalfOfTheKeyboard)
{
    const std::string scratch = ScratchFolder("quintavale-window-two-player");
    std::string log;
    if (!RunRoad(scratch, kTwoPlayerSelect, log, " --split-screen-select two-player")) {
        GTEST_SKIP() << "the virtual X server (xvfb) or xdotool is not installed";
    }
    // (The select seats four local players, whether or not a pad is there.)
    EXPECT_EQ(MissingInOrder(log, {"screen 1", "screen 6", "race players 4 ready 0", "race players 4 ready 1",
                                   "race players 4 ready 2", "screen 8"}),
              "")
        << log;
    CheckPowerOn(scratch);
    // Each half its own tape with its tiles and its entry's name: the
    // pilots, then each one's gears once both have chosen a pilot.
    for (const char* shot : {"two_player", "two_player_gears"}) {
        CheckShot(scratch, shot, {{"the top half's tiles", 40, 178, 220, 40, &CountTileOutlinePixels, 300},
                                  {"the top half's entry", 40, 162, 160, 16, &CountWhiteTextPixels, 40},
                                  {"the bottom half's tiles", 40, 418, 220, 40, &CountTileOutlinePixels, 300},
                                  {"the bottom half's entry", 40, 402, 160, 16, &CountWhiteTextPixels, 40}});
    }
    CheckTape(scratch, "two_player_track", CheckShot(scratch, "two_player_track", {Title("choose a track")}));
    if (!HasFailure()) {
        fs::remove_all(scratch);
    }
}

TEST(QuintavaleWindowGalleryReplay, AFilmASavedReplayAndTheRecordsWithTheKeyboard)
{
    const std::string scratch = ScratchFolder("quintavale-window-gallery-replay");
    std::string log;
    if (!RunRoad(scratch, kGalleryReplay, log, " --autopilot")) {
        GTEST_SKIP() << "the virtual X server (xvfb) or xdotool is not installed";
    }
    EXPECT_EQ(MissingInOrder(log, {"screen 1", "screen 4", "screen 9", "race state 8", "race state 10",
                                   "race replay menu", "race confirm", "race state 2", "box 9 11", "screen 1",
                                   "screen 19", "screen 22", "film start gallery/movies/laps",
                                   "film end gallery/movies/laps", "screen 19", "screen 17", "race state 11",
                                   "race replay menu", "race confirm", "race state 2", "shown 17", "screen 19",
                                   "screen 23"}),
              "")
        << log;
    CheckPowerOn(scratch);
    CheckTape(scratch, "films", CheckShot(scratch, "films", {Title("films")}));
    // The film's waves over the whole window, the list hidden behind them:
    // no title, no tiles.
    const platform::PngImage film =
        CheckShot(scratch, "film", {{"the film's waves", 0, 60, 640, 240, &CountBluePixels, 640 * 240 * 4 / 10}});
    EXPECT_LT(CountWhiteTextPixels(CropImage(film, 60, 20, 200, 30)), 20u) << scratch << "/film.png";
    EXPECT_LT(CountTileOutlinePixels(CropImage(film, 40, 370, 220, 40)), 100u) << scratch << "/film.png";
    // Once it has ended, the list again.
    CheckTape(scratch, "films_again", CheckShot(scratch, "films_again", {Title("films")}));
    // The one replay saved in the run: one tile, its track, date and length.
    CheckTape(scratch, "replays",
              CheckShot(scratch, "replays",
                        {Title("replays"), {"the replay's line", 40, 350, 300, 20, &CountWhiteTextPixels, 150}}),
              200);
    // The replay plays the track, its panel at the bottom.
    const platform::PngImage replay =
        CheckShot(scratch, "replay", {{"the replay's panel", 270, 395, 370, 60, &CountWhiteTextPixels, 100}});
    EXPECT_GE(Summarise(replay).colours, 256u) << scratch << "/replay.png";
    // The best laps' table above the tracks' tape.
    CheckTape(scratch, "records",
              CheckShot(scratch, "records",
                        {Title("records"), {"the table's rows", 180, 60, 210, 100, &CountWhiteTextPixels, 600}}));
    if (!HasFailure()) {
        fs::remove_all(scratch);
    }
}

TEST(QuintavaleWindowChampionship, TheFirstEventRacedItsNoticesAndTheEventListWithTheKeyboard)
{
    const std::string scratch = ScratchFolder("quintavale-window-championship");
    std::string log;
    if (!RunRoad(scratch, kChampionship, log, " --autopilot")) {
        GTEST_SKIP() << "the virtual X server (xvfb) or xdotool is not installed";
    }
    EXPECT_EQ(MissingInOrder(log, {"screen 1", "screen 4", "screen 20", "race state 8", "race state 10",
                                   "race state 2", "box 20 4 Gallery opened",
                                   "box 20 4 New event", "box 20 4 Gallery opened"}),
              "")
        << log;
    // One race only: the list stays after the notices.
    const std::size_t finished = log.find("race state 9");
    ASSERT_NE(finished, std::string::npos) << log;
    EXPECT_EQ(log.find("race state 9", finished + 1), std::string::npos) << log;

    CheckPowerOn(scratch);
    const platform::PngImage before = CheckShot(scratch, "events", {Title("championship")});
    CheckTape(scratch, "events", before, 500, 0.4);
    EXPECT_LT(CountHudPixels(CropImage(before, 77, 378, 16, 18)), 10u) << scratch << "/events.png";
    CheckTape(scratch, "races", CheckShot(scratch, "races", {Title("the event's races")}), 200);
    CheckShot(scratch, "race", {{"the speed dial", 470, 320, 160, 150, &CountHudPixels, 100}});
    CheckShot(scratch, "notice", {{"the notice's text", 120, 200, 400, 70, &CountWhiteTextPixels, 300}});
    const platform::PngImage events = CheckShot(scratch, "events_after", {Title("championship")});
    CheckTape(scratch, "events_after", events, 500, 0.4);
    // The first event's medal marked on its tile's top left corner, in the
    // warm colours the tile's own lacks (the mark spins: a few columns of it
    // when it is seen edge on).
    EXPECT_GE(CountHudPixels(CropImage(events, 77, 378, 16, 18)), 10u) << scratch << "/events_after.png";

    // The profile saved with the event attempted, its medal and the pilot
    // (the one right of the first on the tape).
    qcProfileWrapper* profile = nullptr;
    ASSERT_TRUE(LoadSavedProfile(scratch, u"PLAYER", profile)) << log;
    EXPECT_TRUE(profile->event_attempted[0]);
    EXPECT_FALSE(profile->event_attempted[1]);
    EXPECT_GE(profile->cup_medals[0][0], 1u);
    EXPECT_EQ(profile->current_player, 2u);
    profile->Destroy();
    if (!HasFailure()) {
        fs::remove_all(scratch);
    }
}

namespace {

// The mean difference per channel of two pictures of one size.
double MeanDifference(const platform::PngImage& a, const platform::PngImage& b)
{
    if (a.width != b.width || a.height != b.height || a.argb.empty()) {
        return 255.0;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < a.argb.size(); ++i) {
        for (const int shift : {16, 8, 0}) {
            sum += std::abs(static_cast<int>((a.argb[i] >> shift) & 0xFF) - static_cast<int>((b.argb[i] >> shift) & 0xFF));
        }
    }
    return sum / (3.0 * static_cast<double>(a.argb.size()));
}

// The picture at half its size, each pixel the mean of four.
platform::PngImage Halved(const platform::PngImage& picture)
{
    platform::PngImage half;
    half.width = picture.width / 2;
    half.height = picture.height / 2;
    half.argb.resize(static_cast<std::size_t>(half.width) * half.height);
    for (std::uint32_t y = 0; y < half.height; ++y) {
        for (std::uint32_t x = 0; x < half.width; ++x) {
            std::uint32_t mean = 0xFF000000u;
            for (const int shift : {16, 8, 0}) {
                std::uint32_t sum = 0;
                for (std::uint32_t dy = 0; dy < 2; ++dy) {
                    for (std::uint32_t dx = 0; dx < 2; ++dx) {
                        sum += (picture.argb[static_cast<std::size_t>(2 * y + dy) * picture.width + 2 * x + dx] >>
                                shift) & 0xFF;
                    }
                }
                mean |= ((sum + 2) / 4) << shift;
            }
            half.argb[static_cast<std::size_t>(y) * half.width + x] = mean;
        }
    }
    return half;
}

// The main menu, its window grown to twice its size as a window manager's
// maximise does, then a quick race set up on the grown window and, in the
// race, the window made wider than the picture's shape.
// (A "seconds" step counts from the line the last wait found: the second
// one, 3, is two seconds after the first shot, time for a slow build to draw
// the grown window.)
const std::string kResized = R"(
seconds 1
shot menu_small
resize 1280 960
seconds 3
shot menu_big
)" + QuickRaceStart(false) + R"(
hold space
wait race state 8 within 300
resize 1200 600
seconds 3
shot race_wide
release space
close
)";

} // namespace

TEST(QuintavaleWindowResize, AResizedWindowShowsTheWholePictureOnEveryLaterScreen)
{
    const std::string scratch = ScratchFolder("quintavale-window-resize");
    std::string log;
    if (!RunRoad(scratch, kResized, log, "", "SCREEN=1280x1024")) {
        GTEST_SKIP() << "the virtual X server (xvfb) or xdotool is not installed";
    }
    EXPECT_EQ(MissingInOrder(log, {"screen 1", "screen 4", "screen 9", "race state 8"}), "") << log;
    // The menu before the resize, centred on the screen, and after it, the
    // window over the screen's top left: the same picture at twice its size.
    const platform::PngImage menu = WindowPicture(scratch, "menu_small", 1280, 1024, 640, 480);
    platform::PngImage big = WindowPicture(scratch, "menu_big", 1280, 1024, 1280, 1024);
    big = CropImage(big, 0, 0, 1280, 960);
    ASSERT_EQ(big.height, 960u);
    std::string error;
    EXPECT_TRUE(big.Write(scratch + "/menu_big.png", error)) << error;
    // The tape runs across the whole grown window's width, not only the
    // corner the first size covered...
    EXPECT_GT(TapeBlueFraction(CropImage(big, 960, 680, 320, 180)), 0.6) << scratch << "/menu_big.png";
    // ...and, halved, its tape is the one the small window showed (the film
    // behind the menu moves on and the selected tile's highlight pulses, by
    // up to 7 on a loaded machine; a tape left black differs by tens).
    EXPECT_LT(MeanDifference(CropImage(Halved(big), 0, 320, 540, 140), CropImage(menu, 0, 320, 540, 140)), 12.0) << scratch << "/menu_small.png, " << scratch << "/menu_big.png";

    // In the race, a window wider than the picture's shape shows the whole
    // picture as large as fits (800 x 600), black bars beside it.
    platform::PngImage wide = WindowPicture(scratch, "race_wide", 1280, 1024, 1280, 1024);
    wide = CropImage(wide, 0, 0, 1200, 600);
    ASSERT_EQ(wide.width, 1200u);
    EXPECT_TRUE(wide.Write(scratch + "/race_wide.png", error)) << error;
    EXPECT_LT(Summarise(CropImage(wide, 0, 0, 196, 600)).litFraction, 0.001) << scratch << "/race_wide.png";
    EXPECT_LT(Summarise(CropImage(wide, 1004, 0, 196, 600)).litFraction, 0.001) << scratch << "/race_wide.png";
    const platform::PngImage race = CropImage(wide, 200, 0, 800, 600);
    EXPECT_GE(Summarise(race).colours, 256u) << scratch << "/race_wide.png";
    EXPECT_GT(Summarise(race).litFraction, 0.2) << scratch << "/race_wide.png";
    // The HUD where its layout puts it, scaled with the picture: the speed
    // dial bottom right, the position and lap lines top left.
    EXPECT_GE(CountHudPixels(CropImage(race, 590, 400, 200, 190)), 100u) << scratch << "/race_wide.png";
    EXPECT_GE(CountHudPixels(CropImage(race, 35, 18, 325, 75)), 100u) << scratch << "/race_wide.png";
    if (!HasFailure()) {
        fs::remove_all(scratch);
    }
}
