// quintavale as a person runs it: in a real X window (a virtual X server
// drawing OpenGL through Mesa), driven with the keyboard through the X server,
// its screen read back and ended with the termination signal.
#include "platform/graphics/PngImage.h"
#include "tests/support/CommandRun.h"
#include "tests/support/XwdScreen.h"
#include "tests/tools/ScriptedRaceRun.h"
#include "tests/tools/WindowRunSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kScreenWidth = kWindowScreenWidth;
constexpr std::uint32_t kScreenHeight = kWindowScreenHeight;

// The window's picture of the session's screen.xwd (kept as screen.png).
platform::PngImage WindowPicture(const std::string& scratch, std::uint32_t screenWidth, std::uint32_t screenHeight,
                                 std::uint32_t width, std::uint32_t height)
{
    return ::WindowPicture(scratch, "screen", screenWidth, screenHeight, width, height);
}

// The box around the speed dial's outer ring in a corner of the picture:
// x0, y0, x1, y1. The thin ring is drawn whatever the speed (the lit marks
// inside it are not), in a yellow with almost no blue, which neither the
// brown walls nor the road behind the dial's panel have.
std::array<std::uint32_t, 4> DialRingBox(const platform::PngImage& picture)
{
    std::array<std::uint32_t, 4> box = {picture.width, picture.height, 0, 0};
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const std::uint32_t pixel = picture.argb[static_cast<std::size_t>(y) * picture.width + x];
            const std::uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            if (r > 110 && 7 * r <= 10 * g && 10 * g <= 9 * r && 4 * b < r) {
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
            }
        }
    }
    return box;
}

}  // namespace

TEST(QuintavaleWindow, DrawsTheRaceInAWindowDrivenByTheKeyboardAndEndsCleanly)
{
    const std::string scratch = ScratchFolder("quintavale-window");
    // Enter skips the intro, Space and Up drive; the screen is taken a few
    // seconds into the race (at most 120 s in, however slow the build).
    const tCommandOutcome run =
        RunWindowSession(scratch, "WAIT_FOR='client state 8'", "space,Up Return", WindowGameCommand(scratch, "--race oval"));
    if (WindowToolsMissing(run)) {
        GTEST_SKIP() << "the virtual X server (xvfb) or xdotool is not installed";
    }
    ASSERT_NE(run.output.find("window found"), std::string::npos) << run.output;
    // The termination signal ends the game as closing its window does: cleanly.
    EXPECT_NE(run.output.find("status 0"), std::string::npos) << run.output;

    const platform::PngImage window = WindowPicture(scratch, kScreenWidth, kScreenHeight, kWindowWidth, kWindowHeight);
    ASSERT_EQ(window.width, kWindowWidth);
    // A 3D race, not a blank or flat frame...
    const tPictureSummary summary = Summarise(window);
    EXPECT_GE(summary.colours, 256u) << scratch << "/screen.png";
    EXPECT_GT(summary.litFraction, 0.2) << scratch << "/screen.png";
    // ...with the HUD where its layout puts it: the speed dial's digits and
    // ring bottom right, the position and lap lines top left, both in the
    // HUD's yellow and orange.
    EXPECT_GE(CountHudPixels(CropImage(window, 500, 325, 110, 130)), 100u) << scratch << "/screen.png";
    EXPECT_GE(CountHudPixels(CropImage(window, 30, 15, 190, 60)), 100u) << scratch << "/screen.png";
    // On a failure the screen and the game's log stay for a look.
    if (!HasFailure()) {
        fs::remove_all(scratch);
    }
}

