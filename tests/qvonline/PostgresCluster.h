#pragma once

#include <string>

namespace qvtest {

// A throwaway PostgreSQL cluster reached only through a Unix socket in its
// own folder, trusting local connections. initdb refuses to run as root, so
// as root the cluster's programs run as the package's "postgres" user.
class PostgresCluster {
public:
    ~PostgresCluster();
    // The folder holding the server programs, "" when none is installed.
    static std::string ProgramFolder();
    // Makes and starts the cluster in `folder` with one database; false with
    // the reason in Error().
    bool Start(const std::string& folder);
    void Stop();
    // "postgresql:host=... dbname=... user=..." for qvonline.
    const std::string& Database() const { return m_database; }
    const std::string& DataFolder() const { return m_data; }
    const std::string& Error() const { return m_error; }

private:
    bool Run(const std::string& command);

    std::string m_programs;
    std::string m_folder;
    std::string m_data;
    std::string m_database;
    std::string m_error;
    std::string m_asUser;
    bool m_running = false;
};

} // namespace qvtest
