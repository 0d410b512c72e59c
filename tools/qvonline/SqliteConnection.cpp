/*
 * Runs SQL for the service on one SQLite file. Open creates the file if need be and sets the
 * connection up. Exec runs one statement with bound values and gathers its rows, taking the
 * compiled statement from a cache keyed by SQL text, while ExecScript, and Begin, Commit and
 * Rollback through it, hand plain text to SQLite. A failed Exec or ExecScript returns false and
 * leaves its message in m_error. The handle is opened without SQLite's own locking and cached
 * statements carry state between calls, so one thread at a time may use a connection.
 */
#include "tools/qvonline/SqliteConnection.h"

#include <sqlite3.h>

namespace qvonline {

std::unique_ptr<DbConnection> SqliteConnection::Open(const std::string& file, std::string& error)
{
    std::unique_ptr<SqliteConnection> conn(new SqliteConnection);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &conn->m_db, flags, nullptr) != SQLITE_OK) {
        // SQLite gives back a handle even when opening fails, unless memory ran out. The message
        // belongs to that handle, so it is copied before conn's destructor closes it.
        error = "cannot open " + file + ": " + (conn->m_db ? sqlite3_errmsg(conn->m_db) : "out of memory");
        return nullptr;
    }
    sqlite3_busy_timeout(conn->m_db, 5000);
    // foreign_keys and synchronous are settings of the connection, not of the file, so they are
    // made on each Open.
    if (!conn->ExecScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;")) {
        error = "cannot set up " + file + ": " + conn->m_error;
        return nullptr;
    }
    return conn;
}

SqliteConnection::~SqliteConnection()
{
    // Statements go first: sqlite3_close refuses to close a handle that still has unfinalized
    // ones.
    for (auto& entry : m_statements)
        sqlite3_finalize(entry.second);
    sqlite3_close(m_db);
}

void SqliteConnection::Fail()
{
    m_error = sqlite3_errmsg(m_db);
    // The low byte of an extended code is its primary code: a broken UNIQUE constraint gives 2067,
    // and 2067 & 0xff is 19, SQLITE_CONSTRAINT.
    m_conflict = (sqlite3_extended_errcode(m_db) & 0xff) == SQLITE_CONSTRAINT;
}

sqlite3_stmt* SqliteConnection::Prepared(const std::string& sql)
{
    auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return found->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
        Fail();
        return nullptr;
    }
    // Entries stay until the connection closes, so values belong in params; written into the text,
    // they would add a statement for each new value.
    m_statements.emplace(sql, stmt);
    return stmt;
}

bool SqliteConnection::Exec(const std::string& sql, const DbRow& params, DbRows* rows)
{
    m_conflict = false;
    sqlite3_stmt* stmt = Prepared(sql);
    if (!stmt)
        return false;
    sqlite3_reset(stmt);
    // A reset keeps the old bindings. Clearing them makes a parameter that params does not cover
    // NULL instead of the last call's value.
    sqlite3_clear_bindings(stmt);
    // $n names the n-th value wherever it stands in the statement.
    for (std::size_t i = 0; i < params.size(); ++i) {
        const std::string name = "$" + std::to_string(i + 1);
        const int index = sqlite3_bind_parameter_index(stmt, name.c_str());
        if (index == 0)
            continue;
        const DbValue& v = params[i];
        switch (v.kind) {
        case DbValue::Kind::Null: sqlite3_bind_null(stmt, index); break;
        case DbValue::Kind::Integer: sqlite3_bind_int64(stmt, index, v.integer); break;
        case DbValue::Kind::Text:
            // SQLITE_TRANSIENT has SQLite take its own copy, so the binding does not depend on how
            // long params lives.
            sqlite3_bind_text(stmt, index, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
            break;
        case DbValue::Kind::Blob:
            sqlite3_bind_blob(stmt, index, v.blob.data(), static_cast<int>(v.blob.size()), SQLITE_TRANSIENT);
            break;
        }
    }
    if (rows)
        rows->clear();
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            // The message is read before the reset, which readies the cached statement for its
            // next use. Rows gathered so far stay in the caller's list.
            Fail();
            sqlite3_reset(stmt);
            return false;
        }
        if (!rows)
            continue;
        DbRow row;
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: row.push_back(DbValue::Int(sqlite3_column_int64(stmt, c))); break;
            case SQLITE_TEXT:
                row.push_back(DbValue::Text(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                                        static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)))));
                break;
            case SQLITE_BLOB: {
                const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, c));
                row.push_back(DbValue::Blob(
                    std::vector<std::uint8_t>(data, data + sqlite3_column_bytes(stmt, c))));
                break;
            }
            // The fraction is cut off: 83.456 arrives as 83. A query that needs it has to scale
            // the column itself.
            case SQLITE_FLOAT: row.push_back(DbValue::Int(sqlite3_column_int64(stmt, c))); break;
            default: row.push_back(DbValue::Null()); break;
            }
        }
        rows->push_back(std::move(row));
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return true;
}

bool SqliteConnection::ExecScript(const std::string& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        m_error = message ? message : "unknown error";
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool SqliteConnection::Begin()
{
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not at the first write after some reads.
    return ExecScript("BEGIN IMMEDIATE");
}

bool SqliteConnection::Commit()
{
    return ExecScript("COMMIT");
}

void SqliteConnection::Rollback()
{
    ExecScript("ROLLBACK");
}

bool SqliteConnection::BackupTo(const std::string& file)
{
    sqlite3* target = nullptr;
    if (sqlite3_open(file.c_str(), &target) != SQLITE_OK) {
        m_error = target ? sqlite3_errmsg(target) : "out of memory";
        sqlite3_close(target);
        return false;
    }
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", m_db, "main");
    bool ok = backup != nullptr;
    if (backup) {
        // -1 copies all remaining pages in one step, so anything but SQLITE_DONE means the copy is
        // incomplete.
        ok = sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        sqlite3_backup_finish(backup);
    }
    if (!ok)
        m_error = sqlite3_errmsg(target);
    sqlite3_close(target);
    return ok;
}

} // namespace qvonline
