// The multiplayer menu: its three entries and the system-link entry's lock
// following the Ethernet link, the way back, the remembered selection, the
// session it unregisters, and what each choice hands to the next screen.
#include "screens/base/qcClientWiring.h"
#include "screens/multiplayer/qcMultiplayerMenuScreen.h"
#include "server/remote/qcRemoteServerConnection.h"
#include "tests/screens/MultiplayerTestSupport.h"

namespace {

// Drives the menu screen by hand through entering, scrolling, updating, accepting and going back,
// then reads the outcome from the GUI history, the static hand-over data and the test's online
// manager. History is set before a choice or a step back, because both edit it. sModes gains a
// mode only while RecordMode is installed as the global rebuild hook, so the test that uses it
// empties the list first and clears the hook at the end.
std::vector<u32> sModes;

// Stands in for the real rebuild: it builds nothing, but writes the mode into the app so that it
// reads as switched, and reports success.
bool RecordMode(qcClientApp& app, u32 mode)
{
    sModes.push_back(mode);
    app.network_mode = mode;
    return true;
}

class MultiplayerMenu : public MultiplayerTest {
protected:
    void SetUp() override
    {
        MultiplayerTest::SetUp();
        screen = Install<qcMultiplayerMenuScreen>(qcMultiplayerMenuScreen::kScreenIndex);
        // Has to precede the menu check, which dereferences screen. A fatal failure in SetUp also
        // keeps the test body from running.
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->menu, nullptr);
    }
    // The entry added n-th (0 first).
    const qsTapeMenuEntry& Added(u32 n) const
    {
        // The ring counts back from the newest entry, so the order is mirrored: with three
        // entries, n = 0 asks for position 2, the oldest. An n at or above the count would wrap
        // around as unsigned.
        return *screen->menu->RingEntryFromNewest(screen->menu->GetCount() - 1 - n);
    }
    // The same mirroring for the selection: selected = 0 of three is the entry added last, giving
    // 2.
    u32 SelectedAdded() const { return screen->menu->GetCount() - 1 - screen->menu->selected; }

    qcMultiplayerMenuScreen* screen = nullptr;
};

}  // namespace

TEST_F(MultiplayerMenu, ThreeEntriesAndTheLinkLockWithinAFrame)
{
    screen->OnEnter(nullptr);
    // Fatal, since Added() below would wrap on a shorter menu.
    ASSERT_EQ(screen->menu->GetCount(), 3u);
    const struct {
        u32 picture;
        const char* title;
        const char* sub;
    } expected[] = {
        {109, "multi_split_screen", "multi_split_screen_sub"},
        {110, "multi_system_link", "multi_system_link_sub"},
        {111, "multi_xbox_live", "multi_xbox_live_sub"},
    };
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(Added(i).icon, expected[i].picture) << i;
        EXPECT_EQ(Narrow(Added(i).title), expected[i].title) << i;
        EXPECT_EQ(Narrow(Added(i).sub_title), expected[i].sub) << i;
        EXPECT_EQ(Added(i).state, qsTapeMenuEntry::kPlain) << i;
    }
    EXPECT_EQ(Narrow(screen->menu->text), "multi_split_screen");
    EXPECT_EQ(std::string(screen->menu->hint_accept.GetChars()), "gui_select");
    EXPECT_EQ(std::string(screen->menu->hint_back.GetChars()), "gui_back");

    // The cable pulled while the system-link entry is selected: locked after
    // one update, the selection where it was; accept on it is refused.
    screen->menu->ScrollTo(qcMultiplayerMenuScreen::kSystemLinkEntry);
    // The override only changes what the link reads as; the entry follows at the next Update.
    platform::SetEthernetLinkOverride(platform::LinkOverride::Down);
    screen->Update(1.0f / 60.0f, qcGUI::kShown, 1.0f);
    EXPECT_EQ(Added(1).state, qsTapeMenuEntry::kLocked);
    EXPECT_EQ(SelectedAdded(), qcMultiplayerMenuScreen::kSystemLinkEntry);
    History({1, 10});
    // A refusal returns 1 and leaves the history alone; an accepted choice returns 0.
    EXPECT_EQ(screen->OnAccept(0, &client->local_players[0]), 1);
    EXPECT_EQ(HistoryNow(), (std::vector<u32>{1, 10}));
    // Plugged in again: plain at the next update; entering with the link
    // down adds the entry locked.
    platform::SetEthernetLinkOverride(platform::LinkOverride::Up);
    screen->Update(1.0f / 60.0f, qcGUI::kShown, 1.0f);
    EXPECT_EQ(Added(1).state, qsTapeMenuEntry::kPlain);
    platform::SetEthernetLinkOverride(platform::LinkOverride::Down);
    // No Update follows, so the lock seen next comes from OnEnter itself.
    screen->OnEnter(nullptr);
    EXPECT_EQ(Added(1).state, qsTapeMenuEntry::kLocked);
}

TEST_F(MultiplayerMenu, BackLeadsToTheMainMenuAndTheSelectionComesBack)
{
    History({3, 1, 10});
    screen->OnEnter(nullptr);
    screen->menu->ScrollTo(qcMultiplayerMenuScreen::kOnlineEntry);
    screen->OnLeave(nullptr);
    // Saved on leaving, in order of adding: the online entry came third, hence 2, although its
    // ring position is 0.
    EXPECT_EQ(screen->saved_selection, 2);
    screen->OnEnter(nullptr);
    EXPECT_EQ(SelectedAdded(), 2u);
    EXPECT_EQ(Narrow(screen->menu->text), "multi_xbox_live");
    EXPECT_TRUE(screen->OnBack(0, &client->local_players[0]));
    EXPECT_EQ(HistoryNow(), (std::vector<u32>{3, 1}));
}

