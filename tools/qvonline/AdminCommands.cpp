/*
 * Carries out the operator's commands straight on the service's database. Run borrows one
 * connection, picks the command by its words and their exact number, and passes the connection on;
 * the methods print their results to standard output and return the exit status. Commands about a
 * user turn the name into an id through FindUser first. Changes that a signed-in console should
 * hear of write an event in the same transaction as the change, so neither is stored without the
 * other.
 */
#include "tools/qvonline/AdminCommands.h"

#include "tools/qvonline/AccountHandlers.h"
#include "tools/qvonline/JsonFields.h"
#include "tools/qvonline/RequestReader.h"
#include "tools/qvonline/SocialHandlers.h"
#include "tools/qvonline/SqliteConnection.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace qvonline {

namespace {

// What the consoles show of another game's name.
constexpr long kMaxTitleNameCharacters = 100;

// Returns the exit status 1, so that a command can report and leave in one statement. Run uses 2
// for a command it does not know.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "qvonline admin: %s\n", message.c_str());
    return 1;
}

// The most rows one board listing prints.
constexpr long long kMaxBoardRows = 1000;

// A whole decimal number within [min, max].
bool NumberOf(const std::string& text, long long min, long long max, long long& value)
{
    char* end = nullptr;
    // Base 10 stops at the x of "0x10", which the end test then refuses. A number too large for
    // long long comes back as the largest one, so the range test turns it away without a look at
    // errno.
    value = std::strtoll(text.c_str(), &end, 10);
    // strtoll would skip leading blanks and take a sign; asking for a digit first refuses " 5" and
    // "+5".
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) && *end == 0 && value >= min &&
           value <= max;
}

// A title id in decimal or 0x hexadecimal, up to 32 bits.
bool TitleIdOf(const std::string& text, long long& id)
{
    char* end = nullptr;
    id = std::strtoll(text.c_str(), &end, 0);
    // The empty text needs its own test, since strtoll gives 0 for it and leaves end at the
    // terminating zero, just as for a good number.
    return !text.empty() && *end == 0 && id >= 0 && id <= 0xffffffffll;
}

} // namespace

// args[0] is not looked at here; the command word is args[1]. The counts below include both, so
// "user add NAME" needs four.
int AdminCommands::Run(const std::vector<std::string>& args)
{
    auto db = m_core.Db().Borrow();
    if (!db)
        return Fail("the database cannot be reached");
    // Gives an empty string past the end, so the comparisons below can ask for words that were not
    // typed.
    const auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
    const std::string what = arg(1);
    if (what == "user" && arg(2) == "add" && args.size() == 4)
        return UserAdd(*db, arg(3));
    if (what == "user" && arg(2) == "list" && args.size() == 3)
        return UserList(*db);
    if (what == "user" && arg(2) == "flag" && args.size() == 5)
        return UserFlag(*db, arg(3), arg(4));
    if (what == "message" && args.size() == 4)
        return Message(*db, arg(2), arg(3));
    if (what == "sessions" && args.size() == 2)
        return Sessions(*db);
    if (what == "board" && (args.size() == 3 || args.size() == 4))
        return Board(*db, arg(2), args.size() == 4 ? arg(3) : "100");
    if (what == "friends" && args.size() == 3)
        return Friends(*db, arg(2));
    if (what == "title" && args.size() == 4)
        return Title(*db, arg(2), arg(3));
    if (what == "title-name" && args.size() == 5)
        return TitleName(*db, arg(2), arg(3), arg(4));
    if (what == "backup" && args.size() == 3)
        return Backup(*db, arg(2));
    // A known command with the wrong number of words ends up here too.
    std::fprintf(stderr, "qvonline: unknown admin command (qvonline --help lists the commands)\n");
    return 2;
}

// Finds the account whatever the case of the typed name, by the same key that MakeAccount stores.
// False stands for a failed query as well as for no such user, and userId is then left as it was.
bool AdminCommands::FindUser(DbConnection& db, const std::string& name, std::uint64_t& userId)
{
    DbRows rows;
    if (!db.Exec("SELECT user_id FROM users WHERE name_key = $1", {DbValue::Text(AccountHandlers::NameKey(name))},
                 &rows) ||
        rows.empty())
        return false;
    userId = rows[0][0].AsId();
    return true;
}

