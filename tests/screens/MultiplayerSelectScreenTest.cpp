// The multiplayer select screen: the join states against their events, the
// panels and gears toggles, the ready state sent to the race server, the
// lobby, refusals, backing out as host and as guest, pulled controllers and
// the online game's players who did not sign in.
#include "screens/base/qcClientWiring.h"
#include "screens/race/qcMultiplayerSelectScreen.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "tests/screens/MultiplayerTestSupport.h"
#include "widgets/bars/qcFooterWidget.h"
#include "widgets/menus/qcPlayerMenuWidget.h"
#include "widgets/options/qcToggleWidget.h"

namespace {

std::vector<u32> sRebuilds;
bool sRebuildWorks = true;

bool RecordRebuild(qcClientApp& app, u32 mode)
{
    sRebuilds.push_back(mode);
    app.network_mode = mode;
    return sRebuildWorks;
}

class MultiplayerSelect : public MultiplayerTest {
protected:
    void SetUp() override
    {
        MultiplayerTest::SetUp();
        sRebuilds.clear();
        sRebuildWorks = true;
        qcClientWiring::s_rebuild = &RecordRebuild;
        MakeFolders("blades", {"radazer", "tiger"});
        gui->unlock_all = true;
        screen = Install<qcMultiplayerSelectScreen>(qcMultiplayerSelectScreen::kScreenIndex);
        ASSERT_NE(screen, nullptr);
        for (u32 c = 0; c < 4; ++c) {
            qcMultiplayerSelectScreen::SetJoinState(c, 0);
        }
    }
    void TearDown() override
    {
        qcClientWiring::s_rebuild = nullptr;
        for (u32 c = 0; c < 4; ++c) {
            qcMultiplayerSelectScreen::SetJoinState(c, 0);
        }
        MultiplayerTest::TearDown();
    }
    // The menu's hand-over of controller 0 on port 0 (with the user id the
    // menu found for it), the screen entered and its first frames.
    void Enter(u32 pads, u32 frames = 1, u64 userId = 0)
    {
        std::string script;
        for (u32 p = 0; p < pads; ++p) {
            script += "0 insert " + std::to_string(p) + "\n";
        }
        UsePads(script.c_str());
        gui->locked_port = 0;
        qsScreenHandOver::sJoinControllers.Add(0);
        qsScreenHandOver::sJoinPorts.Add(0);
        qsScreenHandOver::sJoinUserIds.Add(userId);
        qsScreenHandOver::sJoinListsApplied = false;
        History({1, 10, 5});
        screen->OnEnter(nullptr);
        Frames(frames);
    }
    void Frames(u32 n)
    {
        for (u32 i = 0; i < n; ++i) {
            Pads();
            screen->Update(1.0f / 60.0f, qcGUI::kShown, 1.0f);
        }
    }
    int Accept(u32 c) { return screen->OnAccept(static_cast<int>(c), &client->local_players[c]); }
    bool Back(u32 c) { return screen->OnBack(static_cast<int>(c), &client->local_players[c]); }
    std::vector<u32> States() const
    {
        std::vector<u32> out;
        for (u32 c = 0; c < 4; ++c) {
            out.push_back(qcMultiplayerSelectScreen::GetJoinState(c));
        }
        return out;
    }
    // Every pad joined, with a pilot, ready.
    void AllReady(u32 pads)
    {
        for (u32 c = 1; c < pads; ++c) {
            EXPECT_EQ(Accept(c), 0);
        }
        Frames(pads);
        for (u32 c = 0; c < pads; ++c) {
            EXPECT_EQ(Accept(c), 0);
            EXPECT_EQ(Accept(c), 0);
        }
        Frames(1);
    }

    qcMultiplayerSelectScreen* screen = nullptr;
};

}  // namespace

