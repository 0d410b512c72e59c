/*
 * Carries the steps that request handlers share: limiting, identifying the caller, forming replies
 * and recording events. A check returns true to go on, or false with failure filled with the reply
 * to send, so a handler can return it directly. Console turns a bearer token into its digest and
 * uses that for the rate limit, the console's row and its sign-ins. EndConsole sets the state that
 * Console later reports as a 409, and Sweep removes the rows once their time has passed.
 * EndConsole and AddEvent run several statements without opening a transaction, so the caller must
 * hold one.
 */
#include "tools/qvonline/ServiceCore.h"

#include <chrono>
#include <ctime>
#include <cstdio>

namespace qvonline {

// The database, secrets and options are kept by reference and must outlive this object. rateLimits
// is read only here, while the lifetimes in the options are read at each use.
ServiceCore::ServiceCore(Database& database, Secrets& secrets, const ServiceOptions& options)
    : m_database(database), m_secrets(secrets), m_options(options), m_signInLimit(10.0 / 60.0, 10.0),
      m_creationLimit(5.0 / 3600.0, 5.0), m_consoleLimit(20.0, 50.0)
{
    if (!options.rateLimits) {
        m_signInLimit.Disable();
        m_creationLimit.Disable();
        m_consoleLimit.Disable();
    }
}

std::int64_t ServiceCore::Now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

HttpResponse ServiceCore::Json(int status, const nlohmann::json& body)
{
    HttpResponse response;
    response.status = status;
    // Invalid UTF-8 is replaced instead of making dump throw, so a bad string from a row cannot
    // turn a reply into an exception.
    response.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return response;
}

HttpResponse ServiceCore::NoContent()
{
    HttpResponse response;
    response.status = 204;
    return response;
}

HttpResponse ServiceCore::Error(int status, const std::string& word, const std::string& field,
                                const std::string& message, nlohmann::json extra)
{
    // extra is a copy, and the three fixed keys are written last, so they win over the same names
    // in it.
    extra["error"] = word;
    extra["field"] = field;
    extra["message"] = message;
    return Json(status, extra);
}

HttpResponse ServiceCore::TooMany(const std::string& message, std::int64_t retryAfterMs)
{
    HttpResponse answer = Error(429, "rate_limited", "", message, {{"retry_after_ms", retryAfterMs}});
    // Rounds up, since the header counts whole seconds: 1500 ms gives 2 and 2000 ms also gives 2.
    // Rounding down would invite a retry that is still too early.
    answer.retry_after_s = static_cast<long>((retryAfterMs + 999) / 1000);
    return answer;
}

HttpResponse ServiceCore::BadRequest(const ReadError& error)
{
    return Error(400, "bad_request", error.field, error.message);
}

// A message without a newline is printed whole, because find then gives npos. The client gets a
// fixed text, and the database's own words go to stderr only.
HttpResponse ServiceCore::DatabaseFailure(DbConnection& db)
{
    // The first line only: PostgreSQL's details quote key values.
    std::string line = db.LastError().substr(0, db.LastError().find('\n'));
    std::fprintf(stderr, "qvonline: database error: %s\n", line.c_str());
    return Error(500, "internal", "", "the service's database failed; try again");
}

HttpResponse ServiceCore::Unreachable()
{
    return Error(503, "busy", "", "the service's database cannot be reached");
}

// Sign-ins and account creations use this same key but separate limiters, so neither uses up the
// other's allowance.
std::string ServiceCore::AddressKey(const HttpRequest& request)
{
    return std::to_string(request.clientAddress);
}

bool ServiceCore::Take(RateLimiter& limiter, const std::string& key, const char* refusal, HttpResponse& failure)
{
    std::int64_t retry = 0;
    if (limiter.Take(key, retry))
        return true;
    failure = TooMany(refusal, retry);
    return false;
}

bool ServiceCore::LimitSignIn(const HttpRequest& request, HttpResponse& failure)
{
    return Take(m_signInLimit, AddressKey(request), "too many sign-in requests from this address", failure);
}

bool ServiceCore::LimitAccountCreation(const HttpRequest& request, HttpResponse& failure)
{
    return Take(m_creationLimit, AddressKey(request), "too many accounts created from this address", failure);
}

bool ServiceCore::Take(DbConnection& db, const AccountLimit& limit, std::uint64_t userId, const char* refusal,
                       HttpResponse& failure)
{
    // Wall-clock time, because the allowance lives in the database, where other processes and
    // Sweep compare it with their own clocks.
    const std::int64_t nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    bool allowed = false;
    std::int64_t retry = 0;
    // False here means the query failed and gives a 500, while a spent allowance comes back
    // through allowed and gives a 429.
    if (!limit.Take(db, userId, nowMs, allowed, retry)) {
        failure = DatabaseFailure(db);
        return false;
    }
    if (!allowed)
        failure = TooMany(refusal, retry);
    return allowed;
}

bool ServiceCore::LimitFriendRequest(DbConnection& db, std::uint64_t userId, HttpResponse& failure)
{
    return Take(db, AccountLimit::kFriendRequests, userId, "too many friend requests from this account", failure);
}

bool ServiceCore::LimitFeedback(DbConnection& db, std::uint64_t userId, HttpResponse& failure)
{
    return Take(db, AccountLimit::kFeedback, userId, "too many feedback reports from this account", failure);
}

// Expects a fresh ConsoleRef, since users are appended and address is set only from a 4-byte
// value. The expiry is rewritten once it has fallen more than 60 seconds behind a full lifetime:
// with 3600 seconds, when less than 3540 remain. The result of that update is ignored, so a failed
// renewal does not fail the request.
bool ServiceCore::Console(const HttpRequest& request, DbConnection& db, ConsoleRef& console, HttpResponse& failure)
{
    static const std::string prefix = "Bearer ";
    Bytes token;
    // rfind with position 0 matches only at the very start. The rest must be 64 hex digits, for 32
    // bytes.
    if (request.authorization.rfind(prefix, 0) != 0 ||
        !Secrets::FromHex(request.authorization.substr(prefix.size()), Secrets::kSecretBytes, token)) {
        failure = Error(401, "unauthorized", "authorization", "a console token is required (Bearer)");
        return false;
    }
    console.tokenHash = Secrets::Sha256(token);
    // Comes before the first query, so a console over its limit costs the database nothing.
    // Hashing the decoded bytes puts upper and lower case spellings of a token in one bucket.
    if (!Take(m_consoleLimit, Secrets::Hex(console.tokenHash), "too many requests from this console", failure))
        return false;
    const std::int64_t now = Now();
    DbRows rows;
    if (!db.Exec("SELECT title_id, address, expires_at, state FROM consoles WHERE token_hash = $1",
                 {DbValue::Blob(console.tokenHash)}, &rows)) {
        failure = DatabaseFailure(db);
        return false;
    }
    // Expiry is tested here because an expired row stays until Sweep runs. A token expiring at
    // this very second is already refused.
    if (rows.empty() || rows[0][2].AsInt() <= now) {
        failure = Error(401, "unauthorized", "authorization", "the console token is unknown or expired");
        return false;
    }
    if (rows[0][3].AsInt() != 0) {
        failure = Error(409, "signed_in_elsewhere", "authorization",
                        "an account of this console signed in on another console");
        return false;
    }
    console.titleId = static_cast<std::uint32_t>(rows[0][0].AsInt());
    if (rows[0][1].blob.size() == 4) {
        const auto& a = rows[0][1].blob;
        console.address = std::uint32_t(a[0]) << 24 | std::uint32_t(a[1]) << 16 | std::uint32_t(a[2]) << 8 | a[3];
    }
    // Sliding expiry, written at most once a minute per console.
    if (rows[0][2].AsInt() < now + m_options.tokenLifetimeSeconds - 60)
        db.Exec("UPDATE consoles SET expires_at = $2 WHERE token_hash = $1",
                {DbValue::Blob(console.tokenHash), DbValue::Int(now + m_options.tokenLifetimeSeconds)});
    // Reuses rows, so whatever is needed from the console's row must be read before this point.
    if (!db.Exec("SELECT port, user_id, guest FROM signins WHERE token_hash = $1 ORDER BY port",
                 {DbValue::Blob(console.tokenHash)}, &rows)) {
        failure = DatabaseFailure(db);
        return false;
    }
    for (const auto& row : rows)
        console.users.push_back({static_cast<std::uint8_t>(row[0].AsInt()), row[1].AsId(),
                                 static_cast<std::uint8_t>(row[2].AsInt())});
    return true;
}

bool ServiceCore::Device(DbConnection& db, const AccountAuth& account, HttpResponse& failure)
{
    DbRows rows;
    if (!db.Exec("SELECT user_id FROM devices WHERE credential_hash = $1",
                 {DbValue::Blob(Secrets::Sha256(account.credential))}, &rows)) {
        failure = DatabaseFailure(db);
        return false;
    }
    // The credential finds the row and the claimed user id must then match it, so one account's
    // credential does not serve for another. Both failures get the same reply, which does not tell
    // them apart.
    if (rows.empty() || rows[0][0].AsId() != account.userId) {
        failure = Error(401, "unauthorized", "credential", "the account or its device credential is not known");
        return false;
    }
    return true;
}

// Stops at the first statement that fails, leaving the earlier ones to the caller's rollback. The
// console's row is kept so that its token can still be answered, and its expiry no longer slides
// because Console returns before renewing it.
bool ServiceCore::EndConsole(DbConnection& db, const Bytes& tokenHash)
{
    return db.Exec("DELETE FROM game_sessions WHERE host_token = $1", {DbValue::Blob(tokenHash)}) &&
           db.Exec("DELETE FROM signins WHERE token_hash = $1", {DbValue::Blob(tokenHash)}) &&
           db.Exec("UPDATE consoles SET state = 1 WHERE token_hash = $1", {DbValue::Blob(tokenHash)});
}

bool ServiceCore::AddEvent(DbConnection& db, std::uint64_t userId, int kind, const nlohmann::json& data)
{
    DbRows rows;
    // Raising and reading the counter in one statement locks the user's row until the transaction
    // ends, so a second writer waits and numbers follow commit order. A counter at 7 gives this
    // event 8. An unknown user returns no row, and nothing is inserted.
    if (!db.Exec("UPDATE users SET event_counter = event_counter + 1 WHERE user_id = $1 RETURNING event_counter",
                 {DbValue::Int(static_cast<std::int64_t>(userId))}, &rows) ||
        rows.empty())
        return false;
    return db.Exec("INSERT INTO events (user_id, seq, kind, payload, created_at) VALUES ($1, $2, $3, $4, $5)",
                   {DbValue::Int(static_cast<std::int64_t>(userId)), rows[0][0], DbValue::Int(kind),
                    DbValue::Text(data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)),
                    DbValue::Int(Now())});
}

// Results are ignored: rows that a failed statement leaves behind are picked up by the next run.
void ServiceCore::Sweep(DbConnection& db)
{
    const std::int64_t now = Now();
    db.Exec("DELETE FROM game_sessions WHERE refreshed_at < $1", {DbValue::Int(now - m_options.sessionExpirySeconds)});
    db.Exec("DELETE FROM consoles WHERE expires_at < $1", {DbValue::Int(now)});
    db.Exec("DELETE FROM unlock_tickets WHERE expires_at < $1", {DbValue::Int(now)});
    // Events go after a day (86400 seconds), whether or not they were fetched.
    db.Exec("DELETE FROM events WHERE created_at < $1", {DbValue::Int(now - 86400)});
    // An allowance whole again is the same as no row.
    db.Exec("DELETE FROM account_limits WHERE whole_at_ms < $1", {DbValue::Int(now * 1000)});
}

} // namespace qvonline
