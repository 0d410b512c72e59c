#include "tests/tools/WindowRunSupport.h"

#include "tests/support/XwdScreen.h"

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
