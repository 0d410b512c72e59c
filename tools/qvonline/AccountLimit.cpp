/*
 * Decides whether an account may make another request by moving one stored time per account and
 * kind, with the arithmetic in Allows and the locking and storing in Take.
 */
#include "tools/qvonline/AccountLimit.h"

#include "tools/qvonline/DbConnection.h"

#include <algorithm>

namespace qvonline {

const AccountLimit AccountLimit::kFriendRequests {1, 10, 60 * 1000};
const AccountLimit AccountLimit::kFeedback {2, 10, 3600 * 1000};

bool AccountLimit::Allows(std::int64_t nowMs, std::int64_t& wholeAtMs, std::int64_t& retryAfterMs) const
{
    // With 10 per 60000 ms a step is 6000 ms. Ten requests at time 0 bring the time to 60000, and
    // an eleventh would make it 66000, so it must wait 6000 ms. The max keeps idle time from
    // adding up beyond `count`.
    const std::int64_t later = std::max(wholeAtMs, nowMs) + periodMs / count;
    if (later - nowMs > periodMs) {
        retryAfterMs = later - periodMs - nowMs;
        return false;
    }
    wholeAtMs = later;
    return true;
}

bool AccountLimit::Take(DbConnection& db, std::uint64_t userId, std::int64_t nowMs, bool& allowed,
                        std::int64_t& retryAfterMs) const
{
    allowed = false;
    const DbValue id = DbValue::Int(static_cast<std::int64_t>(userId));
    DbTransaction transaction(db);
    DbRows rows;
    // The row is made or locked first (an update of nothing), so that two
    // processes counting the same account take turns.
    if (!transaction.Started() ||
        !db.Exec("INSERT INTO account_limits (user_id, kind, whole_at_ms) VALUES ($1, $2, $3) ON CONFLICT (user_id, "
                 "kind) DO UPDATE SET whole_at_ms = account_limits.whole_at_ms RETURNING whole_at_ms",
                 {id, DbValue::Int(kind), DbValue::Int(nowMs)}, &rows) ||
        rows.empty())
        return false;
    std::int64_t wholeAt = rows[0][0].AsInt();
    allowed = Allows(nowMs, wholeAt, retryAfterMs);
    if (allowed && !db.Exec("UPDATE account_limits SET whole_at_ms = $3 WHERE user_id = $1 AND kind = $2",
                            {id, DbValue::Int(kind), DbValue::Int(wholeAt)}))
        return false;
    // A refusal commits as well, with the stored time unchanged.
    return transaction.Commit();
}

} // namespace qvonline
