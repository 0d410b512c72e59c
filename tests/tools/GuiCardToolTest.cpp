// gfxcheck's GUI card: the GUI's helpers, sprites, medal frames and preview
// slots drawn headless from the generated content, as kept.
#include "core/CoreTypes.h"
#include "platform/graphics/PngImage.h"
#include "tests/support/CommandRun.h"
#include "tests/support/ReferencePicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

TEST(GuiCardTool, DrawsTheGuiGalleryAsKept)
{
    const char* root = std::getenv("QV_TEST_TMP");
    const std::filesystem::path dir = root != nullptr ? root : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(dir);
    const std::string png = (dir / "gfxcheck_gui.png").string();
    std::filesystem::remove(png);
    const tCommandOutcome run =
        RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS " + std::string(QV_BINARY_DIR) +
                   "/bin/gfxcheck --card gui --frames 2 --content-dir " + QV_BINARY_DIR + "/content --png " + png +
                   " 2>&1");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string reference = std::string(QV_SOURCE_DIR) + "/tests/gui/reference/gui_card.png";
    platform::PngImage drawn;
    std::string error;
    ASSERT_TRUE(drawn.ReadFile(png, error)) << error;
    EXPECT_EQ(CompareWithReference(drawn, reference), "");
    // The card's content is needed: without it the run fails naming it.
    const tCommandOutcome bare =
        RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS " + std::string(QV_BINARY_DIR) +
                   "/bin/gfxcheck --card gui --frames 1 --content-dir " + dir.string() + " 2>&1");
    EXPECT_NE(bare.status, 0);
    EXPECT_NE(bare.output.find("is not in the content tree"), std::string::npos) << bare.output;
    std::filesystem::remove(png);
}
