/*
 * Keeps the leaderboards: takes laps from signed-in consoles, ranks them and stores the attachment
 * that goes with a best lap. Each handler checks its input first, then makes a ConsoleCall, which
 * gives the signed-in users and the database connection. Write merges a row into stats and, for a
 * better rating, reserves an empty attachment; Upload later fills it and links it to the stats
 * row; Read gives out its name and Download its bytes. Ranks are not stored but worked out on
 * reading, so RankOf and the ordering in Enumerate have to agree.
 */
#include "tools/qvonline/StatsHandlers.h"

#include "tools/qvonline/ConsoleCall.h"
#include "tools/qvonline/JsonFields.h"

#include <cmath>

namespace qvonline {

namespace {

// User ids are bound as signed 64-bit integers; the handlers cap the ids they read at 2^63 - 1, so
// the cast keeps their value.
DbValue Id(std::uint64_t id)
{
    return DbValue::Int(static_cast<std::int64_t>(id));
}

// A board is a track's number (0 to 26) + 1: a row for any other board would
// stand where no track is.
constexpr std::uint64_t kLastBoard = 27;

// Times and speeds travel as thousandths: the database layer binds integers.
constexpr double kScale = 1000.0;
const char* const kLapMilli = "CAST(ROUND(lap_time * 1000) AS BIGINT)";
const char* const kSpeedMilli = "CAST(ROUND(top_speed * 1000) AS BIGINT)";

std::int64_t Milli(double value)
{
    // Rounds instead of truncating: 1.001 * 1000 is slightly less than 1001 in double and would
    // otherwise become 1000.
    return static_cast<std::int64_t>(std::llround(value * kScale));
}

double Unmilli(std::int64_t value)
{
    return static_cast<double>(value) / kScale;
}

HttpResponse Refuse(const JsonFields& fields)
{
    return ServiceCore::Error(400, "bad_request", fields.FailedField(), fields.FailedMessage());
}

// A real number within [min, max) read as thousandths.
bool Real(JsonFields& fields, const nlohmann::json& object, const char* name, double min, double max,
          std::int64_t& out)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number())
        return fields.Fail(fields.PathOf(name), "a number is required");
    const double value = found->get<double>();
    // The upper bound is exclusive, and the test is made on the value as sent, before it is
    // rounded to thousandths.
    if (!std::isfinite(value) || value < min || value >= max)
        return fields.Fail(fields.PathOf(name), "out of range");
    out = Milli(value);
    return true;
}

// The game ranks a lap by the largest rating less the lap in hundredths,
// truncated. It works that out in single precision, which may end a step
// away from double's (0.29 s: 29 hundredths in float, 28 in double); the
// lap comes as the double of its float, so either reading is the formula.
bool FollowsRatingFormula(double lap, std::uint64_t rating)
{
    constexpr std::uint64_t kBestRating = 2147483647;
    const float single = static_cast<float>(lap);
    // A lap of 83.456 s is 8345 whole hundredths, so its rating is 2147483647 - 8345 = 2147475302.
    // Write admits laps below 12000 s, at most 1200000 hundredths, so the unsigned subtraction
    // cannot wrap.
    const auto inSingle = static_cast<std::uint64_t>(single * 100.0f);
    const auto inDouble = static_cast<std::uint64_t>(lap * 100.0);
    return rating == kBestRating - inSingle || rating == kBestRating - inDouble;
}

// Rank of a (board, rating, time, user): 1 + the rows before it.
bool RankOf(DbConnection& db, std::int64_t board, std::int64_t rating, std::int64_t updated, std::uint64_t user,
            std::int64_t& rank)
{
    // Two range counts, each a walk of one stretch of the board's index.
    DbRows higher;
    DbRows tied;
    if (!db.Exec("SELECT COUNT(*) FROM stats WHERE leaderboard = $1 AND rating > $2",
                 {DbValue::Int(board), DbValue::Int(rating)}, &higher) ||
        !db.Exec("SELECT COUNT(*) FROM stats WHERE leaderboard = $1 AND rating = $2 AND "
                 "(updated_at < $3 OR (updated_at = $3 AND user_id < $4))",
                 {DbValue::Int(board), DbValue::Int(rating), DbValue::Int(updated), Id(user)}, &tied))
        return false;
    // With ratings 500, 400 and 400 on a board, the later of the two 400s has one row above it and
    // one tied row before it, so its rank is 1 + 1 + 1 = 3. The order counted here (rating down,
    // then updated_at, then user_id) must stay that of the ORDER BY in Enumerate, or the two would
    // give different ranks.
    rank = higher[0][0].AsInt() + tied[0][0].AsInt() + 1;
    return true;
}