TEST_F(MultiplayerSelect, JoinStatesFollowTheirEvents)
{
    Enter(3);
    // The menu's player joined and got its pilot menu on the first frame;
    // the other pads wait to join; no pad on port 3.
    EXPECT_EQ(States(), (std::vector<u32>{3, 2, 2, 0}));
    EXPECT_EQ(server.calls.front(), (tsAnsweringServer::sCall{"add", 0, 0}));
    const struct {
        const char* event;
        u32 controller;
        bool back;
        u32 frames;
        std::vector<u32> states;
    } steps[] = {
        {"join 1", 1, false, 1, {3, 3, 2, 0}},
        {"pilot 1", 1, false, 0, {3, 4, 2, 0}},
        {"gears 1", 1, false, 0, {3, 5, 2, 0}},
        {"back to gears", 1, true, 0, {3, 4, 2, 0}},
        {"back to pilot", 1, true, 0, {3, 3, 2, 0}},
        {"guest leaves", 1, true, 1, {3, 2, 2, 0}},
    };
    for (const auto& step : steps) {
        if (step.back) {
            Back(step.controller);
        } else {
            Accept(step.controller);
        }
        Frames(step.frames);
        EXPECT_EQ(States(), step.states) << step.event;
    }
    // The guest's back removed only its own player.
    EXPECT_EQ(server.Count("remove"), 1u);
    EXPECT_NE(client->local_players[0].player, nullptr);
    EXPECT_EQ(client->local_players[1].player, nullptr);
}

TEST_F(MultiplayerSelect, FourPanelsTogglesAndTheLobby)
{
    Enter(4);
    AllReady(4);
    EXPECT_EQ(States(), (std::vector<u32>{5, 5, 5, 5}));
    const float panels[4][2] = {{34, 84}, {344, 84}, {34, 244}, {344, 244}};
    for (u32 c = 0; c < 4; ++c) {
        qcPlayerMenuWidget* menu = screen->FindPilotMenu(c);
        ASSERT_NE(menu, nullptr) << c;
        EXPECT_EQ(menu->x, panels[c][0]) << c;
        EXPECT_EQ(menu->y, panels[c][1]) << c;
        EXPECT_EQ(menu->items.count, 2u);
        qcToggleWidget* toggle = screen->FindGearToggle(c);
        ASSERT_NE(toggle, nullptr) << c;
        EXPECT_EQ(toggle->x, panels[c][0] + 134.0f) << c;
        EXPECT_EQ(toggle->y, panels[c][1] + 72.0f) << c;
        EXPECT_TRUE(toggle->value);
        EXPECT_FALSE(toggle->focused);
    }
    EXPECT_TRUE(screen->all_ready);
    // In split screen the ready state goes as 2 every frame.
    server.calls.clear();
    Frames(2);
    EXPECT_EQ(server.Count("state"), 8u);
    for (const auto& call : server.calls) {
        EXPECT_EQ(call.b, 2);
    }
    // One player not ready: no continue hint, no lobby.
    Back(2);
    Frames(1);
    EXPECT_FALSE(screen->all_ready);
    EXPECT_EQ(Accept(0), 1);
    EXPECT_EQ(HistoryNow(), (std::vector<u32>{1, 10, 5}));
    Accept(2);
    Frames(1);
    EXPECT_TRUE(screen->all_ready);
    screen->Render(0.0f, qcGUI::kShown, 1.0f);
    EXPECT_EQ(Narrow(screen->footer->sub_text), "hud_continue");
    // Any ready player opens the lobby; the players keep their pilot menus.
    EXPECT_EQ(Accept(3), 0);
    EXPECT_EQ(HistoryNow(), (std::vector<u32>{1, 10, 5, 7}));
    screen->OnLeave(nullptr);
    EXPECT_EQ(States(), (std::vector<u32>{3, 3, 3, 3}));
    EXPECT_EQ(screen->gear_toggles.count, 0u);
    EXPECT_EQ(screen->widgets.count, 4u);
}

