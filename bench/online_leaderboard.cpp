// qvonline paging through a leaderboard of 100,000 rows: a page of 10 around
// a pivot in the middle of the board, and the top 10, each one request's
// round trip on the loopback (the database seeded directly, then migrated
// by the service's own schema).
#include "tests/qvonline/ServiceAccounts.h"
#include "tests/qvonline/ServiceHttp.h"
#include "tests/qvonline/ServiceProcess.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

using namespace qvtest;

namespace {

constexpr int kRows = 100000;
constexpr int kBoard = 5;

// The constructor does all the setup in a fixed order: migrate prepares the schema, the rows go
// straight into the file, and the service starts on it last. An early return leaves started false,
// which Page turns into a skipped benchmark.
struct tcBoard {
    tcBoard()
    {
        const std::string file = folder / "board.sqlite";
        int status = 0;
        Admin("sqlite:" + file, "migrate", &status);
        sqlite3* db = nullptr;
        if (status != 0 || sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
            return;
        }
        // One transaction holds all 200,000 inserts; without it SQLite would commit each of them
        // separately.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* user = nullptr;
        sqlite3_stmt* row = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO users (user_id, name, name_key, created_at) VALUES (?, ?, ?, 0)", -1,
                           &user, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO stats (leaderboard, user_id, lap_time, top_speed, rating, updated_at) "
                           "VALUES (?, ?, ?, ?, ?, ?)", -1, &row, nullptr);
        for (int i = 1; i <= kRows; ++i) {
            const std::string name = "P" + std::to_string(i);
            sqlite3_bind_int64(user, 1, 1000000 + i);
            // SQLITE_TRANSIENT makes SQLite take its own copy, since name is gone at the end of
            // each turn of the loop.
            sqlite3_bind_text(user, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(user, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(user);
            sqlite3_reset(user);
            sqlite3_bind_int(row, 1, kBoard);
            sqlite3_bind_int64(row, 2, 1000000 + i);
            sqlite3_bind_double(row, 3, 60.0 + i * 0.001);
            sqlite3_bind_double(row, 4, 200.0);
            // 7919 shares no factor with 500,000, so no two rows get the same rating: i = 1 gives
            // 7,919 and i = 64 gives 506,816 - 500,000 = 6,816. The largest product, 791,900,000,
            // still fits an int.
            sqlite3_bind_int(row, 5, (i * 7919) % 500000);
            sqlite3_bind_int(row, 6, i);
            sqlite3_step(row);
            sqlite3_reset(row);
        }
        // sqlite3_close refuses to close a connection that still has unfinalized statements.
        sqlite3_finalize(user);
        sqlite3_finalize(row);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        started = service.Start("127.0.0.22", "sqlite:" + file, folder.Path(), {"--no-rate-limits"});
        if (started) {
            const TestAccount account = CreateAccount(service.Url(), "BoardReader");
            token = SignIn(service.Url(), account, "127.0.0.2");
        }
    }
    // Declared before service, so it is destroyed after it and the database's folder outlasts the
    // process that uses it.
    TempFolder folder{"qvonline-board-bench"};
    ServiceProcess service;
    bool started = false;
    std::string token;
};

tcBoard& Board()
{
    // Built on the first call and shared by the three benchmarks. Page calls this before its timed
    // loop, so the seeding is never measured.
    static tcBoard board;
    return board;
}

void Page(benchmark::State& state, const nlohmann::json& body)
{
    tcBoard& board = Board();
    if (!board.started || board.token.empty()) {
        state.SkipWithError("the service did not start");
        return;
    }
    const std::string url = board.service.Url() + "/v1/stats/enumerate";
    const std::string text = body.dump();
    for (auto _ : state) {
        const HttpAnswer answer = Call("POST", url, text, Bearer(board.token), "127.0.0.2");
        // A short page counts as a failure too, so a board with missing rows can't pass for a fast
        // one.
        if (answer.status != 200 || answer.body["rows"].size() != 10) {
            state.SkipWithError("the page did not come");
            break;
        }
    }
}

void PageAroundAPivot(benchmark::State& state)
{
    // The pivot is a user id, not a rank: 1,050,000 belongs to the row seeded with i = 50,000.
    Page(state, {{"leaderboard", kBoard}, {"pivot", 1000000 + kRows / 2}, {"count", 10}});
}
BENCHMARK(PageAroundAPivot)->Unit(benchmark::kMillisecond);

void TopPage(benchmark::State& state)
{
    Page(state, {{"leaderboard", kBoard}, {"first_rank", 1}, {"count", 10}});
}
BENCHMARK(TopPage)->Unit(benchmark::kMillisecond);

void PageFromTheMiddle(benchmark::State& state)
{
    // Here the page is asked for by rank, 50,000, with no user id to find first.
    Page(state, {{"leaderboard", kBoard}, {"first_rank", kRows / 2}, {"count", 10}});
}
BENCHMARK(PageFromTheMiddle)->Unit(benchmark::kMillisecond);

} // namespace