bool BoardSize(DbConnection& db, std::int64_t board, std::int64_t& size)
{
    DbRows rows;
    if (!db.Exec("SELECT COUNT(*) FROM stats WHERE leaderboard = $1", {DbValue::Int(board)}, &rows))
        return false;
    // COUNT(*) yields one row even for a board without entries, so rows[0] exists and the size is
    // 0.
    size = rows[0][0].AsInt();
    return true;
}

} // namespace

bool StatsHandlers::IsAttachmentName(const std::string& name)
{
    if (name.empty() || name.size() > 40)
        return false;
    // Plain ranges rather than isalnum, which depends on the locale and is undefined for negative
    // char values. Capitals and bytes outside ASCII are refused.
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

HttpResponse StatsHandlers::Write(const HttpRequest& request)
{
    JsonFields fields = JsonFields::Parse(request.body);
    std::vector<JsonFields> rows;
    fields.Objects("rows", rows, 1, kMaxWriteRows);
    if (!fields.Ok())
        return Refuse(fields);
    // Parsed a second time because Real reads from the plain JSON object. It stands after the
    // check above, since at("rows") throws where the key is missing.
    const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    struct sRow {
        std::uint64_t port = 0;
        std::uint64_t board = 0;
        std::int64_t lap = 0;
        std::int64_t speed = 0;
        std::uint64_t rating = 0;
    };
    std::vector<sRow> wanted(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].UInt("port", wanted[i].port, 0, 3);
        rows[i].UInt("leaderboard", wanted[i].board, 1, kLastBoard);
        rows[i].UInt("rating", wanted[i].rating, 0, 0x7FFFFFFF);
        Real(rows[i], body.at("rows").at(i), "lap_time", 0.001, 12000.0, wanted[i].lap);
        Real(rows[i], body.at("rows").at(i), "top_speed", 0.0, 10000.0, wanted[i].speed);
        // Has to come before the rating test: the at() and get<double>() there throw when lap_time
        // is missing or not a number, which Real has ruled out by then.
        if (!fields.Ok())
            return Refuse(fields);
        // A rating the lap does not give would rank the row where no lap
        // puts it.
        if (!FollowsRatingFormula(body.at("rows").at(i).at("lap_time").get<double>(), wanted[i].rating)) {
            rows[i].Fail(rows[i].PathOf("rating"), rows[i].PathOf("rating") + " is not the rating its lap_time gives");
            return Refuse(fields);
        }
    }
    ConsoleCall call(m_core, request);
    if (!call.Ok())
        return call.Failure();
    DbConnection& db = call.Db();
    const std::int64_t now = ServiceCore::Now();
    nlohmann::json answers = nlohmann::json::array();
    // One transaction covers all rows, and a return before Commit leaves it uncommitted. It is
    // declared after call, whose connection it uses, and so is destroyed before it.
    DbTransaction transaction(db);
    if (!transaction.Started())
        return ServiceCore::DatabaseFailure(db);
    for (const sRow& row : wanted) {
        std::uint64_t user = 0;
        // Guests have no leaderboard rows: a port counts only if an account holder (guest 0) is
        // signed in there. 0 stands for nobody found.
        for (const SignedInUser& signedIn : call.Console().users) {
            if (signedIn.port == row.port && signedIn.guest == 0)
                user = signedIn.userId;
        }
        if (user == 0)
            return ServiceCore::Error(404, "not_found", "port", "no account holder is signed in on that port");
        // Read inside the transaction, after the earlier rows were written. If a request names the
        // same port and board twice, the second row is compared with the result of the first.
        DbRows old;
        if (!db.Exec(std::string("SELECT ") + kLapMilli + ", " + kSpeedMilli +
                          ", rating FROM stats WHERE leaderboard = $1 AND user_id = $2",
                      {DbValue::Int(static_cast<std::int64_t>(row.board)), Id(user)}, &old))
            return ServiceCore::DatabaseFailure(db);
        // The best of each column stays, whatever was sent.
        std::int64_t lap = row.lap, speed = row.speed, rating = static_cast<std::int64_t>(row.rating);
        // Only a strictly higher rating, or a first row, counts as better and earns an upload. Say
        // 83.456 s and speed 240 are stored and 84 s with speed 250 comes in: the row becomes
        // 83.456 s and 250, keeps its rating and wants no attachment. The same goes for a faster
        // lap within the same hundredth, such as 83.451 s: the lap is stored, the rating is equal.
        bool better = old.empty();
        if (!old.empty()) {
            better = rating > old[0][2].AsInt();
            // A stored lap of 0 does not count as a time, else no real lap could ever beat it.
            lap = old[0][0].AsInt() > 0 && old[0][0].AsInt() < lap ? old[0][0].AsInt() : lap;
            speed = old[0][1].AsInt() > speed ? old[0][1].AsInt() : speed;
            rating = old[0][2].AsInt() > rating ? old[0][2].AsInt() : rating;
        }
        std::string upload;
        if (better) {
            // 16 bytes make 32 hex digits, within the 40 characters IsAttachmentName allows. The
            // digits must be lowercase, as it refuses capitals.
            upload = Secrets::Hex(Secrets::Random(16));
            // Reserves the name for this user and board without data. Upload finds the row by its
            // missing data and learns from it whose stats row to link.
            if (!db.Exec("INSERT INTO attachments (name, user_id, leaderboard, size, created_at) "
                          "VALUES ($1, $2, $3, 0, $4)",
                          {DbValue::Text(upload), Id(user), DbValue::Int(static_cast<std::int64_t>(row.board)),
                           DbValue::Int(now)}))
                return ServiceCore::DatabaseFailure(db);
        }
        // The division by 1000.0 turns the bound thousandths back into a real number. updated_at
        // moves only when the rating rises, so sending an equal rating again does not cost a
        // player the place among ties. The attachment column is left alone; Upload sets it.
        if (!db.Exec("INSERT INTO stats (leaderboard, user_id, lap_time, top_speed, rating, updated_at) "
                      "VALUES ($1, $2, $3 / 1000.0, $4 / 1000.0, $5, $6) ON CONFLICT (leaderboard, user_id) DO UPDATE "
                      "SET lap_time = excluded.lap_time, top_speed = excluded.top_speed, rating = excluded.rating, "
                      "updated_at = CASE WHEN excluded.rating > stats.rating THEN excluded.updated_at "
                      "ELSE stats.updated_at END",
                      {DbValue::Int(static_cast<std::int64_t>(row.board)), Id(user), DbValue::Int(lap),
                       DbValue::Int(speed), DbValue::Int(rating), DbValue::Int(now)}))
            return ServiceCore::DatabaseFailure(db);
        // Answers follow the order of the rows sent, which is how the console can tell which
        // upload_id goes with which row.
        answers.push_back(upload.empty() ? nlohmann::json{{"attachment_wanted", false}}
                                         : nlohmann::json{{"attachment_wanted", true}, {"upload_id", upload}});
    }
    if (!transaction.Commit())
        return ServiceCore::DatabaseFailure(db);
    return ServiceCore::Json(200, {{"rows", answers}});
}

