#pragma once

#include <cstdint>

namespace qvonline {

class DbConnection;

// How long an account stays locked after wrong pass codes: every fifth wrong
// try in a row locks it, for 60 s the first time, doubling each further time
// up to an hour. A right code (while unlocked) starts the count again.
class PassCodeLock {
public:
    static constexpr std::int64_t kTriesBeforeLock = 5;
    static constexpr std::int64_t kFirstLockSeconds = 60;
    static constexpr std::int64_t kLongestLockSeconds = 3600;

    // The lock that the wrong try numbered `failures` (counted from 1)
    // starts, in seconds; 0 when it starts none.
    static std::int64_t SecondsAfter(std::int64_t failures);
    // Tries left before the next lock.
    static std::int64_t TriesLeft(std::int64_t failures);
    // Counts a wrong try of the account in the database, where every
    // process sees every try, and starts the lock it earns, in a
    // transaction of its own. lockedFor: the seconds the account is locked
    // for now (0 when not locked); triesLeft: before the next lock. False on
    // a database failure.
    static bool CountWrongTry(DbConnection& db, std::uint64_t userId, std::int64_t now, std::int64_t& lockedFor,
                              std::int64_t& triesLeft);
};

} // namespace qvonline