// MakeAccount does not check the name itself, so it has to be checked here. The device credential
// it makes is not printed: the player gets a credential of their own by linking with the recovery
// code.
int AdminCommands::UserAdd(DbConnection& db, const std::string& name)
{
    if (!RequestReader::ValidName(name))
        return Fail("a name is 1 to 15 letters, digits, blanks, '_' or '-'");
    std::uint64_t userId = 0;
    Bytes credential, recovery;
    HttpResponse failure;
    if (!AccountHandlers::MakeAccount(m_core, db, name, userId, credential, recovery, failure))
        return Fail("cannot add " + name + ": " + failure.body);
    // Shown once, for the player to link a console with (qvaccount link).
    std::printf("user %s\nuser_id %llu\nrecovery_code %s\n", name.c_str(), static_cast<unsigned long long>(userId),
                Secrets::Hex(recovery).c_str());
    return 0;
}

int AdminCommands::UserList(DbConnection& db)
{
    DbRows rows;
    if (!db.Exec("SELECT user_id, name, flags, CASE WHEN passcode_hash IS NULL THEN 0 ELSE 1 END, passcode_locked_until, passcode_failures "
                 "FROM users ORDER BY name_key",
                 {}, &rows))
        return Fail(db.LastError());
    const std::int64_t now = ServiceCore::Now();
    for (const auto& row : rows) {
        const std::int64_t flags = row[2].AsInt();
        std::printf("%-15s %20llu%s%s%s", row[1].text.c_str(), static_cast<unsigned long long>(row[0].AsId()),
                    row[3].AsInt() ? " pass-code" : "", flags & ServiceCore::kFlagVoiceBarred ? " voice-barred" : "",
                    flags & ServiceCore::kFlagNeedsManagement ? " needs-management" : "");
        // An expired lock keeps its time in the row, so the time must be compared with now. A lock
        // until 1300 seen at 1000 prints "locked-for 300s"; seen at 1300 it prints nothing.
        if (row[4].AsInt() > now)
            std::printf(" locked-for %llds", static_cast<long long>(row[4].AsInt() - now));
        std::printf("\n");
    }
    return 0;
}

// The given flag replaces the whole stored value and is not added to it: "voice-barred" on a user
// who has needs-management leaves voice-barred alone, and "none" clears both.
int AdminCommands::UserFlag(DbConnection& db, const std::string& name, const std::string& flag)
{
    std::int64_t flags;
    if (flag == "none")
        flags = 0;
    else if (flag == "voice-barred")
        flags = ServiceCore::kFlagVoiceBarred;
    else if (flag == "needs-management")
        flags = ServiceCore::kFlagNeedsManagement;
    else
        return Fail("flag must be none, voice-barred or needs-management");
    std::uint64_t userId = 0;
    if (!FindUser(db, name, userId))
        return Fail("no user " + name);
    // The event carries just the voice-barred bit. Setting needs-management therefore still sends
    // an event, with user_flags 0.
    DbTransaction transaction(db);
    if (!transaction.Started() ||
        !db.Exec("UPDATE users SET flags = $2 WHERE user_id = $1",
                 {DbValue::Int(static_cast<std::int64_t>(userId)), DbValue::Int(flags)}) ||
        !m_core.AddEvent(db, userId, ServiceCore::kEventFlags, {{"user_flags", flags & ServiceCore::kFlagVoiceBarred}}) ||
        !transaction.Commit())
        return Fail(db.LastError());
    return 0;
}

// Stores a message for the user and tells their console through an event that holds the message's
// id.
int AdminCommands::Message(DbConnection& db, const std::string& name, const std::string& text)
{
    std::uint64_t userId = 0;
    if (!FindUser(db, name, userId))
        return Fail("no user " + name);
    DbTransaction transaction(db);
    DbRows rows;
    // The id is worked out inside the INSERT, as one more than the highest, or 1 in an empty
    // table. RETURNING hands it back for the event, which is why the insert has to come first.
    if (!transaction.Started() ||
        !db.Exec("INSERT INTO messages (id, user_id, text, created_at) VALUES ((SELECT COALESCE(MAX(id), 0) + 1 FROM "
                 "messages), $1, $2, $3) RETURNING id",
                 {DbValue::Int(static_cast<std::int64_t>(userId)), DbValue::Text(text), DbValue::Int(ServiceCore::Now())},
                 &rows) ||
        rows.empty() || !m_core.AddEvent(db, userId, ServiceCore::kEventMessage, {{"id", rows[0][0].AsInt()}}) ||
        !transaction.Commit())
        return Fail(db.LastError());
    return 0;
}