HttpResponse StatsHandlers::Read(const HttpRequest& request)
{
    JsonFields fields = JsonFields::Parse(request.body);
    std::vector<JsonFields> rows;
    fields.Objects("rows", rows, 0, kMaxReadRows);
    if (!fields.Ok())
        return Refuse(fields);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> asked(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The cap is the largest signed 64-bit value, so Id cannot turn an id negative. Boards are
        // not held to kLastBoard here: one without a matching row is answered with found false.
        rows[i].UInt("user_id", asked[i].first, 1, (1ULL << 63) - 1);
        rows[i].UInt("leaderboard", asked[i].second, 1, 0xFFFFFFFFULL);
    }
    if (!fields.Ok())
        return Refuse(fields);
    ConsoleCall call(m_core, request);
    if (!call.Ok())
        return call.Failure();
    DbConnection& db = call.Db();
    nlohmann::json answers = nlohmann::json::array();
    for (const auto& [user, board] : asked) {
        DbRows found;
        const auto boardValue = DbValue::Int(static_cast<std::int64_t>(board));
        // The LEFT JOIN keeps a stats row that has no attachment yet; its name then comes back
        // NULL and both attachment fields are left out below.
        if (!db.Exec(std::string("SELECT ") + kLapMilli + ", " + kSpeedMilli +
                          ", s.rating, s.updated_at, a.name, a.size FROM stats s LEFT JOIN attachments a ON "
                          "a.name = s.attachment WHERE s.leaderboard = $1 AND s.user_id = $2",
                      {boardValue, Id(user)}, &found))
            return ServiceCore::DatabaseFailure(db);
        nlohmann::json row = {{"user_id", user}, {"leaderboard", board}, {"found", !found.empty()}};
        if (!found.empty()) {
            std::int64_t rank = 0, size = 0;
            // Together with the SELECT above, a row that is found costs four queries, so a full
            // request of 100 rows runs up to 400.
            if (!RankOf(db, static_cast<std::int64_t>(board), found[0][2].AsInt(), found[0][3].AsInt(), user, rank) ||
                !BoardSize(db, static_cast<std::int64_t>(board), size))
                return ServiceCore::DatabaseFailure(db);
            row["lap_time"] = Unmilli(found[0][0].AsInt());
            row["top_speed"] = Unmilli(found[0][1].AsInt());
            row["rating"] = found[0][2].AsInt();
            row["rank"] = rank;
            row["extra"] = size;
            if (!found[0][4].IsNull()) {
                row["attachment"] = found[0][4].text;
                row["attachment_size"] = found[0][5].AsInt();
            }
        }
        answers.push_back(row);
    }
    return ServiceCore::Json(200, {{"rows", answers}});
}

