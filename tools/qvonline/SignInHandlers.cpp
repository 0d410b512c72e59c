/*
 * Signs the accounts on a console's ports in and out and checks pass codes. SignIn and Silent
 * parse their own request form and share Start, which runs StartOnce: Evaluate decides each port,
 * then a new console row and its token are made and Record writes the signed-in ports. Change runs
 * the same evaluation for a console that already has a token. CheckPassCode hands out a
 * short-lived unlock ticket, which Evaluate later uses up to admit an account with a pass code.
 */
#include "tools/qvonline/SignInHandlers.h"

#include "tools/qvonline/PassCodeLock.h"
#include "tools/qvonline/RequestReader.h"

#include <algorithm>

namespace qvonline {

namespace {

constexpr std::int64_t kTicketSeconds = 120;
// How long a console may stay silent and still count as live.
constexpr std::int64_t kLiveWindowSeconds = 120;

DbValue Id(std::uint64_t id)
{
    return DbValue::Int(static_cast<std::int64_t>(id));
}

} // namespace

// A port that is not signed in still gets an entry, with its result but with an empty name and
// zero flags.
nlohmann::json SignInHandlers::UsersJson(const std::vector<PortResult>& results)
{
    nlohmann::json users = nlohmann::json::array();
    for (const auto& r : results)
        users.push_back({{"port", r.port},
                         {"user_id", r.userId},
                         {"name", r.SignedIn() ? r.name : std::string()},
                         {"user_flags", r.SignedIn() ? r.userFlags : 0u},
                         {"result", r.result}});
    return users;
}

// The stricter of the service-wide minimum and the title's own row wins. With minTitleVersion 3
// and min_version 5, version 4 gets 426 and version 5 passes; a title without a row is held to 3.
bool SignInHandlers::TitleAllows(DbConnection& db, const SignInRequest& sign, HttpResponse& failure)
{
    std::int64_t minimum = m_core.Options().minTitleVersion;
    DbRows rows;
    if (!db.Exec("SELECT min_version FROM titles WHERE title_id = $1", {DbValue::Int(sign.titleId)}, &rows)) {
        failure = ServiceCore::DatabaseFailure(db);
        return false;
    }
    if (!rows.empty())
        minimum = std::max(minimum, rows[0][0].AsInt());
    if (static_cast<std::int64_t>(sign.titleVersion) < minimum) {
        nlohmann::json extra = nlohmann::json::object();
        if (!m_core.Options().updateUrl.empty())
            extra["update_url"] = m_core.Options().updateUrl;
        failure = ServiceCore::Error(426, "update_required", "title_version",
                                     "this game's version is older than the service accepts", extra);
        return false;
    }
    return true;
}

// A refused port is a result, not a failure: it is pushed as it stands and the loop goes on. False
// ends the whole request, on a database error or on a silent sign-in of an account with a pass
// code. Tickets are used up and devices stamped here, so callers run it inside a transaction.
bool SignInHandlers::Evaluate(DbConnection& db, const SignInRequest& sign, Kind kind,
                              const std::vector<std::uint64_t>& already, std::vector<PortResult>& results,
                              HttpResponse& failure)
{
    const std::int64_t now = ServiceCore::Now();
    results.clear();
    // Account holders first: a guest is let in only beside its holder.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& entry : sign.ports) {
            // Pass 0 takes entries with guest 0 and pass 1 the rest, so the holders have been
            // judged before the first guest is, whatever the port order.
            if ((entry.guest != 0) != (pass == 1))
                continue;
            PortResult r;
            r.port = entry.port;
            r.userId = entry.userId;
            r.guest = entry.guest;
            const Bytes deviceHash = Secrets::Sha256(entry.credential);
            DbRows rows;
            if (!db.Exec("SELECT u.user_id, u.name, u.flags, u.passcode_hash FROM devices d JOIN users u ON "
                         "u.user_id = d.user_id WHERE d.credential_hash = $1",
                         {DbValue::Blob(deviceHash)}, &rows)) {
                failure = ServiceCore::DatabaseFailure(db);
                return false;
            }
            if (rows.empty() || rows[0][0].AsId() != entry.userId) {
                results.push_back(r);
                continue;
            }
            const std::int64_t flags = rows[0][2].AsInt();
            r.name = rows[0][1].text;
            r.hasPassCode = !rows[0][3].IsNull();
            r.userFlags = entry.guest | static_cast<std::uint32_t>(flags & ServiceCore::kFlagVoiceBarred);
            // A guest is tied to its holder by sending the same user id, and that holder must have
            // come out of pass 0 as signed in. Guests are not asked for a ticket.
            if (entry.guest != 0) {
                const bool holder = std::any_of(results.begin(), results.end(), [&](const PortResult& h) {
                    return h.guest == 0 && h.userId == entry.userId && h.SignedIn();
                });
                if (!holder) {
                    results.push_back(r);
                    continue;
                }
            } else if (r.hasPassCode) {
                if (kind == Kind::Silent) {
                    failure = ServiceCore::Error(403, "pass_code_required", "user_id",
                                                 "an account with a pass code is never signed in automatically");
                    return false;
                }
                // On a change, an account that is already a holder on this console keeps its place
                // without a new ticket. The sign-in path passes an empty list, so there each
                // holder with a pass code needs one.
                const bool here = std::find(already.begin(), already.end(), entry.userId) != already.end();
                if (!here) {
                    // The ticket is spent whatever follows.
                    DbRows spent;
                    // One statement both tests and deletes, so of two requests with the same
                    // ticket only one gets the row back. Ticket, user and device must all match.
                    // Without a ticket the query is skipped, spent stays empty and the port is
                    // refused.
                    if (!entry.unlockTicket.empty() &&
                        !db.Exec("DELETE FROM unlock_tickets WHERE ticket_hash = $1 AND user_id = $2 AND "
                                 "device_hash = $3 AND expires_at >= $4 RETURNING user_id",
                                 {DbValue::Blob(Secrets::Sha256(entry.unlockTicket)), Id(entry.userId),
                                  DbValue::Blob(deviceHash), DbValue::Int(now)},
                                 &spent)) {
                        failure = ServiceCore::DatabaseFailure(db);
                        return false;
                    }
                    if (spent.empty()) {
                        results.push_back(r);
                        continue;
                    }
                }
            }
            // Comes after the credential and pass code checks, so an account that fails those does
            // not show that it needs management.
            if (flags & ServiceCore::kFlagNeedsManagement) {
                r.result = ServiceCore::kNeedsManagement;
                results.push_back(r);
                continue;
            }
            r.result = ServiceCore::kSignedIn;
            if (entry.guest == 0) {
                if (!db.Exec("SELECT COUNT(*) FROM messages WHERE user_id = $1 AND read_at IS NULL", {Id(r.userId)},
                             &rows)) {
                    failure = ServiceCore::DatabaseFailure(db);
                    return false;
                }
                if (!rows.empty() && rows[0][0].AsInt() > 0)
                    r.result = ServiceCore::kMessageWaiting;
                db.Exec("UPDATE devices SET last_used_at = $2 WHERE credential_hash = $1",
                        {DbValue::Blob(deviceHash), DbValue::Int(now)});
            }
            results.push_back(r);
        }
    }
    // The two passes can put ports out of order: a guest on port 0 with its holder on port 1 is
    // pushed as 1, 0. Sorting restores port order for the reply.
    std::sort(results.begin(), results.end(), [](const PortResult& a, const PortResult& b) { return a.port < b.port; });
    return true;
}

