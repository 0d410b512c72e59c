// The online leaderboards' carousel: every track of the disc but the
// strips, the views that Y steps through with their texts, the paging, the
// track the table is told as the tape moves, and whose rows it shows.
#include "client/app/qcGuiTrace.h"
#include "client/app/qsClientLaunchOptions.h"
#include "gui/FrontEndTrackTable.h"
#include "gui/qcDisplayMaps.h"
#include "screens/base/qsScreenHandOver.h"
#include "screens/multiplayer/qcOnlineTrackRecordScreen.h"
#include "tests/screens/RaceScreenTestSupport.h"
#include "tests/support/tsStatsOnline.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/qcOnlineTrackRecordWidget.h"

#include <set>
#include <string>

namespace {

using tcTable = qcOnlineTrackRecordWidget;

// Keys show as keys here: no language file is loaded.
constexpr const char* kPlayerTitle = "gui_gallery_online_records_player";
constexpr const char* kTopTitle = "gui_gallery_online_records_top";
constexpr const char* kFriendsTitle = "gui_gallery_online_records_friends";
constexpr const char* kToTop = "gui_show_records_by_top_score";
constexpr const char* kToFriends = "gui_show_records_by_friends";
constexpr const char* kToPlayer = "gui_show_records_by_player";

class OnlineRecordsTest : public RaceScreenTest {
protected:
    void SetUp() override
    {
        RaceScreenTest::SetUp();
        qsScreenHandOver::Reset();
        m_saved = GetClientOnlineManager();
        SetClientOnlineManager(&online);
        online.AddPlayer("ada", 0, 100);
        online.AddPlayer("bo", 1, 200);
        screen = Install<qcOnlineTrackRecordScreen>(qcOnlineTrackRecordScreen::kScreenIndex);
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->online_records, nullptr);
        table = screen->online_records;
    }
    void TearDown() override
    {
        // The screen goes with the GUI; lists of tasks still running are
        // freed once the service has finished them.
        RaceScreenTest::TearDown();
        while (tcTable::CollectRetiredLists(&online) != 0) {
            online.Update(0.0f);
        }
        SetClientOnlineManager(m_saved);
        qsScreenHandOver::Reset();
    }
    // Every track of the display map, with the strips and an unknown folder.
    void MakeAllTracks()
    {
        const qcDisplayMaps::tTrackMap& map = qcDisplayMaps::TrackMap();
        for (auto it = map.Begin(); it.node != nullptr; map.Next(it)) {
            std::filesystem::create_directories(Path("drives/d/tracks/" + std::string(it.node->key.GetChars())));
        }
        MakeFolders("tracks", {"Strip", "mystrip2", "STRIPB", "oval"});
    }
    void Enter() { screen->OnEnter(nullptr); }
    // Frames of the service and the screen: a task ends three after it
    // started; the table asks for its page once its own row is in.
    void Frames(u32 n)
    {
        for (u32 i = 0; i < n; ++i) {
            online.Update(0.016f);
            screen->Update(0.016f, 1, 1.0f);
        }
    }
    u32 Requests() const { return online.started[tsStatsOnline::kRead] + online.started[tsStatsOnline::kEnumerate]; }
    // The "records" lines the GUI trace prints at its next look (frame 7).
    std::string TracedRecords(qcGuiTrace& trace)
    {
        testing::internal::CaptureStdout();
        trace.Observe(*gui, 7);
        const std::string out = testing::internal::GetCapturedStdout();
        std::string lines;
        for (size_t at = out.find("gui 7 records"); at != std::string::npos; at = out.find("gui 7 records", at + 1)) {
            lines += out.substr(at, out.find('\n', at) + 1 - at);
        }
        return lines;
    }
    std::string TitleText() const { return Narrow(screen->Title()->text); }
    std::string SelectedTag() const { return Narrow(Selected(*screen->Tape()).tag); }

    tsStatsOnline online;
    qcOnlineTrackRecordScreen* screen = nullptr;
    tcTable* table = nullptr;

private:
    qiClientOnlineManager* m_saved = nullptr;
};

}  // namespace

