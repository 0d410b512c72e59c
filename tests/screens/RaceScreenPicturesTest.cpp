// The race set-up screens drawn headless from the generated content and
// compared with the kept pictures (tests/screens/reference, within one step
// per channel; QV_UPDATE_GOLDEN=1 rewrites them): the pilot view, the blade
// view with its statistics, the track carousel with its records, the event
// list with its medal marks and panel, and an unlock notice.
#include "screens/race/qcEventSelectScreen.h"
#include "screens/race/qcRaceSetupLink.h"
#include "screens/race/qcSingleplayerSelectScreen.h"
#include "screens/race/qcTrackSelectScreen.h"
#include "tests/screens/ScreenPicturesSupport.h"
#include "widgets/qcBladeStatisticsWidget.h"

namespace {

using RaceScreenPictures = ScreenPicturesTest;

TEST_F(RaceScreenPictures, PilotViewAndBladeViewWithStatistics)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* screen = Install<qcSingleplayerSelectScreen>(qcGUI::kScreenSingleplayerSelect);
    screen->OnEnter(gui->video_queue);
    SelectKey(*screen->Tape(), "radazer");
    Compare(Draw(*screen, 10), "pilot_view.png");
    ASSERT_TRUE(screen->OnButtonY(0, nullptr));
    for (u32 i = 0; i < 400 && screen->transitioning; ++i) {
        screen->Update(kPictureStep, 1, 1.0f);
    }
    EXPECT_FALSE(screen->transitioning);
    Compare(Draw(*screen, 1), "blade_view.png");
}

TEST_F(RaceScreenPictures, TrackCarouselWithRecords)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* screen = Install<qcTrackSelectScreen>(qcGUI::kScreenTrackSelect);
    screen->OnEnter(gui->video_queue);
    SelectKey(*screen->Tape(), "dud-azu");
    screen->OnDirection(qcGUI::kLeft, 0, nullptr);
    screen->OnDirection(qcGUI::kRight, 0, nullptr);
    ASSERT_TRUE(screen->OnButtonY(0, nullptr));
    Compare(Draw(*screen, 30), "track_carousel.png");
}

TEST_F(RaceScreenPictures, EventListWithMedalMarks)
{
    if (!OpenWithMedia()) {
        return;
    }
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    ASSERT_GE(table.event_count, 4u);
    record.current_player = 3;
    for (u32 e = 0; e < 3; ++e) {
        record.event_attempted[e] = true;
        for (u32 r = 0; r < table.events[e].race_count; ++r) {
            record.cup_medals[e][r] = 3 - e;
        }
    }
    record.current_cup = 1;
    auto* screen = Install<qcEventSelectScreen>(qcGUI::kScreenEventSelect);
    screen->OnEnter(gui->video_queue);
    Compare(Draw(*screen, 30), "event_list.png");
}

TEST_F(RaceScreenPictures, TrackUnlockNotice)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* screen = Install<qcEventSelectScreen>(qcGUI::kScreenEventSelect);
    screen->OnEnter(gui->video_queue);
    qsUnlockList list;
    list.tracks.Add(6);
    screen->QueueUnlockNotices(list);
    Compare(Draw(*screen, 30), "unlock_notice.png");
    EXPECT_EQ(screen->dialog_state, 4);
}

}  // namespace
