/*
 * Builds the service's database schema and brings an existing one up to date. The place of a
 * script in kSteps is its version number, so the first entry leads to version 1. Apply reads the
 * stored number through VersionOf, then runs the scripts after it one at a time, adding a row to
 * schema_version in the same transaction as each script. A database records only these numbers, so
 * an edit to a step it already holds does not reach it: steps keep their order and text, and new
 * ones go at the end.
 */
#include "tools/qvonline/Migrations.h"

#include <vector>

namespace qvonline {

namespace {

// Times are whole seconds since 1970 in both databases.
const std::vector<const char*> kSteps = {
    R"SQL(
CREATE TABLE titles (title_id INTEGER PRIMARY KEY, min_version INTEGER NOT NULL DEFAULT 0);
CREATE TABLE title_names (title_id INTEGER, language TEXT, name TEXT, PRIMARY KEY (title_id, language));
CREATE TABLE users (user_id INTEGER PRIMARY KEY, name TEXT NOT NULL, name_key TEXT NOT NULL UNIQUE,
  flags INTEGER NOT NULL DEFAULT 0,
  passcode_hash TEXT, passcode_failures INTEGER NOT NULL DEFAULT 0, passcode_locked_until INTEGER NOT NULL DEFAULT 0,
  recovery_hash BLOB, event_counter INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL);
CREATE TABLE devices (credential_hash BLOB PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users ON DELETE CASCADE,
  created_at INTEGER, last_used_at INTEGER);
CREATE TABLE consoles (token_hash BLOB PRIMARY KEY, title_id INTEGER, address BLOB, created_at INTEGER,
  expires_at INTEGER, state INTEGER NOT NULL DEFAULT 0);
CREATE INDEX consoles_expiry ON consoles (expires_at);
CREATE TABLE signins (token_hash BLOB REFERENCES consoles ON DELETE CASCADE, port INTEGER CHECK (port BETWEEN 0 AND 3),
  user_id INTEGER NOT NULL, guest INTEGER CHECK (guest BETWEEN 0 AND 3), PRIMARY KEY (token_hash, port));
CREATE UNIQUE INDEX one_holder_per_account ON signins (user_id) WHERE guest = 0;
CREATE TABLE unlock_tickets (ticket_hash BLOB PRIMARY KEY, user_id INTEGER, device_hash BLOB, expires_at INTEGER);
CREATE TABLE presence (user_id INTEGER PRIMARY KEY, flags INTEGER, session_id BLOB, title_id INTEGER, updated_at INTEGER);
CREATE TABLE friends (user_id INTEGER, other_id INTEGER, state INTEGER, created_at INTEGER, PRIMARY KEY (user_id, other_id));
CREATE TABLE invites (from_id INTEGER, to_id INTEGER, session_id BLOB, title_id INTEGER,
  state INTEGER, created_at INTEGER, expires_at INTEGER, PRIMARY KEY (from_id, to_id));
CREATE TABLE mutes (user_id INTEGER, muted_id INTEGER, PRIMARY KEY (user_id, muted_id));
CREATE TABLE feedback (id INTEGER PRIMARY KEY, from_id INTEGER, about_id INTEGER, code INTEGER, created_at INTEGER);
CREATE TABLE messages (id INTEGER PRIMARY KEY, user_id INTEGER, text TEXT, created_at INTEGER, read_at INTEGER);
CREATE INDEX messages_user ON messages (user_id, read_at);
CREATE TABLE game_sessions (session_id BLOB PRIMARY KEY, session_key BLOB NOT NULL,
  host_token BLOB REFERENCES consoles ON DELETE CASCADE, title_id INTEGER, host_address BLOB,
  public_filled INTEGER, public_open INTEGER, private_filled INTEGER, private_open INTEGER,
  skill INTEGER, track INTEGER, name TEXT, players INTEGER, created_at INTEGER, refreshed_at INTEGER);
CREATE INDEX session_search ON game_sessions (title_id, skill, track);
CREATE TABLE stats (leaderboard INTEGER, user_id INTEGER, lap_time REAL, top_speed REAL, rating INTEGER,
  attachment TEXT, updated_at INTEGER, PRIMARY KEY (leaderboard, user_id));
CREATE INDEX stats_rank ON stats (leaderboard, rating DESC, updated_at);
CREATE TABLE attachments (name TEXT PRIMARY KEY, user_id INTEGER, leaderboard INTEGER,
  size INTEGER CHECK (size <= 65536), sha256 BLOB, data BLOB, created_at INTEGER);
CREATE TABLE events (user_id INTEGER, seq INTEGER, kind INTEGER, payload TEXT, created_at INTEGER,
  PRIMARY KEY (user_id, seq));
)SQL",
    // Pages of a board walk this index in its order; a rank is two range
    // counts over it.
    R"SQL(
CREATE INDEX stats_order ON stats (leaderboard, rating DESC, updated_at, user_id);
)SQL",
    // The per-account limits (friend requests, feedback), counted where
    // every process sees them: the time, in milliseconds since 1970, at
    // which each account's allowance is whole again.
    R"SQL(
CREATE TABLE account_limits (user_id INTEGER NOT NULL REFERENCES users ON DELETE CASCADE, kind INTEGER NOT NULL,
  whole_at_ms INTEGER NOT NULL, PRIMARY KEY (user_id, kind));
)SQL",
};

} // namespace

