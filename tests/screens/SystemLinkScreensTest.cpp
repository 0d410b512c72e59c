// The system link screen and the session browser: the client's wiring and
// the network flags each choice leaves, the recent-player ring, the pushes;
// the browser's list (ten rows of twelve, eased scrolling, the selection
// kept in the results), its reading of what hosts advertise, the search and
// connection limits of system link and the next session tried with auto
// join, and the way back as host or guest.
#include "gui/qcGUIVideoQueue.h"
#include "screens/multiplayer/qcNetworkWiring.h"
#include "screens/multiplayer/qcSessionBrowserScreen.h"
#include "screens/multiplayer/qcSystemLinkScreen.h"
#include "gui/qcDisplayMaps.h"
#include "platform/kernel/FakeCycleSource.h"
#include "screens/base/qcClientWiring.h"
#include "server/remote/qcRemoteServerConnection.h"
#include "tests/screens/NetworkScreensTestSupport.h"
#include "tests/support/tsNamedProfileDatabase.h"
#include "widgets/menus/qcTapeMenuWidget.h"

namespace {

using SystemLinkScreen = NetworkScreensTest;
using SessionBrowser = NetworkScreensTest;

std::string Caption(const qcTapeMenuWidget& tape)
{
    return NarrowName(tape.text);
}

TEST_F(SystemLinkScreen, EntryJoinHostAndBack)
{
    auto* screen = Show<qcSystemLinkScreen>({1, 10, 11});
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->menu, nullptr);
    EXPECT_STREQ(screen->menu->hint_accept.GetChars(), "gui_select");
    EXPECT_STREQ(screen->menu->hint_back.GetChars(), "gui_back");
    qcClient* local = app->GetClient();
    screen->OnEnter(gui->video_queue);
    // The local wiring stays as it is; both flags are set, the film queued.
    EXPECT_EQ(app->GetClient(), local);
    EXPECT_EQ(app->network_mode, qcClientApp::kModeLocal);
    EXPECT_EQ(gui->race_settings.online, 1);
    EXPECT_TRUE(gui->system_link);
    ASSERT_NE(gui->video_queue->count, 0u);
    EXPECT_STREQ(gui->video_queue->Oldest().name.GetChars(), "videos/multiplay");
    ASSERT_EQ(screen->menu->GetCount(), 2u);
    EXPECT_EQ(screen->menu->RingEntryFromNewest(1)->icon, 114u);
    EXPECT_EQ(screen->menu->RingEntryFromNewest(0)->icon, 112u);

