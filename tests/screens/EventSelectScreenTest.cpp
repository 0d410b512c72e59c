// The championship's event select screen: the event list's locks, "new"
// and medal marks, the race list and the race it starts, the options popup,
// and the screen entered after a race: the result as a medal, the unlock
// notices, the profile save and the end of the championship.
#include "client/input/qcXboxController.h"
#include "client/menus/qsPopupMenu.h"
#include "gui/qcOverlayMenu.h"
#include "screens/race/qcEventSelectScreen.h"
#include "gui/qsGameFonts.h"
#include "tests/graphics/PrimitiveCapture.h"
#include "tests/screens/RaceScreenTestSupport.h"
#include "widgets/qcEventInformationWidget.h"

#include <algorithm>

namespace {

using EventSelectTest = RaceScreenTest;

// 0 a cup of three races; 1-5 opened by gold in the cup (five locked in a
// row), 1 a hot lap with targets 20, 21 and 22 s, 2 an eliminator; 6 open
// from the start.
const char* const kChampionship =
    "<championship>"
    "<event id=\"cup0\"><name>ev_cup</name><type>cup</type><racer_count>6</racer_count><track_list>"
    "<track laps=\"3\" skill=\"0.25\">dud-azu</track><track laps=\"4\">dud-azub</track>"
    "<track laps=\"5\">dud-azuc</track></track_list></event>"
    "<event id=\"hot1\"><name>ev_hot</name><type>hotlap</type><hot_lap_gold>20</hot_lap_gold>"
    "<hot_lap_silver>21</hot_lap_silver><hot_lap_bronze>22</hot_lap_bronze>"
    "<track_list><track laps=\"1\">raridaza</track></track_list>"
    "<unlock_key><medal>gold</medal><prerequisite_id>cup0</prerequisite_id></unlock_key></event>"
    "<event id=\"elim\"><name>ev_elim</name><type>eliminator</type><track_list><track laps=\"2\">raridazb</track>"
    "</track_list><unlock_key><medal>gold</medal><prerequisite_id>cup0</prerequisite_id></unlock_key></event>"
    "<event id=\"c3\"><name>ev_3</name><track_list><track laps=\"2\">didazev</track></track_list>"
    "<unlock_key><medal>gold</medal><prerequisite_id>cup0</prerequisite_id></unlock_key></event>"
    "<event id=\"c4\"><name>ev_4</name><track_list><track laps=\"2\">didazevb</track></track_list>"
    "<unlock_key><medal>gold</medal><prerequisite_id>cup0</prerequisite_id></unlock_key></event>"
    "<event id=\"c5\"><name>ev_5</name><track_list><track laps=\"2\">didazevc</track></track_list>"
    "<unlock_key><medal>gold</medal><prerequisite_id>cup0</prerequisite_id></unlock_key></event>"
    "<event id=\"open\"><name>ev_open</name><track_list><track laps=\"2\">dezuze</track></track_list></event>"
    "</championship>";

class EventScreenTest : public EventSelectTest {
protected:
    void SetUp() override
    {
        EventSelectTest::SetUp();
        ASSERT_TRUE(ReadChampionshipText(kChampionship));
        screen = Install<qcEventSelectScreen>(qcGUI::kScreenEventSelect);
        for (u32 s : {1u, 4u, 20u}) {
            gui->history.Add(s);
        }
        gui->game_type = 24;
    }
    std::vector<u32> States() const
    {
        std::vector<u32> out;
        for (const qsTapeMenuEntry& e : screen->Tape()->entries) {
            out.push_back(e.state);
        }
        return out;
    }
    // Dismisses the open notice as the GUI routes A in state 4.
    void Dismiss()
    {
        ASSERT_EQ(screen->dialog_state, 4);
        screen->OnMessageBoxDismiss();
    }
    qcEventSelectScreen* screen = nullptr;
};

TEST_F(EventScreenTest, EventListLocksNewMarksAndMedals)
{
    screen->OnEnter(nullptr);
    qcTapeMenuWidget& tape = *screen->Tape();
    // Five locked in a row: two with the visible hint, three hidden.
    EXPECT_EQ(States(), (std::vector<u32>{2, 1, 1, 0, 0, 0, 2}));
    EXPECT_EQ(Narrow(tape.entries[1].sub_title), "event_visible_unlock_hint");
    EXPECT_EQ(Narrow(tape.entries[3].sub_title), "event_hidden_unlock_hint");
    EXPECT_EQ(Narrow(tape.entries[0].tag), "0");
    EXPECT_EQ(tape.entries[0].icon, 59u);
    EXPECT_EQ(tape.entries[0].video, FcString("videos\\dud-azu"));
    // Entry selects the first new event, else the current one.
    EXPECT_EQ(SelectedIndex(tape), 0u);
    record.event_attempted[0] = true;
    screen->OnEnter(nullptr);
    EXPECT_EQ(SelectedIndex(tape), 6u);
    record.event_attempted[6] = true;
    record.current_cup = 0;
    // Gold, gold, bronze: the bronze mark; an unraced race: no mark.
    record.cup_medals[0][0] = record.cup_medals[0][1] = kMedalGold;
    record.cup_medals[0][2] = kMedalBronze;
    record.cup_medals[6][0] = kMedalSilver;
    screen->OnEnter(nullptr);
    EXPECT_EQ(SelectedIndex(tape), 0u);
    EXPECT_EQ(States(), (std::vector<u32>{7, 1, 1, 0, 0, 0, 6}));
    record.cup_medals[0][2] = kMedalNone;
    screen->OnEnter(nullptr);
    EXPECT_EQ(States()[0], 3u);
    // Locked and hidden events refuse A.
    tape.ScrollTo(1);
    EXPECT_EQ(screen->OnAccept(0, &records[0]), 1);
    tape.ScrollTo(4);
    EXPECT_EQ(screen->OnAccept(0, &records[0]), 1);
    EXPECT_EQ(screen->menu_level, 0u);
    // The panel: the type, the next race's track and the pilot.
    record.current_player = 3;
    tape.ScrollTo(0);
    screen->UpdateEventInfo();
    EXPECT_EQ(std::vector<u32>(screen->Panel()->icons.begin(), screen->Panel()->icons.end()),
              (std::vector<u32>{59, 83, 76}));
}

TEST_F(EventScreenTest, EventTypeIcons)
{
    const u32 icons[] = {58, 57, 60, 59, 62, 61};
    for (u32 type = 0; type < 6; ++type) {
        EXPECT_EQ(qcEventSelectScreen::EventTypeIcon(type), icons[type]) << type;
    }
}

TEST_F(EventScreenTest, RaceListStartsTheLowestMedalRace)
{
    record.current_player = 3;
    record.cup_medals[0][0] = kMedalGold;
    record.cup_medals[0][2] = kMedalSilver;
    screen->OnEnter(nullptr);
    qcTapeMenuWidget& tape = *screen->Tape();
    tape.ScrollTo(0);
    ASSERT_EQ(screen->OnAccept(0, &records[0]), 0);
    EXPECT_EQ(screen->menu_level, 1u);
    EXPECT_EQ(record.current_cup, 0u);
    EXPECT_EQ(States(), (std::vector<u32>{5, 3, 6}));
    EXPECT_EQ(SelectedIndex(tape), 1u);  // the first race of the lowest medal
    EXPECT_EQ(Narrow(tape.entries[2].tag), "0");
    ASSERT_EQ(screen->OnAccept(0, &records[0]), 0);
    ASSERT_EQ(link.starts.size(), 1u);
    const qsRaceSettings& settings = link.starts[0];
    EXPECT_STREQ(settings.name.GetChars(), "dud-azub");
    EXPECT_EQ(settings.lap_count, 4u);
    EXPECT_EQ(settings.wanted_players, 6u);
    EXPECT_EQ(settings.race_length, 0u);
    EXPECT_EQ(settings.fill_with_ai, 1u);
    EXPECT_EQ(settings.championship, 1u);
    EXPECT_EQ(settings.hot_lap, 0u);
    EXPECT_TRUE(record.event_in_progress);
    EXPECT_EQ(record.cup_track, 1u);
    EXPECT_EQ(link.calls, (std::vector<tcRecordingRaceLink::sCall>{{"character", 3, 1.0f}}));
    // A controller with no client player (255): the race starts, nothing
    // of the player reaches the client; a pilot past 11 neither.
    link.calls.clear();
    record.event_in_progress = false;
    ASSERT_EQ(screen->OnAccept(0, nullptr), 0);
    EXPECT_EQ(screen->accept_player, 255u);
    record.current_player = 12;
    ASSERT_EQ(screen->OnAccept(0, &records[0]), 0);
    EXPECT_TRUE(link.calls.empty());
    EXPECT_EQ(link.starts.size(), 3u);
}

TEST_F(EventScreenTest, AfterARaceTheResultIsEnteredAndSavedOnce)
{
    tcSlowStorage& storage = Storage();
    screen->OnEnter(nullptr);
    screen->Tape()->ScrollTo(0);
    screen->OnAccept(0, &records[0]);
    screen->OnAccept(0, &records[0]);  // race 0 of the cup
    ASSERT_TRUE(record.event_in_progress);
    link.result.final_place = 1;
    link.result.best_lap = 30.0f;
    screen->OnEnter(nullptr);
    EXPECT_FALSE(record.event_in_progress);
    EXPECT_EQ(record.cup_medals[0][0], kMedalGold);
    EXPECT_TRUE(record.event_attempted[0]);
    EXPECT_TRUE(screen->results_entered);
    EXPECT_TRUE(record.announcing_results);
    // Back on the race list, on the first race without a medal.
    EXPECT_EQ(screen->menu_level, 1u);
    EXPECT_EQ(SelectedIndex(*screen->Tape()), 1u);
    screen->Update(0.1f, 1, 1.0f);
    screen->Update(0.1f, 1, 1.0f);
    EXPECT_EQ(storage.begun, 1u);
    // Every race with a medal: the event list.
    record.cup_medals[0][1] = record.cup_medals[0][2] = kMedalBronze;
    record.event_in_progress = true;
    record.cup_track = 2;
    link.result.final_place = 3;
    screen->OnEnter(nullptr);
    EXPECT_EQ(screen->menu_level, 0u);
    // Online: entered, not saved.
    gui->race_settings.online = 1;
    for (int frame = 0; frame < 3; ++frame) {
        screen->Update(0.1f, 1, 1.0f);
        if (screen->dialog_state == 4) {
            screen->OnMessageBoxDismiss();
        }
    }
    EXPECT_EQ(storage.begun, 1u);
    // A race without a final place enters nothing.
    gui->race_settings.online = 0;
    record.event_in_progress = true;
    record.cup_medals[0][2] = kMedalNone;
    link.result.final_place = 0;
    screen->results_entered = false;
    screen->OnEnter(nullptr);
    EXPECT_FALSE(record.event_in_progress);
    EXPECT_FALSE(screen->results_entered);
    EXPECT_EQ(record.cup_medals[0][2], kMedalNone);
}

TEST_F(EventScreenTest, ResultValues)
{
    record.cup_medals[1][0] = kMedalSilver;
    const struct {
        u32 event;
        bool hot_lap;
        u32 place;
        float lap;
        u32 value;
    } cases[] = {{0, false, 1, 0.0f, 3}, {0, false, 2, 0.0f, 2}, {0, false, 3, 0.0f, 1}, {0, false, 4, 0.0f, 0},
                 {2, false, 1, 0.0f, 3}, {2, false, 2, 0.0f, 0}, {1, true, 0, 0.0f, 2},  {1, true, 0, 21.0f, 2},
                 {1, true, 0, 19.5f, 3}, {1, true, 0, 30.0f, 2}, {9, false, 1, 0.0f, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(qcEventSelectScreen::ResultValue(c.event, c.hot_lap, c.place, c.lap), c.value)
            << c.event << " " << c.place << " " << c.lap;
    }
    record.cup_medals[1][0] = kMedalNone;
    EXPECT_EQ(qcEventSelectScreen::ResultValue(1, true, 0, 21.0f), kMedalSilver);  // exactly on the target
}

TEST_F(EventScreenTest, NoticesShowInQueueOrderWithTheirPictures)
{
    qsUnlockList list;
    for (u32 e : {1u, 2u, 3u}) {
        list.events.Add(e);
    }
    list.tracks.Add(9);
    list.characters.Add(3);
    list.characters.Add(12);  // no record: no notice
    screen->QueueUnlockNotices(list);
    ASSERT_EQ(screen->notice_queue.count, 5u);
    // The queue's boxes are the screen's: dropped, they are destroyed.
    for (u32 i = 0; i < screen->notice_queue.count; ++i) {
        screen->notice_queue[i].box->Destroy();
    }
    screen->notice_queue.count = 0;
    list.characters = FcArray<u32>();
    screen->QueueUnlockNotices(list);
    ASSERT_EQ(screen->notice_queue.count, 4u);
    std::vector<std::string> shown;
    for (int frame = 0; frame < 6; ++frame) {
        screen->Update(0.1f, 1, 1.0f);
        if (gui->message_box != nullptr && screen->dialog_state == 4) {
            qcMessageWidget& box = *gui->message_box;
            shown.push_back(std::string(box.title.GetChars()) + ":" + std::to_string(box.icon));
            if (std::string(box.title.GetChars()) == "unlocked_track") {
                EXPECT_EQ(box.picture, qcMessageWidget::kIconPicture);
            }
            Dismiss();
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"unlocked_event:0", "unlocked_track:124", "unlocked_event:0",
                                               "unlocked_event:0"}));
    EXPECT_EQ(gui->message_box, nullptr);
}

TEST_F(EventScreenTest, CompletingTheChampionshipLeavesForTheCredits)
{
    qcProgress::ClearDefinitions();
    ASSERT_TRUE(ReadChampionshipText("<championship><event id=\"only\"><track_list><track laps=\"2\">dud-azu</track>"
                                     "</track_list></event><event id=\"next\"><track_list><track laps=\"2\">"
                                     "raridaza</track></track_list><unlock_key><medal>gold</medal>"
                                     "<prerequisite_id>only</prerequisite_id></unlock_key></event></championship>"));
    record.cup_medals[1][0] = kMedalBronze;
    record.current_cup = 0;
    record.cup_track = 0;
    record.event_in_progress = true;
    link.result.final_place = 1;
    screen->OnEnter(nullptr);
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenEventSelect);
    for (int frame = 0; frame < 5 && gui->GetTopScreen() == static_cast<s32>(qcGUI::kScreenEventSelect); ++frame) {
        screen->Update(0.1f, 1, 1.0f);
        if (screen->dialog_state == 4) {
            EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenEventSelect);  // not before the last notice
            Dismiss();
        }
    }
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenCredits);
    EXPECT_TRUE(gui->IsInHistory(qcGUI::kScreenMainMenu));
    EXPECT_FALSE(gui->IsInHistory(qcGUI::kScreenEventSelect));
    // Entered with the championship already complete: never the credits.
    gui->history = FcArray<u32>();
    for (u32 s : {1u, 20u}) {
        gui->history.Add(s);
    }
    screen->OnEnter(nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        screen->Update(0.1f, 1, 1.0f);
    }
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenEventSelect);
}