// Writes one signins row per signed-in port. An account may be the holder on one console at a
// time, so another console where it is the holder is ended first. Needs the caller's transaction,
// so that ending the old console and adding the new row succeed or fail together.
bool SignInHandlers::Record(DbConnection& db, const Bytes& tokenHash, const std::vector<PortResult>& results)
{
    for (const auto& r : results) {
        if (!r.SignedIn())
            continue;
        if (r.guest == 0) {
            DbRows rows;
            if (!db.Exec("SELECT token_hash FROM signins WHERE user_id = $1 AND guest = 0", {Id(r.userId)}, &rows))
                return false;
            for (const auto& row : rows)
                if (!Secrets::Same(row[0].blob, tokenHash) && !m_core.EndConsole(db, row[0].blob))
                    return false;
        }
        if (!db.Exec("INSERT INTO signins (token_hash, port, user_id, guest) VALUES ($1, $2, $3, $4)",
                     {DbValue::Blob(tokenHash), DbValue::Int(r.port), Id(r.userId), DbValue::Int(r.guest)}))
            return false;
    }
    return true;
}

HttpResponse SignInHandlers::Start(const HttpRequest& request, const SignInRequest& sign, Kind kind)
{
    HttpResponse failure;
    if (!m_core.LimitSignIn(request, failure))
        return failure;
    auto db = m_core.Db().Borrow();
    if (!db)
        return ServiceCore::Unreachable();
    if (!TitleAllows(*db, sign, failure))
        return failure;
    // Two processes signing the same holder in at once meet at the one-holder
    // index: the later one tries again, and then moves the holder over.
    bool conflict = false;
    // The second try opens a transaction of its own and evaluates the ports again, so it starts
    // from the state the other process left. StartOnce resets conflict; a second conflict is not
    // retried, and its database failure is returned.
    HttpResponse answer = StartOnce(request, sign, kind, *db, conflict);
    if (conflict)
        answer = StartOnce(request, sign, kind, *db, conflict);
    return answer;
}

