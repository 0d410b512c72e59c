/*
 * Answers the account requests of the online service over its database. A handler first has
 * RequestReader parse the request, then borrows a connection, and returns at the first step that
 * fails with the reply for that failure. Create and Link hand out a new device credential; the
 * other three take one and have ServiceCore's Device accept it before they touch the account's
 * rows. Secrets go into the database as digests, so the raw values exist just in the reply that
 * carries them. MakeAccount and NameKey are static because the admin commands share them, which
 * keeps both ways of adding a user on the same rules.
 */
#include "tools/qvonline/AccountHandlers.h"

#include "tools/qvonline/PassCodeLock.h"
#include "tools/qvonline/RequestReader.h"

#include <algorithm>
#include <cctype>

namespace qvonline {

namespace {

// The database binds signed 64-bit integers, so an id with its top bit set is bound as a negative
// number with the same bits. Ids must be read back with AsId and not printed from AsInt.
DbValue Id(std::uint64_t id)
{
    return DbValue::Int(static_cast<std::int64_t>(id));
}

} // namespace

// Folds a name to the form that name_key holds, so "Ann Lee" and "ANN LEE" are one account.
// Lookups and inserts must both go through it. The lambda takes an unsigned char because
// std::tolower is undefined for negative values, which bytes from 0x80 up are where char is
// signed.
std::string AccountHandlers::NameKey(const std::string& name)
{
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key;
}

// The two inserts share one transaction, so there is no user without a first device. The three
// results are filled in before the inserts run: after a false return they may hold values that
// were never stored, and just the failure reply may be used.
bool AccountHandlers::MakeAccount(ServiceCore& core, DbConnection& db, const std::string& name, std::uint64_t& userId,
                                  Bytes& credential, Bytes& recoveryCode, HttpResponse& failure)
{
    DbTransaction transaction(db);
    if (!transaction.Started()) {
        failure = ServiceCore::DatabaseFailure(db);
        return false;
    }
    DbRows rows;
    // Catches the usual case of a taken name early. It can't settle a race, since two calls may
    // both find no row here; the conflict test after the inserts covers that.
    if (!db.Exec("SELECT user_id FROM users WHERE name_key = $1", {DbValue::Text(NameKey(name))}, &rows)) {
        failure = ServiceCore::DatabaseFailure(db);
        return false;
    }
    if (!rows.empty()) {
        failure = ServiceCore::Error(409, "name_taken", "name", "an account of that name exists");
        return false;
    }
    userId = Secrets::RandomUserId();
    credential = Secrets::Random(Secrets::kSecretBytes);
    recoveryCode = Secrets::Random(Secrets::kSecretBytes);
    const std::int64_t now = ServiceCore::Now();
    // $3 is bound twice in the device insert, so a new device starts with last_used_at equal to
    // created_at.
    if (!db.Exec("INSERT INTO users (user_id, name, name_key, recovery_hash, created_at) VALUES ($1, $2, $3, $4, $5)",
                 {Id(userId), DbValue::Text(name), DbValue::Text(NameKey(name)),
                  DbValue::Blob(Secrets::Sha256(recoveryCode)), DbValue::Int(now)}) ||
        !db.Exec("INSERT INTO devices (credential_hash, user_id, created_at, last_used_at) VALUES ($1, $2, $3, $3)",
                 {DbValue::Blob(Secrets::Sha256(credential)), Id(userId), DbValue::Int(now)}) ||
        !transaction.Commit()) {
        // A conflict here means that another request stored its row after the lookup above found
        // none, so the loser gets the same 409 as if the lookup had seen the name.
        failure = db.LastWasConflict() ? ServiceCore::Error(409, "name_taken", "name", "an account of that name exists")
                                       : ServiceCore::DatabaseFailure(db);
        return false;
    }
    return true;
}

// The body is checked before the creation limit is asked, so a malformed request does not reach
// the limit, and a request over the limit does not take a database connection.
HttpResponse AccountHandlers::Create(const HttpRequest& request)
{
    NameRequest create;
    ReadError error;
    if (!RequestReader::CreateAccount(request.body, create, error))
        return ServiceCore::BadRequest(error);
    HttpResponse failure;
    if (!m_core.LimitAccountCreation(request, failure))
        return failure;
    auto db = m_core.Db().Borrow();
    if (!db)
        return ServiceCore::Unreachable();
    std::uint64_t userId = 0;
    Bytes credential, recovery;
    if (!MakeAccount(m_core, *db, create.name, userId, credential, recovery, failure))
        return failure;
    return ServiceCore::Json(201, {{"user_id", userId},
                                   {"name", create.name},
                                   {"credential", Secrets::Hex(credential)},
                                   {"recovery_code", Secrets::Hex(recovery)}});
}

// Adds one more device to an existing account. The recovery code stands in for a credential here,
// so the sign-in limit is asked before the name is looked up.
HttpResponse AccountHandlers::Link(const HttpRequest& request)
{
    NameRequest link;
    ReadError error;
    if (!RequestReader::LinkAccount(request.body, link, error))
        return ServiceCore::BadRequest(error);
    HttpResponse failure;
    if (!m_core.LimitSignIn(request, failure))
        return failure;
    auto db = m_core.Db().Borrow();
    if (!db)
        return ServiceCore::Unreachable();
    DbRows rows;
    if (!db->Exec("SELECT user_id, name, recovery_hash, passcode_hash FROM users WHERE name_key = $1",
                  {DbValue::Text(NameKey(link.name))}, &rows))
        return ServiceCore::DatabaseFailure(*db);
    // An unknown name and a wrong code answer alike: no probing for names.
    if (rows.empty() || !Secrets::Same(rows[0][2].blob, Secrets::Sha256(link.recoveryCode)))
        return ServiceCore::Error(401, "unauthorized", "recovery_code", "the name or the recovery code is wrong");
    // The new device row is added beside the ones already there, and recovery_hash is left as it
    // is: other consoles stay linked, and the same recovery code can link another one later.
    const Bytes credential = Secrets::Random(Secrets::kSecretBytes);
    const std::int64_t now = ServiceCore::Now();
    if (!db->Exec("INSERT INTO devices (credential_hash, user_id, created_at, last_used_at) VALUES ($1, $2, $3, $3)",
                  {DbValue::Blob(Secrets::Sha256(credential)), rows[0][0], DbValue::Int(now)}))
        return ServiceCore::DatabaseFailure(*db);
    // The name comes from the row and not from the request, so someone who typed "ann" gets the
    // stored spelling "Ann". requires_pass_code merely reports that a code is set; linking does
    // not ask for it.
    return ServiceCore::Json(200, {{"user_id", rows[0][0].AsId()},
                                   {"name", rows[0][1].text},
                                   {"credential", Secrets::Hex(credential)},
                                   {"requires_pass_code", !rows[0][3].IsNull()}});
}

// Sets, changes or clears the pass code. The steps go from the device credential to the proof for
// a code that is already set, and then to one UPDATE that both setting and clearing share. Button
// presses are overwritten with zeros once they have been used.
HttpResponse AccountHandlers::SetPassCode(const HttpRequest& request)
{
    PassCodeRequest set;
    ReadError error;
    if (!RequestReader::SetPassCode(request.body, set, error))
        return ServiceCore::BadRequest(error);
    // Proving the current code is a try like a check: the same limits.
    HttpResponse failure;
    if ((set.hasCurrent || !set.recoveryCode.empty()) && !m_core.LimitSignIn(request, failure))
        return failure;
    auto db = m_core.Db().Borrow();
    if (!db)
        return ServiceCore::Unreachable();
    // Must come before the queries below, which trust the user id from the request body once
    // Device has accepted it.
    if (!m_core.Device(*db, set.account, failure))
        return failure;
    DbRows rows;
    if (!db->Exec("SELECT passcode_hash, passcode_locked_until, recovery_hash FROM users WHERE user_id = $1",
                  {Id(set.account.userId)}, &rows))
        return ServiceCore::DatabaseFailure(*db);
    if (rows.empty())
        return ServiceCore::Error(401, "unauthorized", "credential", "the account or its device credential is not known");
    // The device credential alone sets a first code. A code that is set
    // guards the account against whoever holds the console's account list,
    // so changing or clearing it needs the code itself (tried like a check:
    // counted, and refused while locked) or the recovery code; neither
    // resets the count or the lock.
    if (!rows[0][0].IsNull()) {
        const std::int64_t now = ServiceCore::Now();
        // The recovery code is looked at first. When a request carries both proofs the current
        // code is ignored, and because the lock is tested in a later branch, the recovery code
        // works on a locked account too.
        if (!set.recoveryCode.empty()) {
            if (rows[0][2].IsNull() || !Secrets::Same(rows[0][2].blob, Secrets::Sha256(set.recoveryCode)))
                return ServiceCore::Error(401, "unauthorized", "recovery_code", "the recovery code is wrong");
        } else if (!set.hasCurrent) {
            set.presses.fill(0);
            return ServiceCore::Error(403, "pass_code_required", "current",
                                      "changing or clearing a pass code needs the current code or the recovery code");
        } else if (rows[0][1].AsInt() > now) {
            set.presses.fill(0);
            set.current.fill(0);
            return ServiceCore::Json(403, {{"error", "pass_code_locked"},
                                           {"field", "current"},
                                           {"message", "the account is locked after wrong pass codes"},
                                           {"retry_after_s", rows[0][1].AsInt() - now}});
        } else {
            const bool match = m_core.Keys().VerifyPassCode(set.account.userId, set.current, rows[0][0].text);
            set.current.fill(0);
            if (!match) {
                set.presses.fill(0);
                std::int64_t lockedFor = 0;
                std::int64_t triesLeft = 0;
                // CountWrongTry records the failure and reports through its last two arguments. A
                // nonzero lockedFor means the account is now locked, and the reply then carries
                // the wait; otherwise it carries the tries that are left.
                if (!PassCodeLock::CountWrongTry(*db, set.account.userId, now, lockedFor, triesLeft))
                    return ServiceCore::DatabaseFailure(*db);
                nlohmann::json body = {{"error", lockedFor != 0 ? "pass_code_locked" : "wrong_pass_code"},
                                       {"field", "current"},
                                       {"message", "the current pass code is wrong"}};
                if (lockedFor != 0)
                    body["retry_after_s"] = lockedFor;
                else
                    body["tries_left"] = triesLeft;
                return ServiceCore::Json(403, body);
            }
        }
    }
    // Null is what the test above and Link's requires_pass_code read as "no code set", so clearing
    // is just storing Null.
    DbValue stored = DbValue::Null();
    if (!set.clear) {
        std::string hash;
        // The user id goes into the hash call as it does into VerifyPassCode, so both must be
        // given the same account. The presses are wiped before the result is tested, which covers
        // the failure path as well.
        const bool hashed = m_core.Keys().HashPassCode(set.account.userId, set.presses, hash);
        set.presses.fill(0);
        if (!hashed)
            return ServiceCore::Error(500, "internal", "", "the pass code could not be hashed");
        stored = DbValue::Text(hash);
    }
    if (!db->Exec("UPDATE users SET passcode_hash = $2 WHERE user_id = $1", {Id(set.account.userId), stored}))
        return ServiceCore::DatabaseFailure(*db);
    return ServiceCore::NoContent();
}

// Credentials come from the authorization header here and not from a JSON body, so a header that
// can't be read is answered with 401 where the other handlers answer 400.
HttpResponse AccountHandlers::Messages(const HttpRequest& request)
{
    AccountAuth account;
    ReadError error;
    if (!RequestReader::DeviceHeader(request.authorization, account, error))
        return ServiceCore::Error(401, "unauthorized", error.field, error.message);
    auto db = m_core.Db().Borrow();
    if (!db)
        return ServiceCore::Unreachable();
    HttpResponse failure;
    if (!m_core.Device(*db, account, failure))
        return failure;
    DbRows rows;
    // Descending order with the limit picks the newest 100, and the reverse walk below puts them
    // oldest first. With ids 1 to 150 the rows come as 150 down to 51 and the reply lists 51 up to
    // 150.
    if (!db->Exec("SELECT id, text, created_at, read_at FROM messages WHERE user_id = $1 ORDER BY id DESC LIMIT 100",
                  {Id(account.userId)}, &rows))
        return ServiceCore::DatabaseFailure(*db);
    nlohmann::json messages = nlohmann::json::array();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        messages.push_back({{"id", (*it)[0].AsInt()},
                            {"text", (*it)[1].text},
                            {"created_at", (*it)[2].AsInt()},
                            {"read", !(*it)[3].IsNull()}});
    // Runs after the reply's list is built, so messages marked by this call still show as unread
    // in it and as read from the next call on.
    if (request.Query("mark_read") == "1" &&
        !db->Exec("UPDATE messages SET read_at = $2 WHERE user_id = $1 AND read_at IS NULL",
                  {Id(account.userId), DbValue::Int(ServiceCore::Now())}))
        return ServiceCore::DatabaseFailure(*db);
    return ServiceCore::Json(200, {{"messages", messages}});
}

// Takes the newest invitation that is still open and has not expired, marks it accepted and
// returns what is needed to join.
HttpResponse AccountHandlers::AcceptInvite(const HttpRequest& request)
{
    AccountAuth account;
    ReadError error;
    if (!RequestReader::Account(request.body, account, error))
        return ServiceCore::BadRequest(error);
    auto db = m_core.Db().Borrow();
    if (!db)
        return ServiceCore::Unreachable();
    HttpResponse failure;
    if (!m_core.Device(*db, account, failure))
        return failure;
    DbTransaction transaction(*db);
    DbRows rows;
    if (!transaction.Started() ||
        !db->Exec("SELECT i.from_id, u.name, i.session_id, i.title_id FROM invites i JOIN users u ON u.user_id = "
                  "i.from_id WHERE i.to_id = $1 AND i.state = 0 AND i.expires_at > $2 ORDER BY i.created_at DESC "
                  "LIMIT 1",
                  {Id(account.userId), DbValue::Int(ServiceCore::Now())}, &rows))
        return ServiceCore::DatabaseFailure(*db);
    if (rows.empty())
        return ServiceCore::Error(404, "not_found", "invite", "no game invitation is waiting for this account");
    // Moving the state from 0 to 1 takes the row out of the query above, so a second call gets the
    // next newest invitation, or 404 when none is left.
    if (!db->Exec("UPDATE invites SET state = 1 WHERE from_id = $1 AND to_id = $2", {rows[0][0], Id(account.userId)}) ||
        !transaction.Commit())
        return ServiceCore::DatabaseFailure(*db);
    return ServiceCore::Json(200, {{"invite",
                                    {{"from_id", rows[0][0].AsId()},
                                     {"from_name", rows[0][1].text},
                                     {"session_id", Secrets::Hex(rows[0][2].blob)},
                                     {"title_id", rows[0][3].AsInt()},
                                     {"user_id", account.userId}}}});
}

} // namespace qvonline