TEST_F(OnlineRecordsTest, EveryKnownTrackListedOpenOrNotStripsNever)
{
    MakeAllTracks();
    Enter();
    const qcTapeMenuWidget& tape = *screen->Tape();
    // 27 known tracks (none of them open in an empty progress record) and
    // the unknown folder; no strip in any mix of cases.
    ASSERT_EQ(tape.GetCount(), 28u);
    std::set<std::string> ids;
    for (const qsTapeMenuEntry& e : tape.entries) {
        const std::string id = Narrow(e.tag);
        ids.insert(id);
        EXPECT_EQ(e.state, qsTapeMenuEntry::kPlain) << id;
        EXPECT_EQ(e.action, nullptr) << id;
        EXPECT_EQ(e.video, FcString("videos/") + id.c_str());
        if (const qsTrackDisplayInfo* info = qcDisplayMaps::FindTrack(FcString(id.c_str()))) {
            EXPECT_EQ(e.icon, info->icon);
            EXPECT_EQ(Narrow(e.title), "track_" + id);
            EXPECT_EQ(Narrow(e.sub_title), "track_" + id + "_slogan");
        } else {
            EXPECT_EQ(id, "oval");
            EXPECT_EQ(e.icon, qcDisplayMaps::kGenericTrackIcon);
            EXPECT_EQ(Narrow(e.title), "oval");
            EXPECT_EQ(Narrow(e.sub_title), qcOnlineTrackRecordScreen::kUnknownTrack);
        }
    }
    EXPECT_EQ(ids.size(), 28u);
    for (const std::string& id : ids) {
        FcString lower(id.c_str());
        lower.ToLower();
        EXPECT_LT(lower.Find("strip"), 0) << id;
    }
    // An online game and the first view's texts. The generic icon sorts
    // first: the unknown folder is selected, with no table.
    EXPECT_EQ(gui->race_settings.online, 1);
    EXPECT_EQ(TitleText(), kPlayerTitle);
    EXPECT_EQ(tape.hint_accept, FcString());
    EXPECT_EQ(tape.hint_back, FcString("gui_back"));
    EXPECT_EQ(tape.hint_extra, FcString(kToTop));
    EXPECT_EQ(Narrow(tape.text), Narrow(Selected(tape).title));
    EXPECT_EQ(SelectedTag(), "oval");
    EXPECT_FALSE(screen->showing_records);
    EXPECT_EQ(Requests(), 0u);
    EXPECT_EQ(screen->OnAccept(0, &records[0]), 0);
}

TEST_F(OnlineRecordsTest, YStepsThroughTheViewsOnlyWhenTheTableIsLoaded)
{
    MakeFolders("tracks", {"dud-azu", "dezuze"});
    // "loaded": the page is in; "loading": just entered; "waiting": the
    // own row is in and the page is asked for. The texts move on in every
    // case but view 2, which has none.
    enum { kLoaded, kLoading, kWaiting };
    const struct {
        u32 view;
        int table;
        u32 after;
        const char* title;
        const char* hint;
    } cases[] = {
        {tcTable::kAroundPlayer, kLoaded, tcTable::kTopScores, kTopTitle, kToFriends},
        {tcTable::kTopScores, kLoaded, tcTable::kFriends, kFriendsTitle, kToPlayer},
        {tcTable::kFriends, kLoaded, tcTable::kAroundPlayer, kPlayerTitle, kToTop},
        {tcTable::kAroundPlayer, kLoading, tcTable::kAroundPlayer, kTopTitle, kToFriends},
        {tcTable::kTopScores, kWaiting, tcTable::kTopScores, kFriendsTitle, kToPlayer},
        {tcTable::kFriends, kWaiting, tcTable::kFriends, kPlayerTitle, kToTop},
        // The table asks for nothing in view 2: it never loads there.
        {2, kLoading, 2, "track_title", "gui_show_records"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << " table " << c.table);
        table->view = c.view;
        Enter();
        Frames(c.table == kLoaded ? 6 : (c.table == kWaiting ? 4 : 0));
        ASSERT_EQ(table->page_ready, c.table == kLoaded);
        const u32 before = Requests();
        EXPECT_TRUE(screen->OnButtonY(0, nullptr));
        EXPECT_EQ(table->view, c.after);
        EXPECT_EQ(Requests() - before, c.after != c.view ? 1u : 0u);
        EXPECT_EQ(TitleText(), c.title);
        EXPECT_EQ(screen->Tape()->hint_extra, FcString(c.hint));
        EXPECT_EQ(screen->Tape()->hint_accept, FcString());
        Frames(6);
    }
    // Three presses, each once the table is in, come back to the start.
    table->view = tcTable::kAroundPlayer;
    Enter();
    for (const u32 view : {tcTable::kTopScores, tcTable::kFriends, tcTable::kAroundPlayer}) {
        Frames(6);
        screen->OnButtonY(0, nullptr);
        EXPECT_EQ(table->view, view);
    }
    EXPECT_EQ(TitleText(), kPlayerTitle);
}

