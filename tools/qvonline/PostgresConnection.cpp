/*
 * Runs the service's SQL on PostgreSQL behind the DbConnection interface. Exec sends one statement
 * with bound parameters and turns the result into DbValue rows, while ExecScript sends plain text
 * and also carries the transaction commands. Both leave their message in m_error on failure, but
 * only Exec sets or resets m_conflict. Results belong to libpq, so everything needed from them is
 * copied out before PQclear.
 */
#include "tools/qvonline/PostgresConnection.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <regex>

namespace qvonline {

namespace {

constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;

// Replaces libpq's default of printing notices to stderr; CREATE TABLE IF NOT EXISTS on an
// existing table raises one, for example.
void IgnoreNotice(void*, const char*) {}

} // namespace

std::unique_ptr<DbConnection> PostgresConnection::Open(const std::string& conninfo, std::string& error)
{
    std::unique_ptr<PostgresConnection> conn(new PostgresConnection);
    conn->m_conn = PQconnectdb(conninfo.c_str());
    // A failed connection attempt still yields an object that must be freed; conn's destructor
    // does that on the early return.
    if (!conn->m_conn || PQstatus(conn->m_conn) != CONNECTION_OK) {
        error = conn->m_conn ? PQerrorMessage(conn->m_conn) : "out of memory";
        while (!error.empty() && error.back() == '\n')
            error.pop_back();
        return nullptr;
    }
    PQsetNoticeProcessor(conn->m_conn, IgnoreNotice, nullptr);
    return conn;
}

PostgresConnection::~PostgresConnection()
{
    PQfinish(m_conn);
}

bool PostgresConnection::Broken() const
{
    // Reports the state libpq last saw and sends nothing, so a lost link shows only after a call
    // has run into it.
    return PQstatus(m_conn) != CONNECTION_OK;
}

bool PostgresConnection::Exec(const std::string& sql, const DbRow& params, DbRows* rows)
{
    m_conflict = false;
    // Sized once up front: values points into these strings, which must neither move nor die
    // before PQexecParams returns.
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size());
    std::vector<int> lengths(params.size());
    std::vector<int> formats(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        const DbValue& v = params[i];
        switch (v.kind) {
        case DbValue::Kind::Null: values[i] = nullptr; break;
        case DbValue::Kind::Integer:
            texts[i] = std::to_string(v.integer);
            values[i] = texts[i].c_str();
            break;
        case DbValue::Kind::Text: values[i] = v.text.c_str(); break;
        case DbValue::Kind::Blob:
            values[i] = reinterpret_cast<const char*>(v.blob.data());
            lengths[i] = static_cast<int>(v.blob.size());
            formats[i] = 1;
            break;
        }
    }
    // With no parameter types given, the server infers them from the statement. The last 0 asks
    // for results as text.
    PGresult* result = PQexecParams(m_conn, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                                    lengths.data(), formats.data(), 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        m_error = PQresultErrorMessage(result);
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        // 23505 is the SQLSTATE for a unique violation. state points into result, so it is
        // compared before the clear.
        m_conflict = state && std::strcmp(state, "23505") == 0;
        PQclear(result);
        return false;
    }
    if (rows) {
        rows->clear();
        const int count = PQntuples(result);
        const int columns = PQnfields(result);
        for (int r = 0; r < count; ++r) {
            DbRow row;
            for (int c = 0; c < columns; ++c) {
                // Must come first, because PQgetvalue gives an empty string for NULL as well.
                if (PQgetisnull(result, r, c)) {
                    row.push_back(DbValue::Null());
                    continue;
                }
                const char* text = PQgetvalue(result, r, c);
                switch (PQftype(result, c)) {
                case kInt8Oid:
                case kInt4Oid:
                case kInt2Oid: row.push_back(DbValue::Int(std::strtoll(text, nullptr, 10))); break;
                case kByteaOid: {
                    std::size_t size = 0;
                    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
                    row.push_back(DbValue::Blob(std::vector<std::uint8_t>(bytes, bytes + size)));
                    PQfreemem(bytes);
                    break;
                }
                // Other types arrive as their text, even numeric ones: a REAL column or a SUM over
                // BIGINT comes back as Text, not Integer.
                default: row.push_back(DbValue::Text(text)); break;
                }
            }
            rows->push_back(std::move(row));
        }
    }
    PQclear(result);
    return true;
}

bool PostgresConnection::ExecScript(const std::string& sql)
{
    // PQexec accepts several statements separated by semicolons, which PQexecParams does not; the
    // schema scripts need that.
    PGresult* result = PQexec(m_conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok)
        m_error = PQresultErrorMessage(result);
    PQclear(result);
    return ok;
}

bool PostgresConnection::Begin()
{
    return ExecScript("BEGIN");
}

bool PostgresConnection::Commit()
{
    return ExecScript("COMMIT");
}

void PostgresConnection::Rollback()
{
    ExecScript("ROLLBACK");
}

std::string PostgresConnection::SchemaSpelling(const std::string& sqliteSchema) const
{
    // PostgreSQL's INTEGER has 32 bits where SQLite's holds 64, hence BIGINT. The match is by
    // whole word and upper case only, so schema scripts must spell both types in capitals.
    std::string text = std::regex_replace(sqliteSchema, std::regex("\\bINTEGER\\b"), "BIGINT");
    return std::regex_replace(text, std::regex("\\bBLOB\\b"), "BYTEA");
}

} // namespace qvonline
