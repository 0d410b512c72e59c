// gfxcheck's GUI card: the GUI's helpers, sprites, medal frames and preview
// slots drawn headless from the generated content, as kept.
#include "core/CoreTypes.h"
#include "platform/graphics/PngImage.h"
#include "tests/support/CommandRun.h"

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
    if (std::getenv("QV_UPDATE_GOLDEN") != nullptr) {
        std::filesystem::copy_file(png, reference, std::filesystem::copy_options::overwrite_existing);
    }
    platform::PngImage drawn;
    platform::PngImage kept;
    std::string error;
    ASSERT_TRUE(drawn.ReadFile(png, error)) << error;
    ASSERT_TRUE(kept.ReadFile(reference, error)) << error;
    ASSERT_EQ(drawn.width, kept.width);
    ASSERT_EQ(drawn.argb.size(), kept.argb.size());
    u32 differing = 0;
    for (size_t i = 0; i < kept.argb.size(); ++i) {
        for (u32 shift = 0; shift < 32; shift += 8) {
            const int a = static_cast<int>((kept.argb[i] >> shift) & 0xFF);
            const int b = static_cast<int>((drawn.argb[i] >> shift) & 0xFF);
            differing += std::abs(a - b) > 1 ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0u) << "channels more than one step from the kept picture";
    // The card's content is needed: without it the run fails naming it.
    const tCommandOutcome bare =
        RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS " + std::string(QV_BINARY_DIR) +
                   "/bin/gfxcheck --card gui --frames 1 --content-dir " + dir.string() + " 2>&1");
    EXPECT_NE(bare.status, 0);
    EXPECT_NE(bare.output.find("is not in the content tree"), std::string::npos) << bare.output;
    std::filesystem::remove(png);
}