    // Join: a joining wiring, the flags, the ring cleared, the browser.
    screen->menu->ScrollTo(0);
    online.set_clients = 0;
    EXPECT_EQ(screen->OnAccept(0, nullptr), 0);
    EXPECT_EQ(app->network_mode, qcClientApp::kModeJoining);
    EXPECT_NE(app->remote_server, nullptr);
    EXPECT_EQ(online.recent_clears, 1u);
    EXPECT_EQ(online.last_client, app->GetClient());
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenSessionBrowser);

    // Join again with the remote server connection there: only SetClient
    // and the push.
    Show<qcSystemLinkScreen>({1, 10, 11});
    qcClient* joining = app->GetClient();
    gui->race_settings.online = 0;
    gui->system_link = false;
    const u32 setClients = online.set_clients;
    EXPECT_TRUE(screen->JoinSystemLinkGame());
    EXPECT_EQ(app->GetClient(), joining);
    EXPECT_EQ(online.recent_clears, 1u);
    EXPECT_EQ(online.set_clients, setClients + 1);
    EXPECT_EQ(gui->race_settings.online, 0);
    EXPECT_FALSE(gui->system_link);
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenSessionBrowser);

    // Entering again finds the joined wiring and rebuilds the local one,
    // unregistering the session this console advertised.
    Show<qcSystemLinkScreen>({1, 10, 11});
    online.registered = true;
    screen->OnEnter(gui->video_queue);
    EXPECT_EQ(app->network_mode, qcClientApp::kModeLocal);
    EXPECT_EQ(app->remote_server, nullptr);
    EXPECT_EQ(online.unregisters, 1u);

    // Host: mode 2, the ring cleared again, the multiplayer select screen.
    screen->menu->ScrollTo(1);
    EXPECT_EQ(screen->OnAccept(0, nullptr), 0);
    EXPECT_EQ(app->network_mode, qcClientApp::kModeHosting);
    EXPECT_NE(app->remote_clients, nullptr);
    EXPECT_EQ(online.recent_clears, 2u);
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenMultiplayerSelect);

    // Back: mode 0, both flags cleared, the locked controller found again,
    // the screen popped.
    Show<qcSystemLinkScreen>({1, 10, 11});
    UsePads("0 insert 0\n0 insert 1\n");
    Step();
    Show<qcSystemLinkScreen>({1, 10, 11});
    gui->locked_port = 1;
    gui->locked_record = nullptr;
    EXPECT_TRUE(screen->OnBack(0, nullptr));
    EXPECT_EQ(app->network_mode, qcClientApp::kModeLocal);
    EXPECT_EQ(app->remote_clients, nullptr);
    EXPECT_EQ(gui->race_settings.online, 0);
    EXPECT_FALSE(gui->system_link);
    EXPECT_EQ(gui->locked_record, &records[1]);
    EXPECT_EQ(History(), (std::vector<u32>{1, 10}));
}

TEST_F(SystemLinkScreen, WithoutOnlineManagerTheWiringAndPushesStillHappen)
{
    SetClientOnlineManager(nullptr);
    auto* screen = Show<qcSystemLinkScreen>({1, 10, 11});
    screen->OnEnter(gui->video_queue);
    EXPECT_TRUE(screen->HostSystemLinkGame());
    EXPECT_EQ(app->network_mode, qcClientApp::kModeHosting);
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenMultiplayerSelect);
    Show<qcSystemLinkScreen>({1, 10, 11});
    EXPECT_TRUE(screen->JoinSystemLinkGame());
    EXPECT_EQ(app->network_mode, qcClientApp::kModeJoining);
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenSessionBrowser);
}

// Without a signed-in player the browsers list a hosted session under the
// profile's name; an unnamed profile leaves the name the session had.
TEST_F(SystemLinkScreen, AHostedSessionIsNamedAfterTheProfile)
{
    tsNamedProfileDatabase profile;
    SetClientOnlineManager(nullptr);
    SetProgressDatabase(&profile);
    const struct {
        const char* profile;
        const char16_t* session;
    } cases[] = {{nullptr, qcClientApp::kDefaultSessionName}, {"ANN", u"ANN"}, {"", u"ANN"}};
    for (const auto& c : cases) {
        profile.name = c.profile;
        auto* screen = Show<qcSystemLinkScreen>({1, 10, 11});
        screen->OnEnter(gui->video_queue);
        EXPECT_TRUE(screen->HostSystemLinkGame());
        EXPECT_EQ(app->network_mode, qcClientApp::kModeHosting);
        EXPECT_TRUE(app->session_name == FcUnicodeString(c.session)) << (c.profile ? c.profile : "(none)");
        qcNetworkWiring::ResetRemoteWiring(app);
    }
    SetProgressDatabase(nullptr);
}