TEST_F(EventScreenTest, PopupSwallowsDirectionsAndKeepsItsMenu)
{
    screen->OnEnter(nullptr);
    screen->Tape()->ScrollTo(0);
    screen->OnAccept(0, &records[0]);
    ASSERT_EQ(screen->menu_level, 1u);
    ASSERT_TRUE(screen->OnButtonY(0, nullptr));
    EXPECT_EQ(screen->menu_level, 2u);
    qcOverlayMenu* menu = screen->options_popup->menu;
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items.count, 2u);
    EXPECT_EQ(menu->title, FcString("champ_options"));
    const u32 selected = screen->Tape()->selected;
    EXPECT_TRUE(screen->OnDirection(qcGUI::kLeft, 0, &records[0]));
    EXPECT_EQ(screen->Tape()->selected, selected);
    EXPECT_EQ(screen->OnAccept(0, &records[0]), 1);
    // B closes it; the race list is active again.
    menu->selected = 1;
    EXPECT_TRUE(screen->OnBack(0, &records[0]));
    EXPECT_EQ(screen->menu_level, 1u);
    EXPECT_EQ(screen->options_popup->value1, 0u);
    // Opened again: the same menu, on "change blade".
    ASSERT_TRUE(screen->OnButtonY(0, nullptr));
    EXPECT_EQ(screen->options_popup->menu, menu);
    EXPECT_EQ(menu->selected, 0u);
    screen->OnBack(0, &records[0]);
    // Y while a notice is open does nothing.
    screen->dialog_state = 4;
    EXPECT_FALSE(screen->OnButtonY(0, nullptr));
}

