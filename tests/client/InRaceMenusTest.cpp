// The in-race menus: the pause menu's items by kind of game, the post-race,
// replay and quit popups with their answers, the options menu by case, the
// in-race menu state's states with the cable prompt and the notices, and
// the session's online statistics after a race.
#include "HudTestSupport.h"
#include "InRaceMenusTestSupport.h"
#include "QuietServerConnection.h"
#include "ScriptedPadsSupport.h"

#include "client/menus/PauseMenu.h"
#include "client/menus/PostRaceMenus.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/menus/qsPopupMenu.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qiClientApplication.h"
#include "graphics/interfaces/qsDisplayMode.h"
#include "graphics/twod/FcFont.h"
#include "gui/FrontEndTrackTable.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qcOverlayMenu.h"
#include "gui/qsGameFonts.h"
#include "platform/input/ScriptedPadCalls.h"
#include "platform/kernel/Language.h"
#include "platform/settings/PlatformSettings.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qiPlayer.h"
#include "server/race/qiProgressDatabase.h"
#include "services/device/TcDeviceHolder.h"
#include "services/input/FiInputDevice.h"
#include "tests/sim/ContentVolumeSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Labels(const qcOverlayMenu& menu)
{
    std::vector<std::string> labels;
    for (const qsOverlayMenuItem& item : menu.items) {
        labels.emplace_back(item.label.GetChars());
    }
    return labels;
}

class InRaceMenus : public ::testing::Test, protected tcScriptedPadsBase {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PlugPads());
        m_gui = qcGUI::Create();
        m_app.gui = m_gui;
        // The scripted pads on ports 0 and 1 drive the menus.
        client = StartMenuClient(&server, &m_app);
        ASSERT_NE(client->local_players[1].controller, nullptr);
        Join(0, 4, "Pilot");
        client->state = qcClient::kStateRacing;
    }
    void TearDown() override
    {
        SetClientOnlineManager(nullptr);
        client->server = nullptr;
        client->Stop();
        client->Destroy();
        m_gui->Destroy();
        UnplugPads();
        platform::PlatformSettings::Instance().Unset("language");
    }
    void Join(u8 local, u8 player, const char* name)
    {
        ASSERT_TRUE(client->AddLocalPlayer(true, local, local, name, nullptr, 1));
        qsPlayerInfo info;
        info.name = name;
        client->PlayerAdded(client->own_connection, local, player, local, info, 0, qiPlayer::kStateRacing);
        ASSERT_NE(client->local_players[local].player, nullptr);
        client->local_players[local].kind = qsLocalPlayer::kJoined;
    }
    // One frame in which local player `local` presses a button.
    void Press(u8 local, FsInputControlState qcYoke::*button)
    {
        for (qsLocalPlayer& slot : client->local_players) {
            slot.yoke.Reset();
        }
        client->local_players[local].yoke.*button = PressedControl();
    }
    void Language(const char* language, const char* file)
    {
        platform::RegisterKernelSettings();
        platform::PlatformSettings::Instance().Set("language", language);
        m_texts.reset();
        m_texts = std::make_unique<tHudTexts>(file);
    }
    qsInGameMenuState& State() { return *client->menus->menu_state; }

    tcApp m_app;
    qcGUI* m_gui = nullptr;
    tQuietServerConnection server;
    qcClient* client = nullptr;
    tcMenuOnline online;
};

}  // namespace

// The pause menu's items and ids offline, in a network game, for a guest
// account and with the lobby in the history; B resumes.
TEST_F(InRaceMenus, PauseMenuItemsByKindOfGame)
{
    struct sCase {
        bool network;
        bool guest;
        bool lobby;
        std::vector<s32> ids;
        std::vector<std::string> labels;
        const char* title;
    };
    const sCase cases[] = {
        {false, false, false, {2, 4, 5}, {"Options", "Restart race", "Quit game"}, "Paused"},
        {true, false, false, {2, 3, 5}, {"Options", "Multiplayer options", "Quit game"}, "Menu"},
        {true, true, false, {2, 5}, {"Options", "Quit game"}, "Menu"},
        {false, false, true, {2, 4, 5}, {"Options", "Restart race", "Return to lobby"}, "Paused"},
    };
    SetClientOnlineManager(&online);
    for (const sCase& c : cases) {
        m_gui->race_settings.online = c.network ? 1 : 0;
        m_gui->history.count = 0;
        m_gui->history.Add(qcGUI::kScreenMainMenu);
        if (c.lobby) {
            m_gui->history.Add(PauseMenu::kLobbyScreen);
        }
        online.players.count = 0;
        qsOnlinePlayerInfo entry;
        entry.port = 0;
        entry.guest = c.guest ? 1 : 0;
        online.players.Add(entry);
        qsPopupMenu& popup = *client->menus->pause_menu;
        BuildPauseMenu(4, popup, *client, m_gui, true);
        ASSERT_NE(popup.menu, nullptr);
        EXPECT_EQ(popup.value1, 1u);
        EXPECT_EQ(MenuItemIds(popup.menu), c.ids);
        EXPECT_EQ(Labels(*popup.menu), c.labels);
        EXPECT_STREQ(popup.menu->title.GetChars(), c.title);
        EXPECT_STREQ(popup.menu->subtitle.GetChars(), "{b} Resume        Select {a}");
        EXPECT_EQ(popup.menu->selected, 0u);
        // Hiding keeps the menu.
        BuildPauseMenu(4, popup, *client, m_gui, false);
        EXPECT_EQ(popup.value1, 0u);
        EXPECT_NE(popup.menu, nullptr);
    }
    // The answers: B resumes, A the selected item's id.
    m_gui->race_settings.online = 0;
    qsPopupMenu& popup = *client->menus->pause_menu;
    BuildPauseMenu(4, popup, *client, m_gui, true);
    const struct {
        u32 selected;
        FsInputControlState qcYoke::*button;
        s32 answer;
    } answers[] = {{0, &qcYoke::menu_b, 1}, {0, &qcYoke::menu_a, 2}, {1, &qcYoke::menu_a, 4},
                   {2, &qcYoke::menu_start, 5}, {1, &qcYoke::dpad_left, 0}};
    for (const auto& a : answers) {
        popup.menu->selected = a.selected;
        Press(0, a.button);
        EXPECT_EQ(UpdatePauseMenu(popup, *client), a.answer) << a.selected;
    }
}

