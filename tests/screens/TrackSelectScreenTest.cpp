// The track carousel and the quick race set-up: the list from the disc and
// the track display map, the way back to the lobby, the records, the three
// stages of a quick race and the profile save after a race.
#include "gui/FrontEndTrackTable.h"
#include "gui/qcStatusBarWidget.h"
#include "screens/progress/qcProgressDatabase.h"
#include "screens/race/qcRaceSelectScreen.h"
#include "screens/race/qcTrackSelectScreen.h"
#include "tests/screens/RaceScreenTestSupport.h"
#include "widgets/qiTrackRecordWidget.h"

namespace {

using TrackSelectTest = RaceScreenTest;

// "dezuze" (track 9) opens with gold in the event "first".
const char* const kDezuzeLocked =
    "<championship><event id=\"first\"><track_list><track laps=\"2\">dud-azu</track></track_list></event>"
    "<event id=\"second\"><track_list><track laps=\"2\">dezuze</track></track_list>"
    "<unlock_key><medal>gold</medal><prerequisite_id>first</prerequisite_id></unlock_key></event>"
    "</championship>";


TEST_F(TrackSelectTest, TheTrackDisplayMap)
{
    EXPECT_EQ(qcDisplayMaps::TrackMap().GetCount(), 27u);
    const struct {
        const char* id;
        u32 icon, index;
    } rows[] = {{"dud-azu", 81, 0}, {"didazev", 94, 6}, {"zudo-dezia", 88, 12}, {"zudo-dezi", 87, 13},
                {"reridaruvavizi", 100, 19}, {"reridaruvavizi8", 107, 26}};
    for (const auto& r : rows) {
        const qsTrackDisplayInfo* info = qcDisplayMaps::FindTrack(FcString(r.id));
        ASSERT_NE(info, nullptr) << r.id;
        EXPECT_EQ(info->name_key, FcString("track_") + r.id);
        EXPECT_EQ(info->slogan_key, FcString("track_") + r.id + "_slogan");
        EXPECT_EQ(info->icon, r.icon);
        EXPECT_EQ(info->track_number, r.index);
    }
    EXPECT_EQ(qcDisplayMaps::FindTrack(FcString("Dud-azu")), nullptr);
}

TEST_F(TrackSelectTest, ListLeavesStripsOutAndMarksUnknownAndHiddenTracks)
{
    ASSERT_TRUE(ReadChampionshipText(kDezuzeLocked));
    MakeFolders("tracks", {"dud-azu", "dezuze", "oval", "strip", "mystrip2"});
    auto* screen = Install<qcTrackSelectScreen>(qcGUI::kScreenTrackSelect);
    screen->OnEnter(nullptr);
    qcTapeMenuWidget& tape = *screen->Tape();
    std::vector<std::string> entries = Entries(tape);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"oval/oval/3", "track_dezuze/dezuze/0", "track_dud-azu/dud-azu/3"}));
    for (const qsTapeMenuEntry& e : tape.entries) {
        const std::string key = Narrow(e.tag);
        EXPECT_EQ(e.video, FcString("videos/") + key.c_str());
        if (key == "oval") {
            EXPECT_EQ(e.icon, 80u);
            EXPECT_EQ(Narrow(e.sub_title), "This track is not recognised");
        } else if (key == "dezuze") {
            EXPECT_EQ(Narrow(e.sub_title), "track_hidden_unlock_hint");
        }
    }
    EXPECT_EQ(tape.hint_extra, FcString("gui_show_records"));
    // A track outside the map that the language file names (the shipped
    // oval) is listed under its name and slogan, not as unknown.
    GetLocalisedStringRegistry().Set(FcString("track_oval"), FcString("Oval"));
    screen->OnEnter(nullptr);
    entries = Entries(tape);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"track_dezuze/dezuze/0", "track_dud-azu/dud-azu/3", "track_oval/oval/3"}));
    for (const qsTapeMenuEntry& e : tape.entries) {
        if (Narrow(e.tag) == "oval") {
            EXPECT_EQ(Narrow(e.sub_title), "track_oval_slogan");
            EXPECT_EQ(e.icon, 80u);
        }
    }
    // The hidden track refuses A: no name, no race.
    SelectKey(tape, "dezuze");
    EXPECT_EQ(screen->OnAccept(0, &records[0]), 1);
    EXPECT_TRUE(link.starts.empty());
    // Unlock-all shows it.
    gui->unlock_all = true;
    screen->OnEnter(nullptr);
    for (const qsTapeMenuEntry& e : tape.entries) {
        EXPECT_EQ(e.state, qsTapeMenuEntry::kPlain);
    }
}

