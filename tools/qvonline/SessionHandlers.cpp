/*
 * Keeps the game sessions that consoles advertise in the game_sessions table, one per host
 * console, and lets other consoles find them. A request body is parsed first, then a database
 * connection is borrowed and the console identified, and only then is the table touched. Change
 * and Delete both pass through OwnSession, which loads the row and checks its host; Search turns
 * rows into JSON through Record. A row counts as live while refreshed_at lies within
 * sessionExpirySeconds, and Create and Change set that time.
 */
#include "tools/qvonline/SessionHandlers.h"

#include "tools/qvonline/RequestReader.h"

namespace qvonline {

namespace {

// The columns every session read returns, in this order.
const char* const kColumns = "session_id, session_key, host_token, host_address, public_filled, public_open, "
                             "private_filled, private_open, skill, track, name, players, refreshed_at";
// Indexes into a row read with kColumns, so the two lists must keep the same order: Host is 2 and
// Players is 11. refreshed_at, at 12, has no name here because it is not read from the row.
enum Column { Id, Key, Host, Address, PublicFilled, PublicOpen, PrivateFilled, PrivateOpen, Skill, Track, Name, Players };

HttpResponse SessionError(int status, const std::string& word, int code, const std::string& message)
{
    return ServiceCore::Error(status, word, "session_id", message, {{"session_error", code}});
}

} // namespace

Bytes SessionHandlers::HostAddress(std::uint32_t address, std::uint16_t dataPort)
{
    Bytes record(36, 0);
    record[0] = 4;
    record[2] = static_cast<std::uint8_t>(address >> 24);
    record[3] = static_cast<std::uint8_t>(address >> 16);
    record[4] = static_cast<std::uint8_t>(address >> 8);
    record[5] = static_cast<std::uint8_t>(address);
    record[6] = static_cast<std::uint8_t>(dataPort >> 8);
    record[7] = static_cast<std::uint8_t>(dataPort);
    return record;
}

// The row must come from a query over kColumns. The session key is stored sealed and is opened
// here, so the reply carries it as clear hex.
nlohmann::json SessionHandlers::Record(const DbRow& row)
{
    Bytes key;
    m_core.Keys().Open(row[Key].blob, key);
    return {{"session_id", Secrets::Hex(row[Id].blob)},
            {"session_key", Secrets::Hex(key)},
            {"host_address", Secrets::Hex(row[Address].blob)},
            {"public_filled", row[PublicFilled].AsInt()},
            {"public_open", row[PublicOpen].AsInt()},
            {"private_filled", row[PrivateFilled].AsInt()},
            {"private_open", row[PrivateOpen].AsInt()},
            {"attributes",
             {{"skill", row[Skill].AsInt()},
              {"track", row[Track].AsInt()},
              {"name", row[Name].text},
              {"players", row[Players].AsInt()}}}};
}

HttpResponse SessionHandlers::Create(const HttpRequest& request)
{
    SessionFields fields;
    ReadError error;
    if (!RequestReader::Session(request.body, true, fields, error))
        return ServiceCore::BadRequest(error);
    auto db = m_core.Db().Borrow();
    if (!db)
        return ServiceCore::Unreachable();
    ConsoleRef console;
    HttpResponse failure;
    if (!m_core.Console(request, *db, console, failure))
        return failure;
    // At least one user with guest 0 must be signed in; a console with guests alone, or with no
    // users, gets 403.
    bool holder = false;
    for (const auto& user : console.users)
        holder = holder || user.guest == 0;
    if (!holder)
        return ServiceCore::Error(403, "forbidden", "authorization", "no account holder is signed in on this console",
                                  {{"session_error", kNoAccountHolder}});
    Bytes id = Secrets::Random(8);
    // Sets the top two bits of the first byte, so 0x15 becomes 0xD5 and each id made here begins
    // with a hex digit from C to F.
    id[0] |= 0xC0;
    const Bytes key = Secrets::Random(16);
    const Bytes address =
        HostAddress(console.address, static_cast<std::uint16_t>(fields.value[SessionFields::DataPort]));
    const std::int64_t now = ServiceCore::Now();
    const auto& v = fields.value;
    // Delete and insert share one transaction, so a failed insert does not cost the console its
    // earlier session. The || chain stops at the first failing step, so Commit runs only after
    // both statements succeeded. $14 is used twice: created_at and refreshed_at start out equal.
    DbTransaction transaction(*db);
    // One session per console: a new one replaces the old.
    if (!transaction.Started() ||
        !db->Exec("DELETE FROM game_sessions WHERE host_token = $1", {DbValue::Blob(console.tokenHash)}) ||
        !db->Exec("INSERT INTO game_sessions (session_id, session_key, host_token, title_id, host_address, "
                  "public_filled, public_open, private_filled, private_open, skill, track, name, players, created_at, "
                  "refreshed_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $14)",
                  {DbValue::Blob(id), DbValue::Blob(m_core.Keys().Seal(key)), DbValue::Blob(console.tokenHash),
                   DbValue::Int(console.titleId), DbValue::Blob(address), DbValue::Int(v[SessionFields::PublicFilled]),
                   DbValue::Int(v[SessionFields::PublicOpen]), DbValue::Int(v[SessionFields::PrivateFilled]),
                   DbValue::Int(v[SessionFields::PrivateOpen]), DbValue::Int(v[SessionFields::Skill]),
                   DbValue::Int(v[SessionFields::Track]), DbValue::Text(fields.name),
                   DbValue::Int(v[SessionFields::Players]), DbValue::Int(now)}) ||
        !transaction.Commit())
        return ServiceCore::DatabaseFailure(*db);
    return ServiceCore::Json(201, {{"session_id", Secrets::Hex(id)},
                                   {"session_key", Secrets::Hex(key)},
                                   {"host_address", Secrets::Hex(address)},
                                   {"expires_in_s", m_core.Options().sessionExpirySeconds}});
}

// On success sessionId and row are filled; on false, failure holds the reply. A malformed id gives
// 400, an absent or expired session 404, and a live one hosted by another console 403.
bool SessionHandlers::OwnSession(DbConnection& db, const ConsoleRef& console, const std::string& id, Bytes& sessionId,
                                 DbRow& row, HttpResponse& failure)
{
    if (!Secrets::FromHex(id, 8, sessionId)) {
        failure = ServiceCore::Error(400, "bad_request", "session_id", "session_id must be 16 hex digits");
        return false;
    }
    DbRows rows;
    // With an expiry of 180 and a clock at 1000, a row refreshed at 820 is still found and one at
    // 819 is not. An expired row is treated as absent even while it is still in the table.
    if (!db.Exec(std::string("SELECT ") + kColumns + " FROM game_sessions WHERE session_id = $1 AND refreshed_at >= $2",
                 {DbValue::Blob(sessionId), DbValue::Int(ServiceCore::Now() - m_core.Options().sessionExpirySeconds)},
                 &rows)) {
        failure = ServiceCore::DatabaseFailure(db);
        return false;
    }
    if (rows.empty()) {
        failure = SessionError(404, "not_found", kSessionNotFound, "no such session (or it expired)");
        return false;
    }
    // Ownership goes by console token, not by account: a console that has signed in again under a
    // new token does not own a session made under the old one.
    if (!Secrets::Same(rows[0][Host].blob, console.tokenHash)) {
        failure = SessionError(403, "forbidden", kNotTheHost, "the session belongs to another console");
        return false;
    }
    row = rows[0];
    return true;
}

// A partial update: only the fields sent are replaced, but a successful change also writes a new
// refreshed_at and so keeps the session alive.
HttpResponse SessionHandlers::Change(const HttpRequest& request, const std::string& id)
{
    SessionFields fields;
    ReadError error;
    if (!RequestReader::Session(request.body, false, fields, error))
        return ServiceCore::BadRequest(error);
    auto db = m_core.Db().Borrow();
    if (!db)
        return ServiceCore::Unreachable();
    ConsoleRef console;
    HttpResponse failure;
    if (!m_core.Console(request, *db, console, failure))
        return failure;
    // Opened before OwnSession, so that reading the old values and writing the merged ones belong
    // to one transaction.
    DbTransaction transaction(*db);
    if (!transaction.Started())
        return ServiceCore::DatabaseFailure(*db);
    Bytes sessionId;
    DbRow row;
    if (!OwnSession(*db, console, id, sessionId, row, failure))
        return failure;
    // The stored values, overwritten by those the change sends.
    const Column columns[] = {PublicFilled, PublicOpen, PrivateFilled, PrivateOpen, Skill, Track, Name, Players};
    std::int64_t merged[SessionFields::Count] = {};
    // columns is indexed by SessionFields::Field, so its order must follow that enum up to
    // Players; the loop stops before DataPort, which lives inside host_address. The Name slot of
    // merged is not used, since the text is picked separately below.
    for (int f = 0; f < SessionFields::DataPort; ++f)
        merged[f] = fields.has[static_cast<std::size_t>(f)] ? fields.value[static_cast<std::size_t>(f)]
                                                             : row[columns[f]].AsInt();
    const std::string name = fields.has[SessionFields::Name] ? fields.name : row[Name].text;
    // The limit is checked after merging because a change may send only some of the counts. Stored
    // counts 1, 7, 0 and 8 make 16; sending public_filled 2 alone would make 17 and is refused.
    if (merged[0] + merged[1] + merged[2] + merged[3] > 16)
        return ServiceCore::Error(400, "bad_request", "public_open", "the four slot counts must add up to at most 16");
    // Only the two port bytes are replaced; the IPv4 address stays as it was when the session was
    // created.
    Bytes address = row[Address].blob;
    if (fields.has[SessionFields::DataPort] && address.size() == 36) {
        address[6] = static_cast<std::uint8_t>(fields.value[SessionFields::DataPort] >> 8);
        address[7] = static_cast<std::uint8_t>(fields.value[SessionFields::DataPort]);
    }
    if (!db->Exec("UPDATE game_sessions SET public_filled = $2, public_open = $3, private_filled = $4, private_open = "
                  "$5, skill = $6, track = $7, name = $8, players = $9, host_address = $10, refreshed_at = $11 WHERE "
                  "session_id = $1",
                  {DbValue::Blob(sessionId), DbValue::Int(merged[0]), DbValue::Int(merged[1]), DbValue::Int(merged[2]),
                   DbValue::Int(merged[3]), DbValue::Int(merged[SessionFields::Skill]),
                   DbValue::Int(merged[SessionFields::Track]), DbValue::Text(name),
                   DbValue::Int(merged[SessionFields::Players]), DbValue::Blob(address),
                   DbValue::Int(ServiceCore::Now())}) ||
        !transaction.Commit())
        return ServiceCore::DatabaseFailure(*db);
    return ServiceCore::Json(200, {{"session_id", id}, {"expires_in_s", m_core.Options().sessionExpirySeconds}});
}

HttpResponse SessionHandlers::Delete(const HttpRequest& request, const std::string& id)
{
    auto db = m_core.Db().Borrow();
    if (!db)
        return ServiceCore::Unreachable();
    ConsoleRef console;
    HttpResponse failure;
    if (!m_core.Console(request, *db, console, failure))
        return failure;
    Bytes sessionId;
    DbRow row;
    if (!OwnSession(*db, console, id, sessionId, row, failure))
        return failure;
    // No transaction spans OwnSession and this statement, so the host condition is repeated here.
    // If the row vanished in between, nothing is deleted and the reply is still 204.
    if (!db->Exec("DELETE FROM game_sessions WHERE session_id = $1 AND host_token = $2",
                  {DbValue::Blob(sessionId), DbValue::Blob(console.tokenHash)}))
        return ServiceCore::DatabaseFailure(*db);
    return ServiceCore::NoContent();
}

// Procedure 4 looks up one session by id, and any other value filters by attributes. Both share
// the expiry limit and the block filter, and both return sessions of the console's own title only.
HttpResponse SessionHandlers::Search(const HttpRequest& request)
{
    SearchRequest search;
    ReadError error;
    if (!RequestReader::Search(request.body, search, error))
        return ServiceCore::BadRequest(error);
    auto db = m_core.Db().Borrow();
    if (!db)
        return ServiceCore::Unreachable();
    ConsoleRef console;
    HttpResponse failure;
    if (!m_core.Console(request, *db, console, failure))
        return failure;
    // Session keys go to signed-in players only: a console whose players
    // all signed out keeps its token, not the right to search.
    bool holder = false;
    for (const auto& user : console.users)
        holder = holder || user.guest == 0;
    if (!holder)
        return ServiceCore::Error(403, "forbidden", "authorization", "no account holder is signed in on this console",
                                  {{"session_error", kNoAccountHolder}});
    const DbValue oldest = DbValue::Int(ServiceCore::Now() - m_core.Options().sessionExpirySeconds);
    DbRows rows;
    bool ok;
    // A session whose host's player blocked one of the searcher's is found
    // by neither search, as if it did not exist (state 3 of the host's row
    // about the searcher): its id still reaches a blocked player through a
    // friend's presence, an invitation or a search made before the block.
    // The searcher's console token is $3 in both.
    static const std::string notBlocked =
        " AND NOT EXISTS (SELECT 1 FROM signins h JOIN friends f ON f.user_id = h.user_id WHERE h.token_hash = "
        "game_sessions.host_token AND f.state = 3 AND f.other_id IN (SELECT s.user_id FROM signins s WHERE "
        "s.token_hash = $3))";
    // The lookup by id tests neither open slots nor the host, so it also finds a full session or
    // the caller's own. The attribute search leaves both out and returns at most 25 rows, those
    // with the most players first. Given track 7 alone, it binds $4 = 0, $6 = 1, $7 = 7 and $8 =
    // 0, so the skill and player tests let each row through.
    if (search.procedure == 4) {
        ok = db->Exec(std::string("SELECT ") + kColumns +
                          " FROM game_sessions WHERE session_id = $1 AND refreshed_at >= $2 AND title_id = $4" +
                          notBlocked,
                      {DbValue::Blob(search.sessionId), oldest, DbValue::Blob(console.tokenHash),
                       DbValue::Int(console.titleId)},
                      &rows);
    } else {
        // Values not given match everything: flags in $4, $6, $8.
        ok = db->Exec(std::string("SELECT ") + kColumns +
                          " FROM game_sessions WHERE title_id = $1 AND refreshed_at >= $2 AND host_token <> $3 AND "
                          "public_open > 0 AND ($4 = 0 OR skill = $5) AND ($6 = 0 OR track = $7) AND ($8 = 0 OR "
                          "players >= $9)" +
                          notBlocked + " ORDER BY players DESC, created_at DESC LIMIT 25",
                      {DbValue::Int(console.titleId), oldest, DbValue::Blob(console.tokenHash),
                       DbValue::Int(search.hasSkill), DbValue::Int(search.skill), DbValue::Int(search.hasTrack),
                       DbValue::Int(search.track), DbValue::Int(search.hasMinPlayers), DbValue::Int(search.minPlayers)},
                      &rows);
    }
    if (!ok)
        return ServiceCore::DatabaseFailure(*db);
    // Starts as an array, so a search with no hits answers with an empty list rather than null.
    nlohmann::json sessions = nlohmann::json::array();
    for (const auto& row : rows)
        sessions.push_back(Record(row));
    return ServiceCore::Json(200, {{"sessions", sessions}});
}

} // namespace qvonline