// Split screen titles name the pausing player: its name, else P (J in
// Spanish) and its local number.
TEST_F(InRaceMenus, SplitScreenPauseTitlesNameThePausingPlayer)
{
    Join(1, 6, "Rider");
    qsPopupMenu& popup = *client->menus->pause_menu;
    BuildPauseMenu(6, popup, *client, m_gui, true);
    EXPECT_EQ(popup.value2, 1u);
    EXPECT_STREQ(popup.menu->title.GetChars(), "Paused ( Rider )");
    client->local_players[1].player->profile.name = FcString();
    BuildPauseMenu(6, popup, *client, m_gui, true);
    EXPECT_STREQ(popup.menu->title.GetChars(), "Paused ( P2 )");
    Language("spanish", "text/spanish.csv");
    BuildPauseMenu(6, popup, *client, m_gui, true);
    const std::string title = popup.menu->title.GetChars();
    EXPECT_EQ(title.substr(title.size() - 7), " ( J2 )") << title;
}

// The post-race menu: three items, or only "paused_exit" after a network
// race (A -> 4, B -> 3); the replay menus' answers; all three fully faded
// in on their first frame.
TEST_F(InRaceMenus, PostRaceAndReplayMenusAnswer)
{
    qsPopupMenu& post = *client->menus->post_race_menu;
    BuildPostRaceMenu(post, true, false);
    EXPECT_EQ(post.value2, 1u);
    EXPECT_EQ(MenuItemIds(post.menu), (std::vector<s32>{0, 1, 2}));
    EXPECT_STREQ(post.menu->title.GetChars(), "Race over");
    EXPECT_STREQ(post.menu->subtitle.GetChars(), "{b} Cancel        Select {a}");
    struct sCase {
        qsPopupMenu* popup;
        u32 selected;
        FsInputControlState qcYoke::*button;
        s32 answer;
    };
    qsPopupMenu& save = *client->menus->replay_save_menu;
    qsPopupMenu& exit = *client->menus->replay_exit_menu;
    BuildReplaySaveMenu(true, save);
    BuildReplayExitMenu(true, exit);
    EXPECT_EQ(Labels(*save.menu), (std::vector<std::string>{"Save replay", "Exit replay"}));
    EXPECT_EQ(exit.menu->font, 2);
    const sCase cases[] = {
        {&post, 0, &qcYoke::menu_a, 1}, {&post, 1, &qcYoke::menu_a, 2}, {&post, 2, &qcYoke::menu_a, 4},
        {&post, 0, &qcYoke::menu_b, 3}, {&save, 0, &qcYoke::menu_a, 1}, {&save, 1, &qcYoke::menu_a, 3},
        {&save, 0, &qcYoke::menu_b, 2}, {&exit, 0, &qcYoke::menu_a, 2}, {&exit, 0, &qcYoke::menu_b, 1},
    };
    for (const sCase& c : cases) {
        c.popup->menu->selected = c.selected;
        c.popup->menu->fade = 0.0f;
        Press(0, c.button);
        s32 answer = 0;
        if (c.popup == &post) {
            answer = UpdatePostRaceMenu(post, *client);
        } else if (c.popup == &save) {
            answer = UpdateReplaySaveMenu(save, *client);
        } else {
            answer = UpdateReplayExitMenu(exit, *client);
        }
        EXPECT_EQ(answer, c.answer) << c.selected;
        EXPECT_FLOAT_EQ(c.popup->menu->fade, 1.0f);
    }
    BuildPostRaceMenu(post, true, true);
    EXPECT_EQ(Labels(*post.menu), (std::vector<std::string>{"Quit game"}));
    EXPECT_EQ(post.value3, 1u);
    Press(0, &qcYoke::menu_a);
    EXPECT_EQ(UpdatePostRaceMenu(post, *client), 4);
    Press(0, &qcYoke::menu_b);
    EXPECT_EQ(UpdatePostRaceMenu(post, *client), 3);
    BuildPostRaceMenu(post, false, true);
    EXPECT_EQ(post.value2, 0u);
    EXPECT_NE(post.menu, nullptr);
}

