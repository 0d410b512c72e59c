#include "tests/tools/WindowRunSupport.h"

#include "tests/support/XwdScreen.h"
#include "tests/tools/GameRunSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

struct tRgb {
    std::uint32_t r, g, b;
};

tRgb Split(std::uint32_t pixel)
{
    return {(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF};
}

template <typename Test>
std::size_t CountPixels(const platform::PngImage& picture, Test test)
{
    std::size_t count = 0;
    for (const std::uint32_t pixel : picture.argb) {
        count += test(Split(pixel)) ? 1 : 0;
    }
    return count;
}

// Power-on to the main menu: the region's last film skipped with Enter as
// it starts (the short ones before it play out: after a skip the films take
// no key for a while, and say nothing when), the title, a new profile on
// the on-screen keyboard ("done" is where its cursor starts; refused until
// the keyboard has faded in) and its auto-save notice.
const std::string kPowerOn = R"(
wait film start videos/eu_intro
tap Return
wait shown 2
shot title
tap Return
wait shown 18
shot profile
tap Return
wait sound 1
tap Return until box 18
# The notice comes up as the keyboard fades out, by the game's clock.
seconds 1
shot autosave
tap Return
wait shown 1
shot menu
)";

} // namespace

tPictureSummary Summarise(const platform::PngImage& picture)
{
    std::set<std::uint32_t> colours;
    for (const std::uint32_t pixel : picture.argb) {
        colours.insert(pixel & 0xFFFFFFu);
    }
    const std::size_t lit = CountPixels(picture, [](tRgb c) { return c.r + c.g + c.b > 3 * 24; });
    tPictureSummary summary;
    summary.colours = colours.size();
    summary.litFraction = picture.argb.empty() ? 0.0 : static_cast<double>(lit) / picture.argb.size();
    return summary;
}

std::size_t CountHudPixels(const platform::PngImage& picture)
{
    return CountPixels(picture, [](tRgb c) { return c.r > 180 && c.g > 90 && c.b < 100; });
}

double TapeBlueFraction(const platform::PngImage& picture)
{
    const std::size_t blue = CountPixels(picture, [](tRgb c) { return c.b > 90 && c.b > c.r + 40; });
    return picture.argb.empty() ? 0.0 : static_cast<double>(blue) / picture.argb.size();
}

std::size_t CountTileOutlinePixels(const platform::PngImage& picture)
{
    // Amber, or whiter where the selected tile's highlight lights it.
    return CountPixels(picture, [](tRgb c) { return c.r > 200 && c.g > 150; });
}

std::size_t CountWhiteTextPixels(const platform::PngImage& picture)
{
    return CountPixels(picture, [](tRgb c) { return c.r > 200 && c.g > 200 && c.b > 200; });
}

std::string WindowGameCommand(const std::string& scratch, const std::string& options)
{
    // The X11 and session-bus libraries keep blocks for the life of the
    // process that the leak checker cannot tell from the game's (unnamed
    // frames): leaks are checked in the headless runs of the game instead.
    return "env -u WAYLAND_DISPLAY -u QV_GRAPHICS ASAN_OPTIONS=detect_leaks=0 " + std::string(QV_BINARY_DIR) +
           "/bin/quintavale --audio recording --language english --content-dir " + std::string(QV_BINARY_DIR) +
           "/content --cache-dir " + scratch + "/z --save-dir " + scratch + "/u --temp-dir " + scratch +
           "/t --trace-states " + options;
}

tCommandOutcome RunWindowSession(const std::string& scratch, const std::string& environment,
                                 const std::string& keysAndTaps, const std::string& game)
{
    return RunCommand(environment + " bash " + std::string(QV_SOURCE_DIR) + "/tests/tools/window_session.sh " +
                      scratch + " 120 " + keysAndTaps + " -- " + game + " 2>&1");
}

tCommandOutcome RunWindowSteps(const std::string& scratch, const std::string& steps, const std::string& game,
                               const std::string& environment)
{
    std::ofstream(scratch + "/steps.txt") << steps;
    return RunCommand(environment + " bash " + std::string(QV_SOURCE_DIR) + "/tests/tools/window_session.sh " + scratch +
                      " --steps " + scratch + "/steps.txt -- " + game + " 2>&1");
}

bool WindowToolsMissing(const tCommandOutcome& run)
{
    return run.status == 3 && run.output.find("no Xvfb") != std::string::npos;
}

platform::PngImage WindowPicture(const std::string& scratch, const std::string& name, std::uint32_t screenWidth,
                                 std::uint32_t screenHeight, std::uint32_t width, std::uint32_t height)
{
    platform::PngImage screen;
    std::string error;
    EXPECT_TRUE(ReadXwdScreen(scratch + "/" + name + ".xwd", screen, error)) << error;
    EXPECT_EQ(screen.width, screenWidth) << name;
    EXPECT_EQ(screen.height, screenHeight) << name;
    if (screen.width != screenWidth || screen.height != screenHeight) {
        return {};
    }
    platform::PngImage window =
        CropImage(screen, (screenWidth - width) / 2, (screenHeight - height) / 2, width, height);
    EXPECT_TRUE(window.Write(scratch + "/" + name + ".png", error)) << error;
    return window;
}

platform::PngImage CheckShot(const std::string& scratch, const std::string& name,
                             const std::vector<tPictureCheck>& checks)
{
    const platform::PngImage window =
        WindowPicture(scratch, name, kWindowScreenWidth, kWindowScreenHeight, kWindowWidth, kWindowHeight);
    if (window.width != kWindowWidth) {
        ADD_FAILURE() << "no picture " << name;
        return window;
    }
    // Never blank: a drawn screen, not a cleared window.
    const tPictureSummary summary = Summarise(window);
    EXPECT_GE(summary.colours, 16u) << scratch << "/" << name << ".png";
    EXPECT_GT(summary.litFraction, 0.01) << scratch << "/" << name << ".png";
    for (const tPictureCheck& check : checks) {
        EXPECT_GE(check.count(CropImage(window, check.x, check.y, check.width, check.height)), check.least)
            << check.what << ", " << scratch << "/" << name << ".png";
    }
    return window;
}

std::string StepsRight(int steps)
{
    std::string text;
    for (int i = 0; i < steps; ++i) {
        text += "tap Right\nwait sound\nframes 3\n";
    }
    return text;
}

bool RunRoad(const std::string& scratch, const std::string& steps, std::string& trace,
             const std::string& options, const std::string& environment)
{
    const tCommandOutcome run = RunWindowSteps(
        scratch, kPowerOn + steps, WindowGameCommand(scratch, "--trace-gui --trace-frames" + options), environment);
    if (WindowToolsMissing(run)) {
        return false;
    }
    trace = ReadGameRun({ReadText(scratch + "/program.log"), 0, true}).trace;
    EXPECT_NE(run.output.find("window found"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("failed"), std::string::npos) << run.output << trace;
    // Closing the window ends the game cleanly.
    EXPECT_EQ(run.output.find("no close message sent"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("status 0"), std::string::npos) << run.output;
    return true;
}
