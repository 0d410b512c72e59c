// The game's "resources" stage reads both definition files: --trace-stages
// reports what they gave; a damaged championship file is named with its
// line on standard error, and the events before the fault are kept.
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class StartupDefinitionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("QV_TEST_TMP");
        m_root = fs::path(tmp != nullptr ? tmp : "/tmp") / ("startup-definitions-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    // The game on a content tree, headless, for a frame without a race.
    tCommandOutcome Run(const fs::path& content)
    {
        const std::string s = m_root.string();
        return RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS " + std::string(QV_BINARY_DIR) +
                          "/bin/quintavale --graphics recording --audio recording --pads none --language english "
                          "--content-dir " + content.string() + " --cache-dir " + s + "/z --save-dir " + s +
                          "/u --temp-dir " + s + "/t --no-race --frames 2 --fixed-step --trace-stages 2>&1");
    }

    fs::path m_root;
};

TEST_F(StartupDefinitionsTest, TheResourcesStageReportsBothFiles)
{
    const tCommandOutcome run = Run(fs::path(QV_BINARY_DIR) / "content");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("resources: structure/championship.xml: 10 events, 2 pilots\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("resources: structure/gallery.xml: 11 items, 5 categories\n"), std::string::npos)
        << run.output;
}

TEST_F(StartupDefinitionsTest, ADamagedChampionshipFileKeepsTheEventsBefore)
{
    // A copy of the tree (the drive takes no links), whose championship
    // file is cut inside its fourth event.
    const fs::path source = fs::path(QV_BINARY_DIR) / "content";
    const fs::path copy = m_root / "content";
    fs::create_directories(copy / "structure");
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        if (entry.path().filename() != "structure") {
            fs::copy(entry.path(), copy / entry.path().filename(), fs::copy_options::recursive);
        }
    }
    fs::copy_file(source / "structure" / "gallery.xml", copy / "structure" / "gallery.xml");
    std::ifstream in(source / "structure" / "championship.xml");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        at = text.find("<event ", at + 1);
    }
    ASSERT_NE(at, std::string::npos);
    const size_t cut = text.find("<track_list>", at);
    std::ofstream(copy / "structure" / "championship.xml") << text.substr(0, cut) << "<surprise/>\n";
    const int line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(cut), '\n')) + 1;

    const tCommandOutcome run = Run(copy);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("structure/championship.xml:" + std::to_string(line) + ": "), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("resources: structure/championship.xml: 4 events, 0 pilots (with faults)"),
              std::string::npos)
        << run.output;
}

}  // namespace
