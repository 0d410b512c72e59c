// gfxcheck draws the test card headless and writes the last frame.
#include "graphics/xbox/device/FcTestCard.h"
#include "platform/graphics/PngImage.h"
#include "tests/support/CommandRun.h"
#include "tests/support/ReferencePicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The three variables are taken out of the tool's environment, so the desktop and settings of
// whoever runs the tests do not change the result.
std::string Gfxcheck(const std::string& arguments)
{
    return "env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS " + std::string(QV_BINARY_DIR) + "/bin/gfxcheck " +
           arguments;
}

// QV_TEST_TMP is preferred to the system's temporary folder. Only the folder is created, not the
// file. The names are fixed, so a file from an earlier run may still be there, and the tests
// remove it before they start the tool.
std::string TempPath(const char* name)
{
    const char* root = std::getenv("QV_TEST_TMP");
    std::filesystem::path dir = root != nullptr ? root : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

} // namespace

// The expected places and colours come from FcTestCard itself, so the test follows a change of its
// layout. Frames count from 0, so the last of three is frame 2, and the marker's place shows which
// frame was written.
TEST(GfxcheckTool, WritesTheTestCardOfTheLastFrame)
{
    const std::string png = TempPath("gfxcheck_card.png");
    // An old picture left here would let the checks below pass even if the tool wrote nothing.
    std::filesystem::remove(png);
    const tCommandOutcome run = RunCommand(Gfxcheck("--frames 3 --png " + png + " 2>&1"));
    ASSERT_EQ(run.status, 0) << run.output;
    // The host's own picture: 4:3, square pixels, not the console's
    // anamorphic widescreen.
    EXPECT_NE(run.output.find("headless, 640 x 480 at 60 Hz, progressive, 3 frames"), std::string::npos)
        << run.output;

    platform::PngImage image;
    std::string error;
    ASSERT_TRUE(image.ReadFile(png, error)) << error;
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    auto at = [&](u32 x, u32 y) { return image.argb[y * image.width + x]; };
    const FcTestCard::sLayout layout = FcTestCard::Layout(640, 480);
    for (u32 bar = 0; bar < FcTestCard::kBars; ++bar) {
        // Bars, ramp steps and checker cells are sampled at their middle, where a rounded edge
        // cannot give the neighbour's colour.
        const u32 x = (layout.BarLeft(bar) + layout.BarLeft(bar + 1)) / 2;
        EXPECT_EQ(at(x, layout.bar_bottom / 2), FcTestCard::BarColour(bar)) << "bar " << bar;
    }
    for (u32 step = 0; step < FcTestCard::kRampSteps; ++step) {
        const u32 x = (layout.RampLeft(step) + layout.RampLeft(step + 1)) / 2;
        EXPECT_EQ(at(x, (layout.bar_bottom + layout.ramp_bottom) / 2), FcTestCard::RampColour(step)) << "step " << step;
    }
    const u32 cell = layout.CheckerSide() / FcTestCard::kCheckerCells;
    for (u32 cy = 0; cy < FcTestCard::kCheckerCells; ++cy) {
        for (u32 cx = 0; cx < FcTestCard::kCheckerCells; ++cx) {
            EXPECT_EQ(at(layout.CheckerLeft() + cx * cell + cell / 2, layout.panel_top + cy * cell + cell / 2),
                      FcTestCard::CheckerColour(cx, cy))
                << cx << "," << cy;
        }
    }
    // The gradient runs from red to blue.
    const u32 gy = (layout.panel_top + layout.panel_bottom) / 2;
    // The masks keep alpha and one colour: red must be full in the middle of the picture, and blue
    // at x = 640 - 40 - 1 = 599. The other channels are left free.
    EXPECT_EQ(at(640 / 2, gy) & 0xFFFF0000u, 0xFFFF0000u);
    EXPECT_EQ(at(640 - 640 / 16 - 1, gy) & 0xFF0000FFu, 0xFF0000FFu);
    // The marker of frame 2, the background beside it and the title-safe
    // frame of the chosen mode (progressive: 32, 608, 24, 456).
    EXPECT_EQ(at(layout.MarkerX(2) + 4, layout.marker_y + 4), FcTestCard::kMarker);
    EXPECT_EQ(at(layout.MarkerX(2) + 20, layout.marker_y + 4), FcTestCard::kBackground);
    // The right and bottom bounds are exclusive, so the last lines of the frame lie at 607 and
    // 455, while the left and top ones lie at 32 and 24 themselves.
    EXPECT_EQ(at(32, 360), FcTestCard::kSafeFrame);
    EXPECT_EQ(at(320, 24), FcTestCard::kSafeFrame);
    EXPECT_EQ(at(320, 455), FcTestCard::kSafeFrame);
    EXPECT_EQ(at(607, 360), FcTestCard::kSafeFrame);
    std::filesystem::remove(png);
}

