// camtrace follows a raced blade with the chase camera and the generated
// cameras; the chase camera must stay within its distance of the blade over
// the whole race, and no camera may give a value that is not a number.
#include "platform/graphics/PngImage.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Camtrace(const std::string& arguments)
{
    return std::string(QV_BINARY_DIR) + "/bin/camtrace " + arguments;
}

// The rows of a trace, each its sixteen numbers.
std::vector<std::vector<double>> ReadRows(const std::string& path, std::string& header)
{
    std::vector<std::vector<double>> rows;
    std::ifstream csv(path);
    if (!std::getline(csv, header)) {
        return rows;
    }
    for (std::string line; std::getline(csv, line);) {
        std::vector<double> row;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) {
            row.push_back(std::strtod(field.c_str(), nullptr));
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(CamTraceTool, TheChaseCameraKeepsItsDistanceOverAWholeRace)
{
    ScratchFolder out("camtrace");
    const tCommandOutcome run = RunCommand(
        Camtrace("--laps 1 --blades 2 --seed 3 --content-dir " + GeneratedContentFolder() + " " + out.Path() + " 2>&1"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" 0 non-finite samples"), std::string::npos) << run.output;

    std::string header;
    const auto chase = ReadRows(out.Path() + "/chase.csv", header);
    EXPECT_EQ(header, "frame,time,eye_x,eye_y,eye_z,target_x,target_y,target_z,up_x,up_y,up_z,fov,blade_x,blade_y,"
                      "blade_z,speed");
    ASSERT_GT(chase.size(), 600u);  // well over ten seconds of racing
    double fastest = 0.0;
    double furthest = 0.0;
    for (const std::vector<double>& row : chase) {
        ASSERT_EQ(row.size(), 16u);
        for (double v : row) {
            ASSERT_TRUE(std::isfinite(v));
        }
        fastest = std::max(fastest, row[15]);
        // The eye trails the blade by the smoothed offset (at least the 1
        // it starts at, at most 2.5 plus 0.007 of the speed) and rises by up
        // to 1.1.
        const double d = std::hypot(row[2] - row[12], row[3] - row[13], row[4] - row[14]);
        furthest = std::max(furthest, d);
        EXPECT_GE(d, 0.99) << "frame " << row[0];
        EXPECT_LE(d, 2.5 + 0.007 * fastest + 1.1 + 0.01) << "frame " << row[0];
        EXPECT_GE(row[11], 1.0 - 1e-4);
        EXPECT_LE(row[11], 1.6 + 1e-4);
    }
    EXPECT_GT(fastest, 100.0);   // the blade raced
    EXPECT_GT(furthest, 3.0);    // and the camera fell back with speed

    for (int preset = 1; preset <= 16; ++preset) {
        char name[32];
        std::snprintf(name, sizeof name, "preset_%02d", preset);
        const auto rows = ReadRows(out.Path() + "/" + name + ".csv", header);
        EXPECT_EQ(rows.size(), chase.size()) << name;
        platform::PngImage image;
        std::string error;
        EXPECT_TRUE(image.ReadFile(out.Path() + "/" + name + ".png", error)) << name << ": " << error;
    }
}

TEST(CamTraceTool, RefusesBadArguments)
{
    for (const char* arguments : {"", "--laps 0 out", "--blades 9 out", "--seed x out", "a b"}) {
        const tCommandOutcome run = RunCommand(Camtrace(std::string(arguments) + " 2>&1"));
        EXPECT_NE(run.status, 0) << arguments;
        EXPECT_NE(run.output.find("camtrace"), std::string::npos) << arguments << ": " << run.output;
    }
    EXPECT_EQ(RunCommand(Camtrace("--help >/dev/null 2>&1")).status, 0);
}
