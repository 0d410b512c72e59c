// The pass-code lock's lengths: every fifth wrong try in a row locks, 60 s
// first, doubling, never over an hour.
#include "tools/qvonline/PassCodeLock.h"

#include <gtest/gtest.h>

using qvonline::PassCodeLock;

TEST(PassCodeLock, EveryFifthWrongTryLocksForTwiceAsLongUpToAnHour)
{
    const struct {
        std::int64_t failures, seconds, triesLeft;
    } rows[] = {{1, 0, 4}, {4, 0, 1}, {5, 60, 5}, {6, 0, 4}, {10, 120, 5}, {15, 240, 5},
                {30, 1920, 5}, {35, 3600, 5}, {40, 3600, 5}, {500, 3600, 5}, {0, 0, 5}, {-5, 0, 5}};
    for (const auto& row : rows) {
        EXPECT_EQ(PassCodeLock::SecondsAfter(row.failures), row.seconds) << row.failures << " wrong tries";
        EXPECT_EQ(PassCodeLock::TriesLeft(row.failures), row.triesLeft) << row.failures << " wrong tries";
    }
}
