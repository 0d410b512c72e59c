// The tools' own round trip of a generated track, objfile convert to text
// and back, then a race on the file it wrote: the same race, to the last bit.
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

TEST(ContentTools, AConvertedTrackRacesAsTheOriginal)
{
    const ScratchFolder scratch("converted");
    const std::string bin = std::string(QV_BINARY_DIR) + "/bin/";
    const std::string content = GeneratedContentFolder();
    // Everything else as generated (blades, text, AI data); the track is the
    // converted one.
    std::filesystem::copy(content, scratch.Path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove(scratch.Path() + "/tracks/strip/strip.fab");
    const std::string text = scratch.Path() + "/strip.xml";
    const std::string strip = scratch.Path() + "/tracks/strip/strip.fab";
    const tCommandOutcome toText = RunCommand(bin + "objfile convert " + content + "/tracks/strip/strip.fab " + text +
                                              " 2>&1");
    ASSERT_EQ(toText.status, 0) << toText.output;
    EXPECT_EQ(toText.output, "");
    const tCommandOutcome back = RunCommand(bin + "objfile convert " + text + " " + strip + " 2>&1");
    ASSERT_EQ(back.status, 0) << back.output;
    EXPECT_EQ(back.output, "") << "no warnings";
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_TRUE(bytes(strip) == bytes(content + "/tracks/strip/strip.fab")) << "the same file, byte for byte";

    const std::string race = " --track strip --blades 8 --laps 3 --seed 3 2>&1";
    const tCommandOutcome original = RunCommand(bin + "racesim --content-dir " + content + race);
    const tCommandOutcome converted = RunCommand(bin + "racesim --content-dir " + scratch.Path() + race);
    ASSERT_EQ(original.status, 0) << original.output;
    EXPECT_EQ(converted.output, original.output);
    std::smatch hash;
    EXPECT_TRUE(std::regex_search(original.output, hash, std::regex("hash [0-9a-f]{16}")));
}
