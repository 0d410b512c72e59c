#pragma once

// The game program run in a real X window (window_session.sh: a virtual X
// server, keys pressed through it, its screen copied) and what the tests
// read from the screens it copies.
#include "platform/graphics/PngImage.h"
#include "tests/support/CommandRun.h"

#include <cstdint>
#include <string>
#include <vector>

// The window is 640 × 480, centred on the 800 × 600 screen.
constexpr std::uint32_t kWindowScreenWidth = 800;
constexpr std::uint32_t kWindowScreenHeight = 600;
constexpr std::uint32_t kWindowWidth = 640;
constexpr std::uint32_t kWindowHeight = 480;

struct tPictureSummary {
    std::size_t colours = 0;
    double litFraction = 0.0;  // pixels brighter than near-black
};

tPictureSummary Summarise(const platform::PngImage& picture);

// Pixels of the HUD's warm colours: strong red and green, little blue.
std::size_t CountHudPixels(const platform::PngImage& picture);

// The share of the picture in the tape's blues (the film's card behind the
// menus is black with one blue bar), and the count of its tiles' amber
// outlines (lit whiter on the selected tile).
double TapeBlueFraction(const platform::PngImage& picture);
std::size_t CountTileOutlinePixels(const platform::PngImage& picture);

// Pixels of the menus' white text (titles, entries, hints): near-white.
std::size_t CountWhiteTextPixels(const platform::PngImage& picture);

// The game's command line in a scratch folder of the test, with more
// options after the common ones.
std::string WindowGameCommand(const std::string& scratch, const std::string& options);

// Runs the game in a window session, window_session.sh's first form (with
// the settings in environment, e.g. "WAIT_FOR='client state 8'").
tCommandOutcome RunWindowSession(const std::string& scratch, const std::string& environment,
                                 const std::string& keysAndTaps, const std::string& game);

// Runs the game in a window session playing the steps (window_session.sh's
// second form), written to scratch/steps.txt first; environment sets the
// runner's settings ("SCREEN=1280x1024").
tCommandOutcome RunWindowSteps(const std::string& scratch, const std::string& steps, const std::string& game,
                               const std::string& environment = "");

// True when the session could not start for want of the virtual X server
// or xdotool (the test is skipped).
bool WindowToolsMissing(const tCommandOutcome& run);

// The window's picture, centred on the screen the session copied to
// scratch/NAME.xwd; kept as scratch/NAME.png for a person to look at.
platform::PngImage WindowPicture(const std::string& scratch, const std::string& name, std::uint32_t screenWidth,
                                 std::uint32_t screenHeight, std::uint32_t width, std::uint32_t height);

// A part of a window picture and the least number of pixels of a kind in it.
struct tPictureCheck {
    const char* what;
    std::uint32_t x, y, width, height;
    std::size_t (*count)(const platform::PngImage&);
    std::size_t least;
};

// Checks each part of the shot NAME of the window on the session's screen;
// the picture (empty on a failure to read it) for more checks.
platform::PngImage CheckShot(const std::string& scratch, const std::string& name,
                             const std::vector<tPictureCheck>& checks);

// Steps of window_session.sh: that many steps right along a tape, each heard
// before the next.
std::string StepsRight(int steps);

// Plays the steps from power-on (through the films, the title, a new profile
// and its auto-save notice to the main menu, shot on the way as title,
// profile, autosave and menu), the GUI and the frames traced, options added
// to the game's command line; false (the test skipped) without the window
// tools. The GUI's road (the trace without the frames) in trace. Expects the
// window found, every step played and the game ended by itself with status 0.
// environment sets the runner's settings as for RunWindowSteps.
bool RunRoad(const std::string& scratch, const std::string& steps, std::string& trace,
             const std::string& options = "", const std::string& environment = "");