TEST_F(OnlineRecordsTest, UpAndDownPageTheTopScores)
{
    MakeFolders("tracks", {"dud-azu"});
    online.board_size = 20;
    table->view = tcTable::kTopScores;
    Enter();
    Frames(6);
    // Pages of eight on a board of twenty: 1, 9, 17, then refused at
    // either end. The triggers are taken and change nothing.
    const struct {
        int direction;
        bool taken;
        u32 first_row;
        u32 start;
    } presses[] = {
        {qcGUI::kUp, false, 0, 1},           {qcGUI::kDown, true, 8, 9},  {qcGUI::kDown, true, 16, 17},
        {qcGUI::kDown, false, 16, 17},       {qcGUI::kLeftTrigger, true, 16, 17},
        {qcGUI::kRightTrigger, true, 16, 17}, {qcGUI::kUp, true, 8, 9},   {qcGUI::kUp, true, 0, 1},
        {qcGUI::kUp, false, 0, 1},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(testing::Message() << "direction " << p.direction << " to row " << p.first_row);
        EXPECT_EQ(screen->OnDirection(p.direction, 0, &records[0]), p.taken);
        Frames(3);
        EXPECT_EQ(table->first_row, p.first_row);
        EXPECT_EQ(online.tasks[tsStatsOnline::kEnumerate].start, p.start);
        EXPECT_EQ(table->GetPageRows()[0].rank, p.start);
    }
    // Around the player there is no next page.
    table->view = tcTable::kAroundPlayer;
    Enter();
    Frames(6);
    EXPECT_FALSE(screen->OnDirection(qcGUI::kDown, 0, &records[0]));
}

TEST_F(OnlineRecordsTest, TheTableIsToldTheNewTrackOnlyWhenTheTapeMoves)
{
    constexpr u32 kUntold = 99;
    MakeAllTracks();
    Enter();
    // Right all the way round: every move names the selected track, and
    // every track number 0-26 comes up once; the unknown folder empties the
    // table instead.
    std::set<u32> told;
    for (u32 i = 0; i < screen->Tape()->GetCount(); ++i) {
        table->track = kUntold;
        ASSERT_TRUE(screen->OnDirection(qcGUI::kRight, 0, &records[0]));
        const qsTrackDisplayInfo* info = qcDisplayMaps::FindTrack(FcString(SelectedTag().c_str()));
        if (info == nullptr) {
            EXPECT_EQ(table->track, kUntold);
            EXPECT_FALSE(screen->showing_records);
            continue;
        }
        EXPECT_TRUE(screen->showing_records);
        EXPECT_EQ(table->track, info->track_number);
        EXPECT_LT(table->track, 27u);
        told.insert(table->track);
    }
    EXPECT_EQ(told.size(), 27u);
    // Left moves the other way and tells the table too.
    table->track = kUntold;
    EXPECT_TRUE(screen->OnDirection(qcGUI::kLeft, 0, &records[0]));
    EXPECT_NE(table->track, kUntold);
}

TEST_F(OnlineRecordsTest, ATapeThatCannotMoveLeavesTheTrack)
{
    MakeFolders("tracks", {"dezuze", "strip"});
    Enter();
    ASSERT_EQ(screen->Tape()->GetCount(), 1u);
    Frames(6);
    const u32 before = Requests();
    for (const int direction : {qcGUI::kLeft, qcGUI::kRight}) {
        EXPECT_FALSE(screen->OnDirection(direction, 0, &records[0]));
    }
    EXPECT_EQ(table->track, 9u);
    EXPECT_EQ(Requests(), before);
    EXPECT_TRUE(table->page_ready);
}

