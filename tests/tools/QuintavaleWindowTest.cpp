// quintavale as a person runs it: in a real X window (a virtual X server
// drawing OpenGL through Mesa), driven with the keyboard through the X server,
// its screen read back and ended with the termination signal.
#include "platform/graphics/PngImage.h"
#include "tests/support/CommandRun.h"
#include "tests/support/XwdScreen.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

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

}  // namespace

TEST(QuintavaleWindow, DrawsTheRaceInAWindowDrivenByTheKeyboardAndEndsCleanly)
{
    const std::string scratch = ScratchFolder("quintavale-window");
    // The X11 and session-bus libraries keep blocks for the life of the
    // process that the leak checker cannot tell from the game's (unnamed
    // frames): leaks are checked in the headless runs of the game instead.
    const std::string game = "env -u WAYLAND_DISPLAY -u QV_GRAPHICS ASAN_OPTIONS=detect_leaks=0 " +
                             std::string(QV_BINARY_DIR) +
                             "/bin/quintavale --audio recording --language english --content-dir " +
                             std::string(QV_BINARY_DIR) + "/content --cache-dir " + scratch + "/z --save-dir " +
                             scratch + "/u --temp-dir " + scratch + "/t --race oval --trace-states";
    // Enter skips the pre-race intro, the space bar is the throttle: after
    // the load and the countdown the blade races, with its HUD over it.
    // Enter skips the intro, Space and Up drive; the screen is taken a few
    // seconds into the race (at most 120 s in, however slow the build).
    const tCommandOutcome run =
        RunCommand("WAIT_FOR='client state 8' bash " + std::string(QV_SOURCE_DIR) +
                   "/tests/tools/window_session.sh " + scratch + " 120 space,Up Return -- " + game + " 2>&1");
    if (run.status == 3 && run.output.find("no Xvfb") != std::string::npos) {
        GTEST_SKIP() << "the virtual X server (xvfb) or xdotool is not installed";
    }
    ASSERT_NE(run.output.find("window found"), std::string::npos) << run.output;
    // The termination signal ends the game as closing its window does: cleanly.
    EXPECT_NE(run.output.find("status 0"), std::string::npos) << run.output;

    platform::PngImage screen;
    std::string error;
    ASSERT_TRUE(ReadXwdScreen(scratch + "/screen.xwd", screen, error)) << error;
    ASSERT_EQ(screen.width, kScreenWidth);
    ASSERT_EQ(screen.height, kScreenHeight);
    const platform::PngImage window = CropImage(screen, (kScreenWidth - kWindowWidth) / 2,
                                                (kScreenHeight - kWindowHeight) / 2, kWindowWidth, kWindowHeight);
    // Kept beside the test's scratch files for a person to look at.
    ASSERT_TRUE(window.Write(scratch + "/window.png", error)) << error;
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

TEST(QuintavaleWindow, TwoPlayersShareTheKeyboardAHalfEach)
{
    const std::string scratch = ScratchFolder("quintavale-window-two");
    const std::string game = "env -u WAYLAND_DISPLAY -u QV_GRAPHICS ASAN_OPTIONS=detect_leaks=0 " +
                             std::string(QV_BINARY_DIR) +
                             "/bin/quintavale --audio recording --language english --content-dir " +
                             std::string(QV_BINARY_DIR) + "/content --cache-dir " + scratch + "/z --save-dir " +
                             scratch + "/u --temp-dir " + scratch + "/t --race oval --blades 4 --players 2" +
                             " --trace-states";
    // Each half's throttle held (Right Ctrl, Left Shift), each half's a
    // tapped (Enter, Space) to skip the intro.
    const tCommandOutcome run =
        RunCommand("WAIT_FOR='client state 8' bash " + std::string(QV_SOURCE_DIR) +
                   "/tests/tools/window_session.sh " + scratch + " 120 Control_R,Shift_L Return,space -- " + game +
                   " 2>&1");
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

    platform::PngImage screen;
    std::string error;
    ASSERT_TRUE(ReadXwdScreen(scratch + "/screen.xwd", screen, error)) << error;
    ASSERT_EQ(screen.width, kScreenWidth);
    ASSERT_EQ(screen.height, kScreenHeight);
    const platform::PngImage window = CropImage(screen, (kScreenWidth - kWindowWidth) / 2,
                                                (kScreenHeight - kWindowHeight) / 2, kWindowWidth, kWindowHeight);
    ASSERT_TRUE(window.Write(scratch + "/window.png", error)) << error;
    // Two views, one above the other, each with its own speed dial.
    EXPECT_GE(CountHudPixels(CropImage(window, 520, 125, 95, 105)), 100u) << scratch << "/window.png";
    EXPECT_GE(CountHudPixels(CropImage(window, 520, 355, 95, 105)), 100u) << scratch << "/window.png";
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
