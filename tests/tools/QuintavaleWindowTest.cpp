// quintavale as a person runs it: in a real X window (a virtual X server
// drawing OpenGL through Mesa), driven with the keyboard through the X server,
// its screen read back and ended with the termination signal.
#include "platform/graphics/PngImage.h"
#include "tests/support/CommandRun.h"
#include "tests/support/XwdScreen.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// The window is 640 × 480, centred on the 800 × 600 screen.
constexpr std::uint32_t kScreenWidth = 800;
constexpr std::uint32_t kScreenHeight = 600;
constexpr std::uint32_t kWindowWidth = 640;
constexpr std::uint32_t kWindowHeight = 480;

struct tPictureSummary {
    std::size_t colours = 0;
    double litFraction = 0.0;  // pixels brighter than near-black
};

tPictureSummary Summarise(const platform::PngImage& picture)
{
    std::set<std::uint32_t> colours;
    std::size_t lit = 0;
    for (const std::uint32_t pixel : picture.argb) {
        colours.insert(pixel & 0xFFFFFFu);
        const std::uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        lit += (r + g + b) > 3 * 24 ? 1 : 0;
    }
    tPictureSummary summary;
    summary.colours = colours.size();
    summary.litFraction = picture.argb.empty() ? 0.0 : static_cast<double>(lit) / picture.argb.size();
    return summary;
}

// Pixels of the HUD's warm colours: strong red and green, little blue.
std::size_t CountHudPixels(const platform::PngImage& picture)
{
    std::size_t count = 0;
    for (const std::uint32_t pixel : picture.argb) {
        const std::uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        count += (r > 180 && g > 90 && b < 100) ? 1 : 0;
    }
    return count;
}

// The game's command line in a scratch folder of the test, with more
// options after the common ones.
std::string GameCommand(const std::string& scratch, const std::string& options)
{
    // The X11 and session-bus libraries keep blocks for the life of the
    // process that the leak checker cannot tell from the game's (unnamed
    // frames): leaks are checked in the headless runs of the game instead.
    return "env -u WAYLAND_DISPLAY -u QV_GRAPHICS ASAN_OPTIONS=detect_leaks=0 " + std::string(QV_BINARY_DIR) +
           "/bin/quintavale --audio recording --language english --content-dir " + std::string(QV_BINARY_DIR) +
           "/content --cache-dir " + scratch + "/z --save-dir " + scratch + "/u --temp-dir " + scratch +
           "/t --trace-states " + options;
}

// Runs the game in a window session (window_session.sh with the settings
// in environment, e.g. "WAIT_FOR='client state 8'").
tCommandOutcome RunWindowSession(const std::string& scratch, const std::string& environment,
                                 const std::string& keysAndTaps, const std::string& game)
{
    return RunCommand(environment + " bash " + std::string(QV_SOURCE_DIR) + "/tests/tools/window_session.sh " +
                      scratch + " 120 " + keysAndTaps + " -- " + game + " 2>&1");
}

// The window's picture, centred on the screen the session took.
platform::PngImage WindowPicture(const std::string& scratch, std::uint32_t screenWidth, std::uint32_t screenHeight,
                                 std::uint32_t width, std::uint32_t height)
{
    platform::PngImage screen;
    std::string error;
    EXPECT_TRUE(ReadXwdScreen(scratch + "/screen.xwd", screen, error)) << error;
    EXPECT_EQ(screen.width, screenWidth);
    EXPECT_EQ(screen.height, screenHeight);
    if (screen.width != screenWidth || screen.height != screenHeight) {
        return {};
    }
    platform::PngImage window =
        CropImage(screen, (screenWidth - width) / 2, (screenHeight - height) / 2, width, height);
    // Kept beside the test's scratch files for a person to look at.
    EXPECT_TRUE(window.Write(scratch + "/window.png", error)) << error;
    return window;
}

// The box around the speed dial's ring and needle marks (its yellows,
// oranges and reds; only the yellows where red blades may pass behind it) in
// a corner of the picture: x0, y0, x1, y1.
std::array<std::uint32_t, 4> DialBox(const platform::PngImage& picture, bool yellowsOnly = false)
{
    std::array<std::uint32_t, 4> box = {picture.width, picture.height, 0, 0};
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const std::uint32_t pixel = picture.argb[static_cast<std::size_t>(y) * picture.width + x];
            const std::uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            if (r > 150 && b < 110 && (!yellowsOnly || g > 110)) {
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
            }
        }
    }
    return box;
}