TEST(GfxcheckTool, ReportsBadArgumentsAndBackends)
{
    // Status 2 goes with arguments that are refused as written, and 1 with a run that was asked
    // for properly but cannot be done, such as a picture from the recording backend or content
    // from a folder that does not exist. Each message must name what was wrong.
    const struct {
        const char* arguments;
        int status;
        const char* said;
    } cases[] = {
        {"--frames 0", 2, "--frames"},
        {"--frames many", 2, "many"},
        {"extra", 2, "extra"},
        {"--graphics nonsense --frames 1", 2, "nonsense"},
        {"--graphics recording --frames 2 --png /dev/null", 1, "\"recording\" backend"},
        {"--card fancy", 2, "fancy"},
        {"--card text --content-dir /nonexistent-content --frames 1", 1, "/nonexistent-content"},
    };
    for (const auto& c : cases) {
        const tCommandOutcome run = RunCommand(Gfxcheck(std::string(c.arguments) + " 2>&1"));
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << c.arguments << "\n" << run.output;
    }
    const tCommandOutcome help = RunCommand(Gfxcheck("--help"));
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--png"), std::string::npos);
    EXPECT_NE(help.output.find("--graphics"), std::string::npos);
    const tCommandOutcome unwritable =
        RunCommand(Gfxcheck("--frames 1 --png /nonexistent-folder/card.png 2>&1"));
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.output.find("/nonexistent-folder/card.png"), std::string::npos) << unwritable.output;
}

TEST(GfxcheckTool, DrawsTheTextAndPostCardsAsKept)
{
    // The same pictures the graphics tests keep (drawn the same way there).
    const struct {
        const char* card;
        const char* frames;
    } cards[] = {{"text", "1"}, {"post", "3"}};
    // Each card has its own picture file, removed before the run so that an old one cannot be
    // compared. A failed run or read ends the whole test, so the post card is then not tried,
    // while a mere difference from the reference lets the loop go on.
    for (const auto& c : cards) {
        const std::string png = TempPath((std::string("gfxcheck_") + c.card + ".png").c_str());
        std::filesystem::remove(png);
        const tCommandOutcome run = RunCommand(Gfxcheck(std::string("--card ") + c.card + " --frames " + c.frames +
                                                        " --content-dir " + QV_BINARY_DIR + "/content --png " + png +
                                                        " 2>&1"));
        ASSERT_EQ(run.status, 0) << run.output;
        platform::PngImage drawn;
        std::string error;
        ASSERT_TRUE(drawn.ReadFile(png, error)) << error;
        // The comparison answers with a text, and an empty one means the pictures match.
        EXPECT_EQ(CompareWithReference(drawn, std::string(QV_SOURCE_DIR) + "/tests/graphics/reference/" + c.card +
                                                  "_card.png"),
                  "");
        std::filesystem::remove(png);
    }
}

TEST(GfxcheckTool, OrbitsAGeneratedModelAndRefusesWhatIsNotOne)
{
    const std::string content = std::string(QV_BINARY_DIR) + "/content/";
    const std::string png = TempPath("gfxcheck_model.png");
    std::filesystem::remove(png);
    const tCommandOutcome run =
        RunCommand(Gfxcheck("--frames 4 --model " + content + "graphics/models/pilot_head.fab --png " + png + " 2>&1"));
    ASSERT_EQ(run.status, 0) << run.output;
    platform::PngImage image;
    std::string error;
    ASSERT_TRUE(image.ReadFile(png, error)) << error;
    // This has to be fatal: the next check indexes the pixels directly and would read outside a
    // smaller picture.
    ASSERT_EQ(image.argb.size(), 640u * 480u);
    // The head covers the middle of the picture.
    EXPECT_NE(image.argb[240 * 640 + 320], image.argb[0]);

    // The first file exists but holds a texture, the second does not exist, and the third is an
    // empty name, which the shell passes on from the two quotes as an argument of its own. Only a
    // status other than 0 is asked for, so the message tells the cases apart.
    const struct {
        std::string arguments;
        std::string says;
    } refused[] = {
        {"--model " + content + "graphics/textures/dxt1.fab", "dxt1.fab: not a model"},
        {"--model " + content + "no_such_model.fab", "no_such_model.fab: cannot be opened"},
        {"--model ''", "a file name is wanted"},
    };
    for (const auto& r : refused) {
        const tCommandOutcome bad = RunCommand(Gfxcheck(r.arguments + " 2>&1"));
        EXPECT_NE(bad.status, 0) << r.arguments;
        EXPECT_NE(bad.output.find(r.says), std::string::npos) << bad.output;
    }
}
