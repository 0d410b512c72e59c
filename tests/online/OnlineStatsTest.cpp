/*
 * Runs the manager's statistics reads, writes, enumerations and user requests against a scripted
 * library whose answers are queued beforehand. A test starts a call, steps frames so the task
 * takes its queued codes one after another, then checks the rows and the task's state. Rows are
 * handed over by pointer and filled while frames run, so the lists must live until the task ends.
 * Task 0 is the write, 1 the read and 2 the enumeration. The log of library calls is compared
 * whole, so lines left from earlier calls are cleared first.
 */
#include "OnlineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform::online;

namespace {

StatValue Real(u16 id, double value)
{
    StatValue v;
    v.id = id;
    v.type = kStatReal;
    v.real = value;
    return v;
}

StatValue Integer(u16 id, s64 value)
{
    StatValue v;
    v.id = id;
    v.type = kStatInteger;
    v.integer = value;
    return v;
}

// The copy stops one byte short of the array: a longer text is cut, and the last byte stays as the
// value's construction left it.
StatValue Text(u16 id, const char* text)
{
    StatValue v;
    v.id = id;
    v.type = kStatText;
    std::strncpy(v.text, text, sizeof(v.text) - 1);
    return v;
}

// Lap and speed default to zero. Tests of reading pass other numbers, so that a zero found
// afterwards must have been written by the read.
qsLeaderboardRow Row(u64 id, u32 board, float lap = 0.0f, float speed = 0.0f)
{
    qsLeaderboardRow row;
    row.player.user_id = id;
    row.leaderboard = board;
    row.lap_time = lap;
    row.top_speed = speed;
    return row;
}

// A manager already signed in. The sign-in task answers two codes by default, hence the two
// frames, and the log is emptied so that a test sees its own calls alone. A constructor cannot use
// the ASSERT macros, which return, so the sign-in is checked with EXPECT.
struct tcStats : tcScriptedManager {
    tcStats()
    {
        Start();
        EXPECT_TRUE(SignIn({"Ada"}));
        Frames(2);
        lib->log.clear();
    }
};

} // namespace

TEST(OnlineStats, SlotsAnswerFalseUnlessSignedIn)
{
    tcScriptedManager t;
    t.Start();
    FcArray<qsLeaderboardRow> rows;
    const u64 id = 5;
    EXPECT_FALSE(t.manager.WriteStats(&rows));
    EXPECT_FALSE(t.manager.ReadStats(&rows));
    EXPECT_FALSE(t.manager.EnumerateLeaderboard(1, nullptr, 1, 10, &rows));
    EXPECT_FALSE(t.manager.SendUserStatsRequest(3, &id));
    u32 progress = 7;
    // A task that was never started counts as finished, and the 7 shows that its progress is not
    // written.
    EXPECT_TRUE(t.manager.GetStatsTaskState(2, &progress));
    EXPECT_EQ(progress, 7u);
}

TEST(OnlineStats, ReadsRebuildTheRowsAndMissingStatisticsReadBackZero)
{
    tcStats t;
    // The board size is the low word of statistic 0xFFFC: 0x10007 gives 7, and the 1 above it is
    // dropped.
    t.lib->stats[{11, 3}] = {Real(0, 61.5), Real(1, 240.0), Integer(0xFFFC, 0x10007), Integer(0xFFFF, 4)};
    t.lib->stats[{12, 3}] = {Real(0, 70.0), Integer(0xFFFF, 9)};  // incomplete: all zero
    FcArray<qsLeaderboardRow> rows;
    rows.Add(Row(11, 3, 9.0f, 9.0f));
    rows.Add(Row(12, 3, 9.0f, 9.0f));
    rows.Add(Row(13, 3, 9.0f, 9.0f));  // none at all
    // The first code keeps the read running and the second ends it, so it takes two frames.
    t.lib->QueueTask("read", {0, kDone});
    ASSERT_TRUE(t.manager.ReadStats(&rows));
    EXPECT_EQ(t.lib->log, std::vector<std::string>{"ReadStats 3 11/3/6 12/3/6 13/3/6"});
    u32 progress = 0;
    // No frame has run yet, so the read is still open.
    EXPECT_FALSE(t.manager.GetStatsTaskState(1, &progress));
    t.Frames(2);
    EXPECT_TRUE(t.manager.GetStatsTaskState(1, &progress));
    ASSERT_EQ(rows.count, 3u);
    EXPECT_FLOAT_EQ(rows[0].lap_time, 61.5f);
    EXPECT_FLOAT_EQ(rows[0].top_speed, 240.0f);
    EXPECT_EQ(rows[0].rank, 4u);
    EXPECT_EQ(rows[0].board_size, 7u);  // the low word
    for (u32 i : {1u, 2u}) {
        EXPECT_EQ(rows[i].lap_time, 0.0f);
        EXPECT_EQ(rows[i].top_speed, 0.0f);
        EXPECT_EQ(rows[i].rank, 0u);
        EXPECT_EQ(rows[i].board_size, 0u);
        // The player's identity survives the zeroing: 12 for row 1 and 13 for row 2.
        EXPECT_EQ(rows[i].player.user_id, 12u + (i - 1));
    }
    // An empty list reads 0 rows.
    FcArray<qsLeaderboardRow> none;
    t.lib->log.clear();
    EXPECT_TRUE(t.manager.ReadStats(&none));
    EXPECT_EQ(t.lib->log, std::vector<std::string>{"ReadStats 0"});
}

