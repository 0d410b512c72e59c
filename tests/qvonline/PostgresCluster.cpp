/*
 * Sets up a private PostgreSQL server for a test by running the installed programs. Start runs
 * initdb, pg_ctl and createdb in that order and gives up at the first failure, with the reason
 * kept in m_error. Stop reuses the paths and user prefix Start stored.
 */
#include "tests/qvonline/PostgresCluster.h"

#include "tests/support/CommandRun.h"

#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace qvtest {

PostgresCluster::~PostgresCluster()
{
    Stop();
}

std::string PostgresCluster::ProgramFolder()
{
    std::error_code error;
    std::string best;
    // With the error code, a missing folder gives no entries instead of throwing, so the result
    // stays empty.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
        const std::string bin = (entry.path() / "bin").string();
        // Paths compare as text: .../16/bin replaces .../15/bin.
        if (std::filesystem::exists(bin + "/initdb", error) && std::filesystem::exists(bin + "/pg_ctl", error) &&
            bin > best)
            best = bin;
    }
    return best;
}

bool PostgresCluster::Run(const std::string& command)
{
    const tCommandOutcome run = RunCommand(m_asUser + command + " 2>&1");
    if (run.status != 0)
        m_error = command + " failed: " + run.output;
    return run.status == 0;
}

bool PostgresCluster::Start(const std::string& folder)
{
    m_programs = ProgramFolder();
    if (m_programs.empty()) {
        m_error = "PostgreSQL's server programs (initdb, pg_ctl) are not installed";
        return false;
    }
    m_folder = folder;
    m_data = folder + "/data";
    // The postgres user must own the folder to create the data, log and socket there.
    if (geteuid() == 0) {
        const passwd* user = getpwnam("postgres");
        if (!user || chown(folder.c_str(), user->pw_uid, user->pw_gid) != 0) {
            m_error = "running as root, and there is no \"postgres\" user to run the cluster as";
            return false;
        }
        m_asUser = "runuser -u postgres -- ";
    }
    if (!Run(m_programs + "/initdb -D " + m_data + " -A trust -U postgres -E UTF8 --no-sync"))
        return false;
    // -w waits until the server accepts connections, which createdb needs.
    if (!Run(m_programs + "/pg_ctl -D " + m_data + " -l " + folder + "/server.log -w -o \"-c listen_addresses='' -k " +
             folder + " -c fsync=off\" start"))
        return false;
    // Set before createdb, so the destructor still stops the server if that fails.
    m_running = true;
    if (!Run(m_programs + "/createdb -h " + folder + " -U postgres qvtest"))
        return false;
    m_database = "postgresql:host=" + folder + " dbname=qvtest user=postgres";
    return true;
}

void PostgresCluster::Stop()
{
    if (m_running)
        Run(m_programs + "/pg_ctl -D " + m_data + " -m immediate -w stop");
    // Cleared even when pg_ctl fails, so a second call does nothing.
    m_running = false;
}

} // namespace qvtest
