// The online record table against an online manager whose statistics
// tasks finish a few updates after they start.
#include "tests/support/tsStatsOnline.h"
#include "widgets/qcOnlineTrackRecordWidget.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tRows = qcOnlineTrackRecordWidget::tRows;

// Drives the online record table frame by frame and checks the order of its reads: the player's
// own row first, then a page of the board. The fixture installs its manager before the table is
// created and takes it away only after the table and its leftover lists are gone. Tests set the
// view, board size or port before SetTrack, then let Frames carry the reads through; three frames
// complete one read.
class OnlineTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = GetClientOnlineManager();
        SetClientOnlineManager(&m_online);
        qsOnlinePlayerInfo me;
        me.name = FcString("me");
        me.user_id = 77;
        me.port = 1;
        // The port matches the table's controller_port, which is what gives the table an own row
        // to ask for.
        m_online.players.Add(me);
        m_table = qcOnlineTrackRecordWidget::Create();
        m_table->controller_port = 1;
    }
    void TearDown() override
    {
        m_table->Destroy();
        // A running task may still hold a list of the destroyed table. Updating the manager lets
        // it finish before m_online itself goes away.
        while (qcOnlineTrackRecordWidget::CollectRetiredLists(&m_online) != 0) {
            m_online.Update(0.0f);
        }
        SetClientOnlineManager(m_saved);
    }
    void Frames(u32 n)
    {
        for (u32 i = 0; i < n; ++i) {
            // The manager goes first, so the table sees a finished task in the same frame. The
            // frame counts in the tests rest on this.
            m_online.Update(0.016f);
            m_table->Update(0.016f, 1, 1.0f);
        }
    }

    tsStatsOnline m_online;
    qiClientOnlineManager* m_saved = nullptr;
    qcOnlineTrackRecordWidget* m_table = nullptr;
};

} // namespace

TEST(OnlineTableCells, LapSpeedRankAndName)
{
    // 65.3 s is one minute and 5.3 s, so 1:05.30, and a speed below ten gets a leading zero. Zero
    // gives a single dash in each cell, while a negative lap time has its own pattern.
    const struct {
        float lap;
        float speed;
        u32 rank;
        const char* cells;
    } cases[] = {
        {0.0f, 0.0f, 0, "- - -"},
        {65.3f, 5.5f, 1, "1:05.30 05.50 1"},
        {-1.0f, 512.25f, 10, "-.--:-- 512.25 10"},
    };
    for (const auto& c : cases) {
        const FcString cells = qcOnlineTrackRecordWidget::FormatLapTime(c.lap) + " " +
                               qcOnlineTrackRecordWidget::FormatTopSpeed(c.speed) + " " +
                               qcOnlineTrackRecordWidget::FormatRank(c.rank);
        EXPECT_EQ(cells, FcString(c.cells));
    }
    // Names fill a fixed width: three letters are padded with blanks, twenty are cut to the first
    // sixteen.
    EXPECT_EQ(qcOnlineTrackRecordWidget::FormatName(FcString("ada")), FcString("ada             "));
    EXPECT_EQ(qcOnlineTrackRecordWidget::FormatName(FcString("abcdefghijklmnopqrst")), FcString("abcdefghijklmnop"));
}

TEST_F(OnlineTable, FirstPageOnlyAfterTheOwnRow)
{
    m_table->SetTrack(4);
    ASSERT_EQ(m_table->GetOwnRows().count, 1u);
    EXPECT_TRUE(m_table->own_pending);
    EXPECT_FALSE(m_table->page_pending);
    EXPECT_EQ(m_online.started[2], 0u);
    Frames(3);
    EXPECT_TRUE(m_table->own_ready);
    EXPECT_FLOAT_EQ(m_table->GetOwnRows()[0].lap_time, 65.0f);
    EXPECT_EQ(m_online.started[2], 1u);
    EXPECT_TRUE(m_table->page_pending);
    EXPECT_TRUE(m_online.tasks[2].pivot);
    // Boards are numbered one above the track, so track 4 reads board 5.
    EXPECT_EQ(m_online.tasks[2].board, 5u);
    Frames(3);
    EXPECT_TRUE(m_table->page_ready);
    EXPECT_EQ(m_table->GetShownRowCount(), 8u);
}