TEST_F(MultiplayerMenu, EnteringUnregistersASessionAndResetsTheSearch)
{
    qsScreenHandOver::sSearchRequest.match_skill = 1;
    qsScreenHandOver::sSearchRequest.join_invitation = 1;
    // The opposite of what entering must leave, so a missing reset shows.
    qsScreenHandOver::sSearchRequest.auto_join = 0;
    online.registered = true;
    qcClient* before = app->GetClient();
    screen->OnEnter(nullptr);
    EXPECT_EQ(online.unregisters, 1u);
    EXPECT_TRUE(qsScreenHandOver::sSearchRequest.IsQuickMatch());
    EXPECT_EQ(qsScreenHandOver::sSearchRequest.auto_join, 1);
    // The local wiring is left as it is.
    EXPECT_EQ(app->GetClient(), before);
    screen->OnEnter(nullptr);
    // The first entry ended the registration, so a second has nothing to unregister and the count
    // stays at 1.
    EXPECT_EQ(online.unregisters, 1u);
}

TEST_F(MultiplayerMenu, EachChoiceHandsOverToItsScreen)
{
    UsePads("0 insert 0\n0 insert 1\n0 insert 2\n");
    const u64 offline2 = qiClientOnlineManager::MakeOfflineId(2, client->own_connection);
    const struct {
        u32 entry;
        std::vector<u32> history;
        u8 network;
        bool link;
        u64 id;
        u32 resets;
    } cases[] = {
        {qcMultiplayerMenuScreen::kSplitScreenEntry, {1, 10, 5}, 0, false, 0, 0},
        {qcMultiplayerMenuScreen::kSystemLinkEntry, {1, 10, 11}, 1, true, offline2, 1},
    };
    for (const auto& c : cases) {
        History({1, 10});
        online.voice_resets.clear();
        // Both flags start opposite to the expected result, so the choice must write them: split
        // screen starts with online 1 and system_link true, and has to end with 0 and false.
        gui->race_settings.online = c.network ? 0 : 1;
        gui->system_link = !c.link;
        qsScreenHandOver::sJoinListsApplied = true;
        screen->OnEnter(nullptr);
        screen->menu->ScrollTo(c.entry);
        // Controller 2 on port 2.
        EXPECT_EQ(screen->OnAccept(2, &client->local_players[2]), 0);
        EXPECT_EQ(screen->accept_port, 2);
        EXPECT_EQ(HistoryNow(), c.history);
        EXPECT_EQ(gui->race_settings.online, c.network);
        EXPECT_EQ(gui->system_link, c.link);
        // The lists are not emptied between cases, so a single 2 on the second pass shows that
        // they are replaced and not appended to.
        EXPECT_EQ((std::vector<u32>{qsScreenHandOver::sJoinControllers.begin(), qsScreenHandOver::sJoinControllers.end()}),
                  (std::vector<u32>{2}));
        EXPECT_EQ((std::vector<u32>{qsScreenHandOver::sJoinPorts.begin(), qsScreenHandOver::sJoinPorts.end()}),
                  (std::vector<u32>{2}));
        ASSERT_EQ(qsScreenHandOver::sJoinUserIds.count, 1u);
        EXPECT_EQ(qsScreenHandOver::sJoinUserIds[0], c.id);
        EXPECT_FALSE(qsScreenHandOver::sJoinListsApplied);
        EXPECT_EQ(online.voice_resets.size(), c.resets);
        if (c.resets != 0) {
            EXPECT_TRUE(online.voice_resets[0]);
            EXPECT_EQ(online.client, client);
        }
    }
    // Online: the start port and the logon screen.
    History({1, 10});
    // The screen is not entered again; the menu still holds the entries from the last case.
    screen->menu->ScrollTo(qcMultiplayerMenuScreen::kOnlineEntry);
    EXPECT_EQ(screen->OnAccept(1, &client->local_players[1]), 0);
    EXPECT_EQ(qsScreenHandOver::sStartPort, 1);
    EXPECT_EQ(HistoryNow(), (std::vector<u32>{1, 10, 0}));
}

TEST_F(MultiplayerMenu, EnteringWithARemoteWiringRebuildsTheLocalOne)
{
    sModes.clear();
    qcClientWiring::s_rebuild = &RecordMode;
    // A remote server and the joining mode together present the app as wired to another console.
    app->remote_server = qcRemoteServerConnection::Create();
    app->network_mode = qcClientApp::kModeJoining;
    online.registered = true;
    screen->OnEnter(nullptr);
    EXPECT_EQ(sModes, (std::vector<u32>{qcClientApp::kModeLocal}));
    EXPECT_EQ(online.unregisters, 1u);
    EXPECT_FALSE(online.registered);
    // RecordMode leaves the remote server in place, so the test destroys it and clears the pointer
    // before entering again.
    app->remote_server->Destroy();
    app->remote_server = nullptr;
    // The local wiring is kept as it is.
    screen->OnEnter(nullptr);
    EXPECT_EQ(sModes.size(), 1u);
    // The hook is static and would outlive this test. The EXPECT checks above don't return early,
    // so this line is reached even when one fails.
    qcClientWiring::s_rebuild = nullptr;
}
