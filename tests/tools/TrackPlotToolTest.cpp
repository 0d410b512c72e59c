// trackplot draws a generated track from above (the pictures are for a
// person to look at; here they need only show the track's parts in their
// colours, at the size asked for, the same each time).
#include "platform/graphics/PngImage.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The result is shell text, so callers can end their arguments with "2>&1" to have the error
// output captured too.
std::string Trackplot(const std::string& arguments)
{
    return std::string(QV_BINARY_DIR) + "/bin/trackplot --content-dir " + GeneratedContentFolder() + " " +
           arguments;
}

// Only exact matches of all four channels count; a blended shade of the same colour does not.
u32 CountColour(const platform::PngImage& image, std::uint32_t argb)
{
    return static_cast<u32>(std::count(image.argb.begin(), image.argb.end(), argb));
}

}  // namespace

TEST(TrackPlotTool, DrawsEachTrackWithItsWallsLinesAndBoxes)
{
    ScratchFolder out("trackplot");
    for (const char* track : {"oval", "strip", "ridgeway"}) {
        SCOPED_TRACE(track);
        const std::string png = out.Path() + "/" + track + ".png";
        const tCommandOutcome run = RunCommand(Trackplot(std::string("--size 600 --track ") + track + " " + png +
                                                         " 2>&1"));
        ASSERT_EQ(run.status, 0) << run.output;
        platform::PngImage image;
        std::string error;
        ASSERT_TRUE(image.ReadFile(png, error)) << error;
        // The size asked for is that of the longer side; the shorter one depends on the track's
        // shape.
        EXPECT_EQ(std::max(image.width, image.height), 600u);
        // These counts are lower bounds, so a track can change shape and still pass as long as
        // each part is drawn in its colour.
        EXPECT_GT(CountColour(image, 0xFFFF9020), 500u) << "walls";
        EXPECT_GT(CountColour(image, 0xFF30E040), 200u) << "the racing line";
        EXPECT_GT(CountColour(image, 0xFF30D0E0), 100u) << "the second line";
        EXPECT_GT(CountColour(image, 0xFFE02020), 3u) << "obstacle boxes";
        EXPECT_GT(CountColour(image, 0xFFFFFFFF), 10u) << "the start line and grid";

        // The second picture comes from a separate run and goes to its own file, so the comparison
        // covers two complete runs of the tool.
        const std::string again = out.Path() + "/" + track + "-again.png";
        ASSERT_EQ(RunCommand(Trackplot(std::string("--size 600 --track ") + track + " " + again)).status, 0);
        auto bytes = [](const std::string& path) {
            std::ifstream in(path, std::ios::binary);
            // Stream buffer iterators take every byte as it is, without skipping white space as
            // formatted reading would.
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        // Comparing inside EXPECT_TRUE keeps the raw bytes of two pictures out of the failure
        // message.
        EXPECT_TRUE(bytes(png) == bytes(again)) << "the same picture each time";
    }
}

TEST(TrackPlotTool, CommandLine)
{
    // Status 2 stands for a command line that is refused, 1 for a track that cannot be loaded and
    // 0 for help. The text looked for ties each failure to its own cause, since several cases
    // share a status.
    struct Case {
        std::string arguments;
        int status;
        const char* says;
    } cases[] = {
        {"--help", 0, "usage: trackplot"},
        {"--track ../oval x.png", 2, "--track"},
        {"--size 10 x.png", 2, "--size"},
        {"", 2, "no output file"},
        {"a.png b.png", 2, "unexpected argument 'b.png'"},
        {"--track nosuchtrack /dev/null", 1, "nosuchtrack"},
    };
    for (const Case& c : cases) {
        // Messages may go to either output stream, so both are joined before the search.
        const tCommandOutcome run = RunCommand(Trackplot(c.arguments + " 2>&1"));
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
    }
    // A track that is not there: its file named once, with why.
    const tCommandOutcome missing = RunCommand(Trackplot("--track nosuch /dev/null 2>&1"));
    EXPECT_EQ(missing.status, 1) << missing.output;
    const size_t named = missing.output.find("tracks/nosuch/nosuch.fab: ");
    // This has to stop the test: npos + 1 wraps round to 0, and the next search would then start
    // from the beginning of the output.
    ASSERT_NE(named, std::string::npos) << missing.output;
    // The second search leaves out the colon, so it catches a repeated name whatever follows it.
    EXPECT_EQ(missing.output.find("tracks/nosuch/nosuch.fab", named + 1), std::string::npos) << missing.output;
}
