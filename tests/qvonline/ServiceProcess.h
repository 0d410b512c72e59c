#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace qvtest {

// A folder of its own under the tests' temporary folder, removed at the end.
class TempFolder {
public:
    // Under QV_TEST_TMP (or the system's temporary folder), or under `base`.
    explicit TempFolder(const std::string& stem, const std::string& base = "");
    ~TempFolder();
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A program of the build run in the background, its standard error and
// output in a log file.
class ChildProcess {
public:
    ~ChildProcess();
    bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& logFile);
    // Sends the signal and waits: the exit status, or -1 when it did not
    // exit normally (or -2 when it had to be killed after the wait).
    int Stop(int signal, int waitMs = 5000);
    bool Running();
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

// A running qvonline: its address once it reports serving.
class ServiceProcess {
public:
    // Starts qvonline on ADDRESS:0 (a free port) with the given database and
    // extra options; the pepper file is made in `folder` when missing.
    bool Start(const std::string& address, const std::string& database, const std::string& folder,
               const std::vector<std::string>& extra = {});
    int Stop(int signal = 15) { return m_child.Stop(signal); }
    const std::string& Url() const { return m_url; }
    const std::string& LogFile() const { return m_log; }
    std::string Log() const;

private:
    ChildProcess m_child;
    std::string m_url;
    std::string m_log;
};

std::string BinaryPath(const std::string& program);
std::string ReadFile(const std::string& path);
// Runs `qvonline --database DB ARGS` to its end: its standard output.
std::string Admin(const std::string& database, const std::string& args, int* status = nullptr);

} // namespace qvtest