// Another program holding the network's data port: neither choice can wire
// its network. The console keeps a local client (without one no pad reaches
// the menus), stays on the screen and tells the player; the notice closed,
// the same choice succeeds once the port is free.
TEST_F(SystemLinkScreen, AChoiceWhoseNetworkCannotBeSetUpKeepsTheLocalWiringAndTellsThePlayer)
{
    const struct {
        bool (qcSystemLinkScreen::*choose)();
        u32 mode;
        u32 next;
    } cases[] = {{&qcSystemLinkScreen::JoinSystemLinkGame, qcClientApp::kModeJoining, qcGUI::kScreenSessionBrowser},
                 {&qcSystemLinkScreen::HostSystemLinkGame, qcClientApp::kModeHosting,
                  qcGUI::kScreenMultiplayerSelect}};
    UsePads("0 insert 0\n");
    Step();
    for (const auto& c : cases) {
        auto* screen = Show<qcSystemLinkScreen>({1, 10, 11});
        screen->OnEnter(gui->video_queue);
        auto holder = HoldDataPort();
        const u32 clears = online.recent_clears;
        EXPECT_TRUE((screen->*c.choose)());
        EXPECT_EQ(app->network_mode, qcClientApp::kModeLocal) << c.mode;
        EXPECT_NE(app->GetClient(), nullptr) << c.mode;
        EXPECT_EQ(online.recent_clears, clears) << c.mode;
        EXPECT_EQ(History(), (std::vector<u32>{1, 10, 11})) << c.mode;
        ASSERT_NE(gui->message_box, nullptr) << c.mode;
        EXPECT_EQ(screen->dialog_state, qcClientWiring::kDialogNoWiring);
        // The pad's A, as the GUI routes it, closes the notice.
        PressAThroughTheGUI();
        EXPECT_EQ(gui->message_box, nullptr) << c.mode;
        EXPECT_EQ(screen->dialog_state, 0) << c.mode;
        EXPECT_EQ(History(), (std::vector<u32>{1, 10, 11})) << c.mode;

        holder.reset();
        EXPECT_TRUE((screen->*c.choose)());
        EXPECT_EQ(app->network_mode, c.mode);
        EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(c.next));
    }
}

class SessionBrowserList : public SessionBrowser {
protected:
    qcSessionBrowserScreen* EnterBrowser(bool systemLink, bool autoJoin)
    {
        gui->system_link = systemLink;
        gui->race_settings.online = 1;
        qsScreenHandOver::sSearchRequest = qsSessionSearchRequest();
        qsScreenHandOver::sSearchRequest.auto_join = autoJoin ? 1 : 0;
        app->DestroyClient();
        app->network_mode = qcClientApp::kModeJoining;
        EXPECT_TRUE(app->CreateClient());
        auto* screen = Show<qcSessionBrowserScreen>({1, 10, 11, 15});
        screen->OnEnter(gui->video_queue);
        return screen;
    }
    void Results(u32 n)
    {
        for (u32 i = 0; i < n; ++i) {
            online.AddResult("HOST" + std::to_string(i), {{"3", "players"}, {"8", "max_players"}, {"2", "skill level"}});
        }
    }
    // Frames of dt seconds each, the wall clock going on as fast (or by
    // wallDt when given: a game stepping faster than real time).
    void Frames(qcSessionBrowserScreen& screen, u32 n, float dt = 1.0f / 60.0f, float wallDt = -1.0f)
    {
        for (u32 i = 0; i < n; ++i) {
            clock.AdvanceSeconds(wallDt >= 0.0f ? wallDt : dt);
            screen.Update(dt, 1, 1.0f);
        }
    }
    platform::FakeCycleSource clock{1000000};
};

