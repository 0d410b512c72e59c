/*
 * Chooses a connection factory from the address prefix and keeps idle connections for reuse.
 * Borrow hands out a Lease, whose destructor gives the connection back through Return. The mutex
 * guards only the idle list, and a Lease must not outlive its Database.
 */
#include "tools/qvonline/Database.h"

#include "tools/qvonline/PostgresConnection.h"
#include "tools/qvonline/SqliteConnection.h"

#include <cstdio>

namespace qvonline {

bool Database::Open(const std::string& spec, std::string& error)
{
    // The prefix is 7 characters long, so a bare "sqlite:" without a file falls through to the
    // error.
    if (spec.rfind("sqlite:", 0) == 0 && spec.size() > 7) {
        m_sqlite = true;
        m_file = spec.substr(7);
        const std::string file = m_file;
        m_factory = [file](std::string& why) { return SqliteConnection::Open(file, why); };
    } else if (spec.rfind("postgresql:", 0) == 0) {
        m_sqlite = false;
        const std::string conninfo = spec.substr(11);
        m_factory = [conninfo](std::string& why) { return PostgresConnection::Open(conninfo, why); };
    } else {
        error = "--database must be sqlite:FILE or postgresql:CONNINFO";
        return false;
    }
    auto first = m_factory(error);
    if (!first)
        return false;
    Return(std::move(first));
    return true;
}

Database::Lease::~Lease()
{
    // A moved-from lease holds null and returns nothing.
    if (m_conn)
        m_owner.Return(std::move(m_conn));
}

Database::Lease Database::Borrow()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_idle.empty()) {
            auto conn = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(*this, std::move(conn));
        }
    }
    // Connecting happens outside the lock, so a slow connect does not hold up other threads.
    std::string error;
    auto conn = m_factory(error);
    if (!conn)
        std::fprintf(stderr, "qvonline: database unreachable: %s\n", error.c_str());
    return Lease(*this, std::move(conn));
}

void Database::Return(std::unique_ptr<DbConnection> conn)
{
    if (conn->Broken())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The limit of 32 is on idle connections, not on borrowed ones; a surplus one closes here.
    if (m_idle.size() < 32)
        m_idle.push_back(std::move(conn));
}

} // namespace qvonline
