// The stand-alone server's command line and start: a bad command line is
// exit 2 with the option or value named; a server that cannot work (no
// resource folder, no track, an address it cannot bind) says why and exits 1
// at once instead of running.
#include "platform/net/DatagramSocket.h"
#include "platform/net/NetEndpoint.h"
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

// Ports of this run, away from the defaults and from other runs.
int Port()
{
    return 47000 + static_cast<int>(getpid() % 2000) * 2;
}

// Runs qvserver for at most a few seconds (a server that wrongly starts is
// stopped by the time-out, status 124); standard error is captured.
tCommandOutcome RunServer(const std::string& arguments)
{
    const std::string net = " --network udp --net-address 127.0.0.1 --net-port " + std::to_string(Port()) +
                            " --net-discovery 127.0.0.1:" + std::to_string(Port() + 1) +
                            " --net-discovery-port " + std::to_string(Port() + 1);
    return RunCommand("env -u QV_RACE_READY_TIMEOUT -u QV_RESOURCE_DIR timeout 10 " + std::string(QV_BINARY_DIR) +
                      "/bin/qvserver" + net + " --server-sleep-ms 5 " + arguments + " 2>&1 >/dev/null");
}

const std::string kContent = " --resource-dir " + std::string(QV_BINARY_DIR) + "/content";

} // namespace

TEST(QvserverTool, ABadCommandLineIsExitTwoNamingWhatIsWrong)
{
    const struct {
        std::string arguments;
        const char* says;
    } cases[] = {
        {"--frobnicate 1", "unknown option '--frobnicate'"},
        {"box extra", "unexpected argument 'extra'"},
        {"--race-laps 300", "race-laps '300'"},
        {"--race-blades 0", "race-blades '0'"},
        {"--race-track ../oval", "race-track '../oval'"},
        {"--race-ready-timeout abc", "race-ready-timeout 'abc'"},
        {"--race-ready-timeout -5", "race-ready-timeout '-5'"},
        // It draws and plays nothing: it takes no such settings.
        {"--graphics nonsense", "unknown option '--graphics'"},
        {"--audio loud", "unknown option '--audio'"},
    };
    for (const auto& c : cases) {
        const tCommandOutcome run = RunServer(kContent + " " + c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments << ": " << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << ": " << run.output;
        EXPECT_EQ(run.output.rfind("qvserver: ", 0), 0u) << c.arguments << ": " << run.output;
    }
}

TEST(QvserverTool, AServerThatCannotWorkExitsOneAtTheStart)
{
    // Something else holds the data port.
    std::unique_ptr<platform::DatagramSocket> holder = platform::OpenDatagramSocket(platform::NetSettings::Backend::Udp);
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(holder->Bind(platform::NetEndpoint{(127u << 24) | 1u, static_cast<std::uint16_t>(Port())}, false));

    const struct {
        std::string arguments;
        const char* says;
    } cases[] = {
        {" --resource-dir /nonexistent-resources", "/nonexistent-resources"},
        {kContent + " --race-track nosuch", "race-track 'nosuch'"},
        {kContent, "could not be bound"},
    };
    for (const auto& c : cases) {
        const tCommandOutcome run = RunServer(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments << ": " << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << ": " << run.output;
    }
}