// The quit confirmation: the warning, no before yes, the selection on no;
// a second show keeps the first warning; hiding destroys it. German's
// "ingame_no_replay_save" wraps at 456 px, the rest stays one line.
TEST_F(InRaceMenus, QuitConfirmationListsNoBeforeYes)
{
    qsPopupMenu& popup = *client->menus->confirm_menu;
    BuildQuitConfirmMenu(true, popup, *client, "ingame_lose_progress");
    EXPECT_EQ(Labels(*popup.menu), (std::vector<std::string>{"This race will be lost.", "No", "Yes"}));
    EXPECT_EQ(MenuItemIds(popup.menu), (std::vector<s32>{0, 1, 0}));
    EXPECT_EQ(popup.menu->selected, 1u);
    EXPECT_STREQ(popup.menu->subtitle.GetChars(), "{b} Back        Select {a}");
    popup.menu->selected = 2;
    BuildQuitConfirmMenu(true, popup, *client, "ingame_no_return");
    EXPECT_EQ(popup.menu->items[0].label, FcString("This race will be lost."));
    EXPECT_EQ(popup.menu->selected, 1u);
    Press(0, &qcYoke::menu_b);
    EXPECT_EQ(UpdateConfirmMenu(popup, *client), 1);
    popup.menu->selected = 2;
    Press(0, &qcYoke::menu_a);
    EXPECT_EQ(UpdateConfirmMenu(popup, *client), 2);
    BuildQuitConfirmMenu(false, popup, *client, "");
    EXPECT_EQ(popup.menu, nullptr);
    EXPECT_EQ(popup.value1, 0u);
    BuildQuitConfirmMenu(true, popup, *client, "");
    EXPECT_EQ(Labels(*popup.menu), (std::vector<std::string>{"No", "Yes"}));
    BuildQuitConfirmMenu(false, popup, *client, "");

    struct sCase {
        const char* language;
        const char* file;
        const char* key;
        u32 width;
        bool wraps;
    };
    const sCase cases[] = {
        {"german", "text/german.csv", "ingame_no_replay_save", 456, true},
        {"german", "text/german.csv", "ingame_no_return", 0, false},
        {"english", "text/english.csv", "ingame_no_replay_save", 0, false},
        {"french", "text/french.csv", "ingame_no_replay_save", 0, false},
        {"spanish", "text/spanish.csv", "ingame_no_replay_save", 0, false},
        {"italian", "text/italian.csv", "ingame_no_replay_save", 0, false},
    };
    for (const sCase& c : cases) {
        Language(c.language, c.file);
        EXPECT_EQ(QuitWarningWrapWidth(*client, c.key), c.width) << c.language << c.key;
        BuildQuitConfirmMenu(true, popup, *client, c.key);
        const u32 lines = popup.menu->items.count - 2;
        EXPECT_EQ(lines > 1, c.wraps) << c.language << " " << c.key << " " << lines;
        BuildQuitConfirmMenu(false, popup, *client, "");
    }
}

