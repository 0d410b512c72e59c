/*
 * Runs programs of the build for the tests, either to their end with the output returned or in the
 * background with a log file. ServiceProcess::Start spawns qvonline through its ChildProcess and
 * polls the log until the service names its port, from which the URL is made. In ChildProcess,
 * m_pid is above 0 only while there is a child not yet reaped, and the methods rely on this.
 */
#include "tests/qvonline/ServiceProcess.h"

#include "tests/support/CommandRun.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qvtest {

std::string BinaryPath(const std::string& program)
{
    return std::string(QV_BINARY_DIR) + "/bin/" + program;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty, which the polling in ServiceProcess::Start
    // takes as nothing logged yet.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Admin(const std::string& database, const std::string& args, int* status)
{
    // args is pasted in unquoted, so one string can carry several options; error output is folded
    // into the returned text.
    const tCommandOutcome run = RunCommand(BinaryPath("qvonline") + " --database '" + database + "' " + args + " 2>&1");
    if (status)
        *status = run.status;
    return run.output;
}

TempFolder::TempFolder(const std::string& stem, const std::string& under)
{
    const char* root = std::getenv("QV_TEST_TMP");
    std::filesystem::path base = !under.empty() ? under : root ? root : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(base);
    std::string pattern = (base / (stem + "-XXXXXX")).string();
    // mkdtemp fills in the X's in place. On failure m_path stays empty and the destructor removes
    // nothing.
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

ChildProcess::~ChildProcess()
{
    // Stop also reaps the child, so no zombie stays behind.
    if (m_pid > 0)
        Stop(SIGKILL);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args, const std::string& logFile)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output is opened on the log first, then errors are duplicated from it; in the reverse order
    // errors would go to the parent's output.
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        m_pid = -1;
    return rc == 0;
}

bool ChildProcess::Running()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        // Once reaped, the pid may be reused by the system, so it is forgotten before a later kill
        // could reach another process.
        m_pid = -1;
        return false;
    }
    return true;
}

int ChildProcess::Stop(int signal, int waitMs)
{
    if (m_pid <= 0)
        return -1;
    kill(m_pid, signal);
    int status = 0;
    for (int waited = 0; waited < waitMs; waited += 10) {
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            // A child that dies from the signal itself, without exiting on its own, gives -1.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(m_pid, SIGKILL);
    // This wait can block without a limit because SIGKILL cannot be caught or ignored.
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return -2;
}

namespace {
// Gives each start its own log name. Logs are appended to, so with a reused name Start could find
// the marker of an earlier run and take its old port.
int s_started = 0;
} // namespace

bool ServiceProcess::Start(const std::string& address, const std::string& database, const std::string& folder,
                           const std::vector<std::string>& extra)
{
    const std::string pepper = folder + "/pepper";
    // An existing pepper is kept, so a restart in the same folder uses the same bytes.
    if (!std::filesystem::exists(pepper)) {
        std::random_device random;
        std::ofstream out(pepper, std::ios::binary);
        for (int i = 0; i < 32; ++i)
            out.put(static_cast<char>(random()));
        out.close();
        chmod(pepper.c_str(), 0600);
    }
    m_log = folder + "/qvonline-" + address + "-" + std::to_string(++s_started) + ".log";
    std::vector<std::string> args = {"--listen",       address + ":0", "--database",          database,
                                     "--pepper-file",  pepper,         "--pwhash-cost",       "min",
                                     "--poll-interval-ms", "200",      "--no-rate-limits"};
    args.insert(args.end(), extra.begin(), extra.end());
    if (!m_child.Start(BinaryPath("qvonline"), args, m_log))
        return false;
    const std::string marker = "serving on http://" + address + ":";
    // Up to 500 tries 10 ms apart, about 5 seconds, ending early if the child exits.
    for (int i = 0; i < 500 && m_child.Running(); ++i) {
        const std::string log = Log();
        const std::size_t at = log.find(marker);
        if (at != std::string::npos) {
            const std::size_t end = log.find('\n', at);
            if (end != std::string::npos) {
                m_url = "http://" + address + ":" + log.substr(at + marker.size(), end - at - marker.size());
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // After a timeout the child may still be running; Stop or the ChildProcess destructor ends it.
    return false;
}

std::string ServiceProcess::Log() const
{
    return ReadFile(m_log);
}

} // namespace qvtest
