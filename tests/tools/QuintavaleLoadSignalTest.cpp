// The game stopped while it loads a race: SIGTERM ends it at once, also when
// the load itself never ends (here the track file is a pipe that nothing
// writes, so the open waits for ever). Before, the signal only raised a flag
// that the frame loop reads after the load.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The system call the process waits in, from /proc ("-1 ..." or "running"
// when it is in none); empty when it cannot be read.
std::string WaitingIn(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string first;
    in >> first;
    return first;
}

} // namespace

TEST(QuintavaleLoadSignal, SigtermEndsTheGameWhileItLoadsARace)
{
    const char* tmp = std::getenv("QV_TEST_TMP");
    const fs::path dir = fs::path(tmp != nullptr ? tmp : "/tmp") / ("load-signal-" + std::to_string(getpid()));
    fs::remove_all(dir);
    // The overlay in front of the content (it is read once it has an
    // "attract" folder) holds the track file: a pipe.
    const fs::path overlay = dir / "u" / "content";
    fs::create_directories(overlay / "attract");
    fs::create_directories(overlay / "tracks" / "oval");
    ASSERT_EQ(mkfifo((overlay / "tracks" / "oval" / "oval.fab").c_str(), 0644), 0);
    std::ofstream(dir / "nopads.txt") << "";

    const std::string d = dir.string();
    const std::string binary = std::string(QV_BINARY_DIR) + "/bin/quintavale";
    const std::string log = d + "/stderr.txt";
    const std::string content = std::string(QV_BINARY_DIR) + "/content";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 2);
        dup2(out, 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QV_GRAPHICS");
        const std::string pads = d + "/nopads.txt";
        const std::string cache = d + "/z";
        const std::string saves = d + "/u";
        const std::string temp = d + "/t";
        execl(binary.c_str(), binary.c_str(), "--graphics", "headless", "--audio", "recording", "--pads", "scripted",
              "--pad-script", pads.c_str(), "--language", "english", "--content-dir", content.c_str(), "--cache-dir",
              cache.c_str(), "--save-dir", saves.c_str(), "--temp-dir", temp.c_str(), "--fixed-step", "--race", "oval",
              "--laps", "1", "--blades", "2", "--frames", "100000", static_cast<char*>(nullptr));
        _exit(127);
    }

    // Until the game waits in the open of the track file (the same call
    // seen over a tenth of a second), or has ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool ended = false;
    std::string waiting;
    unsigned seen = 0;
    while (std::chrono::steady_clock::now() < deadline && seen < 5) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        const std::string now = WaitingIn(pid);
        seen = !now.empty() && now != "running" && now == waiting ? seen + 1 : 0;
        waiting = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(ended) << "the game ended before it loaded the race";
    ASSERT_EQ(seen, 5u) << "the game never waited in a system call";

    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // Waits up to ten seconds; the time is measured, not judged.
    while (!ended && std::chrono::steady_clock::now() < signalled + std::chrono::seconds(10)) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - signalled).count();
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    std::printf("  waiting in system call %s; SIGTERM ended the game after %.1f ms (%s %d)\n", waiting.c_str(), ms,
                WIFSIGNALED(status) ? "signal" : "exit status", WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    EXPECT_TRUE(ended) << "SIGTERM did not end the game within ten seconds";
    // Killed by the signal inside the load, or left at the next frame when
    // the wait it interrupted was outside it; never a run that goes on.
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) || WIFEXITED(status)) << "status " << status;
    std::ifstream said(log);
    std::printf("%s", std::string((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>()).c_str());
    fs::remove_all(dir);
}
