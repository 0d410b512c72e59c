// racesim --trace-proxies: the blade proxies fed with the race's keyframes
// show every blade on the server's path, no further behind than the
// interpolation delay, over a whole race; a file that cannot be written is
// reported.
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs racesim with a trace file and checks the table it writes, one row per blade and frame with
// the shown position beside the server's. ReadTrace turns the lines into Row values in file order,
// and the first test sorts them by blade and measures how far each shown position lies from the
// server's recent path. The other tests run the same program to see that tracing leaves its
// printed result alone and that an unwritable path is named.
struct Row {
    double time;
    unsigned blade;
    double shown[3];
    double server[3];
    double server_time;
};

std::vector<Row> ReadTrace(const std::string& path)
{
    std::vector<Row> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        Row r{};
        unsigned long long frame = 0;
        // All ten fields must be read, in the order of the columns; the frame number is read only
        // to get past it. A line cut short is reported and left out, and reading goes on.
        if (std::sscanf(line.c_str(), "%llu,%lf,%u,%lf,%lf,%lf,%lf,%lf,%lf,%lf", &frame, &r.time, &r.blade,
                        &r.shown[0], &r.shown[1], &r.shown[2], &r.server[0], &r.server[1], &r.server[2],
                        &r.server_time) == 10) {
            rows.push_back(r);
        } else {
            ADD_FAILURE() << "not a trace line: " << line;
        }
    }
    return rows;
}

// Straight-line distance. Taking the arrays by reference keeps their length in the type, so only
// arrays of exactly three compile.
double Distance(const double (&a)[3], const double (&b)[3])
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The process id keeps test processes apart. Only the folder is made here; racesim creates the
// file and the test removes it.
std::string Scratch(const char* what)
{
    const char* tmp = std::getenv("QV_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(tmp != nullptr ? tmp : "/tmp");
    std::filesystem::create_directories(dir);
    return (dir / (std::string(what) + "-" + std::to_string(getpid()) + ".csv")).string();
}

} // namespace

TEST(ProxyTraceTool, ShownBladesFollowTheServerWithinTheInterpolationDelay)
{
    const std::string path = Scratch("proxy-trace");
    const double dt = 1.0 / 60.0;
    const tCommandOutcome run = RunCommand("env -u QV_CONTENT_DIR " + std::string(QV_BINARY_DIR) +
                                           "/bin/racesim --track oval --laps 1 --blades 8 --seed 5 "
                                           "--trace-proxies " + path + " 2>&1");
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<Row> rows = ReadTrace(path);
    std::filesystem::remove(path);
    // 8 blades times 600 frames is 4800 rows, and 600 frames at 60 a second are ten seconds of
    // racing.
    ASSERT_GT(rows.size(), 8u * 600u) << "a whole race, every blade every frame";

    // Holds pointers into rows, which is const and outlives the map. Rows are added in file order,
    // so each blade's list stays in time order, as the backward search below needs.
    std::map<unsigned, std::vector<const Row*>> byBlade;
    for (const Row& r : rows) {
        byBlade[r.blade].push_back(&r);
    }
    ASSERT_EQ(byBlade.size(), 8u);
    // The server sends a keyframe every frame; the picture runs between
    // the third and second newest, so at most two intervals and the frame
    // itself behind the newest.
    const double delay = 2.0 * dt + dt + 1e-4;
    for (const auto& [blade, list] : byBlade) {
        double moved = 0.0;
        double worst = 0.0;
        for (size_t i = 0; i < list.size(); ++i) {
            const Row& r = *list[i];
            for (double v : r.shown) {
                ASSERT_TRUE(std::isfinite(v)) << "blade " << blade << " at " << r.time;
            }
            // The nearest of the server's positions within the delay.
            double nearest = 1e30;
            // Walks back from row i itself; testing j before lowering it lets the loop reach row 0
            // without wrapping. The delay is 3/60 + 0.0001 = 0.0501 s, so with rows 1/60 s apart
            // it looks at i to i - 3, and i - 4, at 0.0667 s, ends it. The small extra keeps
            // rounding from shutting out the row at exactly 0.05 s.
            for (size_t j = i + 1; j-- > 0 && r.server_time - list[j]->server_time <= delay;) {
                nearest = std::min(nearest, Distance(r.shown, list[j]->server));
            }
            worst = std::max(worst, nearest);
            if (i > 0) {
                moved += Distance(r.server, list[i - 1]->server);
            }
        }
        // Without this a blade that stood still would pass the distance check for nothing.
        EXPECT_GT(moved, 1000.0) << "blade " << blade << " raced";
        // The spline runs through the keyframes' positions themselves.
        EXPECT_LT(worst, 0.05) << "blade " << blade;
    }
}

TEST(ProxyTraceTool, TracingDoesNotChangeTheRace)
{
    const std::string path = Scratch("proxy-trace-same");
    const std::string racesim = "env -u QV_CONTENT_DIR " + std::string(QV_BINARY_DIR) + "/bin/racesim --laps 1 --seed 9";
    const tCommandOutcome plain = RunCommand(racesim + " 2>/dev/null");
    const tCommandOutcome traced = RunCommand(racesim + " --trace-proxies " + path + " 2>/dev/null");
    std::filesystem::remove(path);
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(traced.status, 0);
    // Makes sure the printed result holds the hash, so that the comparison of the two outputs
    // covers it.
    const size_t hash = plain.output.find("hash ");
    ASSERT_NE(hash, std::string::npos);
    EXPECT_EQ(traced.output, plain.output);
}

TEST(ProxyTraceTool, AFileThatCannotBeWrittenIsReported)
{
    // The order of the redirections matters: the error stream takes over the captured output
    // first, and only then is standard output thrown away, so the path must appear in an error
    // message.
    const tCommandOutcome run =
        RunCommand("env -u QV_CONTENT_DIR " + std::string(QV_BINARY_DIR) +
                   "/bin/racesim --laps 1 --seconds 1 --trace-proxies /nonexistent-folder/trace.csv 2>&1 1>/dev/null");
    ASSERT_TRUE(run.started);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("/nonexistent-folder/trace.csv"), std::string::npos) << run.output;
}