// The options items by case, the levels shown and stored, and the reset of
// one port's record.
TEST_F(InRaceMenus, OptionsItemsByCaseAndTheirEffects)
{
    qsInGameMenuState& state = State();
    state.owner_port = 0;
    state.owner_player = 4;
    qsInRaceSettings& record = *qsInGameMenuState::s_settingsRecord(0);
    record = qsInRaceSettings();
    record.audio_levels_effects = 0.35f;
    record.audio_levels_music = 0.999999f;
    BuildOptionsMenu(state, *client, false, false);
    EXPECT_EQ(state.state, qsInGameMenuState::kOptions);
    ASSERT_NE(state.options_menu, nullptr);
    EXPECT_EQ(MenuItemIds(state.options_menu), (std::vector<s32>{0, 7, 8, 9, 6, 10}));
    EXPECT_STREQ(state.options_menu->title.GetChars(), "Options");
    const qsOverlayMenuItem& effects = state.options_menu->items[1];
    EXPECT_STREQ(effects.options[static_cast<u32>(effects.selected)].GetChars(), "35%");
    const qsOverlayMenuItem& music = state.options_menu->items[2];
    EXPECT_STREQ(music.options[static_cast<u32>(music.selected)].GetChars(), "100%");
    // Stepping the effects level to "5%" stores 0.05.
    state.options_menu->SetItemValue(2, 7);
    state.options_menu->selected = 1;
    Press(0, &qcYoke::dpad_left);
    state.Update(*client, 0.0f);
    EXPECT_FLOAT_EQ(record.audio_levels_effects, 0.05f);
    // B closes: state 8, then 0.
    Press(0, &qcYoke::menu_b);
    state.Update(*client, 0.0f);
    EXPECT_EQ(state.state, qsInGameMenuState::kClosing);
    EXPECT_EQ(state.options_menu, nullptr);
    state.Update(*client, 0.0f);
    EXPECT_EQ(state.state, qsInGameMenuState::kIdle);

    // Reset by the player on port 2: its record only.
    qsInRaceSettings& other = *qsInGameMenuState::s_settingsRecord(1);
    other.audio_levels_music = 0.4f;
    qsInRaceSettings& two = *qsInGameMenuState::s_settingsRecord(2);
    two = qsInRaceSettings();
    two.vibration = false;
    two.camera_shake = false;
    two.audio_levels_speech = 0.2f;
    state.owner_port = 2;
    BuildOptionsMenu(state, *client, false, false);
    state.options_menu->selected = 5;
    Press(0, &qcYoke::menu_a);
    state.options_menu->owner = 0;
    state.Update(*client, 0.0f);
    EXPECT_TRUE(two.vibration);
    EXPECT_TRUE(two.camera_shake);
    EXPECT_FLOAT_EQ(two.audio_levels_speech, 1.0f);
    EXPECT_EQ(state.options_menu->GetItemValue(9), 20);
    EXPECT_EQ(state.options_menu->GetItemValue(0), 0);
    EXPECT_FLOAT_EQ(other.audio_levels_music, 0.4f);
    state.CloseMenus(true);
    state.owner_port = 0;

    // A new hint (the options menu sets one every frame it draws) keeps the
    // player's place in the menu; the same hint lays nothing out again.
    BuildOptionsMenu(state, *client, false, false);
    state.options_menu->selected = 2;
    SetOverlayMenuHint(*state.options_menu, FcString("Back"), false);
    EXPECT_EQ(state.options_menu->selected, 2u);
    SetOverlayMenuTitle(*state.options_menu, FcString("Other"));
    EXPECT_EQ(state.options_menu->selected, 2u);
    state.CloseMenus(true);

    // With a progress database installed the menu shows its saved settings
    // and every change lands there.
    struct tcSavedSettings : qiProgressDatabase {
        bool IsChampionshipEventInProgress() const override { return false; }
        u32 GetCurrentEventIndex() const override { return 0; }
        void ClearLapTimes() override {}
        void AddLapTime(float) override {}
        u32 LowestMedalInCategory(u32) const override { return 0; }
        u32 MedalForHotLapTime(u32, float) const override { return 0; }
        float HotLapTargetTime(u32, u32) const override { return 0.0f; }
        bool ReadInRaceSettings(u32 port, qsInRaceSettings& settings) const override
        {
            settings = saved[port & 3];
            return true;
        }
        void WriteInRaceSettings(u32 port, const qsInRaceSettings& settings) override { saved[port & 3] = settings; }
        qsInRaceSettings saved[4];
    } database;
    database.saved[1].vibration = false;
    database.saved[1].audio_levels_effects = 0.5f;
    qiProgressDatabase* installed = GetProgressDatabase();
    SetProgressDatabase(&database);
    state.owner_port = 1;
    BuildOptionsMenu(state, *client, false, false);
    EXPECT_EQ(state.options_menu->GetItemValue(0), 1);
    EXPECT_EQ(state.options_menu->GetItemValue(7), 10);
    state.options_menu->selected = 0;
    state.options_menu->owner = 0;
    Press(0, &qcYoke::dpad_left);
    state.Update(*client, 0.0f);
    EXPECT_TRUE(database.saved[1].vibration);
    EXPECT_FLOAT_EQ(database.saved[1].audio_levels_effects, 0.5f);
    EXPECT_TRUE(database.saved[0].vibration);
    state.CloseMenus(true);
    SetProgressDatabase(installed);
    state.owner_port = 0;

    // The online items: from the front end signed in without voice,
    // friends and appear offline; a guest nothing; multiplayer with voice
    // the mask, the players and the speakers too.
    SetClientOnlineManager(&online);
    qsOnlinePlayerInfo entry;
    entry.communicator = 1;
    online.players.Add(entry);
    online.masks.Add(FcString("voice_mask_none"));
    struct sCase {
        bool guest;
        bool voice;
        bool multiplayer;
        std::vector<s32> ids;
    };
    const sCase cases[] = {
        {false, false, false, {2, 5}},
        {true, false, false, {}},
        {false, true, true, {1, 2, 5, 3, 4}},
    };
    for (const sCase& c : cases) {
        online.players[0].guest = c.guest ? 1 : 0;
        online.voice = c.voice;
        BuildOptionsMenu(state, *client, true, c.multiplayer);
        ASSERT_NE(state.options_menu, nullptr);
        EXPECT_EQ(MenuItemIds(state.options_menu), c.ids) << c.guest << c.voice;
        state.CloseMenus(true);
    }
}

// The service's refusal of a call made earlier shows over the open menu for
// as long as a notice, whatever the port, and the next one after it; the
// menu's state goes on as it was.
TEST_F(InRaceMenus, ARefusalOfTheServiceShowsOverTheOpenMenuForANoticesTime)
{
    qsInGameMenuState& state = State();
    SetClientOnlineManager(&online);
    qsOnlinePlayerInfo entry;
    online.players.Add(entry);
    state.owner_player = 4;
    BuildOptionsMenu(state, *client, false, false);
    ASSERT_EQ(state.state, qsInGameMenuState::kOptions);
    online.refused = {{2, qiClientOnlineManager::kRefusedInvite}, {0, qiClientOnlineManager::kRefusedMute}};
    state.Update(*client, 0.0f);
    EXPECT_EQ(state.refused_call, qiClientOnlineManager::kRefusedMute);
    EXPECT_EQ(state.state, qsInGameMenuState::kOptions);
    state.Update(*client, 4.9f);
    EXPECT_EQ(state.refused_call, qiClientOnlineManager::kRefusedMute);
    state.Update(*client, 0.2f);
    EXPECT_EQ(state.refused_call, qiClientOnlineManager::kRefusedInvite);
    EXPECT_TRUE(online.refused.empty());
    state.Update(*client, 5.1f);
    EXPECT_EQ(state.refused_call, 0u);
    EXPECT_EQ(state.state, qsInGameMenuState::kOptions);
    state.CloseMenus(true);
}

