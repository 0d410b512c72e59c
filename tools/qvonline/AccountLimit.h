#pragma once

#include <cstdint>

namespace qvonline {

class DbConnection;

// A per-account request limit counted in the database, like the pass-code
// failures, so that every process and every restart on one database allow
// together what one process allows: `count` requests at once, given back at
// one per period / count. The account's row holds the time its allowance is
// whole again; each request moves that time a step later, and a request
// that would move it more than a period ahead of now is refused.
class AccountLimit {
public:
    int kind;                 // account_limits.kind
    std::int64_t count;       // requests at once
    std::int64_t periodMs;    // the time in which `count` come back

    static const AccountLimit kFriendRequests; // 10 a minute
    static const AccountLimit kFeedback;       // 10 an hour

    // The rule alone: a request at nowMs against an allowance whole again at
    // wholeAtMs. True with the new time in wholeAtMs, or false with the wait
    // in retryAfterMs (wholeAtMs unchanged).
    bool Allows(std::int64_t nowMs, std::int64_t& wholeAtMs, std::int64_t& retryAfterMs) const;
    // Counts a request of the account in a transaction of its own, whatever
    // is answered to it then: allowed, or not with the wait. False on a
    // database failure.
    bool Take(DbConnection& db, std::uint64_t userId, std::int64_t nowMs, bool& allowed,
              std::int64_t& retryAfterMs) const;
};

} // namespace qvonline