TEST_F(SessionBrowserList, TwelveResultsScrollTenRowsEased)
{
    Text("online_match_session_search", "Searching");
    auto* screen = EnterBrowser(true, false);
    EXPECT_EQ(online.search_starts, 1u);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kSearching);
    EXPECT_EQ(Caption(*screen->menu), "Searching");
    // Directions are ignored while the search runs.
    Results(12);
    EXPECT_FALSE(screen->OnDirection(qcGUI::kDown, 0, nullptr));
    EXPECT_EQ(screen->selection, 0u);
    online.search_active = false;
    Frames(*screen, 1);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kResults);
    EXPECT_EQ(screen->menu->RingEntryFromNewest(screen->menu->selected)->icon, 114u);

    const struct {
        u32 downs;
        u32 selection;
        u32 row;
        float target;
    } cases[] = {{9, 9, 9, 75.0f}, {1, 10, 9, 55.0f}, {1, 11, 9, 35.0f}, {5, 11, 9, 35.0f}};
    for (const auto& c : cases) {
        for (u32 i = 0; i < c.downs; ++i) {
            EXPECT_FALSE(screen->OnDirection(qcGUI::kDown, 0, nullptr));
        }
        EXPECT_EQ(screen->selection, c.selection);
        EXPECT_EQ(screen->selection_row, c.row);
        EXPECT_FLOAT_EQ(screen->scroll_target, c.target);
    }
    // Eased: part of the way after a frame, there after a second.
    Frames(*screen, 1);
    EXPECT_LT(screen->scroll, 75.0f);
    EXPECT_GT(screen->scroll, 35.0f);
    Frames(*screen, 60);
    EXPECT_FLOAT_EQ(screen->scroll, 35.0f);
    // Up from the first visible row moves the list back down.
    for (u32 i = 0; i < 10; ++i) {
        screen->OnDirection(qcGUI::kUp, 0, nullptr);
    }
    EXPECT_EQ(screen->selection, 1u);
    EXPECT_EQ(screen->selection_row, 0u);
    EXPECT_FLOAT_EQ(screen->scroll_target, 55.0f);
}

// The browser's refresh and system link's host from the browser meet a
// data port held by another program: the notice over the local wiring, no
// search started and no screen pushed; with the port free, the host goes on.
TEST_F(SessionBrowserList, ARefreshOrHostWhoseNetworkCannotBeSetUpTellsThePlayer)
{
    UsePads("0 insert 0\n");
    Step();
    auto* screen = EnterBrowser(true, false);
    online.search_active = false;
    Frames(*screen, 1);
    app->DestroyClient();
    app->network_mode = qcClientApp::kModeLocal;
    ASSERT_TRUE(app->CreateClient());
    auto holder = HoldDataPort();
    const u32 searches = online.search_starts;
    for (bool (qcSessionBrowserScreen::*choose)() : {&qcSessionBrowserScreen::Refresh, &qcSessionBrowserScreen::HostGame}) {
        EXPECT_TRUE((screen->*choose)());
        EXPECT_EQ(app->network_mode, qcClientApp::kModeLocal);
        EXPECT_NE(app->GetClient(), nullptr);
        EXPECT_EQ(online.search_starts, searches);
        EXPECT_EQ(History(), (std::vector<u32>{1, 10, 11, 15}));
        ASSERT_NE(gui->message_box, nullptr);
        EXPECT_EQ(screen->dialog_state, qcClientWiring::kDialogNoWiring);
        // The pad's A, as the GUI routes it, closes the notice; the browser stays.
        PressAThroughTheGUI();
        EXPECT_EQ(gui->message_box, nullptr);
        EXPECT_EQ(screen->dialog_state, 0);
        EXPECT_EQ(History(), (std::vector<u32>{1, 10, 11, 15}));
    }
    holder.reset();
    EXPECT_TRUE(screen->HostGame());
    EXPECT_EQ(app->network_mode, qcClientApp::kModeHosting);
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenMultiplayerSelect);
}

