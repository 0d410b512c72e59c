/*
 * Checks that file times are ordered by the most significant differing field, with equal times not
 * counted as earlier.
 */
#include "core/time/FsFileTime.h"

#include <gtest/gtest.h>

TEST(FsFileTime, IsEarlierTimeComparesFromTheYearDown)
{
    const FsFileTime base{2004, 6, 15, 12, 30, 30};
    EXPECT_FALSE(IsEarlierTime(base, base));

    // One field smaller, later fields larger: still earlier.
    const FsFileTime earlier[] = {
        {2003, 12, 31, 23, 59, 59}, {2004, 5, 31, 23, 59, 59}, {2004, 6, 14, 23, 59, 59},
        {2004, 6, 15, 11, 59, 59},  {2004, 6, 15, 12, 29, 59}, {2004, 6, 15, 12, 30, 29},
    };
    for (const FsFileTime& e : earlier) {
        // The unary plus promotes narrow integer fields so that a failure prints numbers, not
        // characters.
        EXPECT_TRUE(IsEarlierTime(e, base)) << e.year << '-' << +e.month << '-' << +e.day << ' ' << +e.hour;
        EXPECT_FALSE(IsEarlierTime(base, e));
    }
}
