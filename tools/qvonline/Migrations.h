#pragma once

#include "tools/qvonline/DbConnection.h"

#include <string>

namespace qvonline {

// The numbered schema steps, compiled in, written in SQLite's spelling and
// respelt for PostgreSQL. A database newer than this program is refused.
class Migrations {
public:
    static int Latest();
    // The schema version the database holds (0 when empty); false when it
    // cannot be read.
    static bool VersionOf(DbConnection& db, int& version, std::string& error);
    // Brings the database up to Latest(), each step in its own transaction.
    // Another process migrating at the same time is waited for.
    static bool Apply(DbConnection& db, std::string& error);
};

} // namespace qvonline