HttpResponse SignInHandlers::StartOnce(const HttpRequest& request, const SignInRequest& sign, Kind kind,
                                       DbConnection& connection, bool& conflict)
{
    DbConnection* db = &connection;
    conflict = false;
    HttpResponse failure;
    DbTransaction transaction(*db);
    if (!transaction.Started())
        return ServiceCore::DatabaseFailure(*db);
    std::vector<PortResult> results;
    if (!Evaluate(*db, sign, kind, {}, results, failure))
        return failure;
    const bool anyone = std::any_of(results.begin(), results.end(), [](const PortResult& r) { return r.SignedIn(); });
    const bool management = std::any_of(results.begin(), results.end(),
                                        [](const PortResult& r) { return r.result == ServiceCore::kNeedsManagement; });
    nlohmann::json answer = {{"token", ""},
                             {"expires_in_s", m_core.Options().tokenLifetimeSeconds},
                             {"poll_interval_ms", m_core.Options().pollIntervalMs},
                             {"users", UsersJson(results)}};
    // With nobody signed in, no console row is made. If an account needs management, the answer is
    // 200 with an empty token, so the client can still read the result of each port; otherwise it
    // is 401 with the same list.
    if (!anyone) {
        // Spent tickets stay spent only for ports that signed in.
        if (management && transaction.Commit())
            return ServiceCore::Json(200, answer);
        return ServiceCore::Error(401, "invalid_user", "ports", "no account could be signed in",
                                  {{"users", UsersJson(results)}});
    }
    const std::int64_t now = ServiceCore::Now();
    if (m_core.Options().maxConsoles > 0) {
        DbRows rows;
        // A console counts while it is heard from: every request slides its
        // expiry to a full lifetime (written at most once a minute), so one
        // silent for two minutes - crashed, or killed without signing out -
        // no longer holds a place until its token runs out.
        const std::int64_t lifetime = m_core.Options().tokenLifetimeSeconds;
        // Expiry stands in for the time last heard. With a lifetime of 86400 the limit is now +
        // 86280: an expiry slid 100 seconds ago is now + 86300 and counts, one slid 200 seconds
        // ago is now + 86200 and does not. A lifetime of 120 or less leaves only the plain expiry
        // test.
        const std::int64_t heardSince = lifetime > kLiveWindowSeconds ? now + lifetime - kLiveWindowSeconds : now;
        if (!db->Exec("SELECT COUNT(*) FROM consoles WHERE state = 0 AND expires_at > $1", {DbValue::Int(heardSince)},
                      &rows))
            return ServiceCore::DatabaseFailure(*db);
        if (rows[0][0].AsInt() >= m_core.Options().maxConsoles)
            return ServiceCore::Error(503, "busy", "", "the service has as many consoles as it takes; try later");
    }
    // The client gets the token itself, while the table holds its SHA-256 hash. That hash is the
    // key that links consoles, signins and game_sessions.
    const Bytes token = Secrets::Random(Secrets::kSecretBytes);
    const Bytes tokenHash = Secrets::Sha256(token);
    const Bytes address = {static_cast<std::uint8_t>(request.clientAddress >> 24),
                           static_cast<std::uint8_t>(request.clientAddress >> 16),
                           static_cast<std::uint8_t>(request.clientAddress >> 8),
                           static_cast<std::uint8_t>(request.clientAddress)};
    if (!db->Exec("INSERT INTO consoles (token_hash, title_id, address, created_at, expires_at, state) VALUES ($1, $2, "
                  "$3, $4, $5, 0)",
                  {DbValue::Blob(tokenHash), DbValue::Int(sign.titleId), DbValue::Blob(address), DbValue::Int(now),
                   DbValue::Int(now + m_core.Options().tokenLifetimeSeconds)}) ||
        !Record(*db, tokenHash, results) || !transaction.Commit()) {
        conflict = db->LastWasConflict();
        return ServiceCore::DatabaseFailure(*db);
    }
    answer["token"] = Secrets::Hex(token);
    // High byte first, so 0x7F000001 reads 127.0.0.1.
    answer["console_address"] = std::to_string(request.clientAddress >> 24) + "." +
                                std::to_string(request.clientAddress >> 16 & 255) + "." +
                                std::to_string(request.clientAddress >> 8 & 255) + "." +
                                std::to_string(request.clientAddress & 255);
    return ServiceCore::Json(200, answer);
}