TEST_F(SessionBrowserList, AdvertisedValuesAreReadWithBounds)
{
    qsSessionSearchResult result;
    const struct {
        const char* value;
        s32 read;
    } cases[] = {{"7", 7},       {"0x10", 16}, {"010", 8},          {"-3", -3},        {"", 0},
                 {"12abc", 0},   {"abc", 0},   {"4294967296", 0},   {"2147483648", 0}, {"-2147483648", -2147483648LL},
                 {"99999999999999999999999", 0}};
    for (const auto& c : cases) {
        result.attributes.count = 0;
        result.attributes.Add({FcString(c.value), FcString("players")});
        EXPECT_EQ(qcSessionBrowserScreen::ReadAttribute(result, "players"), c.read) << c.value;
    }
    // No such attribute reads 0; the last of a name counts.
    EXPECT_EQ(qcSessionBrowserScreen::ReadAttribute(result, "skill level"), 0);
    result.attributes.Add({FcString("5"), FcString("players")});
    EXPECT_EQ(qcSessionBrowserScreen::ReadAttribute(result, "players"), 5);
    // Skill names only for the three leagues.
    EXPECT_EQ(qcSessionBrowserScreen::SkillKey(0), nullptr);
    EXPECT_EQ(qcSessionBrowserScreen::SkillKey(4), nullptr);
    EXPECT_STREQ(qcSessionBrowserScreen::SkillKey(1), "ai_select_novaris");
    EXPECT_STREQ(qcSessionBrowserScreen::SkillKey(2), "ai_select_altaris");
    EXPECT_STREQ(qcSessionBrowserScreen::SkillKey(3), "ai_select_quintavale");
    // A name from the network is cut to what the list draws.
    const FcUnicodeString longName = WideName(std::string(300, 'N'));
    EXPECT_EQ(qcSessionBrowserScreen::ListedName(longName, nullptr, 0.0f).GetLength(),
              qcSessionBrowserScreen::kMaxNameChars);
    EXPECT_EQ(NarrowName(qcSessionBrowserScreen::ListedName(WideName("AB"), nullptr, 0.0f)), "AB");
}

TEST_F(SessionBrowserList, NothingFoundOffersToHost)
{
    Text("online_match_no_sessions", "None found");
    const struct {
        bool systemLink;
        const char* hostTitle;
        u32 pushed;
    } cases[] = {{true, "multi_create_game", 5}, {false, "multi_host_game", 12}};
    for (const auto& c : cases) {
        auto* screen = EnterBrowser(c.systemLink, false);
        online.search_active = false;
        Frames(*screen, 1);
        EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kFailed);
        ASSERT_EQ(screen->menu->GetCount(), 3u);
        EXPECT_EQ(screen->menu->RingEntryFromNewest(2)->state, qsTapeMenuEntry::kShaded);
        const qsTapeMenuEntry* host = screen->menu->RingEntryFromNewest(0);
        EXPECT_EQ(host->icon, 112u);
        EXPECT_EQ(NarrowName(host->title), c.hostTitle);
        // Keys: the tape draws them localised.
        EXPECT_EQ(NarrowName(host->sub_title), "online_match_no_sessions");
        EXPECT_EQ(Caption(*screen->menu), NarrowName(host->title));
        EXPECT_EQ(screen->menu->selected, 0u);
        EXPECT_EQ(Caption(*screen->menu), NarrowName(host->title));
        // Join cannot be chosen; the host entry hosts.
        screen->menu->ScrollTo(0);
        EXPECT_EQ(screen->OnAccept(0, nullptr), 1);
        screen->menu->ScrollTo(2);
        EXPECT_EQ(screen->OnAccept(0, nullptr), 0);
        EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(c.pushed));
        // Online the menu entered at once hosts a public game.
        EXPECT_EQ(online.registrations.size(), c.systemLink ? 0u : 1u);
        EXPECT_EQ(app->network_mode, qcClientApp::kModeHosting);
        // A second search that finds one makes join choosable again.
        Show<qcSessionBrowserScreen>({1, 10, 11, 15});
        screen->menu->ScrollTo(1);
        online.AddResult("LATE", {});
        EXPECT_EQ(screen->OnAccept(0, nullptr), 0);
        online.search_active = false;
        Frames(*screen, 1);
        EXPECT_EQ(screen->menu->RingEntryFromNewest(2)->state, qsTapeMenuEntry::kPlain);
        EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kResults);
        online.results.count = 0;
    }
}