// A in the popup: "change blade" pushes the single-player select, "change
// options" the options menu; either way the popup closes and the race list
// is the screen's level again.
TEST_F(EventScreenTest, PopupAnswersPushTheSelectOrTheOptions)
{
    qcXboxController* pad = qcXboxController::Create();
    ASSERT_NE(pad, nullptr);
    records[0].controller = pad;
    gui->SetInputRecords(records);
    const struct {
        u32 item;
        s32 pushed;
    } cases[] = {{1, qcGUI::kScreenOptionsMenu}, {0, qcGUI::kScreenSingleplayerSelect}};
    for (const auto& c : cases) {
        gui->history.count = 0;
        for (u32 s : {1u, 4u, 20u}) {
            gui->history.Add(s);
        }
        screen->OnEnter(nullptr);
        screen->Tape()->ScrollTo(0);
        screen->OnAccept(0, &records[0]);
        ASSERT_TRUE(screen->OnButtonY(0, nullptr));
        ASSERT_EQ(screen->menu_level, 2u);
        // Without fonts here the menu has no size, and each update would lay
        // it out again on its first item: a size as the game's fonts give.
        screen->options_popup->menu->width = screen->options_popup->menu->height = 100.0f;
        screen->options_popup->menu->selected = c.item;
        records[0].yoke.menu_a.changed = 1;
        records[0].yoke.menu_a.pressed = 1;
        screen->Update(1.0f / 60.0f, qcGUI::kShown, 1.0f);
        records[0].yoke.Reset();
        EXPECT_EQ(gui->GetTopScreen(), c.pushed) << c.item;
        EXPECT_EQ(screen->menu_level, 1u) << c.item;
        EXPECT_EQ(screen->options_popup->value1, 0u) << c.item;
    }
    records[0].controller = nullptr;
    pad->Destroy();
}