TEST_F(MultiplayerSelect, RemovingEveryPlayerLeavesTheTogglePlacesEmpty)
{
    Enter(2);
    AllReady(2);
    ASSERT_EQ(screen->gear_toggles.count, 2u);
    screen->RemoveAllPlayers();
    // The places stay, empty, and every later walk skips them.
    EXPECT_EQ(screen->gear_toggles.count, 2u);
    EXPECT_EQ(screen->gear_toggles[0], nullptr);
    EXPECT_EQ(screen->gear_toggles[1], nullptr);
    EXPECT_EQ(screen->FindGearToggle(0), nullptr);
    Frames(2);
    screen->Render(0.0f, qcGUI::kShown, 1.0f);
    EXPECT_EQ(States(), (std::vector<u32>{2, 2, 0, 0}));
    screen->OnLeave(nullptr);
    EXPECT_EQ(screen->gear_toggles.count, 0u);
}

TEST_F(MultiplayerSelect, ReadyGoesOnceAsSixInANetworkGame)
{
    gui->race_settings.online = 1;
    gui->system_link = true;
    Enter(1);
    EXPECT_EQ(qsScreenHandOver::sJoinUserIds[0], qiClientOnlineManager::MakeOfflineId(0, client->own_connection));
    Accept(0);
    Accept(0);
    server.calls.clear();
    Frames(3);
    EXPECT_EQ(server.calls, (std::vector<tsAnsweringServer::sCall>{{"state", 0, 6}}));
    // The lobby of a system-link game: the voice set up for the players.
    client->connections.Add(4);
    EXPECT_EQ(Accept(0), 0);
    EXPECT_EQ(online.voice_resets, (std::vector<bool>{true, false}));
    EXPECT_EQ(online.offline_added, (std::vector<u32>{0}));
    EXPECT_EQ(online.talkers, (std::vector<u32>{4}));
}

TEST_F(MultiplayerSelect, ARefusalShowsTheNoticeAndLeavesByTheGame)
{
    const struct {
        u8 network;
        bool link;
        std::vector<u32> history;
        std::vector<u32> back_to;
    } cases[] = {
        {1, false, {1, 10, 0, 12, 5}, {1, 10, 0, 12}},
        {1, true, {1, 10, 11, 15, 5}, {1, 10, 11}},
        {0, false, {1, 10, 5}, {1}},
        {1, false, {1, 10, 5}, {1}},
    };
    UsePads("0 insert 0\n");
    gui->locked_port = 0;
    // A joining console: the race server is the host's.
    client->local_server = false;
    for (const auto& c : cases) {
        sRebuilds.clear();
        app->network_mode = qcClientApp::kModeJoining;
        gui->race_settings.online = c.network;
        gui->system_link = c.link;
        server.refuse = true;
        qsScreenHandOver::sJoinControllers.count = qsScreenHandOver::sJoinPorts.count = 0;
        qsScreenHandOver::sJoinUserIds.count = 0;
        qsScreenHandOver::sJoinControllers.Add(0);
        qsScreenHandOver::sJoinPorts.Add(0);
        qsScreenHandOver::sJoinUserIds.Add(0);
        qsScreenHandOver::sJoinListsApplied = false;
        History(c.history);
        screen->OnEnter(nullptr);
        Frames(1);
        EXPECT_EQ(qcMultiplayerSelectScreen::GetJoinState(0), 6u);
        // The wiring rebuilt as a fresh joining client.
        EXPECT_EQ(sRebuilds, (std::vector<u32>{0, 1}));
        ASSERT_NE(gui->message_box, nullptr);
        EXPECT_EQ(screen->dialog_state, 4);
        EXPECT_EQ(std::string(gui->message_box->title.GetChars()), c.network && !c.link ? "multi_xbox_live" : "multi_system_link");
        ASSERT_EQ(gui->message_box->lines.count, 1u);
        EXPECT_EQ(std::string(gui->message_box->lines[0].GetChars()), "live_err_not_enough_slots");
        u32 prompts[4];
        screen->GetPanelPrompts(prompts);
        EXPECT_EQ(prompts[0], qcMultiplayerSelectScreen::kPromptNoSlots);
        EXPECT_TRUE(screen->OnMessageBoxDismiss());
        EXPECT_EQ(gui->message_box, nullptr);
        EXPECT_EQ(HistoryNow(), c.back_to);
        qcMultiplayerSelectScreen::SetJoinState(0, 0);
    }
}