// Both tasks fail in the same frame and treat their lists differently: the read clears the values
// but keeps the user id, while the enumeration does not touch the row already there.
TEST(OnlineStats, AFailedReadZeroesEveryRowAndAFailedEnumerationLeavesItsList)
{
    tcStats t;
    FcArray<qsLeaderboardRow> rows;
    rows.Add(Row(11, 3, 50.0f, 200.0f));
    rows[0].rank = 5;
    t.lib->QueueTask("read", {kFailure});
    ASSERT_TRUE(t.manager.ReadStats(&rows));
    FcArray<qsLeaderboardRow> page;
    page.Add(Row(77, 3, 1.0f, 2.0f));
    t.lib->QueueTask("enumerate", {kFailure});
    ASSERT_TRUE(t.manager.EnumerateLeaderboard(3, nullptr, 1, 10, &page));
    t.Frames(1);
    ASSERT_EQ(rows.count, 1u);
    EXPECT_EQ(rows[0].player.user_id, 11u);
    EXPECT_EQ(rows[0].lap_time, 0.0f);
    EXPECT_EQ(rows[0].top_speed, 0.0f);
    EXPECT_EQ(rows[0].rank, 0u);
    ASSERT_EQ(page.count, 1u);
    EXPECT_EQ(page[0].player.user_id, 77u);
    // Both closed by the failure: idle again, the next may start.
    for (u32 task : {1u, 2u}) {
        EXPECT_TRUE(t.manager.GetStatsTaskState(task, nullptr));
    }
    EXPECT_FALSE(t.manager.stats.AnyTask());
}

TEST(OnlineStats, EnumerationsPageAroundAPivotAndCountZeroStartsNothing)
{
    tcStats t;
    FcArray<qsLeaderboardRow> page;
    // Counts of 0 and 101 are refused before the library is called, which the empty log confirms.
    EXPECT_FALSE(t.manager.EnumerateLeaderboard(3, nullptr, 1, 0, &page));
    EXPECT_FALSE(t.manager.EnumerateLeaderboard(3, nullptr, 1, 101, &page));
    EXPECT_TRUE(t.lib->log.empty());
    BoardUser a;
    a.user_id = 40;
    std::strcpy(a.name, "Zed");
    BoardUser b;
    b.user_id = 41;
    std::strcpy(b.name, "Yan");
    t.lib->page_users = {a, b};
    // One flat list, four values to a user in the order of page_users: the first four belong to
    // user 40, the next four to user 41.
    t.lib->page_values = {Real(0, 60.0), Real(1, 250.0), Integer(0xFFFC, 1), Integer(0xFFFF, 10),
                          Real(0, 61.0), Real(1, 240.0), Integer(0xFFFC, 1), Integer(0xFFFF, 11)};
    // The total becomes the board size of the rows, in place of the 1 stored in their statistic
    // 0xFFFC.
    t.lib->page_total = 100000;
    t.lib->QueueTask("enumerate", {0, kDone});
    const u64 pivot = 41;
    ASSERT_TRUE(t.manager.EnumerateLeaderboard(3, &pivot, 1, 10, &page));
    EXPECT_EQ(t.lib->log, std::vector<std::string>{"EnumerateBoard 41 1 10 3 4"});
    u32 progress = 33;
    EXPECT_FALSE(t.manager.GetStatsTaskState(2, &progress));
    // A running enumeration leaves the caller's progress alone.
    EXPECT_EQ(progress, 33u);
    t.Frames(2);
    EXPECT_TRUE(t.manager.GetStatsTaskState(2, &progress));
    ASSERT_EQ(page.count, 2u);
    EXPECT_STREQ(page[1].player.name.GetChars(), "Yan");
    EXPECT_EQ(page[1].rank, 11u);
    EXPECT_FLOAT_EQ(page[0].top_speed, 250.0f);
    EXPECT_EQ(page[0].board_size, 100000u);
}

