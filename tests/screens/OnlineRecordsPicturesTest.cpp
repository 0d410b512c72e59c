// The online records screen drawn headless from the generated content and
// compared with the kept pictures (tests/screens/reference, within one step
// per channel; QV_UPDATE_GOLDEN=1 rewrites them): one track's leaderboard
// around the player, its top scores a page down, and the player's friends.
#include "screens/base/qsScreenHandOver.h"
#include "screens/multiplayer/qcOnlineTrackRecordScreen.h"
#include "tests/screens/ScreenPicturesSupport.h"
#include "tests/support/tsStatsOnline.h"
#include "widgets/qcOnlineTrackRecordWidget.h"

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
    qsScreenHandOver::sRecordsPort = 1;
    auto* screen = Install<qcOnlineTrackRecordScreen>(qcOnlineTrackRecordScreen::kScreenIndex);
    screen->OnEnter(gui->video_queue);
    SelectKey(*screen->Tape(), "dud-azu");
    screen->OnDirection(qcGUI::kLeft, 0, nullptr);
    screen->OnDirection(qcGUI::kRight, 0, nullptr);
    Settle(*screen);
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