HttpResponse SignInHandlers::SignIn(const HttpRequest& request)
{
    SignInRequest sign;
    ReadError error;
    if (!RequestReader::SignIn(request.body, sign, error))
        return ServiceCore::BadRequest(error);
    return Start(request, sign, Kind::Full);
}

HttpResponse SignInHandlers::Silent(const HttpRequest& request)
{
    SignInRequest sign;
    ReadError error;
    if (!RequestReader::SilentSignIn(request.body, sign, error))
        return ServiceCore::BadRequest(error);
    return Start(request, sign, Kind::Silent);
}

// Replaces the whole set of users on a console that keeps its token: the old rows are deleted and
// only the evaluated ports written, so a port left out of the request is signed out.
HttpResponse SignInHandlers::Change(const HttpRequest& request)
{
    SignInRequest sign;
    ReadError error;
    if (!RequestReader::Change(request.body, sign, error))
        return ServiceCore::BadRequest(error);
    auto db = m_core.Db().Borrow();
    if (!db)
        return ServiceCore::Unreachable();
    ConsoleRef console;
    HttpResponse failure;
    if (!m_core.Console(request, *db, console, failure))
        return failure;
    std::vector<std::uint64_t> already;
    for (const auto& user : console.users)
        if (user.guest == 0)
            already.push_back(user.userId);
    // At most two attempts. The transaction is local to the loop body, so the first one ends
    // before the second begins, and the ports are evaluated again.
    for (int attempt = 0;; ++attempt) {
        DbTransaction transaction(*db);
        std::vector<PortResult> results;
        if (!transaction.Started())
            return ServiceCore::DatabaseFailure(*db);
        if (!Evaluate(*db, sign, Kind::Change, already, results, failure))
            return failure;
        if (db->Exec("DELETE FROM signins WHERE token_hash = $1", {DbValue::Blob(console.tokenHash)}) &&
            Record(*db, console.tokenHash, results) && transaction.Commit())
            return ServiceCore::Json(200, {{"users", UsersJson(results)}, {"changed", true}});
        // As at sign-in: a holder another process took at the same moment.
        if (attempt > 0 || !db->LastWasConflict())
            return ServiceCore::DatabaseFailure(*db);
    }
}

HttpResponse SignInHandlers::SignOut(const HttpRequest& request)
{
    auto db = m_core.Db().Borrow();
    if (!db)
        return ServiceCore::Unreachable();
    ConsoleRef console;
    HttpResponse failure;
    // A 409 from Console does not stop a sign-out: if the token hash is known, the console row is
    // still deleted and the reply is 204. The 409 is returned only when the hash is empty or the
    // delete fails.
    if (!m_core.Console(request, *db, console, failure) && failure.status != 409)
        return failure;
    if (console.tokenHash.empty() ||
        !db->Exec("DELETE FROM consoles WHERE token_hash = $1", {DbValue::Blob(console.tokenHash)}))
        return failure.status == 409 ? failure : ServiceCore::DatabaseFailure(*db);
    return ServiceCore::NoContent();
}