TEST(OnlineStats, WritesAreBoundedRefusedWhileOneRunsAndAFailureIsReported)
{
    tcStats t;
    FcArray<qsLeaderboardRow> rows;
    for (u64 id = 1; id <= 5; ++id) {
        rows.Add(Row(id, 2, 60.0f, 200.0f));
    }
    EXPECT_FALSE(t.manager.WriteStats(&rows));  // more than 4 rows
    // Shortening the count in place keeps the first two rows and brings the list under the limit.
    rows.count = 2;
    // This field travels as statistic 0xFFFE, the third value of the row after lap time and top
    // speed.
    rows[0].reserved2 = 1234;
    t.lib->QueueTask("write", {0, CodeOf(0x80155102)});
    ASSERT_TRUE(t.manager.WriteStats(&rows));
    ASSERT_EQ(t.lib->last_write.size(), 2u);
    EXPECT_EQ(t.lib->last_write[0][2].id, 0xFFFE);
    EXPECT_EQ(t.lib->last_write[0][2].integer, 1234);
    EXPECT_FALSE(t.manager.WriteStats(&rows));  // one runs
    t.Frames(2);
    // The failing second code still closes the write; the code itself is kept in
    // last_write_result.
    EXPECT_TRUE(t.manager.GetStatsTaskState(0, nullptr));
    EXPECT_EQ(t.manager.stats.last_write_result, CodeOf(0x80155102));
    FcArray<qsLeaderboardRow> none;
    EXPECT_TRUE(t.manager.WriteStats(&none));  // nothing to write
    FcArray<qsLeaderboardRow> many;
    for (u64 id = 1; id <= 101; ++id) {
        many.Add(Row(id, 2));
    }
    EXPECT_FALSE(t.manager.ReadStats(&many));
}

TEST(OnlineStats, AttachmentsGoUpWhenAskedAndOnlyServiceNamesComeDown)
{
    tcStats t;
    FcArray<qsLeaderboardRow> rows;
    rows.Add(Row(11, 3, 60.0f, 200.0f));
    // This answer ends the write and starts the upload within the same frame.
    t.lib->QueueTask("write", {kAttachmentWanted});
    t.lib->QueueTask("upload", {0, kDone});
    t.lib->transfer_progress = 40;
    ASSERT_TRUE(t.manager.WriteStats(&rows));
    t.Frames(1);
    EXPECT_EQ(t.lib->LogOf("StartUpload"), std::vector<std::string>{"StartUpload"});
    u32 progress = 0;
    // The write already counts as finished while its upload runs; the progress reported for task 0
    // is then the upload's.
    EXPECT_TRUE(t.manager.GetStatsTaskState(0, &progress));
    EXPECT_EQ(progress, 40u);
    // The step that ends the upload leaves it whole, not at the progress read
    // before it.
    t.Frames(1);
    EXPECT_TRUE(t.manager.GetStatsTaskState(0, &progress));
    EXPECT_EQ(progress, 100u);
    EXPECT_FALSE(t.manager.stats.AnyTask());

    const struct {
        const char* name;
        bool downloads;
    } names[] = {{"a1b2c3", true}, {"../etc", false}, {"UPPER", false}, {"", false},
                 {"x/y", false}, {"0123456789012345678901234567890123456789", true}};
    // The name arrives as text statistic 0xFFFA of the row read. Lower-case letters with digits
    // pass, even 40 characters long; a slash, dots or capitals stop the download.
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        t.lib->stats[{11, 3}] = {Real(0, 1.0), Real(1, 1.0), Integer(0xFFFC, 0), Integer(0xFFFF, 1),
                                 Text(0xFFFA, n.name)};
        t.lib->QueueTask("read", {kDone});
        t.lib->QueueTask("download", {0, kDone});
        t.lib->download_head = {'Q', 'V', 'A', 'T', 'X'};
        t.lib->log.clear();
        // Set to -1 so that a refused name is seen to leave it alone. An accepted one stores 4,
        // though five bytes are offered.
        t.manager.stats.download_head_size = -1;
        ASSERT_TRUE(t.manager.ReadStats(&rows));
        // One frame for the read's single code and two for the download's.
        t.Frames(3);
        EXPECT_EQ(t.lib->LogOf("StartDownload").size(), n.downloads ? 1u : 0u);
        EXPECT_EQ(t.manager.stats.download_head_size, n.downloads ? 4 : -1);
        if (n.downloads) {
            EXPECT_EQ(std::memcmp(t.manager.stats.download_head, "QVAT", 4), 0);
        }
    }
}

TEST(OnlineStats, AFailingStepClosesEveryTaskAndTheyMayStartAgain)
{
    tcStats t;
    FcArray<qsLeaderboardRow> rows;
    rows.Add(Row(11, 3));
    const u64 id = 11;
    t.lib->QueueTask("userreq", {kFailure});
    ASSERT_TRUE(t.manager.SendUserStatsRequest(3, &id));
    // This task has only a code that keeps it running, so its end after one frame comes from the
    // failure of the user request beside it.
    t.lib->QueueTask("enumerate", {0});
    ASSERT_TRUE(t.manager.EnumerateLeaderboard(3, nullptr, 1, 5, &rows));
    t.Frames(1);
    EXPECT_FALSE(t.manager.stats.AnyTask());
    for (u32 task = 0; task < 4; ++task) {
        EXPECT_TRUE(t.manager.GetStatsTaskState(task, nullptr));
    }
    EXPECT_TRUE(t.manager.EnumerateLeaderboard(3, nullptr, 1, 5, &rows));
}