// Lists the sessions refreshed within the expiry time, oldest first. With an expiry of 90 seconds
// and now at 1000, a session last refreshed at 910 is still shown and one at 909 is not.
int AdminCommands::Sessions(DbConnection& db)
{
    DbRows rows;
    if (!db.Exec("SELECT session_id, host_address, public_filled, public_open, private_filled, private_open, skill, "
                 "track, name, players, refreshed_at FROM game_sessions WHERE refreshed_at >= $1 ORDER BY created_at",
                 {DbValue::Int(ServiceCore::Now() - m_core.Options().sessionExpirySeconds)}, &rows))
        return Fail(db.LastError());
    for (const auto& row : rows) {
        const Bytes& a = row[1].blob;
        std::string host = "?";
        // The size is tested before bytes are indexed; an address of another length prints as "?".
        // Bytes 2 to 5 are the dotted IPv4 address and bytes 6 and 7 the port, high byte first: 4
        // and 210 give 4 * 256 + 210 = 1234.
        if (a.size() == 36)
            host = std::to_string(a[2]) + "." + std::to_string(a[3]) + "." + std::to_string(a[4]) + "." +
                   std::to_string(a[5]) + ":" + std::to_string(a[6] << 8 | a[7]);
        // The second number of a pair is the total and not the open slots: 3 filled and 5 open
        // print as 3/8.
        std::printf("session %s host %s public %lld/%lld private %lld/%lld skill %lld track %lld players %lld name "
                    "\"%s\" refreshed %llds ago\n",
                    Secrets::Hex(row[0].blob).c_str(), host.c_str(), static_cast<long long>(row[2].AsInt()),
                    static_cast<long long>(row[2].AsInt() + row[3].AsInt()), static_cast<long long>(row[4].AsInt()),
                    static_cast<long long>(row[4].AsInt() + row[5].AsInt()), static_cast<long long>(row[6].AsInt()),
                    static_cast<long long>(row[7].AsInt()), static_cast<long long>(row[9].AsInt()),
                    row[8].text.c_str(), static_cast<long long>(ServiceCore::Now() - row[10].AsInt()));
    }
    return 0;
}

int AdminCommands::Board(DbConnection& db, const std::string& board, const std::string& count)
{
    long long id = 0;
    long long rows = 0;
    // The limits match a 32-bit board id without 0. COUNT goes straight into the query's LIMIT, so
    // kMaxBoardRows is what bounds the rows held in memory.
    if (!NumberOf(board, 1, 0xffffffffll, id))
        return Fail("admin board: LEADERBOARD is a whole number from 1 to 4294967295, not '" + board + "'");
    if (!NumberOf(count, 1, kMaxBoardRows, rows))
        return Fail("admin board: COUNT is a whole number from 1 to " + std::to_string(kMaxBoardRows) + ", not '" +
                    count + "'");
    // The board's order as the consoles page it: rating, then the earlier
    // row, then the user.
    DbRows found;
    // The name comes from a subquery and not a join, so a row whose user is gone still takes its
    // place on the board. Times and speeds are rounded to whole thousandths in SQL, which lets the
    // printing below work on integers.
    if (!db.Exec("SELECT (SELECT name FROM users u WHERE u.user_id = s.user_id), s.user_id, "
                 "CAST(ROUND(s.lap_time * 1000) AS BIGINT), CAST(ROUND(s.top_speed * 1000) AS BIGINT), s.rating "
                 "FROM stats s WHERE s.leaderboard = $1 ORDER BY s.rating DESC, s.updated_at, s.user_id LIMIT $2",
                 {DbValue::Int(id), DbValue::Int(rows)}, &found))
        return Fail(db.LastError());
    // The rank is simply the row's place in the listing, so equal ratings get different ranks, in
    // the order of the tie-breaks.
    long long rank = 1;
    for (const auto& row : found) {
        const long long lap = static_cast<long long>(row[2].AsInt());
        const long long speed = static_cast<long long>(row[3].AsInt());
        // Splits the thousandths again: a lap of 83.0049 seconds is stored as 83005 and prints as
        // 83.005. The %03 keeps the zeros, without which it would read 83.5.
        std::printf("rank %lld user %s %llu lap %lld.%03lld speed %lld.%03lld rating %lld\n", rank++,
                    row[0].text.c_str(), static_cast<unsigned long long>(row[1].AsId()), lap / 1000, lap % 1000,
                    speed / 1000, speed % 1000, static_cast<long long>(row[4].AsInt()));
    }
    return 0;
}