TEST_F(TrackSelectTest, AcceptStartsTheRaceOrReturnsToTheLobby)
{
    MakeFolders("tracks", {"dud-azu", "dezuze"});
    auto* screen = Install<qcTrackSelectScreen>(qcGUI::kScreenTrackSelect);
    gui->history.Add(qcGUI::kScreenTrackSelect);
    screen->OnEnter(nullptr);
    SelectKey(*screen->Tape(), "dezuze");
    ASSERT_EQ(screen->OnAccept(0, &records[0]), 0);
    ASSERT_EQ(link.starts.size(), 1u);
    EXPECT_STREQ(link.starts[0].name.GetChars(), "dezuze");
    EXPECT_EQ(link.calls, (std::vector<tcRecordingRaceLink::sCall>{{"lobby", 9, 0.0f}}));
    EXPECT_TRUE(screen->event_started);
    // The position is kept for the next visit.
    const u32 index = SelectedIndex(*screen->Tape());
    screen->OnEnter(nullptr);
    EXPECT_EQ(SelectedIndex(*screen->Tape()), index);
    // With the lobby in the history: back to it, no race, no save later.
    Storage();
    screen->event_started = false;
    link.starts.clear();
    gui->history = FcArray<u32>();
    for (u32 s : {1u, 7u, 8u}) {
        gui->history.Add(s);
    }
    EXPECT_EQ(screen->OnAccept(0, &records[0]), 0);
    EXPECT_TRUE(link.starts.empty());
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenLobby);
    EXPECT_FALSE(screen->event_started);
}

TEST_F(TrackSelectTest, ATrackThatCannotLoadShowsANoticeAndSavesNothing)
{
    MakeFolders("tracks", {"dud-azu"});
    tcSlowStorage& storage = Storage();
    auto* screen = Install<qcTrackSelectScreen>(qcGUI::kScreenTrackSelect);
    screen->OnEnter(nullptr);
    link.track_loads = false;
    EXPECT_EQ(screen->OnAccept(0, &records[0]), 0);
    EXPECT_FALSE(screen->event_started);
    ASSERT_NE(gui->message_box, nullptr);
    EXPECT_EQ(screen->dialog_state, 4);
    bool named = false;
    for (const FcString& line : gui->message_box->lines) {
        named = named || std::string(line.GetChars()).find("track_dud-azu") != std::string::npos;
    }
    EXPECT_TRUE(named);
    screen->Update(0.1f, 1, 1.0f);
    EXPECT_EQ(storage.begun, 0u);
}

TEST_F(TrackSelectTest, RecordsFadeAndYIsRefusedOnline)
{
    MakeFolders("tracks", {"dud-azu"});
    auto* screen = Install<qcTrackSelectScreen>(qcGUI::kScreenTrackSelect);
    screen->OnEnter(nullptr);
    ASSERT_TRUE(screen->OnButtonY(0, nullptr));
    EXPECT_TRUE(screen->showing_records);
    screen->Update(0.25f, 1, 1.0f);
    EXPECT_FLOAT_EQ(screen->records_alpha, 0.5f);
    screen->Update(0.25f, 1, 1.0f);
    screen->Update(0.25f, 1, 1.0f);
    EXPECT_FLOAT_EQ(screen->records_alpha, 1.0f);
    // Y cycles the views and hides the table after the last.
    int presses = 0;
    while (screen->showing_records && presses < 10) {
        screen->OnButtonY(0, nullptr);
        ++presses;
    }
    EXPECT_FALSE(screen->showing_records);
    screen->Update(0.25f, 1, 1.0f);
    EXPECT_FLOAT_EQ(screen->records_alpha, 0.5f);
    // Online: Y does nothing and the hints offer no records.
    gui->race_settings.online = 1;
    screen->OnEnter(nullptr);
    EXPECT_FALSE(screen->OnButtonY(0, nullptr));
    EXPECT_TRUE(screen->Tape()->hint_extra.IsEmpty());
}