// The states' entries and exits: a notice for 5 s and again while the
// service reports it; the cable prompt in a system-link lobby over the
// current state, back when the link returns, A to the main menu with the
// film queued; none during a race, none in an online game with a box open.
TEST_F(InRaceMenus, MenuStateNoticesAndCablePrompt)
{
    qsInGameMenuState& state = State();
    SetClientOnlineManager(&online);
    qsOnlinePlayerInfo entry;
    online.players.Add(entry);
    online.friend_request = true;
    state.Update(*client, 0.0f);
    EXPECT_EQ(state.state, qsInGameMenuState::kNotice);
    EXPECT_EQ(state.notice_kind, qsInGameMenuState::kNoticeFriendRequest);
    state.Update(*client, 4.9f);
    EXPECT_EQ(state.state, qsInGameMenuState::kNotice);
    state.Update(*client, 0.2f);
    EXPECT_EQ(state.state, qsInGameMenuState::kClosing);
    state.Update(*client, 0.0f);
    EXPECT_EQ(state.state, qsInGameMenuState::kIdle);
    state.Update(*client, 0.0f);
    EXPECT_EQ(state.state, qsInGameMenuState::kNotice);
    online.friend_request = false;
    state.CloseMenus(true);
    state.Update(*client, 0.0f);

    static bool s_link = true;
    bool (*const saved)() = qcClient::s_linkUp;
    qcClient::s_linkUp = [] { return s_link; };
    // During a race no prompt opens.
    m_gui->system_link = true;
    s_link = false;
    state.Update(*client, 0.0f);
    EXPECT_EQ(state.state, qsInGameMenuState::kIdle);
    // In the lobby it opens over the options, and the link's return gives
    // them back.
    m_app.front_end = true;
    state.owner_player = 4;
    BuildOptionsMenu(state, *client, true, false);
    state.Update(*client, 0.0f);
    EXPECT_EQ(state.state, qsInGameMenuState::kCablePrompt);
    EXPECT_EQ(state.prompt_return_state, qsInGameMenuState::kOptions);
    ASSERT_NE(state.cable_menu, nullptr);
    EXPECT_STREQ(state.cable_menu->title.GetChars(), "Network cable unplugged");
    s_link = true;
    state.Update(*client, 0.0f);
    EXPECT_EQ(state.state, qsInGameMenuState::kOptions);
    EXPECT_EQ(state.cable_menu, nullptr);
    // A leaves for the main menu with the background film.
    s_link = false;
    m_gui->history.count = 0;
    m_gui->history.Add(qcGUI::kScreenMainMenu);
    m_gui->history.Add(qcGUI::kScreenLobby);
    state.Update(*client, 0.0f);
    Press(0, &qcYoke::menu_a);
    state.Update(*client, 0.0f);
    EXPECT_EQ(state.cable_menu, nullptr);
    EXPECT_EQ(state.state, qsInGameMenuState::kClosing);
    EXPECT_EQ(m_gui->GetTopScreen(), qcGUI::kScreenMainMenu);
    ASSERT_NE(m_gui->video_queue, nullptr);
    ASSERT_NE(m_gui->video_queue->count, 0u);
    EXPECT_STREQ(m_gui->video_queue->Oldest().name.GetChars(), "videos/loop");
    state.Update(*client, 0.0f);
    // An online game with a box open: none.
    m_gui->system_link = false;
    m_gui->race_settings.online = 1;
    state.state = qsInGameMenuState::kIdle;
    m_gui->message_box = reinterpret_cast<qcMessageWidget*>(&state);
    state.Update(*client, 0.0f);
    EXPECT_EQ(state.state, qsInGameMenuState::kIdle);
    m_gui->message_box = nullptr;
    qcClient::s_linkUp = saved;
}