TEST_F(EventScreenTest, ARaceListOfNoEventFallsBackToTheEventList)
{
    screen->menu_level = 1;
    record.current_cup = 0xFFFFFFFFu;  // a new profile
    screen->OnEnter(nullptr);
    EXPECT_EQ(screen->menu_level, 0u);
    EXPECT_EQ(screen->Tape()->GetCount(), 7u);
    // A race that cannot start: a notice, nothing in progress.
    link.track_loads = false;
    screen->Tape()->ScrollTo(0);
    screen->OnAccept(0, &records[0]);
    screen->OnAccept(0, &records[0]);
    EXPECT_FALSE(record.event_in_progress);
    EXPECT_EQ(screen->dialog_state, 4);
}

// An event whose definition lists no track (no track_list, or an empty one)
// stays on the list, but choosing it opens a notice naming it rather than
// an empty race list; the player stays on the events and can choose again.
TEST_F(EventScreenTest, AnEventWithoutARaceIsRefusedWithANotice)
{
    qcProgress::ClearDefinitions();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(ReadChampionshipText("<championship><event id=\"none\"><name>ev_none</name></event>"
                                      "<event id=\"empty\"><name>ev_empty</name><track_list></track_list></event>"
                                      "<event id=\"open\"><name>ev_open</name><track_list><track laps=\"2\">dezuze"
                                      "</track></track_list></event></championship>"));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("event without a track_list \"none\""), std::string::npos) << said;
    EXPECT_NE(said.find("track_list without a track \"empty\""), std::string::npos) << said;
    screen->OnEnter(nullptr);
    ASSERT_EQ(screen->Tape()->GetCount(), 3u);
    for (u32 e : {0u, 1u}) {
        SCOPED_TRACE(e);
        screen->Tape()->ScrollTo(e);
        EXPECT_EQ(screen->OnAccept(0, &records[0]), 1);
        EXPECT_EQ(screen->menu_level, 0u);
        ASSERT_NE(gui->message_box, nullptr);
        EXPECT_STREQ(gui->message_box->title.GetChars(), "race_not_started");
        ASSERT_EQ(gui->message_box->lines.count, 1u);
        const std::string line = gui->message_box->lines[0].GetChars();
        EXPECT_EQ(line, std::string("event_no_race: ") + (e == 0 ? "ev_none" : "ev_empty"));
        Dismiss();
        EXPECT_TRUE(link.starts.empty());
        EXPECT_FALSE(record.event_in_progress);
    }
    // An event with a race opens its race list as ever.
    screen->Tape()->ScrollTo(2);
    EXPECT_EQ(screen->OnAccept(0, &records[0]), 0);
    EXPECT_EQ(screen->menu_level, 1u);
}

