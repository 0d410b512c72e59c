// particleplot traces the generated particle settings into CSV files and
// pictures (the pictures are for a person to look at; here they need only
// be there and show particles).
#include "platform/graphics/PngImage.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Runs the tool as a user would and judges it by its exit status, its messages and the files it
// leaves. Particleplot only builds the command text, so each test adds its own redirections after
// the arguments. The tracing and rendering tests let the tool write into scratch folders and then
// read the tables and pictures back, counting rows and coloured pixels against low limits rather
// than comparing with stored pictures. The last test covers the command line alone.
std::string Particleplot(const std::string& arguments)
{
    return std::string(QV_BINARY_DIR) + "/bin/particleplot " + arguments;
}

} // namespace

TEST(ParticlePlotTool, TracesEverySettingsFile)
{
    ScratchFolder out("particleplot");
    // The seed is fixed because the second run further down must repeat this one exactly.
    const std::string command =
        Particleplot("--frames 20 --seed 7 --content-dir " + GeneratedContentFolder() + " " + out.Path() + " 2>&1");
    const tCommandOutcome run = RunCommand(command);
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* name : {"emitter_continuous", "emitter_burst", "emitter_cone_0", "emitter_cone_90",
                             "emitter_cone_360", "emitter_force_drag", "field_force", "field_vortex",
                             "field_containment", "field_exclusion"}) {
        std::ifstream csv(out.Path() + "/" + name + ".csv");
        std::string header;
        // Reading the header also proves that the file exists; it is taken off here so that the
        // count below holds data rows only.
        ASSERT_TRUE(std::getline(csv, header)) << name;
        EXPECT_EQ(header, "frame,time,slot,age,x,y,z,vx,vy,vz");
        u32 lines = 0;
        for (std::string line; std::getline(csv, line);) {
            ++lines;
        }
        EXPECT_GT(lines, 20u) << name;

        platform::PngImage image;
        std::string error;
        ASSERT_TRUE(image.ReadFile(out.Path() + "/" + name + ".png", error)) << name << ": " << error;
        u32 particles = 0;
        // A pixel counts when its red is above 0xA0 and its blue below 0x80: 0xFFFF00 (yellow)
        // counts, while white fails on its blue and black on its red.
        for (std::uint32_t pixel : image.argb) {
            // Particles are drawn red to yellow.
            particles += ((pixel >> 16) & 0xFF) > 0xA0 && (pixel & 0xFF) < 0x80 ? 1 : 0;
        }
        EXPECT_GT(particles, 20u) << name;
    }
    // The same seed gives the same trace.
    ScratchFolder again("particleplot-again");
    ASSERT_EQ(RunCommand(Particleplot("--frames 20 --seed 7 --content-dir " + GeneratedContentFolder() + " " +
                                      again.Path() + " >/dev/null 2>&1"))
                  .status,
              0);
    // A file that cannot be opened reads as empty. That cannot pass as a match below, because the
    // first run's table was already found to hold rows.
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(bytes(out.Path() + "/field_vortex.csv"), bytes(again.Path() + "/field_vortex.csv"));
}

TEST(ParticlePlotTool, RenderDrawsEachLookHeadless)
{
    ScratchFolder out("particleplot-render");
    const tCommandOutcome run = RunCommand(Particleplot("--render --frames 16 --content-dir " +
                                                        GeneratedContentFolder() + " " + out.Path() + " 2>&1"));
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* look : {"billboard", "streak", "trail", "cornflake", "flat_trail"}) {
        for (const char* frame : {"0015", "0016"}) {
            const std::string name = std::string("look_") + look + "_" + frame + ".png";
            platform::PngImage image;
            std::string error;
            ASSERT_TRUE(image.ReadFile(out.Path() + "/" + name, error)) << name << ": " << error;
            EXPECT_EQ(image.width, 640u);
            u32 lit = 0;
            for (std::uint32_t pixel : image.argb) {
                // The mask drops alpha, so 0xFF102030 is taken as background and 0xFF102031 as
                // lit. A picture of plain background gives 0 and fails.
                lit += (pixel & 0xFFFFFFu) != 0x102030u ? 1 : 0;
            }
            EXPECT_GT(lit, 50u) << name << " shows particles";
        }
    }
}

TEST(ParticlePlotTool, CommandLine)
{
    // Status 2 goes with a command line that is refused and 1 with content that cannot be used.
    // The text need only appear somewhere in the output, so the rest of the wording is free to
    // change.
    struct Case {
        std::string arguments;
        int status;
        const char* says;
    } cases[] = {
        {"--help", 0, "usage: particleplot"},
        {"--frames 0 x", 2, "--frames"},
        {"--seed -1 x", 2, "--seed"},
        {"", 2, "no output folder"},
        {"a b", 2, "unexpected argument 'b'"},
        {"--content-dir /nonexistent/content x", 1, "/nonexistent/content"},
    };
    for (const Case& c : cases) {
        const tCommandOutcome run = RunCommand(Particleplot(c.arguments + " 2>&1"));
        EXPECT_EQ(run.status, c.status) << c.arguments << ": " << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << ": " << run.output;
    }
}