// After a race the signed-in finishers' statistics: read, written, done;
// the board reads "live_updating_stats" meanwhile and the post-race menu
// is deaf; a refused read is asked again, a refused write ends the work.
TEST_F(InRaceMenus, OnlineStatisticsSteps)
{
    SetClientOnlineManager(&online);
    FrontEndTrackTable::Get().Set(FcString("test_track"), 3);
    client->track_name = FcString("test_track");
    client->lap_count = 2;
    client->state = qcClient::kStateFinished;
    qcClientPlayer& player = *client->local_players[0].player;
    player.profile.online_id[0] = 7;
    player.lap_data.lap_count = 2;
    player.lap_data.best_lap_time = 61.5f;
    client->finished[4] = 1;
    qsOnlinePlayerInfo entry;
    entry.user_id = 7;
    online.players.Add(entry);

    // The results came ahead of the pilot's last lap: nothing is read or
    // ended until the lap is counted.
    online.accept_read = true;
    player.lap_data.lap_count = 1;
    client->BeginOnlineStats();
    EXPECT_EQ(client->stats_state, 0u);
    EXPECT_EQ(client->stats_rows.count, 0u);
    player.lap_data.lap_count = 2;
    online.accept_read = false;
    client->BeginOnlineStats();
    EXPECT_EQ(client->stats_state, 0u);
    online.accept_read = true;
    client->BeginOnlineStats();
    EXPECT_EQ(client->stats_state, 1u);
    ASSERT_EQ(client->stats_rows.count, 1u);
    EXPECT_EQ(client->stats_rows[0].leaderboard, 4u);
    EXPECT_TRUE(client->IsStatsBusy());
    // Deaf while busy.
    Press(0, &qcYoke::menu_a);
    client->HandlePostRaceInput();
    EXPECT_EQ(client->menus->post_race_open, 0u);
    Press(0, &qcYoke::dpad_left);
    online.task_done = true;
    client->HandlePostRaceInput();
    EXPECT_EQ(client->stats_state, 2u);
    ASSERT_EQ(online.written.count, 1u);
    EXPECT_FLOAT_EQ(online.written[0].lap_time, 61.5f);
    // Its rating ranks it on the board: the largest value less the best
    // lap in hundredths.
    EXPECT_EQ(online.written[0].reserved2, 2147483647u - 6150u);
    client->HandlePostRaceInput();
    EXPECT_EQ(client->stats_state, 3u);
    // Now A opens the post-race menu for the presser.
    Press(0, &qcYoke::menu_a);
    client->HandlePostRaceInput();
    EXPECT_EQ(client->menus->post_race_open, 1u);
    ASSERT_NE(client->menus->post_race_menu->menu, nullptr);
    EXPECT_EQ(client->menus->post_race_menu->menu->items.count, 3u);
    // Watching the replay ends the race once and closes the menu.
    client->end_sent = false;
    Press(0, &qcYoke::menu_a);
    client->HandlePostRaceInput();
    EXPECT_EQ(client->menus->post_race_open, 0u);
    EXPECT_TRUE(client->end_sent);

    // A refused write ends the work; a row without a valid best lap is not
    // written at all.
    online.accept_write = false;
    client->stats_state = 1;
    client->WriteOnlineStats();
    EXPECT_EQ(client->stats_state, 3u);
    online.accept_write = true;
    online.written.count = 0;
    player.lap_data.best_lap_time = 0.0f;
    client->BeginOnlineStats();
    client->WriteOnlineStats();
    EXPECT_EQ(client->stats_state, 3u);
    EXPECT_EQ(online.written.count, 0u);
    // A generated road writes to the board of the track whose road it is
    // (where the records screen reads it); a track outside the table has
    // no board: nothing to do.
    FrontEndTrackTable::Get().SetSameRoad(FcString("oval"), 0);
    player.lap_data.best_lap_time = 14.25f;
    const struct {
        const char* track;
        u32 state;
        u32 board;
    } roads[] = {{"oval", 1, 1}, {"test_track", 1, 4}, {"elsewhere", 3, 0}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.track);
        client->track_name = FcString(road.track);
        client->stats_state = 0;
        client->BeginOnlineStats();
        EXPECT_EQ(client->stats_state, road.state);
        if (road.board != 0) {
            ASSERT_EQ(client->stats_rows.count, 1u);
            EXPECT_EQ(client->stats_rows[0].leaderboard, road.board);
            online.task_done = true;
            online.written.count = 0;
            client->WriteOnlineStats();
            ASSERT_EQ(online.written.count, 1u);
            EXPECT_EQ(online.written[0].leaderboard, road.board);
        }
    }
    FrontEndTrackTable::Get().Clear();
}

// The state's pictures and icon font come from the content: the three
// buttons, the twelve lobby portraits and the notice glyphs 2 and 4 with
// the presence glyphs 6, 7 and 8.
TEST_F(InRaceMenus, TheStateLoadsItsPicturesAndIcons)
{
    const qsInGameMenuState& state = State();
    EXPECT_NE(state.button_a.Get(), nullptr);
    EXPECT_NE(state.button_b.Get(), nullptr);
    EXPECT_NE(state.button_x.Get(), nullptr);
    for (const FcResourcePtr& portrait : state.portraits) {
        EXPECT_NE(portrait.Get(), nullptr);
    }
    const FcFont* icons = static_cast<const FcFont*>(state.icon_font.Get());
    ASSERT_NE(icons, nullptr);
    for (const u32 glyph : {2u, 4u, 6u, 7u, 8u}) {
        ASSERT_LT(glyph, icons->glyph_table.count);
        EXPECT_NE(icons->glyph_table[glyph], 0u) << glyph;
    }
    EXPECT_EQ(icons->glyph_table['A'], 0u);
}