HttpResponse StatsHandlers::Enumerate(const HttpRequest& request)
{
    JsonFields fields = JsonFields::Parse(request.body);
    std::uint64_t board = 0, first = 1, count = 0, pivot = 0;
    fields.UInt("leaderboard", board, 1, 0xFFFFFFFFULL);
    fields.UInt("count", count, 1, kMaxPageRows);
    fields.UInt("first_rank", first, 1, 0x7FFFFFFF, false);
    // An explicit null counts as no pivot. Accepted ids start at 1, which leaves pivot at 0 to
    // mean that first_rank decides.
    if (fields.Has("pivot") && !fields.IsNull("pivot"))
        fields.UInt("pivot", pivot, 1, (1ULL << 63) - 1);
    if (!fields.Ok())
        return Refuse(fields);
    ConsoleCall call(m_core, request);
    if (!call.Ok())
        return call.Failure();
    DbConnection& db = call.Db();
    const DbValue boardValue = DbValue::Int(static_cast<std::int64_t>(board));
    std::int64_t total = 0;
    if (!BoardSize(db, static_cast<std::int64_t>(board), total))
        return ServiceCore::DatabaseFailure(db);
    std::int64_t start = static_cast<std::int64_t>(first);
    if (pivot != 0) {
        DbRows own;
        if (!db.Exec("SELECT rating, updated_at FROM stats WHERE leaderboard = $1 AND user_id = $2",
                      {boardValue, Id(pivot)}, &own))
            return ServiceCore::DatabaseFailure(db);
        // A pivot without a row on this board has no rank to centre on: the list is empty, but
        // total is still given.
        if (own.empty())
            return ServiceCore::Json(200, {{"total", total}, {"rows", nlohmann::json::array()}});
        std::int64_t rank = 0;
        if (!RankOf(db, static_cast<std::int64_t>(board), own[0][0].AsInt(), own[0][1].AsInt(), pivot, rank))
            return ServiceCore::DatabaseFailure(db);
        // Around the pivot: its rank minus half a page.
        start = rank - static_cast<std::int64_t>(count / 2);
        // With count 10, rank 50 gives 45 and the page holds ranks 45 to 54. Rank 3 would give -2
        // and is moved up to 1, since OFFSET takes start - 1 and must not be negative.
        if (start < 1)
            start = 1;
    }
    DbRows rows;
    // The names of the page's rows only, after the index gave the page.
    if (!db.Exec(std::string("SELECT s.user_id, (SELECT name FROM users u WHERE u.user_id = s.user_id), ") +
                      kLapMilli + ", " + kSpeedMilli +
                      " FROM stats s WHERE s.leaderboard = $1 "
                      "ORDER BY s.rating DESC, s.updated_at, s.user_id LIMIT $2 OFFSET $3",
                  {boardValue, DbValue::Int(static_cast<std::int64_t>(count)), DbValue::Int(start - 1)}, &rows))
        return ServiceCore::DatabaseFailure(db);
    nlohmann::json list = nlohmann::json::array();
    // Rows arrive in the order RankOf counts by, so counting on from start gives their ranks
    // without a query for each.
    std::int64_t rank = start;
    for (const DbRow& row : rows) {
        list.push_back({{"rank", rank++},
                        {"user_id", row[0].AsId()},
                        {"name", row[1].text},
                        {"lap_time", Unmilli(row[2].AsInt())},
                        {"top_speed", Unmilli(row[3].AsInt())}});
    }
    return ServiceCore::Json(200, {{"total", total}, {"rows", list}});
}

