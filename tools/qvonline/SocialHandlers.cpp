/*
 * Answers a console's requests about friends, invitations, mutes, title names and player feedback.
 * A handler checks its input first, then builds a ConsoleCall, which yields the database and,
 * where a port is given, the account on that port, and only then reads or writes. A friendship or
 * a pending request is stored as two rows, one per direction, so both are changed in one
 * transaction, while a block is a single row on the blocker's side. Changes to friends,
 * invitations and mutes add their events before the commit. TellFriends takes no request and works
 * on the connection its caller passes.
 */
#include "tools/qvonline/SocialHandlers.h"

#include "tools/qvonline/ConsoleCall.h"
#include "tools/qvonline/JsonFields.h"

#include <algorithm>
#include <cstdlib>

namespace qvonline {

namespace {

// Friend flags as the game reads them.
constexpr std::int64_t kPresenceBits = 0x1 | 0x8 | 0x10;
// Worked out in Friends for the console that asks, so it is not part of kPresenceBits and a stored
// 0x2 is masked away.
constexpr std::int64_t kPlayingThisTitle = 0x2;
constexpr std::int64_t kWeInvited = 0x04000000;
constexpr std::int64_t kTheyInvited = 0x08000000;
constexpr std::int64_t kInviteWasAccepted = 0x10000000;
constexpr std::int64_t kInviteWasDeclined = 0x20000000;
constexpr std::int64_t kOurRequestPending = 0x40000000;
// This is 2147483648, beyond a signed 32-bit integer, so flags are kept in 64 bits and reach the
// JSON as a positive number.
constexpr std::int64_t kTheirRequestPending = 0x80000000LL;
// In seconds, the unit of ServiceCore::Now(), so an invitation lasts one hour.
constexpr std::int64_t kInviteLifetime = 3600;

// Ids are unsigned in the code but signed in the database. PathId and the JSON range checks keep
// incoming ids below 2^63, so the cast does not change their value.
DbValue Id(std::uint64_t id)
{
    return DbValue::Int(static_cast<std::int64_t>(id));
}

// A port from the query ("0".."3").
bool QueryPort(const HttpRequest& request, std::uint64_t& port, HttpResponse& failure)
{
    // Exactly one character is accepted, so an empty value, "03" or "4" gets the 400 and the digit
    // arithmetic below can only give 0 to 3.
    const std::string text = request.Query("port");
    if (text.size() != 1 || text[0] < '0' || text[0] > '3') {
        failure = ServiceCore::Error(400, "bad_request", "port", "port must be 0 to 3");
        return false;
    }
    port = static_cast<std::uint64_t>(text[0] - '0');
    return true;
}

// A user id of a path: decimal, non-zero, below 2^63.
bool PathId(const std::string& text, std::uint64_t& id)
{
    // The length limit must come before the conversion: 19 digits give at most
    // 9999999999999999999, which still fits 64 bits, so strtoull cannot overflow.
    if (text.empty() || text.size() > 19 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return false;
    id = std::strtoull(text.c_str(), nullptr, 10);
    // Nineteen digits can still exceed the signed range, so 9223372036854775807 passes and
    // 9223372036854775808 does not.
    return id != 0 && id < (1ULL << 63);
}

// The body's port and other user; false with the 400 naming the field.
bool PortAndUser(const HttpRequest& request, std::uint64_t& port, std::uint64_t& other, std::uint64_t* answer,
                 HttpResponse& failure)
{
    JsonFields fields = JsonFields::Parse(request.body);
    fields.UInt("port", port, 0, 3);
    // The same range as PathId, so an id is valid in a body exactly when it is valid in a path.
    fields.UInt("user_id", other, 1, (1ULL << 63) - 1);
    // Callers without an answer pass null, and the field is then neither read nor required. The
    // values are 0 to refuse, 1 to accept and 2 to block.
    if (answer != nullptr)
        fields.UInt("answer", *answer, 0, 2);
    if (!fields.Ok()) {
        failure = ServiceCore::Error(400, "bad_request", fields.FailedField(), fields.FailedMessage());
        return false;
    }
    return true;
}

// A row about another player needs that player: not oneself, and an account
// that exists. False with the answer naming the field.
bool OtherPlayer(DbConnection& db, std::uint64_t me, std::uint64_t other, HttpResponse& failure)
{
    if (other == me) {
        failure = ServiceCore::Error(400, "bad_request", "user_id", "not yourself");
        return false;
    }
    DbRows known;
    // Only whether a row comes back matters. A failed query is reported as a database failure and
    // must not be mistaken for a missing account.
    if (!db.Exec("SELECT 1 FROM users WHERE user_id = $1", {Id(other)}, &known)) {
        failure = ServiceCore::DatabaseFailure(db);
        return false;
    }
    if (known.empty()) {
        failure = ServiceCore::Error(404, "not_found", "user_id", "no such account");
        return false;
    }
    return true;
}

// Reads one direction only: how `user` stands towards `other`. Swap the ids to get the other
// side's view. False means the query failed; a missing row is a success with state -1.
bool StateOf(DbConnection& db, std::uint64_t user, std::uint64_t other, std::int64_t& state)
{
    DbRows rows;
    if (!db.Exec("SELECT state FROM friends WHERE user_id = $1 AND other_id = $2", {Id(user), Id(other)}, &rows))
        return false;
    state = rows.empty() ? -1 : rows[0][0].AsInt();
    return true;
}

// Writes one direction. When the row exists only its state changes and created_at stays, so an
// accepted request keeps its place in the list, which Friends sorts by that time.
bool SetState(DbConnection& db, std::uint64_t user, std::uint64_t other, std::int64_t state)
{
    return db.Exec("INSERT INTO friends (user_id, other_id, state, created_at) VALUES ($1, $2, $3, $4) "
                   "ON CONFLICT (user_id, other_id) DO UPDATE SET state = excluded.state",
                   {Id(user), Id(other), DbValue::Int(state), DbValue::Int(ServiceCore::Now())});
}

// Removes one direction, so ending a friendship takes two calls. Deleting a row that does not
// exist is no error in SQL, so callers need not check for it first.
bool Unlink(DbConnection& db, std::uint64_t user, std::uint64_t other)
{
    return db.Exec("DELETE FROM friends WHERE user_id = $1 AND other_id = $2", {Id(user), Id(other)});
}

} // namespace

HttpResponse SocialHandlers::Friends(const HttpRequest& request)
{
    std::uint64_t port = 0;
    HttpResponse bad;
    if (!QueryPort(request, port, bad))
        return bad;
    ConsoleCall call(m_core, request);
    std::uint64_t me = 0;
    // Holder fills `me` with the account on that port. It runs only if the console itself was
    // accepted, and Failure() gives the answer for either case.
    if (!call.Ok() || !call.Holder(port, me))
        return call.Failure();
    DbConnection& db = call.Db();
    DbRows rows;
    // The loop below reads columns by position: 0 id, 1 name, 2 state, 3 to 5 presence, 6 the
    // caller's invitation to the friend, 7 the friend's invitation to the caller. Keep the order
    // when adding a column. The left join keeps friends without a presence row, and the second
    // subquery gives null once the incoming invitation has expired.
    if (!db.Exec("SELECT f.other_id, u.name, f.state, p.flags, p.session_id, p.title_id, "
                  "(SELECT state FROM invites WHERE from_id = $1 AND to_id = f.other_id), "
                  "(SELECT state FROM invites WHERE from_id = f.other_id AND to_id = $1 AND expires_at > $2) "
                  "FROM friends f JOIN users u ON u.user_id = f.other_id "
                  "LEFT JOIN presence p ON p.user_id = f.other_id "
                  "WHERE f.user_id = $1 AND f.state <> 3 ORDER BY f.created_at, f.other_id LIMIT 100",
                  {Id(me), DbValue::Int(ServiceCore::Now())}, &rows))
        return ServiceCore::DatabaseFailure(db);
    nlohmann::json list = nlohmann::json::array();
    for (const DbRow& row : rows) {
        std::int64_t flags = 0;
        const std::int64_t state = row[2].AsInt();
        // Eight zero bytes stand for no session, so the hex string has the same length in every
        // entry, even if the stored blob is missing or of another size.
        Bytes session(8, 0);
        std::int64_t title = 0;
        // Presence, session and title are filled in for accepted friends only. While a request is
        // pending either way, the entry carries just the pending flag, with zero session and
        // title.
        if (state == kFriends) {
            // Only the presence bits of the stored value are passed on, so it can never set an
            // invitation or request flag: 0x1B becomes 0x19.
            flags = row[3].AsInt() & kPresenceBits;
            if (row[4].blob.size() == 8)
                session = row[4].blob;
            title = row[5].AsInt();
            // A matching title alone is not enough; presence bit 0x1 must be set too, so a title
            // left in the row does not count by itself.
            if ((flags & 0x1) != 0 && title == static_cast<std::int64_t>(call.Console().titleId))
                flags |= kPlayingThisTitle;
            if (!row[6].IsNull()) {
                // There is one invitation row per pair and direction, so at most one of these
                // three flags is set. A state outside the three, such as the 3 written by a
                // revoke, adds nothing.
                const std::int64_t ours = row[6].AsInt();
                flags |= ours == kInviteSent       ? kWeInvited
                         : ours == kInviteAccepted ? kInviteWasAccepted
                         : ours == kInviteDeclined ? kInviteWasDeclined
                                                   : 0;
            }
            // Once the caller has answered, the state is no longer kInviteSent and the flag goes
            // away, even before the invitation expires.
            if (!row[7].IsNull() && row[7].AsInt() == kInviteSent)
                flags |= kTheyInvited;
        } else if (state == kRequestSent) {
            flags = kOurRequestPending;
        } else if (state == kRequestReceived) {
            flags = kTheirRequestPending;
        }
        list.push_back({{"user_id", row[0].AsId()},
                        {"name", row[1].text},
                        {"flags", flags},
                        {"session_id", Secrets::Hex(session)},
                        {"title_id", title}});
    }
    return ServiceCore::Json(200, {{"friends", list}});
}

// Asks for a friendship or completes one. If A asks B, A's row becomes kRequestSent and B's
// kRequestReceived; if B then asks A, B's own row reads kRequestReceived and both rows become
// kFriends without a separate answer.
HttpResponse SocialHandlers::RequestFriend(const HttpRequest& request)
{
    std::uint64_t port = 0, other = 0;
    HttpResponse bad;
    if (!PortAndUser(request, port, other, nullptr, bad))
        return bad;
    ConsoleCall call(m_core, request);
    std::uint64_t me = 0;
    if (!call.Ok() || !call.Holder(port, me))
        return call.Failure();
    // Every request counts towards the limit, whatever is then answered.
    DbConnection& db = call.Db();
    HttpResponse limited;
    if (!m_core.LimitFriendRequest(db, me, limited))
        return limited;
    if (!OtherPlayer(db, me, other, bad))
        return bad;
    DbTransaction transaction(db);
    std::int64_t mine = -1, theirs = -1;
    // Both directions are needed: `mine` tells whether they asked first, while a block by the
    // other player is found only in `theirs`.
    if (!transaction.Started() || !StateOf(db, me, other, mine) || !StateOf(db, other, me, theirs))
        return ServiceCore::DatabaseFailure(db);
    // Asking an existing friend also ends here, with no change and no event.
    if (theirs == kBlocked || mine == kBlocked || mine == kFriends)
        return ServiceCore::NoContent();  // nothing to tell: a block is never revealed
    bool ok = true;
    if (mine == kRequestReceived) {
        // They asked first: both are friends now.
        ok = SetState(db, me, other, kFriends) && SetState(db, other, me, kFriends);
    } else {
        // Repeating a pending request lands here too: the states are rewritten unchanged and the
        // events are sent again.
        ok = SetState(db, me, other, kRequestSent) && SetState(db, other, me, kRequestReceived);
    }
    // Each side gets an event naming the other. The chain stops at the first failure, and the
    // commit below is then not attempted.
    ok = ok && m_core.AddEvent(db, other, ServiceCore::kEventFriends, {{"user_id", me}}) &&
         m_core.AddEvent(db, me, ServiceCore::kEventFriends, {{"user_id", other}});
    if (!ok || !transaction.Commit())
        return ServiceCore::DatabaseFailure(db);
    return ServiceCore::NoContent();
}

HttpResponse SocialHandlers::AnswerFriend(const HttpRequest& request)
{
    std::uint64_t port = 0, other = 0, answer = 0;
    HttpResponse bad;
    if (!PortAndUser(request, port, other, &answer, bad))
        return bad;
    ConsoleCall call(m_core, request);
    std::uint64_t me = 0;
    if (!call.Ok() || !call.Holder(port, me))
        return call.Failure();
    DbConnection& db = call.Db();
    // A block needs no request, but someone to block.
    if (answer == 2 && !OtherPlayer(db, me, other, bad))
        return bad;
    DbTransaction transaction(db);
    std::int64_t mine = -1;
    if (!transaction.Started() || !StateOf(db, me, other, mine))
        return ServiceCore::DatabaseFailure(db);
    // Accepting or refusing needs a request still waiting on the caller's side. No row, a request
    // the caller sent and an existing friendship all get this 404.
    if (mine != kRequestReceived && answer != 2)
        return ServiceCore::Error(404, "not_found", "user_id", "no request from that account");
    bool ok = true;
    if (answer == 1) {
        ok = SetState(db, me, other, kFriends) && SetState(db, other, me, kFriends);
    } else if (answer == 0) {
        // Refusing leaves no trace in either direction, so the same player may ask again later.
        ok = Unlink(db, me, other) && Unlink(db, other, me);
    } else {
        // The caller's row holds the block and the other player's row is deleted, so the caller
        // disappears from their list. This works from any earlier state, including friendship or
        // no row at all.
        ok = SetState(db, me, other, kBlocked) && Unlink(db, other, me);
    }
    // After a block only the caller gets an event; the blocked player is not told.
    ok = ok && m_core.AddEvent(db, me, ServiceCore::kEventFriends, {{"user_id", other}}) &&
         (answer == 2 || m_core.AddEvent(db, other, ServiceCore::kEventFriends, {{"user_id", me}}));
    if (!ok || !transaction.Commit())
        return ServiceCore::DatabaseFailure(db);
    return ServiceCore::NoContent();
}

// Removes any relation except a block, so it also withdraws a request the caller sent or drops one
// they received.
HttpResponse SocialHandlers::RemoveFriend(const HttpRequest& request, const std::string& id)
{
    std::uint64_t port = 0, other = 0;
    HttpResponse bad;
    if (!QueryPort(request, port, bad))
        return bad;
    if (!PathId(id, other))
        return ServiceCore::Error(400, "bad_request", "user_id", "a user id is a non-zero decimal number");
    ConsoleCall call(m_core, request);
    std::uint64_t me = 0;
    if (!call.Ok() || !call.Holder(port, me))
        return call.Failure();
    DbConnection& db = call.Db();
    DbTransaction transaction(db);
    std::int64_t mine = -1;
    if (!transaction.Started() || !StateOf(db, me, other, mine))
        return ServiceCore::DatabaseFailure(db);
    // StateOf gives -1 for a missing row. A block gets the same answer, since unlinking here would
    // lift it.
    if (mine < 0 || mine == kBlocked)
        return ServiceCore::Error(404, "not_found", "user_id", "not on the friend list");
    // Both directions go and both players are told. The commit comes last in the chain, so it runs
    // only when every earlier step succeeded.
    if (!Unlink(db, me, other) || !Unlink(db, other, me) ||
        !m_core.AddEvent(db, me, ServiceCore::kEventFriends, {{"user_id", other}}) ||
        !m_core.AddEvent(db, other, ServiceCore::kEventFriends, {{"user_id", me}}) || !transaction.Commit())
        return ServiceCore::DatabaseFailure(db);
    return ServiceCore::NoContent();
}

// Sends or revokes invitations for a list of players, using the same body for both. The whole list
// shares one transaction, so a database failure on one id returns before anything is committed.
HttpResponse SocialHandlers::Invite(const HttpRequest& request, bool revoke)
{
    JsonFields fields = JsonFields::Parse(request.body);
    std::uint64_t port = 0;
    Bytes session;
    std::vector<std::uint64_t> ids;
    fields.UInt("port", port, 0, 3);
    fields.Hex("session_id", session, 8);
    fields.UInts("ids", ids, 1, kMaxFriends, 1, (1ULL << 63) - 1);
    if (!fields.Ok())
        return ServiceCore::Error(400, "bad_request", fields.FailedField(), fields.FailedMessage());
    ConsoleCall call(m_core, request);
    std::uint64_t me = 0;
    if (!call.Ok() || !call.Holder(port, me))
        return call.Failure();
    DbConnection& db = call.Db();
    // Taken once, so all invitations of one call are created and expire at the same moments.
    const std::int64_t now = ServiceCore::Now();
    DbTransaction transaction(db);
    if (!transaction.Started())
        return ServiceCore::DatabaseFailure(db);
    // Counts the friends handled. Ids that are not friends are skipped without an error, so five
    // ids with two strangers among them answer 3.
    std::size_t sent = 0;
    for (std::uint64_t other : ids) {
        std::int64_t state = -1;
        if (!StateOf(db, me, other, state))
            return ServiceCore::DatabaseFailure(db);
        if (state != kFriends)
            continue;  // only friends are invited
        // A revoke touches only open invitations, so one already accepted or declined keeps its
        // answer. Inviting again reuses the pair's single row: it takes the new session and title,
        // returns to state 0 and gets a fresh hour, so at time 1000 it expires at 4600.
        bool ok = revoke ? db.Exec("UPDATE invites SET state = 3 WHERE from_id = $1 AND to_id = $2 AND state = 0",
                                    {Id(me), Id(other)})
                         : db.Exec("INSERT INTO invites (from_id, to_id, session_id, title_id, state, created_at, "
                                    "expires_at) VALUES ($1, $2, $3, $4, 0, $5, $6) ON CONFLICT (from_id, to_id) DO "
                                    "UPDATE SET session_id = excluded.session_id, title_id = excluded.title_id, "
                                    "state = 0, created_at = excluded.created_at, expires_at = excluded.expires_at",
                                    {Id(me), Id(other), DbValue::Blob(session), DbValue::Int(call.Console().titleId),
                                     DbValue::Int(now), DbValue::Int(now + kInviteLifetime)});
        // One event kind serves both cases; `revoked` tells the receiver which it was.
        ok = ok && m_core.AddEvent(db, other, ServiceCore::kEventInvite, {{"user_id", me}, {"revoked", revoke}});
        if (!ok)
            return ServiceCore::DatabaseFailure(db);
        ++sent;
    }
    if (!transaction.Commit())
        return ServiceCore::DatabaseFailure(db);
    return ServiceCore::Json(200, {{"sent", sent}});
}

HttpResponse SocialHandlers::AnswerInvite(const HttpRequest& request)
{
    std::uint64_t port = 0, other = 0, answer = 0;
    HttpResponse bad;
    if (!PortAndUser(request, port, other, &answer, bad))
        return bad;
    ConsoleCall call(m_core, request);
    std::uint64_t me = 0;
    if (!call.Ok() || !call.Holder(port, me))
        return call.Failure();
    DbConnection& db = call.Db();
    DbTransaction transaction(db);
    DbRows rows;
    // The ids are in reverse compared with Invite: the other player is the sender and the caller
    // the receiver. The state test and the change are one statement, so a second answer matches no
    // row. Answers 0 and 2 are both recorded as declined.
    if (!transaction.Started() ||
        !db.Exec("UPDATE invites SET state = $3 WHERE from_id = $1 AND to_id = $2 AND state = 0 RETURNING to_id",
                  {Id(other), Id(me), DbValue::Int(answer == 1 ? kInviteAccepted : kInviteDeclined)}, &rows))
        return ServiceCore::DatabaseFailure(db);
    // RETURNING gives a row only if an open invitation was changed, so an empty result means there
    // was none, or it was already answered or revoked.
    if (rows.empty())
        return ServiceCore::Error(404, "not_found", "user_id", "no invitation from that account");
    // The sender sees the answer as a flag in their friend list, which is why this is a friends
    // event and not an invite event.
    bool ok = m_core.AddEvent(db, other, ServiceCore::kEventFriends, {{"user_id", me}});
    // Blocking from an invitation leaves the same rows as blocking in AnswerFriend: the caller's
    // row says blocked and the sender's is deleted.
    if (answer == 2)
        ok = ok && SetState(db, me, other, kBlocked) && Unlink(db, other, me);
    if (!ok || !transaction.Commit())
        return ServiceCore::DatabaseFailure(db);
    return ServiceCore::NoContent();
}

HttpResponse SocialHandlers::Title(const HttpRequest& request, const std::string& id)
{
    std::uint64_t title = 0;
    // The order of the tests matters: the value is converted inside the condition, and only once
    // the text is known to be one to ten digits. 4294967295 is the largest accepted; 4294967296
    // also has ten digits, so the value itself must be compared. Zero is allowed here, unlike for
    // user ids.
    if (id.empty() || id.size() > 10 || !std::all_of(id.begin(), id.end(), ::isdigit) ||
        (title = std::strtoull(id.c_str(), nullptr, 10)) > 0xFFFFFFFFULL)
        return ServiceCore::Error(400, "bad_request", "title_id", "a title id is a 32-bit decimal number");
    const std::string language = request.Query("language");
    if (language.size() > 8 || !std::all_of(language.begin(), language.end(), ::isalnum))
        return ServiceCore::Error(400, "bad_request", "language", "a language is a short code");
    ConsoleCall call(m_core, request);
    // No port is involved, so an accepted console is enough and no account is looked up.
    if (!call.Ok())
        return call.Failure();
    DbConnection& db = call.Db();
    DbRows rows;
    // At most two kinds of row match: the asked language and the entry without a language.
    // Descending order puts the asked one first, so LIMIT 1 falls back to the other only when
    // there is no translation.
    if (!db.Exec("SELECT name FROM title_names WHERE title_id = $1 AND (language = $2 OR language = '') "
                  "ORDER BY language DESC LIMIT 1",
                  {DbValue::Int(static_cast<std::int64_t>(title)), DbValue::Text(language)}, &rows))
        return ServiceCore::DatabaseFailure(db);
    if (rows.empty())
        return ServiceCore::Error(404, "not_found", "title_id", "no name for that title");
    return ServiceCore::Json(200, {{"title_id", title}, {"name", rows[0][0].text}});
}

HttpResponse SocialHandlers::Mutes(const HttpRequest& request)
{
    std::uint64_t port = 0;
    HttpResponse bad;
    if (!QueryPort(request, port, bad))
        return bad;
    ConsoleCall call(m_core, request);
    std::uint64_t me = 0;
    if (!call.Ok() || !call.Holder(port, me))
        return call.Failure();
    DbConnection& db = call.Db();
    DbRows rows;
    // The limit equals the 250 players that ChangeMute names as the most a list can hold.
    if (!db.Exec("SELECT muted_id FROM mutes WHERE user_id = $1 ORDER BY muted_id LIMIT 250", {Id(me)}, &rows))
        return ServiceCore::DatabaseFailure(db);
    nlohmann::json list = nlohmann::json::array();
    for (const DbRow& row : rows)
        list.push_back({{"user_id", row[0].AsId()}, {"user_flags", 0}});
    return ServiceCore::Json(200, {{"mutes", list}});
}

HttpResponse SocialHandlers::ChangeMute(const HttpRequest& request, const std::string& id, bool add)
{
    std::uint64_t port = 0, other = 0;
    HttpResponse bad;
    if (!QueryPort(request, port, bad))
        return bad;
    if (!PathId(id, other))
        return ServiceCore::Error(400, "bad_request", "user_id", "a user id is a non-zero decimal number");
    ConsoleCall call(m_core, request);
    std::uint64_t me = 0;
    if (!call.Ok() || !call.Holder(port, me))
        return call.Failure();
    DbConnection& db = call.Db();
    // Only adding needs an existing account, so a mute can still be removed after the other
    // account is gone.
    if (add && !OtherPlayer(db, me, other, bad))
        return bad;
    DbTransaction transaction(db);
    DbRows count;
    if (!transaction.Started() || !db.Exec("SELECT COUNT(*) FROM mutes WHERE user_id = $1", {Id(me)}, &count))
        return ServiceCore::DatabaseFailure(db);
    // The count is taken before the insert, so a list that has reached kMaxMutes takes no more.
    // Removing is never refused for size.
    if (add && count[0][0].AsInt() >= static_cast<std::int64_t>(kMaxMutes))
        return ServiceCore::Error(409, "list_full", "user_id", "the mute list holds 250 players at most");
    // Both forms can be repeated: adding a player already muted or removing one who is not muted
    // changes nothing and still succeeds.
    const bool ok = add ? db.Exec("INSERT INTO mutes (user_id, muted_id) VALUES ($1, $2) ON CONFLICT DO NOTHING",
                                   {Id(me), Id(other)})
                        : db.Exec("DELETE FROM mutes WHERE user_id = $1 AND muted_id = $2", {Id(me), Id(other)});
    // The event carries no id; it says only that the caller's list changed. Nobody else is told,
    // including the muted player.
    if (!ok || !m_core.AddEvent(db, me, ServiceCore::kEventMutes, nlohmann::json::object()) || !transaction.Commit())
        return ServiceCore::DatabaseFailure(db);
    return ServiceCore::NoContent();
}

HttpResponse SocialHandlers::Feedback(const HttpRequest& request)
{
    JsonFields fields = JsonFields::Parse(request.body);
    std::uint64_t port = 0, about = 0, code = 0;
    fields.UInt("port", port, 0, 3);
    fields.UInt("user_id", about, 1, (1ULL << 63) - 1);
    fields.UInt("code", code, 0, 6);
    if (!fields.Ok())
        return ServiceCore::Error(400, "bad_request", fields.FailedField(), fields.FailedMessage());
    ConsoleCall call(m_core, request);
    std::uint64_t me = 0;
    if (!call.Ok() || !call.Holder(port, me))
        return call.Failure();
    DbConnection& db = call.Db();
    HttpResponse limited;
    // Checked before the account lookup, so reports about unknown accounts use up the limit too.
    if (!m_core.LimitFeedback(db, me, limited))
        return limited;
    HttpResponse bad;
    if (!OtherPlayer(db, me, about, bad))
        return bad;
    const std::int64_t now = ServiceCore::Now();
    DbRows rows;
    // One report per (from, about, code) a day; the rest are taken and dropped.
    if (!db.Exec("SELECT COUNT(*) FROM feedback WHERE from_id = $1 AND about_id = $2 AND code = $3 AND created_at > $4",
                  {Id(me), Id(about), DbValue::Int(static_cast<std::int64_t>(code)), DbValue::Int(now - 86400)},
                  &rows))
        return ServiceCore::DatabaseFailure(db);
    // The insert runs only when the count is zero. A dropped report gets the same 204 as a stored
    // one, so the sender cannot tell them apart.
    if (rows[0][0].AsInt() == 0 &&
        !db.Exec("INSERT INTO feedback (from_id, about_id, code, created_at) VALUES ($1, $2, $3, $4)",
                  {Id(me), Id(about), DbValue::Int(static_cast<std::int64_t>(code)), DbValue::Int(now)}))
        return ServiceCore::DatabaseFailure(db);
    return ServiceCore::NoContent();
}

// Adds a friends event for each friend of the account, up to 100. It opens no transaction, so if
// one event fails, the fate of those already added depends on the caller's transaction.
bool SocialHandlers::TellFriends(ServiceCore& core, DbConnection& db, std::uint64_t userId)
{
    DbRows rows;
    // A friendship has a row in each direction, so the account's own rows are enough to find its
    // friends. Pending requests and blocks have other states and are left out.
    if (!db.Exec("SELECT other_id FROM friends WHERE user_id = $1 AND state = 0 LIMIT 100", {Id(userId)}, &rows))
        return false;
    for (const DbRow& row : rows) {
        if (!core.AddEvent(db, row[0].AsId(), ServiceCore::kEventFriends, {{"user_id", userId}}))
            return false;
    }
    return true;
}

} // namespace qvonline
