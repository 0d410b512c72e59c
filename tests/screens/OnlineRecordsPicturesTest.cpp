// The online records screen drawn headless from the generated content and
// compared with the kept pictures (tests/screens/reference, within one step
// per channel; QV_UPDATE_GOLDEN=1 rewrites them): one track's leaderboard
// around the player, its top scores a page down, and the player's friends.
#include "screens/base/qsScreenHandOver.h"
#include "screens/multiplayer/qcOnlineTrackRecordScreen.h"
#include "tests/screens/ScreenPicturesSupport.h"
#include "tests/support/tsStatsOnline.h"
#include "tests/support/tsTextBoxes.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "widgets/qcOnlineTrackRecordWidget.h"

#include <string>
#include <vector>

namespace {

class OnlineRecordsPictures : public ScreenPicturesTest {
protected:
    void SetUp() override
    {
        ScreenPicturesTest::SetUp();
        qsScreenHandOver::Reset();
        m_saved = GetClientOnlineManager();
        // The table takes the service when it is made.
        SetClientOnlineManager(&online);
        online.delay = 1;
        online.board_size = 30;
        online.AddPlayer("ADA", 0, 100);
        online.AddPlayer("BOREALIS", 1, 200);
        for (const char* name : {"KESTREL", "ORBIT", "MARLOWE"}) {
            qsOnlinePlayerInfo pal;
            pal.name = FcString(name);
            online.friends.Add(pal);
        }
    }
    void TearDown() override
    {
        ScreenPicturesTest::TearDown();
        while (qcOnlineTrackRecordWidget::CollectRetiredLists(&online) != 0) {
            online.Update(0.0f);
        }
        SetClientOnlineManager(m_saved);
        qsScreenHandOver::Reset();
    }
    // Frames of the service and the screen until the table's tasks are done.
    void Settle(qcOnlineTrackRecordScreen& screen)
    {
        for (u32 i = 0; i < 6; ++i) {
            online.Update(kPictureStep);
            screen.Update(kPictureStep, 1, 1.0f);
        }
    }

    // The screen opened for the second port's player on Dud-Azu's board,
    // its rows arrived.
    qcOnlineTrackRecordScreen* OpenOnDudAzu()
    {
        qsScreenHandOver::sRecordsPort = 1;
        auto* screen = Install<qcOnlineTrackRecordScreen>(qcOnlineTrackRecordScreen::kScreenIndex);
        screen->OnEnter(gui->video_queue);
        SelectKey(*screen->Tape(), "dud-azu");
        screen->OnDirection(qcGUI::kLeft, 0, nullptr);
        screen->OnDirection(qcGUI::kRight, 0, nullptr);
        Settle(*screen);
        return screen;
    }

    tsStatsOnline online;

private:
    qiClientOnlineManager* m_saved = nullptr;
};

}  // namespace

TEST_F(OnlineRecordsPictures, AroundThePlayerTopScoresAndFriends)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* screen = OpenOnDudAzu();
    Compare(Draw(*screen, 30), "online_records_player.png");

    ASSERT_TRUE(screen->OnButtonY(0, nullptr));
    Settle(*screen);
    ASSERT_TRUE(screen->OnDirection(qcGUI::kDown, 0, nullptr));
    Settle(*screen);
    ASSERT_EQ(screen->online_records->first_row, 8u);
    Compare(Draw(*screen, 1), "online_records_top.png");

    ASSERT_TRUE(screen->OnButtonY(0, nullptr));
    Settle(*screen);
    ASSERT_EQ(screen->online_records->view, qcOnlineTrackRecordWidget::kFriends);
    Compare(Draw(*screen, 1), "online_records_friends.png");
}

// Under a heading narrower than the speeds' 80 pixels ("Speed"), the rank
// column still starts clear of the speeds beside it, rows and heading alike.
TEST_F(OnlineRecordsPictures, TheRanksStandClearOfTheSpeeds)
{
    if (!OpenWithMedia()) {
        return;
    }
    FcLocalisedStringRegistry& registry = GetLocalisedStringRegistry();
    const auto texts = registry.map;
    registry.Set(FcString("stat_max_speed"), FcString("Speed"));
    auto* screen = OpenOnDudAzu();
    tsTextBoxes cells;
    FcTextWatch::Set(&cells);
    Draw(*screen, 30);
    FcTextWatch::Set(nullptr);
    registry.map = texts;
    // Each line of the table: its speed ("399.00") and the rank after it.
    u32 lines = 0;
    for (const tsTextBoxes::sBox& speed : cells.boxes) {
        const bool isSpeed = speed.text == "Speed" || (speed.text.size() == 6 && speed.text[3] == '.');
        if (!isSpeed) {
            continue;
        }
        const tsTextBoxes::sBox* rank = nullptr;
        for (const tsTextBoxes::sBox& cell : cells.boxes) {
            if (cell.top == speed.top && cell.left > speed.left && (rank == nullptr || cell.left < rank->left)) {
                rank = &cell;
            }
        }
        ASSERT_NE(rank, nullptr) << speed.text;
        EXPECT_GE(rank->left, speed.right + 8.0f) << speed.text << " (to " << speed.right << ") and " << rank->text
                                                  << " (from " << rank->left << ")";
        ++lines;
    }
    EXPECT_GE(lines, 9u);
}