// A guest console with four pads joins a session that has room for one: its
// first player is seated, two more pads join in the same frame and are both
// refused. The console leaves as a whole, once: its seated player goes too,
// the wiring is rebuilt once and one notice stays open until dismissed.
TEST_F(MultiplayerSelect, AConsoleWhosePlayersWouldMakeANinthLeavesOnce)
{
    app->network_mode = qcClientApp::kModeJoining;
    client->local_server = false;
    gui->race_settings.online = 1;
    gui->system_link = true;
    for (u8 slot = 0; slot < 7; ++slot) {
        qsPlayerInfo other;
        other.name = FcString("Guest");
        client->PlayerAdded(3, slot % 4, slot, slot % 4, other, 0, 1);
    }
    ASSERT_EQ(client->session_player_count, 7u);
    Enter(4);
    History({1, 10, 11, 15, 5});
    ASSERT_NE(client->local_players[0].player, nullptr);
    EXPECT_EQ(client->session_player_count, 8u);
    EXPECT_EQ(States(), (std::vector<u32>{3, 2, 2, 2}));

    Accept(1);
    Accept(2);
    EXPECT_EQ(server.Count("add"), 3u);
    Frames(1);
    EXPECT_EQ(States(), (std::vector<u32>{2, 6, 2, 2}));
    EXPECT_EQ(server.Count("remove"), 1u);
    EXPECT_EQ(client->local_players[0].player, nullptr);
    EXPECT_EQ(client->session_player_count, 7u);
    EXPECT_FALSE(screen->HasPilotMenu(0));
    EXPECT_EQ(sRebuilds, (std::vector<u32>{0, 1}));
    qcMessageWidget* notice = gui->message_box;
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(screen->dialog_state, qcMultiplayerSelectScreen::kDialogNoSlots);
    EXPECT_EQ(std::string(notice->title.GetChars()), "multi_system_link");

    // The other refused join was asked over the wiring just replaced: it
    // brings no second rebuild and no second notice.
    Frames(3);
    EXPECT_EQ(sRebuilds, (std::vector<u32>{0, 1}));
    EXPECT_EQ(gui->message_box, notice);
    EXPECT_EQ(screen->pending_joins.count, 0u);
    u32 prompts[4];
    screen->GetPanelPrompts(prompts);
    EXPECT_EQ(prompts[1], qcMultiplayerSelectScreen::kPromptNoSlots);

    EXPECT_TRUE(screen->OnMessageBoxDismiss());
    EXPECT_EQ(gui->message_box, nullptr);
    EXPECT_EQ(HistoryNow(), (std::vector<u32>{1, 10, 11}));
    // Left backwards: no panel keeps the refusal for the next session.
    screen->OnLeave(nullptr);
    EXPECT_EQ(States(), (std::vector<u32>{0, 0, 0, 0}));
}

