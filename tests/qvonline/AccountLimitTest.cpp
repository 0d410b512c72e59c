// The per-account limit's rule, apart from the database that keeps it: a
// whole allowance at once, then one request each period / count.
#include "tools/qvonline/AccountLimit.h"

#include <gtest/gtest.h>

using qvonline::AccountLimit;

TEST(AccountLimit, AWholeAllowanceAtOnceThenOneEachStep)
{
    const AccountLimit& limit = AccountLimit::kFriendRequests; // 10 a minute: a step of 6 s
    // A request at each time (ms) against the allowance the ones before left.
    const struct {
        std::int64_t at;
        bool allowed;
        std::int64_t retryAfterMs;
    } requests[] = {
        {0, true, 0},        {0, true, 0},        {0, true, 0},        {0, true, 0},    {0, true, 0},
        {0, true, 0},        {0, true, 0},        {0, true, 0},        {0, true, 0},    {1000, true, 0},
        {1000, false, 5000}, {5999, false, 1},    {6000, true, 0},     {6000, false, 6000},
        // A quiet minute gives all ten back, never more.
        {72000, true, 0},
    };
    std::int64_t wholeAt = 0;
    for (const auto& r : requests) {
        std::int64_t retry = 0;
        EXPECT_EQ(limit.Allows(r.at, wholeAt, retry), r.allowed) << "at " << r.at;
        EXPECT_EQ(retry, r.retryAfterMs) << "at " << r.at;
    }
    int later = 1;
    for (std::int64_t retry = 0; limit.Allows(72000, wholeAt, retry);)
        ++later;
    EXPECT_EQ(later, 10);
    EXPECT_EQ(wholeAt, 72000 + 60000);
}