// A tap of Enter far shorter than a frame (10 ms), given once while the
// pre-race intro runs, skips it; the race is then driven with the keyboard,
// and the window's pixels are square: the speed dial is round. The dial's
// lit marks follow the speed, so the screen is taken at a time of the
// game's own clock into the race, however slowly a loaded machine draws.
TEST(QuintavaleWindow, ATenMillisecondTapSkipsTheIntroAndTheDialIsRound)
{
    const std::string scratch = ScratchFolder("quintavale-window-tap");
    const tCommandOutcome run = RunWindowSteps(scratch, R"(
hold space,Up
wait client state 6
tap Return 10
wait client state 8
seconds 10
shot screen
kill
)",
                                               WindowGameCommand(scratch, "--race oval --trace-frames"));
    if (WindowToolsMissing(run)) {
        GTEST_SKIP() << "the virtual X server (xvfb) or xdotool is not installed";
    }
    ASSERT_NE(run.output.find("window found"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("status 0"), std::string::npos) << run.output;
    const tCommandOutcome log = RunCommand("cat " + scratch + "/program.log");
    EXPECT_NE(log.output.find("client intro skipped by a button"), std::string::npos) << log.output;
    EXPECT_NE(log.output.find("client state 8"), std::string::npos) << log.output;

    const platform::PngImage window = WindowPicture(scratch, kScreenWidth, kScreenHeight, kWindowWidth, kWindowHeight);
    ASSERT_EQ(window.width, kWindowWidth);
    const std::array<std::uint32_t, 4> dial = DialRingBox(CropImage(window, 474, 322, 134, 134));
    const double width = dial[2] > dial[0] ? dial[2] - dial[0] : 0.0;
    const double height = dial[3] > dial[1] ? dial[3] - dial[1] : 0.0;
    EXPECT_GT(height, 80.0) << scratch << "/screen.png";
    EXPECT_NEAR(width / std::max(height, 1.0), 1.0, 0.02) << width << " x " << height << ", " << scratch
                                                            << "/screen.png";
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
                                                 WindowGameCommand(scratch, "--race oval --blades 4 --players 2"));
    if (WindowToolsMissing(run)) {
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
    EXPECT_GE(CountHudPixels(CropImage(window, 520, 125, 95, 105)), 100u) << scratch << "/screen.png";
    EXPECT_GE(CountHudPixels(CropImage(window, 520, 355, 95, 105)), 100u) << scratch << "/screen.png";
    if (!HasFailure()) {
        fs::remove_all(scratch);
    }
}

// A window of the size asked for: the picture is drawn at that size, the
// two views and their HUDs laid out over the whole of it.
TEST(QuintavaleWindow, AWindowOfTheSizeAskedForHoldsBothViewsAndTheirHuds)
{
    const std::string scratch = ScratchFolder("quintavale-window-size");
    // Shot at a time of the game's clock into the race: the dial's lit
    // marks follow the speed.
    const tCommandOutcome run = RunWindowSteps(
        scratch, R"(
hold Control_R,Shift_L
wait client state 6
tap Return,space
wait client state 8
seconds 10
shot screen
kill
)",
        WindowGameCommand(scratch, "--race oval --blades 4 --players 2 --window 1024x768 --trace-frames"),
        "SCREEN=1280x1024");
    if (WindowToolsMissing(run)) {
        GTEST_SKIP() << "the virtual X server (xvfb) or xdotool is not installed";
    }
    ASSERT_NE(run.output.find("window found"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("status 0"), std::string::npos) << run.output;

    const platform::PngImage window = WindowPicture(scratch, 1280, 1024, 1024, 768);
    ASSERT_EQ(window.width, 1024u);
    // Each view a 3D scene over its half...
    for (const std::uint32_t top : {0u, 384u}) {
        const tPictureSummary view = Summarise(CropImage(window, 0, top, 1024, 384));
        EXPECT_GE(view.colours, 256u) << top << ", " << scratch << "/screen.png";
        EXPECT_GT(view.litFraction, 0.2) << top << ", " << scratch << "/screen.png";
    }
    // ...with its dial at its bottom right and its position and lap line at
    // its top left, and each dial round.
    for (const std::uint32_t top : {0u, 384u}) {
        EXPECT_GE(CountHudPixels(CropImage(window, 850, top + 240, 150, 140)), 100u) << top << ", " << scratch
                                                                                     << "/window.png";
        EXPECT_GE(CountHudPixels(CropImage(window, 40, top + 25, 220, 40)), 30u) << top << ", " << scratch
                                                                                << "/window.png";
        // (A squeezed picture would make the ring 18 % narrower than tall.
        // The lower view's dial sits higher in its view, above the
        // screen's safe margin.)
        const std::array<std::uint32_t, 4> dial = DialRingBox(CropImage(window, 870, top + 244, 104, 122));
        const double width = dial[2] > dial[0] ? dial[2] - dial[0] : 0.0;
        const double height = dial[3] > dial[1] ? dial[3] - dial[1] : 0.0;
        EXPECT_GT(height, 60.0) << top << ", " << scratch << "/screen.png";
        EXPECT_NEAR(width / std::max(height, 1.0), 1.0, 0.03) << width << " x " << height << ", " << scratch
                                                                << "/screen.png";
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
                                                 WindowGameCommand(scratch, "--trace-gui"));
    if (WindowToolsMissing(run)) {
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
    // The tape across the lower part, with its outlined tiles, over the
    // black of the film's card above it.
    EXPECT_GT(TapeBlueFraction(CropImage(window, 150, 330, 480, 100)), 0.6) << scratch << "/screen.png";
    EXPECT_LT(TapeBlueFraction(CropImage(window, 0, 0, 640, 60)), 0.1) << scratch << "/screen.png";
    EXPECT_GE(CountTileOutlinePixels(CropImage(window, 40, 365, 220, 50)), 500u) << scratch << "/screen.png";
    EXPECT_GT(Summarise(window).litFraction, 0.15) << scratch << "/screen.png";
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