// The host's own session is full: its extra pad is turned away on its panel,
// and the session, the host's players and the guests' stay.
TEST_F(MultiplayerSelect, AHostsPadBeyondTheEighthPlayerIsRefusedAlone)
{
    app->network_mode = qcClientApp::kModeHosting;
    gui->race_settings.online = 1;
    gui->system_link = true;
    Enter(2);
    for (u8 slot = 1; slot < 8; ++slot) {
        qsPlayerInfo other;
        other.name = FcString("Guest");
        client->PlayerAdded(3, slot % 4, slot, slot % 4, other, 0, 1);
    }
    ASSERT_EQ(client->session_player_count, 8u);
    EXPECT_EQ(Accept(1), 0);
    Frames(2);
    EXPECT_EQ(States(), (std::vector<u32>{3, 6, 0, 0}));
    EXPECT_NE(client->local_players[0].player, nullptr);
    EXPECT_TRUE(screen->HasPilotMenu(0));
    EXPECT_EQ(server.Count("remove"), 0u);
    EXPECT_TRUE(sRebuilds.empty());
    EXPECT_EQ(gui->message_box, nullptr);
    EXPECT_EQ(HistoryNow(), (std::vector<u32>{1, 10, 5}));
    u32 prompts[4];
    screen->GetPanelPrompts(prompts);
    EXPECT_EQ(prompts[1], qcMultiplayerSelectScreen::kPromptNoSlots);
    // B clears the prompt; A asks again.
    EXPECT_TRUE(Back(1));
    EXPECT_EQ(qcMultiplayerSelectScreen::GetJoinState(1), 2u);
    EXPECT_EQ(Accept(1), 0);
    Frames(1);
    EXPECT_EQ(qcMultiplayerSelectScreen::GetJoinState(1), 6u);
    EXPECT_EQ(server.Count("add"), 3u);
}

TEST_F(MultiplayerSelect, AWiringThatCannotBeMadeLeadsToTheMultiplayerMenu)
{
    app->network_mode = qcClientApp::kModeJoining;
    client->local_server = false;
    gui->race_settings.online = 1;
    gui->system_link = true;
    server.refuse = true;
    sRebuildWorks = false;
    Enter(1);
    ASSERT_NE(gui->message_box, nullptr);
    EXPECT_EQ(screen->dialog_state, qcClientWiring::kDialogNoWiring);
    screen->OnMessageBoxDismiss();
    EXPECT_EQ(HistoryNow(), (std::vector<u32>{1, 10}));
}

TEST_F(MultiplayerSelect, TheHostIsAskedAndAGuestLeavesAlone)
{
    gui->race_settings.online = 1;
    gui->system_link = true;
    app->network_mode = qcClientApp::kModeHosting;
    Enter(2);
    Accept(1);
    Frames(1);
    ASSERT_EQ(client->session_player_count, 2u);
    // A guest controller's back on its pilot: only its player goes.
    EXPECT_TRUE(Back(1));
    EXPECT_EQ(server.Count("remove"), 1u);
    EXPECT_EQ(qcMultiplayerSelectScreen::GetJoinState(1), 2u);
    // Another console's player in the session: the host is asked.
    qsPlayerInfo other;
    other.name = FcString("Guest");
    client->PlayerAdded(3, 0, 5, 0, other, 0, 1);
    ASSERT_GT(client->session_player_count, 1u);
    EXPECT_FALSE(Back(0));
    EXPECT_EQ(screen->dialog_state, qcMultiplayerSelectScreen::kDialogTerminate);
    ASSERT_NE(gui->message_box, nullptr);
    // Yes: every player removed, the session left as host, the screen popped.
    EXPECT_TRUE(screen->OnMessageBoxConfirm());
    EXPECT_EQ(gui->message_box, nullptr);
    EXPECT_EQ(client->local_players[0].player, nullptr);
    EXPECT_EQ(sRebuilds, (std::vector<u32>{0}));
    EXPECT_EQ(HistoryNow(), (std::vector<u32>{1, 10}));
}

TEST_F(MultiplayerSelect, APulledControllerShowsTheNoControllerPrompt)
{
    UsePads("0 insert 0\n0 insert 1\n3 remove 1\n");
    gui->locked_port = 0;
    History({1, 10, 5});
    screen->OnEnter(nullptr);
    Frames(1);
    u32 prompts[4];
    screen->GetPanelPrompts(prompts);
    EXPECT_EQ(prompts[1], qcMultiplayerSelectScreen::kPromptJoin);
    Accept(1);
    Frames(1);
    ASSERT_TRUE(screen->HasPilotMenu(1));
    // The pad goes: the next frame shows the prompt.
    for (u32 i = 0; i < 5 && client->local_players[1].controller != nullptr; ++i) {
        Pads();
    }
    ASSERT_EQ(client->local_players[1].controller, nullptr);
    screen->Update(1.0f / 60.0f, qcGUI::kShown, 1.0f);
    EXPECT_EQ(qcMultiplayerSelectScreen::GetJoinState(1), 0u);
    screen->GetPanelPrompts(prompts);
    EXPECT_EQ(prompts[1], qcMultiplayerSelectScreen::kPromptNoController);
    EXPECT_EQ(prompts[2], qcMultiplayerSelectScreen::kPromptNoController);
}