// What each item of the replay menus does during a replay: the save menu
// over the replay of the race just run (state 10), the exit menu over a
// saved replay (state 11). Each case plays its presses a frame at a time in
// the client's order (the confirmation, when shown, takes the frame) and
// says where it ends.
TEST_F(InRaceMenus, ReplayMenusOpenPauseAndLeaveThroughTheConfirmation)
{
    struct sPress {
        u8 slot;
        FsInputControlState qcYoke::*button;
        s32 select;  // the open menu's selection before the press (-1: kept)
    };
    struct sCase {
        const char* what;
        u32 state;
        s32 menu_port;
        std::vector<sPress> presses;
        bool open;
        bool confirm;
        std::vector<std::string> confirm_lines;
        bool left;
        u32 saves;
        u8 keep_minimised;
    };
    const auto start = &qcYoke::menu_start;
    const auto a = &qcYoke::menu_a;
    const auto b = &qcYoke::menu_b;
    const std::vector<std::string> plain = {"No", "Yes"};
    const sCase cases[] = {
        {"START opens the save menu", qcClient::kStateReplay, -1, {{1, start, -1}}, true, false, {}, false, 0, 0},
        {"START on another port than the menus'", qcClient::kStateReplay, 0, {{1, start, -1}}, false, false, {}, false, 0, 0},
        {"START again closes it, the panel not kept minimised", qcClient::kStateReplay, -1,
         {{0, start, -1}, {0, start, -1}}, false, false, {}, false, 0, 0},
        {"B closes it, the next press only shows the panel", qcClient::kStateReplay, -1, {{0, start, -1}, {0, b, -1}},
         false, false, {}, false, 0, 1},
        {"save asks without a warning", qcClient::kStateReplay, -1, {{0, start, -1}, {0, a, 0}}, true, true, plain,
         false, 0, 0},
        {"save, yes: saved and left", qcClient::kStateReplay, -1, {{0, start, -1}, {0, a, 0}, {0, a, 1}}, false, false,
         {}, true, 1, 0},
        {"save, no: back to the menu, nothing saved", qcClient::kStateReplay, -1, {{0, start, -1}, {0, a, 0}, {0, b, -1}},
         true, false, {}, false, 0, 0},
        {"exit warns that the replay is not saved", qcClient::kStateReplay, -1, {{0, start, -1}, {0, a, 1}}, true, true,
         {"This replay will not be saved.", "No", "Yes"}, false, 0, 0},
        {"exit, yes: left unsaved", qcClient::kStateReplay, -1, {{0, start, -1}, {0, a, 1}, {0, a, 2}}, false, false,
         {}, true, 0, 0},
        {"save, no, then exit, yes: the declined save is forgotten", qcClient::kStateReplay, -1,
         {{0, start, -1}, {0, a, 0}, {0, b, -1}, {0, a, 1}, {0, a, 2}}, false, false, {}, true, 0, 0},
        {"START opens the exit menu", qcClient::kStateSavedReplay, -1, {{0, start, -1}}, true, false, {}, false, 0, 0},
        {"START again closes it", qcClient::kStateSavedReplay, -1, {{0, start, -1}, {0, start, -1}}, false, false, {},
         false, 0, 0},
        {"B closes it", qcClient::kStateSavedReplay, -1, {{0, start, -1}, {0, b, -1}}, false, false, {}, false, 0, 0},
        {"exit asks without a warning", qcClient::kStateSavedReplay, -1, {{0, start, -1}, {0, a, 0}}, true, true, plain,
         false, 0, 0},
        {"exit, yes: left", qcClient::kStateSavedReplay, -1, {{0, start, -1}, {0, a, 0}, {0, a, 1}}, false, false, {},
         true, 0, 0},
    };
    Join(1, 6, "Rider");
    qcInRaceMenus& menus = *client->menus;
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        menus.CloseAll();
        menus.save_after_confirm = false;
        menus.replay_save_blocked = 0;
        m_app.replay_saves.clear();
        client->replay_left = false;
        client->replay_panel.paused = 0;
        client->replay_panel.minimised = 1;
        client->replay_panel.keep_minimised = 0;
        client->replay_panel.activated = 0;
        client->replay_menu_port = c.menu_port;
        client->state = c.state;
        for (const sPress& press : c.presses) {
            qsPopupMenu* open = menus.replay_save_open != 0 ? menus.replay_save_menu
                                : menus.replay_exit_open != 0 ? menus.replay_exit_menu
                                                              : nullptr;
            if (menus.IsConfirmShown()) {
                open = menus.confirm_menu;
            }
            if (press.select >= 0 && open != nullptr && open->menu != nullptr) {
                open->menu->selected = static_cast<u32>(press.select);
            }
            Press(press.slot, press.button);
            if (menus.IsConfirmShown()) {
                client->HandleQuitConfirm();
            } else {
                client->HandleReplayMenus();
            }
        }
        const u8 open = c.state == qcClient::kStateReplay ? menus.replay_save_open : menus.replay_exit_open;
        EXPECT_EQ(open != 0, c.open);
        EXPECT_EQ(menus.IsConfirmShown(), c.confirm);
        if (c.confirm) {
            EXPECT_EQ(Labels(*menus.confirm_menu->menu), c.confirm_lines);
            // The same player answers it.
            EXPECT_EQ(menus.confirm_menu->value2, c.presses[0].slot);
        }
        EXPECT_EQ(client->replay_left, c.left);
        ASSERT_EQ(m_app.replay_saves.size(), c.saves);
        if (c.saves != 0) {
            EXPECT_EQ(m_app.replay_saves[0], client->recording);
        }
        // The mark lives only while its confirmation asks.
        EXPECT_EQ(menus.save_after_confirm, c.confirm && c.confirm_lines == plain && c.state == qcClient::kStateReplay);
        if (c.open) {
            // The replay waits under its menu, which the opener drives.
            EXPECT_EQ(client->replay_panel.paused, 1u);
            const qsPopupMenu& popup =
                c.state == qcClient::kStateReplay ? *menus.replay_save_menu : *menus.replay_exit_menu;
            EXPECT_EQ(popup.value1, c.presses[0].slot);
            ASSERT_NE(popup.menu, nullptr);
            EXPECT_EQ(MenuItemIds(popup.menu), c.state == qcClient::kStateReplay ? (std::vector<s32>{0, 1}) : (std::vector<s32>{0}));
        } else if (!c.left && c.presses.size() > 1) {
            // Closed again: the panel is shown in full.
            EXPECT_EQ(client->replay_panel.minimised, 0u);
        }
        EXPECT_EQ(client->replay_panel.keep_minimised, c.keep_minimised);
    }
}

