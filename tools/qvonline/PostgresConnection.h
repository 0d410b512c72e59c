#pragma once

#include "tools/qvonline/DbConnection.h"

#include <memory>
#include <string>

struct pg_conn;

namespace qvonline {

// A connection to PostgreSQL through libpq: values are bound as parameters
// (bytes in binary form), results read as text and turned back into the
// four value kinds by column type.
class PostgresConnection : public DbConnection {
public:
    static std::unique_ptr<DbConnection> Open(const std::string& conninfo, std::string& error);
    ~PostgresConnection() override;

    bool Exec(const std::string& sql, const DbRow& params, DbRows* rows) override;
    bool ExecScript(const std::string& sql) override;
    bool Begin() override;
    bool Commit() override;
    void Rollback() override;
    bool LastWasConflict() const override { return m_conflict; }
    const std::string& LastError() const override { return m_error; }
    std::string SchemaSpelling(const std::string& sqliteSchema) const override;
    bool Broken() const override;

private:
    PostgresConnection() = default;

    pg_conn* m_conn = nullptr;
    std::string m_error;
    bool m_conflict = false;
};

} // namespace qvonline
