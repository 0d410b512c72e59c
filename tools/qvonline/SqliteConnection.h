#pragma once

#include "tools/qvonline/DbConnection.h"

#include <map>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace qvonline {

// A connection to the SQLite file: WAL, synchronous=NORMAL, a 5 s busy
// wait, foreign keys on; prepared statements are kept for reuse.
class SqliteConnection : public DbConnection {
public:
    static std::unique_ptr<DbConnection> Open(const std::string& file, std::string& error);
    ~SqliteConnection() override;

    bool Exec(const std::string& sql, const DbRow& params, DbRows* rows) override;
    bool ExecScript(const std::string& sql) override;
    bool Begin() override;
    bool Commit() override;
    void Rollback() override;
    bool LastWasConflict() const override { return m_conflict; }
    const std::string& LastError() const override { return m_error; }
    std::string SchemaSpelling(const std::string& sqliteSchema) const override { return sqliteSchema; }

    // Copies the whole database into another file (SQLite's backup API).
    bool BackupTo(const std::string& file);

private:
    SqliteConnection() = default;
    sqlite3_stmt* Prepared(const std::string& sql);
    void Fail();

    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_statements;
    std::string m_error;
    bool m_conflict = false;
};

} // namespace qvonline