// A race whose track is past the track table (a damaged table) keeps its
// place but is never started; a pilot past the twelve gives no icon.
TEST_F(EventScreenTest, ATrackOrPilotPastTheTablesIsNeverUsed)
{
    qcProgress::GetChampionshipTable().events[0].races[1].track_id = 40;
    record.current_player = 12;
    screen->OnEnter(nullptr);
    screen->Tape()->ScrollTo(0);
    screen->UpdateEventInfo();
    EXPECT_EQ(std::vector<u32>(screen->Panel()->icons.begin(), screen->Panel()->icons.end()),
              (std::vector<u32>{59, 81}));
    ASSERT_EQ(screen->OnAccept(0, &records[0]), 0);
    EXPECT_EQ(States(), (std::vector<u32>{3, 1, 3}));
    EXPECT_EQ(screen->Tape()->entries[1].icon, 80u);
    screen->Tape()->ScrollTo(1);
    EXPECT_FALSE(screen->StartSelectedRace());
    EXPECT_EQ(screen->OnAccept(0, &records[0]), 1);
    EXPECT_TRUE(link.starts.empty());
    EXPECT_FALSE(record.event_in_progress);
    // The other races start, with nothing of the pilot sent.
    screen->Tape()->ScrollTo(2);
    EXPECT_EQ(screen->OnAccept(0, &records[0]), 0);
    EXPECT_EQ(link.starts.size(), 1u);
    EXPECT_TRUE(link.calls.empty());
}