// A known account gets none, locked, wrong or match, each with status 200, and only match carries
// a ticket. The rate limit is applied before any database work.
HttpResponse SignInHandlers::CheckPassCode(const HttpRequest& request)
{
    PassCodeRequest check;
    ReadError error;
    if (!RequestReader::CheckPassCode(request.body, check, error))
        return ServiceCore::BadRequest(error);
    HttpResponse limited;
    if (!m_core.LimitSignIn(request, limited))
        return limited;
    auto db = m_core.Db().Borrow();
    if (!db)
        return ServiceCore::Unreachable();
    const Bytes deviceHash = Secrets::Sha256(check.account.credential);
    DbRows rows;
    if (!db->Exec("SELECT u.user_id, u.passcode_hash, u.passcode_locked_until FROM devices d JOIN users u ON "
                  "u.user_id = d.user_id WHERE d.credential_hash = $1",
                  {DbValue::Blob(deviceHash)}, &rows))
        return ServiceCore::DatabaseFailure(*db);
    if (rows.empty() || rows[0][0].AsId() != check.account.userId)
        return ServiceCore::Error(401, "unauthorized", "credential", "the account or its device credential is not known");
    if (rows[0][1].IsNull())
        return ServiceCore::Json(200, {{"result", "none"}});
    const std::int64_t now = ServiceCore::Now();
    // Never tells the client to wait less than 1 second, even if the lock runs out at that moment.
    auto locked = [](std::int64_t seconds) {
        return ServiceCore::Json(200, {{"result", "locked"}, {"retry_after_s", std::max<std::int64_t>(1, seconds)}});
    };
    if (rows[0][2].AsInt() > now)
        return locked(rows[0][2].AsInt() - now);
    const std::string stored = rows[0][1].text;
    // The slow hash runs outside any transaction.
    const bool match = m_core.Keys().VerifyPassCode(check.account.userId, check.presses, stored);
    // The entered code is not needed after the check, so it is wiped from the request.
    check.presses.fill(0);
    if (match) {
        DbTransaction transaction(*db);
        if (!transaction.Started())
            return ServiceCore::DatabaseFailure(*db);
        // Only while unlocked: a lock another process set meanwhile holds.
        if (!db->Exec("UPDATE users SET passcode_failures = 0 WHERE user_id = $1 AND passcode_locked_until <= $2 "
                      "RETURNING user_id",
                      {Id(check.account.userId), DbValue::Int(now)}, &rows))
            return ServiceCore::DatabaseFailure(*db);
        // The UPDATE tests the lock as well as resetting the count. now was read before the slow
        // hash, so a lock set during the hash ends later than now, no row comes back, and even a
        // right code is answered as locked.
        if (rows.empty()) {
            db->Exec("SELECT passcode_locked_until FROM users WHERE user_id = $1", {Id(check.account.userId)}, &rows);
            return locked(rows.empty() ? PassCodeLock::kFirstLockSeconds : rows[0][0].AsInt() - now);
        }
        // Stored as a hash and bound to this user and device, the same pair that Evaluate asks
        // for. The 120 seconds count from now, read before the hash ran: with now at 1000 the
        // ticket is accepted up to and including 1120.
        const Bytes ticket = Secrets::Random(Secrets::kSecretBytes);
        if (!db->Exec("INSERT INTO unlock_tickets (ticket_hash, user_id, device_hash, expires_at) VALUES ($1, $2, $3, "
                      "$4)",
                      {DbValue::Blob(Secrets::Sha256(ticket)), Id(check.account.userId), DbValue::Blob(deviceHash),
                       DbValue::Int(now + kTicketSeconds)}) ||
            !transaction.Commit())
            return ServiceCore::DatabaseFailure(*db);
        return ServiceCore::Json(200,
                                 {{"result", "match"}, {"unlock_ticket", Secrets::Hex(ticket)}, {"expires_in_s", kTicketSeconds}});
    }
    std::int64_t lockedFor = 0;
    std::int64_t triesLeft = 0;
    if (!PassCodeLock::CountWrongTry(*db, check.account.userId, now, lockedFor, triesLeft))
        return ServiceCore::DatabaseFailure(*db);
    // A nonzero value means the account is locked, and that takes the place of the wrong answer
    // with its count of tries left.
    if (lockedFor != 0)
        return locked(lockedFor);
    return ServiceCore::Json(200, {{"result", "wrong"}, {"tries_left", triesLeft}});
}

} // namespace qvonline