TEST_F(OnlineRecordsTest, AnUnknownTrackOnEntryShowsNoTable)
{
    MakeFolders("tracks", {"oval"});
    Enter();
    EXPECT_FALSE(screen->showing_records);
    EXPECT_EQ(Requests(), 0u);
    // The table still fades in at two per second, whatever is shown.
    screen->Update(0.1f, 1, 1.0f);
    EXPECT_FLOAT_EQ(screen->records_alpha, 0.2f);
    for (u32 i = 0; i < 10; ++i) {
        screen->Update(0.1f, 1, 1.0f);
    }
    EXPECT_FLOAT_EQ(screen->records_alpha, 1.0f);
}

TEST_F(OnlineRecordsTest, TheRecordsPortChoosesWhoseRowsAreShown)
{
    MakeFolders("tracks", {"raridazb"});
    // The port is the table's before it is given the track: the first
    // requests already ask for that player.
    const struct {
        u8 port;
        const char* name;
        u64 id;
    } cases[] = {{1, "bo", 200}, {0, "ada", 100}, {1, "bo", 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qsScreenHandOver::sRecordsPort = c.port;
        Enter();
        EXPECT_EQ(table->controller_port, c.port);
        ASSERT_EQ(table->GetOwnRows().count, 1u);
        EXPECT_EQ(table->GetOwnRows()[0].player.name, FcString(c.name));
        EXPECT_EQ(table->GetOwnRows()[0].leaderboard, 5u);
        Frames(4);
        ASSERT_TRUE(table->page_pending);
        EXPECT_TRUE(online.tasks[tsStatsOnline::kEnumerate].pivot);
        EXPECT_EQ(online.tasks[tsStatsOnline::kEnumerate].pivot_id, c.id);
        EXPECT_EQ(online.tasks[tsStatsOnline::kEnumerate].board, 5u);
        Frames(3);
    }
}

TEST_F(OnlineRecordsTest, BackKeepsTheTapePositionForTheNextVisit)
{
    MakeFolders("tracks", {"dud-azu", "dezuze", "raridaza", "didazev"});
    gui->history.Add(12);
    gui->history.Add(qcOnlineTrackRecordScreen::kScreenIndex);
    Enter();
    SelectKey(*screen->Tape(), "raridaza");
    EXPECT_TRUE(screen->OnBack(0, &records[0]));
    EXPECT_EQ(gui->GetTopScreen(), 12);
    Enter();
    EXPECT_EQ(SelectedTag(), "raridaza");
    EXPECT_EQ(table->track, 3u);
}

// With the GUI traced the screen tells the rows it shows, each time they
// change: the track, the count, then each row's rank and name. A script
// waits on these lines for what the table shows.
TEST_F(OnlineRecordsTest, TheTracedRowsFollowWhatTheTableShows)
{
    qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    const bool traced = options.trace_gui;
    options.trace_gui = true;
    MakeFolders("tracks", {"dud-azu"});
    online.board_size = 2;
    table->view = tcTable::kTopScores;
    Enter();
    qcGuiTrace trace;
    const auto observed = [&](u32 frames) {
        Frames(frames);
        return TracedRecords(trace);
    };
    // The entry first; nothing more while the page loads; the rows once;
    // nothing more while they stay; the new ones once the board has
    // changed and is read again.
    EXPECT_EQ(observed(2), "gui 7 records tape dud-azu\n");
    EXPECT_EQ(observed(6),
              "gui 7 records track_dud-azu rows 2\ngui 7 records row 1 rider1\ngui 7 records row 2 rider2\n");
    EXPECT_EQ(observed(6), "");
    online.board_size = 1;
    Enter();
    EXPECT_EQ(observed(6),
              "gui 7 records tape dud-azu\ngui 7 records track_dud-azu rows 1\ngui 7 records row 1 rider1\n");
    options.trace_gui = traced;
}

// The tape opens on its last entry, where the folders the display map does
// not know sort (they have no board): the trace names each entry the table
// follows, and the service is asked only for a known track's board.
TEST_F(OnlineRecordsTest, TheTracedTapeEntryTellsWhichBoardIsAskedFor)
{
    qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    const bool traced = options.trace_gui;
    options.trace_gui = true;
    MakeFolders("tracks", {"raridaza", "oval", "dud-azu"});
    online.board_size = 3;
    qcGuiTrace trace;
    Enter();
    EXPECT_EQ(TracedRecords(trace), "gui 7 records tape oval\n");
    EXPECT_EQ(Requests(), 0u);
    // Right goes up the tape to the known tracks and round to the start;
    // left back. Each entry asks for its board once, the unknown none.
    const struct {
        int direction;
        const char* tape;
        u32 requests;
    } presses[] = {
        {qcGUI::kRight, "dud-azu", 1},  {qcGUI::kRight, "raridaza", 1}, {qcGUI::kRight, "oval", 0},
        {qcGUI::kLeft, "raridaza", 1},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.tape);
        const u32 before = Requests();
        ASSERT_TRUE(screen->OnDirection(p.direction, 0, &records[0]));
        EXPECT_EQ(Requests() - before, p.requests);
        EXPECT_EQ(screen->showing_records, p.requests != 0);
        Frames(6);
        std::string expected = std::string("gui 7 records tape ") + p.tape + "\n";
        if (p.requests != 0) {
            const qsTrackDisplayInfo* info = qcDisplayMaps::FindTrack(FcString(p.tape));
            ASSERT_NE(info, nullptr);
            expected += std::string("gui 7 records ") + info->name_key.GetChars() + " rows 3\n";
            for (u32 rank = 1; rank <= 3; ++rank) {
                expected += "gui 7 records row " + std::to_string(rank) + " rider" + std::to_string(rank) + "\n";
            }
        }
        EXPECT_EQ(TracedRecords(trace), expected);
    }
    options.trace_gui = traced;
}