// The record table follows the selected track from the moment the carousel
// opens: a game track's own tables, a generated track that is a game track's
// road the tables of that track, and a track without tables none (Y shows
// nothing), never the tables the widget showed before.
TEST_F(TrackSelectTest, TheRecordTableIsTheSelectedTracksOwn)
{
    MakeFolders("tracks", {"didazev", "oval", "mytrack"});
    // The table as the front end's resources fill it; emptied again when
    // this test filled it.
    u32 index = 0;
    const bool filled = FrontEndTrackTable::Get().FindRecordTables(FcString("oval"), index);
    FrontEndTrackTable::Get().SetSameRoad(FcString("oval"), 0);
    auto* screen = Install<qcTrackSelectScreen>(qcGUI::kScreenTrackSelect);
    ASSERT_NE(screen->record_widget, nullptr);
    screen->record_widget->SetTrack(12);
    screen->OnEnter(nullptr);
    qcTapeMenuWidget& tape = *screen->Tape();
    const std::string opened = Narrow(tape.RingEntryFromNewest(tape.selected)->tag);
    const struct {
        const char* key;
        bool tables;
        u32 track;
    } cases[] = {{"didazev", true, 6}, {"oval", true, 0}, {"mytrack", false, 0}};
    for (const auto& c : cases) {
        if (opened == c.key && c.tables) {
            EXPECT_EQ(screen->record_widget->track, c.track) << "on opening " << c.key;
        }
    }
    for (const auto& c : cases) {
        SelectKey(tape, c.key);
        screen->ShowRecordsOfSelected();
        EXPECT_EQ(screen->OnButtonY(0, nullptr), c.tables) << c.key;
        EXPECT_EQ(screen->showing_records, c.tables) << c.key;
        if (c.tables) {
            EXPECT_EQ(screen->record_widget->track, c.track) << c.key;
        }
        screen->showing_records = false;
    }
    if (!filled) {
        FrontEndTrackTable::Get().Clear();
    }
}

TEST_F(TrackSelectTest, ProfileSavedAfterTheRaceAndASlowSavePolledToItsEnd)
{
    MakeFolders("tracks", {"dud-azu"});
    tcSlowStorage& storage = Storage(3);
    auto* screen = Install<qcTrackSelectScreen>(qcGUI::kScreenTrackSelect);
    screen->OnEnter(nullptr);
    ASSERT_EQ(screen->OnAccept(0, &records[0]), 0);
    screen->Update(0.1f, 1, 1.0f);
    EXPECT_EQ(storage.begun, 1u);
    // Still writing: the saving box stays while the screen pumps the save.
    ASSERT_EQ(screen->dialog_state, 11);
    ASSERT_NE(gui->message_box, nullptr);
    for (int frame = 0; frame < 5; ++frame) {
        screen->Update(0.1f, 1, 1.0f);
    }
    ASSERT_NE(gui->message_box, nullptr);
    ASSERT_NE(gui->message_box->bar, nullptr);
    EXPECT_EQ(gui->message_box->bar->progress, 1.0f);
    EXPECT_EQ(screen->dialog_state, 11);
    EXPECT_EQ(storage.begun, 1u);
    // A save that never ends fails after the time limit.
    screen->CloseMessageBox();
    storage.busy_polls = 1000000;
    screen->event_started = true;
    screen->Update(0.1f, 1, 1.0f);
    ASSERT_EQ(screen->dialog_state, 11);
    for (int frame = 0; frame < 30 && screen->dialog_state == 11; ++frame) {
        screen->Update(1.0f, 1, 1.0f);
    }
    EXPECT_EQ(screen->dialog_state, 9);
    // Shown again after its race, the screen's own save stands for the
    // front end's save of changed records.
    screen->CloseMessageBox();
    storage.busy_polls = 0;
    qcProgressDatabase::Instance().InsertTrackRecords(0, 20.0f, 100.0f);
    screen->event_started = true;
    screen->OnEnter(nullptr);
    EXPECT_FALSE(qcProgressDatabase::Instance().TakeRecordsChanged());
    screen->Update(0.1f, 1, 1.0f);
    EXPECT_EQ(storage.begun, 3u);
    // Online nothing is saved.
    screen->CloseMessageBox();
    gui->race_settings.online = 1;
    screen->event_started = true;
    screen->Update(0.1f, 1, 1.0f);
    EXPECT_EQ(storage.begun, 3u);
}

