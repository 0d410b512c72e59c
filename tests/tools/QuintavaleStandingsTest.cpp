// The end of a headless race through the quintavale program: the standings
// board over the finished race, every finisher's row shown and the line
// under it, before the replay takes over.
#include "platform/graphics/PngImage.h"
#include "tests/support/ReferencePicture.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct tRgb {
    unsigned r, g, b;
};

tRgb At(const platform::PngImage& picture, unsigned x, unsigned y)
{
    const std::uint32_t argb = picture.argb[static_cast<size_t>(y) * picture.width + x];
    return {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
}

// The board and a band of the race below its fourth row (the engine smoke
// further down varies from run to run by a step or two).
constexpr unsigned kBoardBottom = 222;

// The inside of a row's frame: the corner art's dark blue.
bool IsRowInside(const tRgb& c)
{
    return c.b >= c.r + 15 && c.b >= c.g + 12 && c.r < 80 && c.g < 90;
}

}  // namespace

TEST(QuintavaleStandings, TheFinishedRaceShowsEveryFinishersRowBeforeTheReplay)
{
    const tScriptedRace& race = ScriptedOvalRace();
    ASSERT_TRUE(race.run.started);
    ASSERT_EQ(race.run.status, 0) << race.run.output;
    // The last picture kept (one every 100 frames) before the replay of the
    // one-lap race of four: the field is in, the board fully revealed and
    // held a while. When that is depends on the intro's shots.
    const unsigned last = LastFrameBeforeState(race.run.output, 10, 1);
    ASSERT_GE(last, 100u) << race.run.output;
    platform::PngImage picture;
    std::string error;
    ASSERT_TRUE(picture.ReadFile(race.frames + KeptPictureAtOrBefore(last), error)) << error;
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 480u);
    // Rows one to four at 640 x 480, progressive: the safe area's top (24)
    // + 10 + 20 is the first row's middle, then a row every 46 pixels. The
    // frame keeps within ten pixels of that line, so the sample takes the
    // middle itself, at the gap between the name and the best lap, where
    // only the art lies.
    constexpr unsigned kFirstRow = 24 + 10 + 20;
    for (unsigned row = 0; row < 4; ++row) {
        const unsigned y = kFirstRow + row * 46;
        EXPECT_TRUE(IsRowInside(At(picture, 330, y))) << "row " << row + 1;
    }
    // Below the fourth row the race picture shows through.
    EXPECT_FALSE(IsRowInside(At(picture, 600, kFirstRow + 4 * 46)));
    // The board as kept: the part of the frame it covers (the race under
    // it is held to the one step elsewhere; the smoke further down varies
    // from run to run by a step or two).
    platform::PngImage board;
    board.width = picture.width;
    board.height = kBoardBottom;
    board.argb.assign(picture.argb.begin(), picture.argb.begin() + static_cast<long>(picture.width * kBoardBottom));
    const std::string reference = std::string(QV_SOURCE_DIR) + "/tests/tools/reference/quintavale_standings.png";
    EXPECT_EQ(CompareWithReference(board, reference), "");
}