// Follows kSteps by itself: with the three steps listed it gives 3.
int Migrations::Latest()
{
    return static_cast<int>(kSteps.size());
}

// Creates the bookkeeping table when it is missing, so even a plain version check writes to a new
// database. On failure version keeps the caller's value.
bool Migrations::VersionOf(DbConnection& db, int& version, std::string& error)
{
    if (!db.ExecScript("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")) {
        error = db.LastError();
        return false;
    }
    DbRows rows;
    if (!db.Exec("SELECT MAX(version) FROM schema_version", {}, &rows)) {
        error = db.LastError();
        return false;
    }
    // MAX over an empty table still returns one row, holding NULL, which counts as version 0: no
    // step has run yet.
    version = rows.empty() || rows[0][0].IsNull() ? 0 : static_cast<int>(rows[0][0].AsInt());
    return true;
}

bool Migrations::Apply(DbConnection& db, std::string& error)
{
    int version = 0;
    if (!VersionOf(db, version, error))
        return false;
    // Without this check the loop below would simply not run, and an older program would go on
    // working with a schema it does not know.
    if (version > Latest()) {
        error = "the database's schema (version " + std::to_string(version) +
                ") is newer than this program's (version " + std::to_string(Latest()) + ")";
        return false;
    }
    // version is both the number already reached and the index of the next script. A database at 1
    // runs kSteps[1], which creates stats_order, and records 2, then runs kSteps[2] and records 3.
    while (version < Latest()) {
        bool stepped = false;
        {
            // The inner block destroys the transaction object before VersionOf below uses the same
            // connection; PostgreSQL refuses further queries in a transaction once a command in it
            // has failed.
            DbTransaction transaction(db);
            // The step and its number commit together; a process that lost
            // the race to migrate finds the number already there.
            DbRows rows;
            if (transaction.Started() &&
                db.Exec("SELECT COUNT(*) FROM schema_version WHERE version = $1", {DbValue::Int(version + 1)},
                        &rows)) {
                // The number is inserted only after the whole script has succeeded, so a recorded
                // version means that its step ran.
                stepped = rows[0][0].AsInt() != 0 ||
                          (db.ExecScript(db.SchemaSpelling(kSteps[static_cast<std::size_t>(version)])) &&
                           db.Exec("INSERT INTO schema_version (version) VALUES ($1)", {DbValue::Int(version + 1)}));
            }
            if (stepped)
                stepped = transaction.Commit();
            if (!stepped)
                error = db.LastError();
        }
        // A step can fail because another process made the same change first. If the stored
        // version has moved past ours, the work goes on from there; otherwise the step itself
        // failed. Going on only with a higher version keeps the loop from repeating one step
        // forever.
        if (!stepped) {
            int now = 0;
            // A separate string, so that the caller gets the message of the failed step and not
            // that of this second look.
            std::string ignored;
            if (!VersionOf(db, now, ignored) || now <= version)
                return false;
            version = now;
            continue;
        }
        ++version;
    }
    return true;
}

} // namespace qvonline
