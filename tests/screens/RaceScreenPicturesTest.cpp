// The race set-up screens drawn headless from the generated content: the
// pilot view, the blade view with its statistics, the track carousel with
// its records, the event list with its medal marks and panel, and an unlock
// notice.
#include "gui/qcGUI.h"
#include "gui/qcMessageWidget.h"
#include "screens/progress/qcProgress.h"
#include "screens/progress/qcProgressDatabase.h"
#include "screens/race/qcEventSelectScreen.h"
#include "screens/race/qcRaceSetupLink.h"
#include "screens/race/qcSingleplayerSelectScreen.h"
#include "screens/race/qcTrackSelectScreen.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "tests/screens/ProgressTestSupport.h"
#include "tests/screens/ScreenPictureSupport.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"
#include "widgets/qcBladeStatisticsWidget.h"

#include <fstream>
#include <iterator>

namespace {

class RaceScreenPictures : public ScreenPicturesTest {
protected:
    void SetUp() override
    {
        ScreenPicturesTest::SetUp();
        m_clock.Set(0);
        m_texts = GetLocalisedStringRegistry().map;
        GetLocalisedStringRegistry().Load(FcString("text/english.csv"));
        qcProgress::ClearDefinitions();
        qcProgress::ResetProgressDatabase(record);
        record.current_player = 0;
        std::ifstream in(GeneratedContentFolder() + "/structure/championship.xml", std::ios::binary);
        ReadChampionshipText(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        qcBladeStatisticsWidget::ResetBarAnimation();
        qcBladeStatisticsWidget::ResetSharedState();
        // The blade templates of the content (an earlier test may have read
        // them without it).
        GetBladeSimTemplates().LoadBladeSimTemplates();
        qcProgressDatabase::InstallTables();
    }
    void TearDown() override
    {
        qcProgressDatabase::Uninstall();
        qcProgress::ClearDefinitions();
        qcProgress::ResetProgressDatabase(record);
        record.current_player = 0;
        GetLocalisedStringRegistry().map = m_texts;
        ScreenPicturesTest::TearDown();
    }
    static void SelectKey(qcTapeMenuWidget& tape, const char* key)
    {
        for (u32 i = 0; i < tape.GetCount(); ++i) {
            tape.ScrollTo(i);
            const FcUnicodeString& tag = tape.EntryFromNewest(tape.selected)->tag;
            std::string text;
            for (u32 c = 0; c < tag.GetLength(); ++c) {
                text += static_cast<char>(tag.GetChars()[c]);
            }
            if (text == key) {
                return;
            }
        }
        ADD_FAILURE() << "no entry " << key;
    }

    qsProgressDatabase& record = qcProgress::GetProgressDatabase();

private:
    FcMap<u32, FcString> m_texts;
    tcClockScope m_clock;
};

TEST_F(RaceScreenPictures, PilotViewAndBladeViewWithStatistics)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* screen = Install<qcSingleplayerSelectScreen>(4);
    screen->OnEnter(gui->video_queue);
    SelectKey(*screen->Tape(), "radazer");
    Compare(Draw(*screen, 10), "pilot_view.png");
    ASSERT_TRUE(screen->OnButtonY(0, nullptr));
    for (u32 i = 0; i < 400 && screen->transitioning; ++i) {
        screen->Update(kStep, 1, 1.0f);
    }
    EXPECT_FALSE(screen->transitioning);
    Compare(Draw(*screen, 1), "blade_view.png");
}

TEST_F(RaceScreenPictures, TrackCarouselWithRecords)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* screen = Install<qcTrackSelectScreen>(8);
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
    auto* screen = Install<qcEventSelectScreen>(20);
    screen->OnEnter(gui->video_queue);
    Compare(Draw(*screen, 30), "event_list.png");
}

TEST_F(RaceScreenPictures, TrackUnlockNotice)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* screen = Install<qcEventSelectScreen>(20);
    screen->OnEnter(gui->video_queue);
    qsUnlockList list;
    list.tracks.Add(6);
    screen->QueueUnlockNotices(list);
    Compare(Draw(*screen, 30), "unlock_notice.png");
    EXPECT_EQ(screen->dialog_state, 4);
}

}  // namespace