// The panel's last control opens the replay's menu for the player who
// worked it, except in the frame after a declined confirmation.
TEST_F(InRaceMenus, ThePanelsMenuControlOpensTheReplayMenu)
{
    qcInRaceMenus& menus = *client->menus;
    for (const u32 state : {qcClient::kStateReplay, qcClient::kStateSavedReplay}) {
        for (const bool blocked : {false, true}) {
            SCOPED_TRACE(std::to_string(state) + (blocked ? " blocked" : ""));
            menus.CloseAll();
            client->state = state;
            client->replay_panel.paused = 0;
            Press(0, &qcYoke::dpad_left);
            menus.replay_save_blocked = blocked ? 1 : 0;
            client->replay_panel.selected = static_cast<s32>(qsReplayOverlay::kEject);
            client->replay_panel.activated = 1;
            client->replay_panel.activating_player = 1;
            if (state == qcClient::kStateReplay) {
                client->HandleReplaySaveMenu();
            } else {
                client->HandleReplayExitMenu();
            }
            const u8 open = state == qcClient::kStateReplay ? menus.replay_save_open : menus.replay_exit_open;
            EXPECT_EQ(open != 0, !blocked);
            EXPECT_EQ(menus.replay_save_blocked, 0u);
            if (!blocked) {
                const qsPopupMenu& popup =
                    state == qcClient::kStateReplay ? *menus.replay_save_menu : *menus.replay_exit_menu;
                EXPECT_EQ(popup.value1, 1u);
            }
        }
    }
}

// The post-race menu's save is asked once: declined, or said yes to, it is
// not carried into the next way out (here the pause menu's quit).
TEST_F(InRaceMenus, AnAnsweredSaveIsNotCarriedIntoTheNextQuit)
{
    qcInRaceMenus& menus = *client->menus;
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        menus.CloseAll();
        m_app.replay_saves.clear();
        client->state = qcClient::kStateFinished;
        Press(0, &qcYoke::menu_a);
        client->HandlePostRaceInput();
        ASSERT_EQ(menus.post_race_open, 1u);
        menus.post_race_menu->menu->selected = 1;
        Press(0, &qcYoke::menu_a);
        client->HandlePostRaceInput();
        ASSERT_TRUE(menus.IsConfirmShown());
        // No: B; yes: the last item.
        if (yes) {
            menus.confirm_menu->menu->selected = menus.confirm_menu->menu->items.count - 1;
        }
        Press(0, yes ? &qcYoke::menu_a : &qcYoke::menu_b);
        client->HandleQuitConfirm();
        EXPECT_EQ(m_app.replay_saves.size(), yes ? 1u : 0u);
        m_app.replay_saves.clear();
        client->state = qcClient::kStateRacing;
        client->HandlePauseMenuAnswer(PauseMenu::kExit);
        ASSERT_TRUE(menus.IsConfirmShown());
        menus.confirm_menu->menu->selected = menus.confirm_menu->menu->items.count - 1;
        Press(0, &qcYoke::menu_a);
        client->HandleQuitConfirm();
        EXPECT_FALSE(menus.IsConfirmShown());
        EXPECT_TRUE(m_app.replay_saves.empty());
    }
}

// Closing the post-race menu with B shows the replay panel in full again,
// kept so, with play selected.
TEST_F(InRaceMenus, PostRaceBackShowsThePanelWithPlaySelected)
{
    qcInRaceMenus& menus = *client->menus;
    menus.CloseAll();
    client->state = qcClient::kStateFinished;
    client->replay_panel.minimised = 1;
    client->replay_panel.keep_minimised = 0;
    client->replay_panel.selected = static_cast<s32>(qsReplayOverlay::kFastForward);
    Press(0, &qcYoke::menu_a);
    client->HandlePostRaceInput();
    ASSERT_EQ(menus.post_race_open, 1u);
    Press(0, &qcYoke::menu_b);
    client->HandlePostRaceInput();
    EXPECT_EQ(menus.post_race_open, 0u);
    EXPECT_EQ(client->replay_panel.minimised, 0u);
    EXPECT_EQ(client->replay_panel.keep_minimised, 1u);
    EXPECT_EQ(client->replay_panel.selected, static_cast<s32>(qsReplayOverlay::kPlayPause));
}