// Lists the user's own side of their friend rows, whatever their state, with requests and blocks
// among them. other_id breaks ties of created_at, so repeated listings keep the same order.
int AdminCommands::Friends(DbConnection& db, const std::string& name)
{
    std::uint64_t userId = 0;
    if (!FindUser(db, name, userId))
        return Fail("no user " + name);
    DbRows rows;
    if (!db.Exec("SELECT (SELECT name FROM users u WHERE u.user_id = f.other_id), f.other_id, f.state FROM friends f "
                 "WHERE f.user_id = $1 ORDER BY f.created_at, f.other_id LIMIT $2",
                 {DbValue::Int(static_cast<std::int64_t>(userId)),
                  DbValue::Int(static_cast<std::int64_t>(SocialHandlers::kMaxFriends) * 2)},
                 &rows))
        return Fail(db.LastError());
    for (const auto& row : rows) {
        const std::int64_t state = row[2].AsInt();
        // A state outside the four known ones is still printed, so that no row is dropped
        // silently.
        const char* said = state == SocialHandlers::kFriends           ? "friend"
                           : state == SocialHandlers::kRequestSent     ? "request-sent"
                           : state == SocialHandlers::kRequestReceived ? "request-received"
                           : state == SocialHandlers::kBlocked         ? "blocked"
                                                                       : "unknown";
        std::printf("%s %llu %s\n", row[0].text.c_str(), static_cast<unsigned long long>(row[1].AsId()), said);
    }
    return 0;
}

// Sets the lowest version for a title. Both numbers are parsed before either is used, and an empty
// version needs its own test because strtoll reads it as 0.
int AdminCommands::Title(DbConnection& db, const std::string& title, const std::string& version)
{
    char* end = nullptr;
    long long id = 0;
    const long long minimum = std::strtoll(version.c_str(), &end, 10);
    if (!TitleIdOf(title, id) || version.empty() || *end || minimum < 0)
        return Fail("admin title TITLE MIN_VERSION takes two whole numbers");
    // A title has one row, so running the command again replaces the minimum, whether the new one
    // is higher or lower.
    if (!db.Exec("INSERT INTO titles (title_id, min_version) VALUES ($1, $2) ON CONFLICT (title_id) DO UPDATE SET "
                 "min_version = excluded.min_version",
                 {DbValue::Int(id), DbValue::Int(minimum)}))
        return Fail(db.LastError());
    return 0;
}

// Stores the name of a title in one language, or for "any" under an empty code. Title id 0 is
// refused here, though Title accepts it.
int AdminCommands::TitleName(DbConnection& db, const std::string& title, const std::string& language,
                             const std::string& name)
{
    long long id = 0;
    if (!TitleIdOf(title, id) || id == 0)
        return Fail("admin title-name: TITLE is a whole number from 1 to 0xFFFFFFFF, not '" + title + "'");
    // The language codes consoles send: short, lower-case letters and digits.
    std::string code = language == "any" ? std::string() : language;
    std::transform(code.begin(), code.end(), code.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    // The tests look at the argument and not at code, which is rightly empty for "any". An empty
    // argument must fail, or it would overwrite the row meant for "any".
    if (language.empty() || language.size() > 8 || !std::all_of(language.begin(), language.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0;
        }))
        return Fail("admin title-name: LANGUAGE is a code of up to 8 letters or digits, or any");
    const long characters = Utf8Length(name);
    // Bytes of 0x80 and up belong to UTF-8 characters. Without the cast they would be negative
    // where char is signed, and would be refused as control characters.
    if (characters < 1 || characters > kMaxTitleNameCharacters ||
        std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return Fail("admin title-name: NAME is 1 to " + std::to_string(kMaxTitleNameCharacters) +
                    " characters of UTF-8 text without control characters");
    // Title and language together are the key, so a second call replaces that one name and leaves
    // the title's other languages alone.
    if (!db.Exec("INSERT INTO title_names (title_id, language, name) VALUES ($1, $2, $3) ON CONFLICT (title_id, "
                 "language) DO UPDATE SET name = excluded.name",
                 {DbValue::Int(id), DbValue::Text(code),
                  DbValue::Text(name)}))
        return Fail(db.LastError());
    return 0;
}

int AdminCommands::Backup(DbConnection& db, const std::string& file)
{
    // The cast gives null for a connection that is not SQLite, and the command then ends before a
    // file is written.
    auto* sqlite = dynamic_cast<SqliteConnection*>(&db);
    if (!sqlite)
        return Fail("backup copies SQLite databases; use pg_dump for PostgreSQL");
    if (!sqlite->BackupTo(file))
        return Fail("backup to " + file + " failed: " + sqlite->LastError());
    return 0;
}

} // namespace qvonline
