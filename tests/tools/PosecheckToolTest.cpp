// posecheck poses a generated pilot, checks the arm solve of every pose and
// draws the poses headless; the pictures are compared with the references
// within one step per channel (QV_UPDATE_GOLDEN=1 writes them instead).
#include "platform/graphics/PngImage.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "tests/support/CommandRun.h"
#include "tests/support/ReferencePicture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs posecheck with the display and graphics variables taken out of its environment, so the
// caller's desktop cannot change the result. PilotFile names a pilot in the generated content and
// TempDir a folder for files made by a test. One test reads the printed measurements, one compares
// the drawn pictures with stored ones, and one feeds the tool wrong arguments and a cut-off file.
std::string Posecheck(const std::string& arguments)
{
    return "env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS " + std::string(QV_BINARY_DIR) + "/bin/posecheck " +
           arguments;
}

// The folder carries only the given name, with no process id, and may already exist. The tests
// pass different names, so one test's clean-up does not delete another's files.
std::string TempDir(const char* name)
{
    const char* root = std::getenv("QV_TEST_TMP");
    std::filesystem::path dir = root != nullptr ? root : std::filesystem::temp_directory_path().string();
    dir /= name;
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Swaps the ending of the blade's proxy file name: a_proxy.fab becomes a_pilot.fab. The 10 is the
// length of "_proxy.fab"; a name without that ending makes replace throw.
std::string PilotFile(u32 blade)
{
    std::string proxy = qcBladeCatalogue::GetProxyFileName(blade);
    proxy.replace(proxy.rfind("_proxy.fab"), 10, "_pilot.fab");
    return std::string(QV_BINARY_DIR) + "/content/" + proxy;
}

} // namespace

TEST(PosecheckTool, EveryPoseKeepsTheHandsOnTheirTargetsAndTheArmsAtRestLength)
{
    const tCommandOutcome run = RunCommand(Posecheck("--pilot " + PilotFile(3) + " 2>&1"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    int poses = 0;
    int solved = 0;
    while (std::getline(lines, line)) {
        char name[32] = {};
        float hand = -1.0f;
        float length = -1.0f;
        // Every printed line must give all three values, so a stray warning fails the test too.
        // The width 31 leaves room in name for the closing zero.
        ASSERT_EQ(std::sscanf(line.c_str(), "%31s hand to target %f arm length error %f", name, &hand, &length), 3)
            << line;
        ++poses;
        // Gesture lines count as poses but are not held to the two limits. That leaves 7 of the 13
        // lines to be measured, and the totals below notice if a pose vanishes or changes kind.
        if (line.find("gesture:") == std::string::npos) {
            ++solved;
            EXPECT_LE(hand, 0.001f) << line;
            EXPECT_LE(length, 0.001f) << line;
        }
    }
    EXPECT_EQ(poses, 13);
    EXPECT_EQ(solved, 7);
}

TEST(PosecheckTool, DrawsThePosesAsTheReferencesShowThem)
{
    const std::string dir = TempDir("posecheck");
    // The folder is made, as the other tools make theirs.
    const std::string out = dir + "/new/poses";
    const tCommandOutcome run = RunCommand(Posecheck("--pilot " + PilotFile(0) + " --out " + out + " 2>&1"));
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* pose : {"neutral", "lean_left", "lean_forward", "steer_left", "steer_right", "gesture_1",
                             "gesture_3"}) {
        platform::PngImage drawn;
        std::string error;
        ASSERT_TRUE(drawn.ReadFile(out + "/" + pose + ".png", error)) << error;
        const std::string path = std::string(QV_SOURCE_DIR) + "/tests/tools/reference/pose_" + pose + ".png";
        // An empty text means the pictures agree; otherwise the text itself shows up in the
        // failure message.
        EXPECT_EQ(CompareWithReference(drawn, path), "");
    }
    std::filesystem::remove_all(dir);
}

TEST(PosecheckTool, RefusesMissingAndDamagedPilots)
{
    const std::string dir = TempDir("posecheck_bad");
    const std::string damaged = dir + "/damaged_pilot.fab";
    {
        // The inner block closes both files before the tool runs, so the cut copy is fully written
        // by then.
        std::ifstream in(PilotFile(0), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The pilot must be longer than 2000 bytes, or the copy would be whole and not damaged at
        // all.
        ASSERT_GT(bytes.size(), 2000u);
        std::ofstream out(damaged, std::ios::binary);
        out << bytes.substr(0, 2000);
    }
    const struct {
        std::string arguments;
        const char* says;
    } cases[] = {
        {"", "--pilot FILE is wanted"},
        {"--pilot " + dir + "/none.fab", "none.fab: cannot be opened"},
        {"--pilot " + damaged, "damaged_pilot.fab"},
        {"--pilot " + PilotFile(0) + " extra", "unexpected argument"},
    };
    for (const auto& k : cases) {
        const tCommandOutcome run = RunCommand(Posecheck(k.arguments + " 2>&1"));
        EXPECT_NE(run.status, 0) << k.arguments;
        EXPECT_NE(run.output.find(k.says), std::string::npos) << k.arguments << ": " << run.output;
    }
    std::filesystem::remove_all(dir);
}