TEST_F(SessionBrowserList, SystemLinkLimitsAndTheNextSessionTried)
{
    Text("online_session_connect_failed", "Could not join");
    auto* screen = EnterBrowser(true, true);
    // The search is cut after 3 s.
    Frames(*screen, 2, 1.0f);
    EXPECT_TRUE(online.search_active);
    online.AddResult("FIRST", {{"5", "track"}});
    online.AddResult("SECOND", {});
    Frames(*screen, 2, 1.0f);
    EXPECT_FALSE(online.search_active);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kResults);
    // In system link auto join still lets the player choose.
    EXPECT_FALSE(screen->OnDirection(qcGUI::kDown, 0, nullptr));
    EXPECT_EQ(screen->selection, 1u);
    screen->OnDirection(qcGUI::kUp, 0, nullptr);
    Frames(*screen, 1);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kResults);
    EXPECT_TRUE(screen->JoinSelected());
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kConnecting);
    qsSessionTarget& target = app->remote_server->GetTarget();
    EXPECT_EQ(NarrowName(target.name), "FIRST");
    EXPECT_EQ(target.kind, 0u);
    ASSERT_EQ(target.attributes.count, 1u);
    EXPECT_STREQ(target.attributes[0].key.GetChars(), "track");
    // The track the host advertised becomes the race's.
    const qsTrackDisplayInfo* five = nullptr;
    const qcDisplayMaps::tTrackMap& map = qcDisplayMaps::TrackMap();
    std::string folder;
    for (auto it = map.Begin(); it.node != nullptr; map.Next(it)) {
        if (it.node->value.track_number == 5) {
            five = &it.node->value;
            folder = it.node->key.GetChars();
        }
    }
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(std::string(gui->race_settings.name.GetChars()), folder);
    // Given up after 2 s: the notice, then the next session.
    Frames(*screen, 2, 1.0f);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kConnecting);
    Frames(*screen, 1, 0.5f);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kFailed);
    EXPECT_EQ(Caption(*screen->menu), "Could not join");
    Frames(*screen, 1);
    EXPECT_EQ(screen->selection, 1u);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kConnecting);
    EXPECT_EQ(NarrowName(target.name), "SECOND");
    // The last one failing leaves the browser idle.
    Frames(*screen, 4, 1.0f);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kIdle);
    // A connection made goes on to the select screen once.
    screen->JoinSession(0);
    app->GetClient()->state = 2;
    Frames(*screen, 1);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kConnected);
    Frames(*screen, 1);
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenMultiplayerSelect);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kIdle);
}

// Fixed steps with nothing drawn run many game seconds in one of the wall
// clock's: the hosts' answers and the connection still get their seconds.
TEST_F(SessionBrowserList, SystemLinkLimitsHoldOnTheWallClockNotTheGameClock)
{
    auto* screen = EnterBrowser(true, false);
    Frames(*screen, 600, 1.0f / 60.0f, 0.001f);
    EXPECT_TRUE(online.search_active);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kSearching);
    online.AddResult("HOST", {});
    Frames(*screen, 1, 1.0f / 60.0f, 2.5f);
    EXPECT_FALSE(online.search_active);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kResults);
    screen->JoinSession(0);
    Frames(*screen, 600, 1.0f / 60.0f, 0.001f);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kConnecting);
    Frames(*screen, 1, 1.0f / 60.0f, 1.5f);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kFailed);
}

// A system-link search that cannot start yet (the joining console's device
// not there) is asked again each frame until its time is up; it did end at
// once with nothing found.
TEST_F(SessionBrowserList, ASystemLinkSearchThatCannotStartIsAskedAgainUntilItsTimeIsUp)
{
    online.search_starts_ok = false;
    auto* screen = EnterBrowser(true, false);
    const u32 starts = online.search_starts;
    Frames(*screen, 10, 1.0f / 60.0f, 0.01f);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kSearching);
    EXPECT_EQ(online.search_starts, starts + 10);
    online.search_starts_ok = true;
    Frames(*screen, 1, 1.0f / 60.0f, 0.01f);
    EXPECT_TRUE(online.search_active);
    online.AddResult("HOST", {});
    online.search_active = false;
    Frames(*screen, 1, 1.0f / 60.0f, 0.01f);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kResults);

    // Never able to start: nothing found once the time is up.
    online.search_starts_ok = false;
    online.results = FcArray<qsSessionSearchResult>();
    screen->StartSearch();
    Frames(*screen, 1, 1.0f / 60.0f, 3.5f);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kFailed);
}