// A generated road (the oval) races for the board of the track whose road
// it is: the screen asks the service for that board and shows its rows (or
// its headings alone when it is empty), as the race writes them there.
// A folder with no record tables still asks for nothing.
TEST_F(OnlineRecordsTest, AGeneratedRoadShowsTheBoardOfTheTrackWhoseRoadItIs)
{
    qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    const bool traced = options.trace_gui;
    options.trace_gui = true;
    // The table as the front end's resources fill it; emptied again when
    // this test filled it.
    u32 index = 0;
    const bool filled = FrontEndTrackTable::Get().FindRecordTables(FcString("oval"), index);
    FrontEndTrackTable::Get().SetSameRoad(FcString("oval"), 0);
    MakeFolders("tracks", {"oval", "mytrack"});
    online.board_size = 2;
    table->view = tcTable::kTopScores;
    qcGuiTrace trace;
    Enter();
    // Two entries: each press goes from one to the other.
    SelectKey(*screen->Tape(), "oval");
    const u32 before = Requests();
    screen->OnDirection(qcGUI::kRight, 0, &records[0]);
    EXPECT_EQ(SelectedTag(), "mytrack");
    EXPECT_FALSE(screen->showing_records);
    EXPECT_EQ(Requests(), before);
    screen->OnDirection(qcGUI::kRight, 0, &records[0]);
    EXPECT_EQ(SelectedTag(), "oval");
    EXPECT_TRUE(screen->showing_records);
    EXPECT_EQ(table->track, 0u);
    EXPECT_GT(Requests(), before);
    Frames(8);
    EXPECT_EQ(online.tasks[tsStatsOnline::kEnumerate].board, 1u);
    EXPECT_TRUE(table->page_ready);
    EXPECT_EQ(table->GetShownRowCount(), 2u);
    const std::string traced_rows = TracedRecords(trace);
    EXPECT_NE(traced_rows.find("gui 7 records oval rows 2\n"), std::string::npos) << traced_rows;
    // An empty board: the table is still shown, its headings over no rows.
    online.board_size = 0;
    Enter();
    SelectKey(*screen->Tape(), "oval");
    screen->OnDirection(qcGUI::kRight, 0, &records[0]);
    screen->OnDirection(qcGUI::kLeft, 0, &records[0]);
    Frames(8);
    EXPECT_TRUE(screen->showing_records);
    EXPECT_TRUE(table->page_ready);
    EXPECT_EQ(table->GetShownRowCount(), 0u);
    // The notes the trace has not printed yet go with this test.
    EXPECT_NE(TracedRecords(trace).find("gui 7 records oval rows 0\n"), std::string::npos);
    if (!filled) {
        FrontEndTrackTable::Get().Clear();
    }
    options.trace_gui = traced;
}
