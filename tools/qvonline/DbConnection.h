#pragma once

#include "tools/qvonline/DbValue.h"

#include <memory>
#include <string>

namespace qvonline {

// One connection to the service's database. Statements are written once in
// the subset both databases take: $1, $2 ... parameters, ON CONFLICT,
// RETURNING, partial indexes. Nothing is ever built from input: every value
// is bound.
class DbConnection {
public:
    virtual ~DbConnection() = default;
    // Runs one statement; rows (when given) receive its result. False with
    // the database's message in LastError() on failure.
    virtual bool Exec(const std::string& sql, const DbRow& params = {}, DbRows* rows = nullptr) = 0;
    // Runs statements separated by semicolons, with no parameters (schema).
    virtual bool ExecScript(const std::string& sql) = 0;
    // A write transaction: SQLite takes its write lock at once, so that two
    // writers never meet half-way.
    virtual bool Begin() = 0;
    virtual bool Commit() = 0;
    virtual void Rollback() = 0;
    // True when the last failure was a unique-key conflict.
    virtual bool LastWasConflict() const = 0;
    virtual const std::string& LastError() const = 0;
    // True when the connection is lost and must not go back to the pool.
    virtual bool Broken() const { return false; }
    // The schema's type names in this database's spelling.
    virtual std::string SchemaSpelling(const std::string& sqliteSchema) const = 0;
};

// Rolls back unless committed.
class DbTransaction {
public:
    explicit DbTransaction(DbConnection& db) : m_db(db) { m_open = db.Begin(); }
    ~DbTransaction()
    {
        if (m_open)
            m_db.Rollback();
    }
    bool Started() const { return m_open; }
    bool Commit()
    {
        const bool ok = m_open && m_db.Commit();
        if (!ok && m_open)
            m_db.Rollback();
        m_open = false;
        return ok;
    }

private:
    DbConnection& m_db;
    bool m_open = false;
};

} // namespace qvonline