HttpResponse StatsHandlers::UserRequest(const HttpRequest& request)
{
    JsonFields fields = JsonFields::Parse(request.body);
    std::uint64_t user = 0, value = 0;
    fields.UInt("user_id", user, 1, (1ULL << 63) - 1);
    fields.UInt("value", value, 0, 0xFFFFFFFFULL);
    // The body is judged before the sign-in, so a malformed one gets a 400 whoever sends it.
    if (!fields.Ok())
        return Refuse(fields);
    // Taken from signed-in consoles; nothing of it is kept.
    ConsoleCall call(m_core, request);
    return call.Ok() ? ServiceCore::NoContent() : call.Failure();
}

HttpResponse StatsHandlers::Upload(const HttpRequest& request, const std::string& name)
{
    if (!IsAttachmentName(name))
        return ServiceCore::Error(400, "bad_request", "name", "not an upload this service made");
    // Exactly 65536 bytes still pass.
    if (request.body.size() > kMaxAttachment)
        return ServiceCore::Error(413, "body_too_large", "body", "an attachment holds 64 KiB at most");
    ConsoleCall call(m_core, request);
    if (!call.Ok())
        return call.Failure();
    DbConnection& db = call.Db();
    const Bytes data(request.body.begin(), request.body.end());
    DbTransaction transaction(db);
    DbRows rows;
    // Only the uploader's own, still empty, upload is filled.
    if (!transaction.Started() ||
        !db.Exec("SELECT user_id, leaderboard FROM attachments WHERE name = $1 AND data IS NULL", {DbValue::Text(name)},
                  &rows))
        return ServiceCore::DatabaseFailure(db);
    // An unknown name, an upload already filled and one reserved for somebody else all leave this
    // false and get the same 404. Guests are skipped, as in Write.
    bool mine = false;
    for (const SignedInUser& user : call.Console().users)
        mine = mine || (!rows.empty() && user.guest == 0 && user.userId == rows[0][0].AsId());
    if (!mine)
        return ServiceCore::Error(404, "not_found", "name", "no such upload");
    // The data and the link from the stats row are committed together, so Read does not show the
    // new name before its bytes are there. The board and user come from the reserved row, not from
    // the request.
    if (!db.Exec("UPDATE attachments SET data = $2, size = $3, sha256 = $4 WHERE name = $1",
                  {DbValue::Text(name), DbValue::Blob(data), DbValue::Int(static_cast<std::int64_t>(data.size())),
                   DbValue::Blob(Secrets::Sha256(data))}) ||
        !db.Exec("UPDATE stats SET attachment = $1 WHERE leaderboard = $2 AND user_id = $3",
                  {DbValue::Text(name), rows[0][1], rows[0][0]}) ||
        !transaction.Commit())
        return ServiceCore::DatabaseFailure(db);
    return ServiceCore::NoContent();
}

HttpResponse StatsHandlers::Download(const HttpRequest& request, const std::string& name)
{
    if (!IsAttachmentName(name))
        return ServiceCore::Error(400, "bad_request", "name", "not an attachment name");
    ConsoleCall call(m_core, request);
    if (!call.Ok())
        return call.Failure();
    DbConnection& db = call.Db();
    DbRows rows;
    // No ownership is asked for: a signed-in console may fetch other players' attachments, whose
    // names Read gives out. A name that is reserved but not yet filled counts as not found.
    if (!db.Exec("SELECT data FROM attachments WHERE name = $1 AND data IS NOT NULL", {DbValue::Text(name)}, &rows))
        return ServiceCore::DatabaseFailure(db);
    if (rows.empty())
        return ServiceCore::Error(404, "not_found", "name", "no such attachment");
    HttpResponse response;
    response.status = 200;
    response.body.assign(rows[0][0].blob.begin(), rows[0][0].blob.end());
    return response;
}

} // namespace qvonline