TEST_F(OnlineTable, TopScoresPaging)
{
    m_online.board_size = 20;
    m_table->view = qcOnlineTrackRecordWidget::kTopScores;
    m_table->SetTrack(0);
    EXPECT_FALSE(m_table->PreviousPage());
    // Three frames for the own row, three for the page.
    Frames(6);
    ASSERT_TRUE(m_table->page_ready);
    // First page, then 9-16, then 17-20 (the last): NextPage refuses there.
    const struct {
        bool next;
        u32 first_row;
        u32 shown;
    } steps[] = {{true, 8, 8}, {true, 16, 4}, {false, 16, 4}};
    for (const auto& s : steps) {
        EXPECT_EQ(m_table->NextPage(), s.next);
        Frames(3);
        EXPECT_EQ(m_table->first_row, s.first_row);
        EXPECT_EQ(m_table->GetShownRowCount(), s.shown);
    }
    // first_row counts from 0 and ranks from 1, so the page at row 16 opens with rank 17.
    EXPECT_EQ(m_table->GetPageRows()[0].rank, 17u);
    EXPECT_TRUE(m_table->PreviousPage());
    Frames(3);
    EXPECT_EQ(m_table->first_row, 8u);
    EXPECT_EQ(m_table->GetPageRows()[0].rank, 9u);
    // A board of five rows: one page, NextPage refuses.
    m_online.board_size = 5;
    m_table->SetTrack(1);
    Frames(6);
    EXPECT_EQ(m_table->GetShownRowCount(), 5u);
    EXPECT_FALSE(m_table->NextPage());
}

TEST_F(OnlineTable, FriendsViewShowsAtMostEightAndDoesNotPage)
{
    for (u32 i = 0; i < 11; ++i) {
        qsOnlinePlayerInfo friendInfo;
        friendInfo.name = FcString(("pal" + std::to_string(i)).c_str());
        m_online.friends.Add(friendInfo);
    }
    m_table->view = qcOnlineTrackRecordWidget::kFriends;
    m_table->SetTrack(2);
    Frames(3);  // the own row
    Frames(3);  // the friends' read
    ASSERT_TRUE(m_table->page_ready);
    EXPECT_EQ(m_table->GetPageRows().count, 11u);
    EXPECT_EQ(m_table->GetShownRowCount(), 8u);
    EXPECT_FALSE(m_table->NextPage());
}

TEST_F(OnlineTable, ResultsForAnEarlierTrackAreDropped)
{
    m_table->SetTrack(4);
    const tRows* firstOwn = &m_table->GetOwnRows();
    Frames(1);
    // A new track while the own read of track 4 still runs: that list is
    // kept alive for the task and its results never shown.
    m_table->SetTrack(9);
    EXPECT_NE(&m_table->GetOwnRows(), firstOwn);
    // The new own read waits until the old one has ended, so nothing is pending for the new list
    // yet.
    EXPECT_FALSE(m_table->own_pending);
    Frames(2);  // the old read finishes into the retired list
    Frames(4);  // the new read is started and finishes
    ASSERT_TRUE(m_table->own_ready);
    ASSERT_EQ(m_table->GetOwnRows().count, 1u);
    EXPECT_EQ(m_table->GetOwnRows()[0].leaderboard, 10u);
    EXPECT_FLOAT_EQ(m_table->GetOwnRows()[0].lap_time, 70.0f);
    EXPECT_EQ(qcOnlineTrackRecordWidget::CollectRetiredLists(&m_online), 0u);
    // Destroyed while a page task runs: the list outlives the table.
    Frames(1);
    ASSERT_TRUE(m_table->page_pending);
    m_table->Destroy();
    // Frames and TearDown both use m_table, so a new table takes the destroyed one's place.
    m_table = qcOnlineTrackRecordWidget::Create();
    EXPECT_EQ(qcOnlineTrackRecordWidget::CollectRetiredLists(&m_online), 1u);
    Frames(3);
    EXPECT_EQ(qcOnlineTrackRecordWidget::CollectRetiredLists(&m_online), 0u);
}

TEST_F(OnlineTable, NotSignedInShowsNoOwnRow)
{
    // Set before SetTrack, which would otherwise start the own read. Without that row no page is
    // asked for.
    m_online.signed_in = false;
    m_table->SetTrack(3);
    Frames(5);
    EXPECT_FALSE(m_table->own_ready);
    EXPECT_FALSE(m_table->page_pending);
    EXPECT_EQ(m_table->GetShownRowCount(), 0u);
}

TEST_F(OnlineTable, NoPlayerOnThePortStillGetsPages)
{
    m_table->controller_port = 3;
    m_table->SetTrack(3);
    EXPECT_EQ(m_table->GetOwnRows().count, 0u);
    Frames(6);
    // With no player to ask for, the own step counts as done with zero rows, which lets the page
    // read start.
    EXPECT_TRUE(m_table->own_ready);
    EXPECT_TRUE(m_table->page_ready);
    // Around a player who is not there: the board from its start.
    EXPECT_EQ(m_table->GetShownRowCount(), 8u);
}