TEST_F(SessionBrowserList, OnlineQuickMatchJoinsAtOnceAndIgnoresDirections)
{
    auto* screen = EnterBrowser(false, true);
    online.AddResult("ONE" + std::string(297, 'E'), {});
    online.AddResult("TWO", {});
    online.search_active = false;
    Frames(*screen, 1);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kResults);
    EXPECT_FALSE(screen->OnDirection(qcGUI::kDown, 0, nullptr));
    EXPECT_EQ(screen->selection, 0u);
    Frames(*screen, 1);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kConnecting);
    // The connection gets the whole name; the caption what fits the list.
    EXPECT_EQ(app->remote_server->GetTarget().name.GetLength(), 300u);
    EXPECT_EQ(screen->menu->sub_text.GetLength(), qcSessionBrowserScreen::kMaxNameChars);
    // Online there is no 2 s limit: the connection keeps trying.
    Frames(*screen, 5, 1.0f);
    EXPECT_EQ(screen->browser_state, qcSessionBrowserScreen::kConnecting);
    // Leaving cancels the search.
    const u32 cancels = online.search_cancels;
    screen->OnLeave(gui->video_queue);
    EXPECT_EQ(online.search_cancels, cancels + 1);
}

TEST_F(SessionBrowserList, BackAsHostOrGuest)
{
    // As a guest: a fresh joining wiring.
    auto* screen = EnterBrowser(true, false);
    qsScreenHandOver::sSearchRequest.join_invitation = 1;
    EXPECT_TRUE(screen->OnBack(0, nullptr));
    EXPECT_EQ(qsScreenHandOver::sSearchRequest.join_invitation, 0);
    EXPECT_EQ(app->network_mode, qcClientApp::kModeJoining);
    EXPECT_NE(app->remote_server, nullptr);
    EXPECT_EQ(History(), (std::vector<u32>{1, 10, 11}));
    // As the host: the session unregistered, the local wiring.
    app->DestroyClient();
    app->network_mode = qcClientApp::kModeHosting;
    ASSERT_TRUE(app->CreateClient());
    online.registered = true;
    Show<qcSessionBrowserScreen>({1, 10, 11, 15});
    EXPECT_TRUE(screen->OnBack(0, nullptr));
    EXPECT_EQ(online.unregisters, 1u);
    EXPECT_EQ(app->network_mode, qcClientApp::kModeLocal);
    EXPECT_EQ(app->remote_clients, nullptr);
}

TEST_F(SessionBrowserList, AnInvitationJoinsOnline)
{
    app->DestroyClient();
    app->network_mode = qcClientApp::kModeLocal;
    ASSERT_TRUE(app->CreateClient());
    gui->system_link = true;
    qsScreenHandOver::sSearchRequest = qsSessionSearchRequest();
    qsScreenHandOver::sSearchRequest.join_invitation = 1;
    qsScreenHandOver::sSearchRequest.session_id[0] = 77;
    auto* screen = Show<qcSessionBrowserScreen>({1, 15});
    screen->OnEnter(gui->video_queue);
    EXPECT_EQ(app->network_mode, qcClientApp::kModeJoining);
    EXPECT_EQ(gui->race_settings.online, 1);
    EXPECT_FALSE(gui->system_link);
    EXPECT_EQ(online.last_request.join_invitation, 1);
    EXPECT_EQ(online.last_request.session_id[0], 77u);
}

}  // namespace
