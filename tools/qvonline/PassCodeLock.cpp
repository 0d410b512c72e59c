/*
 * Turns an account's count of wrong pass codes into lock times and keeps that count in the users
 * table. CountWrongTry raises the count, asks TriesLeft and SecondsAfter what the new number
 * means, and stores the end of a new lock before it commits.
 */
#include "tools/qvonline/PassCodeLock.h"

#include "tools/qvonline/DbConnection.h"

#include <algorithm>

namespace qvonline {

std::int64_t PassCodeLock::SecondsAfter(std::int64_t failures)
{
    if (failures <= 0 || failures % kTriesBeforeLock != 0)
        return 0;
    // Failure 5 gives 0 doublings and 60 s, failure 10 gives 120 s, and failure 35 gives 6
    // doublings, 3840 s, cut to 3600.
    const std::int64_t doublings = std::min<std::int64_t>(failures / kTriesBeforeLock - 1, 6);
    return std::min(kLongestLockSeconds, kFirstLockSeconds << doublings);
}

std::int64_t PassCodeLock::TriesLeft(std::int64_t failures)
{
    // After 7 failures 3 tries are left; at 5 or 10 a full new round of 5 begins.
    return kTriesBeforeLock - std::max<std::int64_t>(failures, 0) % kTriesBeforeLock;
}

bool PassCodeLock::CountWrongTry(DbConnection& db, std::uint64_t userId, std::int64_t now, std::int64_t& lockedFor,
                                 std::int64_t& triesLeft)
{
    lockedFor = 0;
    triesLeft = 0;
    const DbValue id = DbValue::Int(static_cast<std::int64_t>(userId));
    DbTransaction transaction(db);
    DbRows rows;
    // Raising and reading the count in one statement gives concurrent tries different numbers. No
    // row means that there is no such user.
    if (!transaction.Started() ||
        !db.Exec("UPDATE users SET passcode_failures = passcode_failures + 1 WHERE user_id = $1 RETURNING "
                 "passcode_failures, passcode_locked_until",
                 {id}, &rows) ||
        rows.empty())
        return false;
    const std::int64_t failures = rows[0][0].AsInt();
    const std::int64_t lockedUntil = rows[0][1].AsInt();
    triesLeft = TriesLeft(failures);
    if (lockedUntil > now) {
        // Locked meanwhile by another process: that lock holds.
        lockedFor = lockedUntil - now;
        return transaction.Commit();
    }
    lockedFor = SecondsAfter(failures);
    if (lockedFor != 0 &&
        !db.Exec("UPDATE users SET passcode_locked_until = $2 WHERE user_id = $1", {id, DbValue::Int(now + lockedFor)}))
        return false;
    return transaction.Commit();
}

} // namespace qvonline