// The share of the picture in the tape's blues (the film's card behind the
// menus is black with one blue bar), and the count of its tiles' reds.
double TapeBlueFraction(const platform::PngImage& picture)
{
    std::size_t blue = 0;
    for (const std::uint32_t pixel : picture.argb) {
        const std::uint32_t r = (pixel >> 16) & 0xFF, b = pixel & 0xFF;
        blue += (b > 90 && b > r + 40) ? 1 : 0;
    }
    return picture.argb.empty() ? 0.0 : static_cast<double>(blue) / picture.argb.size();
}

std::size_t CountTileRedPixels(const platform::PngImage& picture)
{
    std::size_t count = 0;
    for (const std::uint32_t pixel : picture.argb) {
        const std::uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        count += (r > 140 && g < 70 && b < 70) ? 1 : 0;
    }
    return count;
}

}  // namespace

TEST(QuintavaleWindow, DrawsTheRaceInAWindowDrivenByTheKeyboardAndEndsCleanly)
{
    const std::string scratch = ScratchFolder("quintavale-window");
    // Enter skips the intro, Space and Up drive; the screen is taken a few
    // seconds into the race (at most 120 s in, however slow the build).
    const tCommandOutcome run =
        RunWindowSession(scratch, "WAIT_FOR='client state 8'", "space,Up Return", GameCommand(scratch, "--race oval"));
    if (run.status == 3 && run.output.find("no Xvfb") != std::string::npos) {
        GTEST_SKIP() << "the virtual X server (xvfb) or xdotool is not installed";
    }
    ASSERT_NE(run.output.find("window found"), std::string::npos) << run.output;
    // The termination signal ends the game as closing its window does: cleanly.
    EXPECT_NE(run.output.find("status 0"), std::string::npos) << run.output;

    const platform::PngImage window = WindowPicture(scratch, kScreenWidth, kScreenHeight, kWindowWidth, kWindowHeight);
    ASSERT_EQ(window.width, kWindowWidth);
    // A 3D race, not a blank or flat frame...
    const tPictureSummary summary = Summarise(window);
    EXPECT_GE(summary.colours, 256u) << scratch << "/window.png";
    EXPECT_GT(summary.litFraction, 0.2) << scratch << "/window.png";
    // ...with the HUD where its layout puts it: the speed dial's digits and
    // ring bottom right, the position and lap lines top left, both in the
    // HUD's yellow and orange.
    EXPECT_GE(CountHudPixels(CropImage(window, 500, 325, 110, 130)), 100u) << scratch << "/window.png";
    EXPECT_GE(CountHudPixels(CropImage(window, 30, 15, 190, 60)), 100u) << scratch << "/window.png";
    // On a failure the screen and the game's log stay for a look.
    if (!HasFailure()) {
        fs::remove_all(scratch);
    }
}

