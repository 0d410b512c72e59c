/*
 * Answers a signed-in console's event poll and its presence updates. Both handlers check the
 * request's own fields first, then borrow a connection, then resolve the console, and return at
 * the first step that fails, so a malformed request takes no connection from the pool. Events only
 * reads, from the cursors the caller sends. Presence writes a row and has SocialHandlers tell the
 * friends in the same transaction.
 */
#include "tools/qvonline/ConsoleHandlers.h"

#include "tools/qvonline/RequestReader.h"
#include "tools/qvonline/SocialHandlers.h"

#include <algorithm>

namespace qvonline {

namespace {

// The names are part of the JSON answer. A stored kind outside the five goes out as "unknown" and
// does not fail the poll.
const char* KindName(std::int64_t kind)
{
    switch (kind) {
    case ServiceCore::kEventMessage: return "message";
    case ServiceCore::kEventFlags: return "flags";
    case ServiceCore::kEventFriends: return "friends";
    case ServiceCore::kEventInvite: return "invite";
    case ServiceCore::kEventMutes: return "mutes";
    default: return "unknown";
    }
}

} // namespace

HttpResponse ConsoleHandlers::Events(const HttpRequest& request)
{
    EventCursors cursors;
    ReadError error;
    if (!RequestReader::Cursors(request.Query("after"), cursors, error))
        return ServiceCore::BadRequest(error);
    auto db = m_core.Db().Borrow();
    if (!db)
        return ServiceCore::Unreachable();
    ConsoleRef console;
    HttpResponse failure;
    if (!m_core.Console(request, *db, console, failure))
        return failure;
    nlohmann::json ports = nlohmann::json::array();
    for (const auto& user : console.users) {
        // The cursor is the highest seq the client already has for this port. It is also the
        // starting value of last, so a port with no new events hands the same cursor back.
        const std::uint64_t after = cursors.after[user.port];
        nlohmann::json events = nlohmann::json::array();
        std::uint64_t last = after;
        // A guest's port still gets its entry, with an empty event list and an unchanged cursor.
        if (user.guest == 0) {
            DbRows rows;
            // At most 100 events per port and poll, oldest first. With 250 waiting, a client that
            // sends back last as its next cursor gets 100, 100 and then 50.
            if (!db->Exec("SELECT seq, kind, payload, created_at FROM events WHERE user_id = $1 AND seq > $2 ORDER BY "
                          "seq LIMIT 100",
                          {DbValue::Int(static_cast<std::int64_t>(user.userId)),
                           DbValue::Int(static_cast<std::int64_t>(after))},
                          &rows))
                return ServiceCore::DatabaseFailure(*db);
            for (const auto& row : rows) {
                // Parsing with exceptions off gives a discarded value for a malformed payload.
                // Such an event goes out with an empty object as its data, and its seq still moves
                // last forward, so it does not hold up the ones behind it.
                nlohmann::json data = nlohmann::json::parse(row[2].text, nullptr, false);
                events.push_back({{"seq", row[0].AsInt()},
                                  {"kind", KindName(row[1].AsInt())},
                                  {"created_at", row[3].AsInt()},
                                  {"data", data.is_discarded() ? nlohmann::json::object() : data}});
                last = std::max<std::uint64_t>(last, row[0].AsId());
            }
        }
        ports.push_back({{"port", user.port}, {"user_id", user.userId}, {"last", last}, {"events", events}});
    }
    return ServiceCore::Json(200, {{"poll_interval_ms", m_core.Options().pollIntervalMs}, {"ports", ports}});
}

HttpResponse ConsoleHandlers::Presence(const HttpRequest& request)
{
    PresenceRequest presence;
    ReadError error;
    if (!RequestReader::Presence(request.body, presence, error))
        return ServiceCore::BadRequest(error);
    auto db = m_core.Db().Borrow();
    if (!db)
        return ServiceCore::Unreachable();
    ConsoleRef console;
    HttpResponse failure;
    if (!m_core.Console(request, *db, console, failure))
        return failure;
    // The iterator points into console.users, so console has to stay alive and unchanged until the
    // statement below has used holder.
    auto holder = std::find_if(console.users.begin(), console.users.end(), [&](const SignedInUser& user) {
        return user.port == presence.port && user.guest == 0;
    });
    if (holder == console.users.end())
        return ServiceCore::Error(404, "not_found", "port", "no account holder is signed in on that port");
    // The change and the friends' events that tell of it commit together.
    DbTransaction transaction(*db);
    // The steps run in order and stop at the first failure; leaving before Commit lets the
    // transaction's destructor roll back. The user has one presence row: a later update replaces
    // its flags, session, title and time together, so nothing of the previous state remains.
    if (!transaction.Started() ||
        !db->Exec("INSERT INTO presence (user_id, flags, session_id, title_id, updated_at) VALUES ($1, $2, $3, $4, $5) "
                  "ON CONFLICT (user_id) DO UPDATE SET flags = excluded.flags, session_id = excluded.session_id, "
                  "title_id = excluded.title_id, updated_at = excluded.updated_at",
                  {DbValue::Int(static_cast<std::int64_t>(holder->userId)), DbValue::Int(presence.flags),
                   DbValue::Blob(presence.sessionId), DbValue::Int(console.titleId), DbValue::Int(ServiceCore::Now())}) ||
        !SocialHandlers::TellFriends(m_core, *db, holder->userId) || !transaction.Commit())
        return ServiceCore::DatabaseFailure(*db);
    return ServiceCore::NoContent();
}

} // namespace qvonline