// Behind the options popup and between notices the picture is darkened by
// the GUI's own pass (the backdrop's post-process), not a black quad.
TEST_F(EventScreenTest, ThePopupAndTheNoticesDarkenThroughThePostProcess)
{
    screen->OnEnter(nullptr);
    screen->Tape()->ScrollTo(0);
    screen->OnAccept(0, &records[0]);
    ASSERT_TRUE(screen->OnButtonY(0, nullptr));
    ASSERT_EQ(screen->menu_level, 2u);
    struct sCase {
        const char* what;
        bool popup;
        bool results;
        int dialog;
        size_t passes;
    };
    const sCase cases[] = {
        {"the popup", true, false, 0, 1},
        {"between notices", false, true, 0, 1},
        {"the popup between notices", true, true, 0, 2},
        {"a notice open", false, true, 4, 0},
        {"nothing", false, false, 0, 0},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        screen->menu_level = c.popup ? 2u : 1u;
        screen->results_entered = c.results;
        screen->dialog_state = c.dialog;
        tcPrimitiveCapture device;
        SetApplicationGraphicsDevice(&device);
        gui->BeginGuiDraw();
        screen->Render(0.02f, qcGUI::kShown, 1.0f);
        gui->EndGuiDraw();
        SetApplicationGraphicsDevice(nullptr);
        ASSERT_EQ(device.post_processes.size(), c.passes);
        for (const FsPostProcessSettings& p : device.post_processes) {
            EXPECT_FLOAT_EQ(p.speed_blur, 0.2f);
            EXPECT_FLOAT_EQ(p.defocus, 1.0f);
            EXPECT_FLOAT_EQ(p.default_exposure, 0.75f);
            EXPECT_FLOAT_EQ(p.glow_persistence, 0.0f);
        }
        // No untextured quad over the whole picture.
        for (const tcPrimitiveCapture::sDraw& d : device.draws) {
            if (d.textured || d.vertices.size() < 4) {
                continue;
            }
            float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
            for (const FsPrimitiveVertex& v : d.vertices) {
                minX = std::min(minX, v.x);
                maxX = std::max(maxX, v.x);
                minY = std::min(minY, v.y);
                maxY = std::max(maxY, v.y);
            }
            EXPECT_FALSE(minX <= 0.0f && minY <= 0.0f && maxX >= 640.0f && maxY >= 480.0f)
                << "a quad over the whole picture";
        }
    }
    screen->results_entered = false;
    screen->menu_level = 1;
    FlushGameFonts(GetGameFonts());
}

}  // namespace