// A tap of Enter far shorter than a frame (10 ms), given once while the
// pre-race intro runs, skips it; the race is then driven with the keyboard,
// and the window's pixels are square: the speed dial is round.
TEST(QuintavaleWindow, ATenMillisecondTapSkipsTheIntroAndTheDialIsRound)
{
    const std::string scratch = ScratchFolder("quintavale-window-tap");
    const tCommandOutcome run =
        RunWindowSession(scratch, "WAIT_FOR='client state 8' TAP_AFTER='client state 6' TAP_ONCE=1 TAP_MS=10",
                         "space,Up Return", GameCommand(scratch, "--race oval"));
    if (run.status == 3 && run.output.find("no Xvfb") != std::string::npos) {
        GTEST_SKIP() << "the virtual X server (xvfb) or xdotool is not installed";
    }
    ASSERT_NE(run.output.find("window found"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("status 0"), std::string::npos) << run.output;
    const tCommandOutcome log = RunCommand("cat " + scratch + "/program.log");
    EXPECT_NE(log.output.find("client intro skipped by a button"), std::string::npos) << log.output;
    EXPECT_NE(log.output.find("client state 8"), std::string::npos) << log.output;

    const platform::PngImage window = WindowPicture(scratch, kScreenWidth, kScreenHeight, kWindowWidth, kWindowHeight);
    ASSERT_EQ(window.width, kWindowWidth);
    const std::array<std::uint32_t, 4> dial = DialBox(CropImage(window, 470, 320, 160, 150));
    const double width = dial[2] > dial[0] ? dial[2] - dial[0] : 0.0;
    const double height = dial[3] > dial[1] ? dial[3] - dial[1] : 0.0;
    EXPECT_GT(height, 80.0) << scratch << "/window.png";
    EXPECT_NEAR(width / std::max(height, 1.0), 1.0, 0.02) << width << " x " << height << ", " << scratch
                                                            << "/window.png";
    if (!HasFailure()) {
        fs::remove_all(scratch);
    }
}

TEST(QuintavaleWindow, TwoPlayersShareTheKeyboardAHalfEach)
{
    const std::string scratch = ScratchFolder("quintavale-window-two");
    // Each half's throttle held (Right Ctrl, Left Shift), each half's a
    // tapped (Enter, Space) to skip the intro.
    const tCommandOutcome run = RunWindowSession(scratch, "WAIT_FOR='client state 8'", "Control_R,Shift_L Return,space",
                                                 GameCommand(scratch, "--race oval --blades 4 --players 2"));
    if (run.status == 3 && run.output.find("no Xvfb") != std::string::npos) {
        GTEST_SKIP() << "the virtual X server (xvfb) or xdotool is not installed";
    }
    ASSERT_NE(run.output.find("window found"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("status 0"), std::string::npos) << run.output;
    // Without pads, both pilots drive on the keyboard, not the AI: the right
    // half is the first pad port, the left half the second.
    const tCommandOutcome log = RunCommand("cat " + scratch + "/program.log");
    EXPECT_NE(log.output.find("local player 1: port 0"), std::string::npos) << log.output;
    EXPECT_NE(log.output.find("local player 2: port 1"), std::string::npos) << log.output;
    EXPECT_NE(log.output.find("client state 8"), std::string::npos) << log.output;

    const platform::PngImage window = WindowPicture(scratch, kScreenWidth, kScreenHeight, kWindowWidth, kWindowHeight);
    ASSERT_EQ(window.width, kWindowWidth);
    // Two views, one above the other, each with its own speed dial.
    EXPECT_GE(CountHudPixels(CropImage(window, 520, 125, 95, 105)), 100u) << scratch << "/window.png";
    EXPECT_GE(CountHudPixels(CropImage(window, 520, 355, 95, 105)), 100u) << scratch << "/window.png";
    if (!HasFailure()) {
        fs::remove_all(scratch);
    }
}

// A window of the size asked for: the picture is drawn at that size, the
// two views and their HUDs laid out over the whole of it.
TEST(QuintavaleWindow, AWindowOfTheSizeAskedForHoldsBothViewsAndTheirHuds)
{
    const std::string scratch = ScratchFolder("quintavale-window-size");
    const tCommandOutcome run =
        RunWindowSession(scratch, "SCREEN=1280x1024 WAIT_FOR='client state 8'", "Control_R,Shift_L Return,space",
                         GameCommand(scratch, "--race oval --blades 4 --players 2 --window 1024x768"));
    if (run.status == 3 && run.output.find("no Xvfb") != std::string::npos) {
        GTEST_SKIP() << "the virtual X server (xvfb) or xdotool is not installed";
    }
    ASSERT_NE(run.output.find("window found"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("status 0"), std::string::npos) << run.output;

    const platform::PngImage window = WindowPicture(scratch, 1280, 1024, 1024, 768);
    ASSERT_EQ(window.width, 1024u);
    // Each view a 3D scene over its half...
    for (const std::uint32_t top : {0u, 384u}) {
        const tPictureSummary view = Summarise(CropImage(window, 0, top, 1024, 384));
        EXPECT_GE(view.colours, 256u) << top << ", " << scratch << "/window.png";
        EXPECT_GT(view.litFraction, 0.2) << top << ", " << scratch << "/window.png";
    }
    // ...with its dial at its bottom right and its position and lap line at
    // its top left, and each dial round.
    for (const std::uint32_t top : {0u, 384u}) {
        EXPECT_GE(CountHudPixels(CropImage(window, 850, top + 240, 150, 140)), 100u) << top << ", " << scratch
                                                                                     << "/window.png";
        EXPECT_GE(CountHudPixels(CropImage(window, 40, top + 25, 220, 40)), 30u) << top << ", " << scratch
                                                                                << "/window.png";
        // (The ring's yellows alone: a squeezed picture would make it 18 %
        // narrower than tall.)
        const std::array<std::uint32_t, 4> dial = DialBox(CropImage(window, 872, top + 258, 104, 112), true);
        const double width = dial[2] > dial[0] ? dial[2] - dial[0] : 0.0;
        const double height = dial[3] > dial[1] ? dial[3] - dial[1] : 0.0;
        EXPECT_GT(height, 60.0) << top << ", " << scratch << "/window.png";
        EXPECT_NEAR(width / std::max(height, 1.0), 1.0, 0.08) << width << " x " << height << ", " << scratch
                                                                << "/window.png";
    }
    if (!HasFailure()) {
        fs::remove_all(scratch);
    }
}

// Started with no options, the game boots through the region's films, the
// title screen and the profile screen to the main menu, Enter tapped once a
// second: it skips each film, starts, creates the preset profile on the
// keyboard ("done" is where its cursor starts) and takes the auto-save
// notice (the legal notice runs its length). Nothing is tapped once the
// main menu is entered; it takes no input while it fades in.
TEST(QuintavaleWindow, EnterThroughTheFilmsAndTheProfileScreenReachesTheMainMenu)
{
    const std::string scratch = ScratchFolder("quintavale-window-boot");
    const tCommandOutcome run = RunWindowSession(scratch, "WAIT_FOR='screen 1$' TAP_UNTIL='screen 1$'", "- Return",
                                                 GameCommand(scratch, "--trace-gui"));
    if (run.status == 3 && run.output.find("no Xvfb") != std::string::npos) {
        GTEST_SKIP() << "the virtual X server (xvfb) or xdotool is not installed";
    }
    ASSERT_NE(run.output.find("window found"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("status 0"), std::string::npos) << run.output;
    const tCommandOutcome log = RunCommand("cat " + scratch + "/program.log");
    const std::size_t title = log.output.find(" screen 2\n");
    const std::size_t profile = log.output.find(" screen 18\n");
    const std::size_t menu = log.output.find(" screen 1\n");
    EXPECT_NE(log.output.find(" film start videos/"), std::string::npos) << log.output;
    ASSERT_NE(title, std::string::npos) << log.output;
    ASSERT_NE(profile, std::string::npos) << log.output;
    ASSERT_NE(menu, std::string::npos) << log.output;
    EXPECT_LT(title, profile) << log.output;
    EXPECT_LT(profile, menu) << log.output;
    // The main menu stays: no screen entered after it.
    EXPECT_EQ(log.output.find(" screen ", menu + 1), std::string::npos) << log.output;

    const platform::PngImage window = WindowPicture(scratch, kScreenWidth, kScreenHeight, kWindowWidth, kWindowHeight);
    ASSERT_EQ(window.width, kWindowWidth);
    // The tape across the lower part, with its red tiles, over the black of
    // the film's card above it.
    EXPECT_GT(TapeBlueFraction(CropImage(window, 150, 330, 480, 100)), 0.6) << scratch << "/window.png";
    EXPECT_LT(TapeBlueFraction(CropImage(window, 0, 0, 640, 60)), 0.1) << scratch << "/window.png";
    EXPECT_GE(CountTileRedPixels(CropImage(window, 40, 365, 220, 50)), 500u) << scratch << "/window.png";
    EXPECT_GT(Summarise(window).litFraction, 0.15) << scratch << "/window.png";
    if (!HasFailure()) {
        fs::remove_all(scratch);
    }
}

TEST(XwdScreen, RefusesDumpsItCannotReadWhole)
{
    const std::string scratch = ScratchFolder("xwd-bad");
    platform::PngImage screen;
    std::string error;
    EXPECT_FALSE(ReadXwdScreen(scratch + "/absent.xwd", screen, error));
    // A header that promises more rows than the file holds.
    std::string bytes(100, '\0');
    auto word = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes[at * 4 + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
        }
    };
    word(0, 100);
    word(1, 7);
    word(2, 2);
    word(4, 640);
    word(5, 480);
    word(11, 32);
    word(12, 2560);
    {
        FILE* f = std::fopen((scratch + "/short.xwd").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    EXPECT_FALSE(ReadXwdScreen(scratch + "/short.xwd", screen, error));
    EXPECT_NE(error.find("past the end"), std::string::npos) << error;
    EXPECT_EQ(screen.width, 0u);
    fs::remove_all(scratch);
}
