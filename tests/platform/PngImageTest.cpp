/*
 * Checks that an image survives a trip through a PNG file and that bad input is refused with a
 * message. Write and ReadFile report failure by their result and an error string, and the files go
 * to a temporary folder.
 */
#include "platform/graphics/PngImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using platform::PngImage;

namespace {

// Creates the folder if needed but not the file, so a name that was never written serves as a
// missing file.
std::string TempPath(const char* name)
{
    const char* root = std::getenv("QV_TEST_TMP");
    std::filesystem::path dir = root != nullptr ? root : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

} // namespace

TEST(PngImage, WritesAndReadsBackEveryPixel)
{
    PngImage image;
    image.width = 3;
    image.height = 2;
    image.argb = {0xFF102030u, 0x80FFFFFFu, 0x00000000u, 0xFFFF0000u, 0xFF00FF00u, 0x400000FFu};
    const std::string path = TempPath("png_image_roundtrip.png");
    std::string error;
    ASSERT_TRUE(image.Write(path, error)) << error;
    PngImage back;
    ASSERT_TRUE(back.ReadFile(path, error)) << error;
    EXPECT_EQ(back.width, 3u);
    EXPECT_EQ(back.height, 2u);
    // Fully transparent pixels keep no colour in the file's linear form.
    back.argb[2] &= 0xFF000000u;
    EXPECT_EQ(back.argb, image.argb);
    std::filesystem::remove(path);
}

TEST(PngImage, RefusesWhatIsNotAnImage)
{
    PngImage image;
    std::string error;
    const std::uint8_t junk[] = {'n', 'o', 't', ' ', 'p', 'n', 'g'};
    EXPECT_FALSE(image.Read(junk, sizeof junk, error));
    EXPECT_FALSE(error.empty());
    // A refused read leaves no pixels behind in an image that had none.
    EXPECT_TRUE(image.argb.empty());
    EXPECT_FALSE(image.ReadFile(TempPath("no_such_image.png"), error));
    EXPECT_NE(error.find("no_such_image.png"), std::string::npos);
    // An image without pixels cannot be written.
    PngImage empty;
    EXPECT_FALSE(empty.Write(TempPath("empty.png"), error));
}
