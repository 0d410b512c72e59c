#pragma once

#include "tools/qvonline/DbConnection.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qvonline {

// The service's database: "sqlite:FILE" or "postgresql:CONNINFO", reached
// through a pool of connections that request threads borrow.
class Database {
public:
    using Factory = std::function<std::unique_ptr<DbConnection>(std::string& error)>;

    // Opens one connection to check the address; false with a reason.
    bool Open(const std::string& spec, std::string& error);
    bool IsSqlite() const { return m_sqlite; }
    const std::string& SqliteFile() const { return m_file; }

    class Lease {
    public:
        Lease(Database& owner, std::unique_ptr<DbConnection> conn) : m_owner(owner), m_conn(std::move(conn)) {}
        Lease(Lease&&) = default;
        ~Lease();
        explicit operator bool() const { return m_conn != nullptr; }
        DbConnection& operator*() { return *m_conn; }
        DbConnection* operator->() { return m_conn.get(); }

    private:
        Database& m_owner;
        std::unique_ptr<DbConnection> m_conn;
    };
    // A connection from the pool, a new one when none is idle; empty when
    // the database cannot be reached.
    Lease Borrow();

private:
    void Return(std::unique_ptr<DbConnection> conn);

    Factory m_factory;
    bool m_sqlite = true;
    std::string m_file;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<DbConnection>> m_idle;
};

} // namespace qvonline