// The host's choice of a generated road (the oval, which the display map
// lacks) goes to the guests' lobbies by its lobby index.
TEST_F(TrackSelectTest, AGeneratedRoadChosenForTheLobbyIsSentToTheGuests)
{
    MakeFolders("tracks", {"dud-azu", "oval"});
    u32 index = 0;
    const bool filled = FrontEndTrackTable::Get().FindRecordTables(FcString("oval"), index);
    FrontEndTrackTable::Get().SetSameRoad(FcString("oval"), 0);
    u32 lobby = 0;
    ASSERT_TRUE(FrontEndTrackTable::Get().FindLobbyIndex(FcString("oval"), lobby));
    auto* screen = Install<qcRaceSelectScreen>(qcGUI::kScreenRaceSelect);
    gui->history.Add(qcGUI::kScreenRaceSelect);
    screen->OnEnter(nullptr);
    SelectKey(*screen->Tape(), "oval");
    ASSERT_EQ(screen->OnAccept(0, &records[0]), 0);
    EXPECT_STREQ(gui->race_settings.name.GetChars(), "oval");
    EXPECT_EQ(link.calls, (std::vector<tcRecordingRaceLink::sCall>{{"lobby", lobby, 0.0f}}));
    EXPECT_GE(lobby, FrontEndTrackTable::kLobbyRoads);
    if (!filled) {
        FrontEndTrackTable::Get().Clear();
    }
}

TEST_F(TrackSelectTest, QuickRaceInThreeStages)
{
    MakeFolders("tracks", {"dud-azu", "raridaza"});
    auto* screen = Install<qcRaceSelectScreen>(qcGUI::kScreenRaceSelect);
    gui->history.Add(qcGUI::kScreenRaceSelect);
    screen->OnEnter(nullptr);
    SelectKey(*screen->Tape(), "raridaza");
    ASSERT_EQ(screen->OnAccept(0, &records[0]), 0);
    EXPECT_EQ(screen->stage, 1u);
    EXPECT_EQ(gui->race_settings.wanted_players, 8u);
    EXPECT_STREQ(gui->race_settings.name.GetChars(), "raridaza");
    EXPECT_EQ(Entries(*screen->Tape()).size(), 6u);
    SelectKey(*screen->Tape(), "20");
    ASSERT_EQ(screen->OnAccept(0, &records[0]), 0);
    EXPECT_EQ(gui->race_settings.lap_count, 20u);
    EXPECT_EQ(gui->race_settings.race_length, 0u);
    // The skill menu opens on its second entry the first time.
    EXPECT_STREQ(Narrow(Selected(*screen->Tape()).tag).c_str(), "0.6");
    // B goes back to the lap menu where it was left.
    EXPECT_TRUE(screen->OnBack(0, &records[0]));
    EXPECT_EQ(screen->stage, 1u);
    EXPECT_STREQ(Narrow(Selected(*screen->Tape()).tag).c_str(), "20");
    ASSERT_EQ(screen->OnAccept(0, &records[0]), 0);
    SelectKey(*screen->Tape(), "1.0");
    ASSERT_EQ(screen->OnAccept(0, &records[0]), 0);
    EXPECT_FLOAT_EQ(gui->race_settings.ai_skill, 1.5f);
    EXPECT_EQ(gui->race_settings.fill_with_ai, 1u);
    ASSERT_EQ(link.starts.size(), 1u);
    EXPECT_TRUE(screen->event_started);
    EXPECT_EQ(screen->stage, 0u);
    const std::vector<tcRecordingRaceLink::sCall> expected = {
        {"lobby", 3, 0.0f}, {"lobby", 28, 20.0f}, {"lobby", 28, 20.0f}, {"skill", 0, 1.0f}};
    EXPECT_EQ(link.calls, expected);
    // With the lobby in the history: fill with AI off, back to the lobby.
    gui->history = FcArray<u32>();
    for (u32 s : {1u, 7u, 9u}) {
        gui->history.Add(s);
    }
    screen->event_started = false;
    link.starts.clear();
    screen->OnAccept(0, &records[0]);
    screen->OnAccept(0, &records[0]);
    screen->OnAccept(0, &records[0]);
    EXPECT_EQ(gui->race_settings.fill_with_ai, 0u);
    EXPECT_TRUE(link.starts.empty());
    EXPECT_FALSE(screen->event_started);
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenLobby);
}

}  // namespace