TEST_F(MultiplayerSelect, AnOnlineGameShowsTheOthersAsNotSignedIn)
{
    gui->race_settings.online = 1;
    gui->system_link = false;
    online.logged_on = true;
    qsOnlinePlayerInfo first;
    first.port = 0;
    first.user_id = 0x1111;
    qsOnlinePlayerInfo second = first;
    second.port = 1;
    second.user_id = 0x2222;
    online.players.Add(first);
    online.players.Add(second);
    qsScreenHandOver::sJoinControllers.Add(1);
    qsScreenHandOver::sJoinPorts.Add(1);
    qsScreenHandOver::sJoinUserIds.Add(0x2222);
    Enter(4, 2);
    EXPECT_EQ(States(), (std::vector<u32>{3, 3, 1, 1}));
    u32 prompts[4];
    screen->GetPanelPrompts(prompts);
    EXPECT_EQ(prompts[2], qcMultiplayerSelectScreen::kPromptNotSignedIn);
    EXPECT_EQ(prompts[3], qcMultiplayerSelectScreen::kPromptNotSignedIn);
    const size_t adds = server.Count("add");
    EXPECT_EQ(Accept(2), 1);
    EXPECT_EQ(Accept(3), 1);
    EXPECT_EQ(server.Count("add"), adds);
}

TEST_F(MultiplayerSelect, SignedInPlayersJoinUnderTheirAccountsNames)
{
    // Rider holds the account on port 0 with a guest on port 2 (the same
    // user id); Vega signed in on port 1. The menu hands the three over;
    // the guest backs out and joins again here.
    gui->race_settings.online = 1;
    gui->system_link = false;
    online.logged_on = true;
    const auto texts = GetLocalisedStringRegistry().map;
    GetLocalisedStringRegistry().Set(FcString("online_guest"), FcString("Guest "));
    const struct {
        const char* name;
        u32 port;
        u64 user_id;
        u32 guest;
    } accounts[] = {
        {"Rider", 0, 0x1111, 0},
        {"Vega", 1, 0x2222, 0},
        {"Rider", 2, 0x1111, 1},
    };
    for (const auto& account : accounts) {
        qsOnlinePlayerInfo info;
        info.name = FcString(account.name);
        info.port = account.port;
        info.user_id = account.user_id;
        info.guest = account.guest;
        online.players.Add(info);
        if (account.port != 0) {
            qsScreenHandOver::sJoinControllers.Add(account.port);
            qsScreenHandOver::sJoinPorts.Add(account.port);
            qsScreenHandOver::sJoinUserIds.Add(account.user_id);
        }
    }
    Enter(3, 2, 0x1111);
    const auto expectNames = [&](const char* when) {
        const char* shown[] = {"Rider", "Vega", "Rider (Guest 1)"};
        for (u32 c = 0; c < 3; ++c) {
            const qcClientPlayer* player = client->local_players[c].player;
            ASSERT_NE(player, nullptr) << when << " " << c;
            EXPECT_EQ(player->profile.name, FcString(shown[c])) << when << " " << c;
        }
    };
    expectNames("handed over");
    Back(2);
    Frames(1);
    ASSERT_EQ(client->local_players[2].player, nullptr);
    EXPECT_EQ(Accept(2), 0);
    Frames(1);
    expectNames("joined again");
    GetLocalisedStringRegistry().map = texts;
}
