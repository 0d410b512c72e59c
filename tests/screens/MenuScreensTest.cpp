// The main menu and the options: the entries' game types and pushes, the
// unload, sign-out and invitation questions; the options' rows by the
// controllers plugged in, the layout of another port, a slider edit dropped
// with B, and the save on leaving.
#include "tests/screens/FrontEndTestSupport.h"

#include "client/app/qsClientLaunchOptions.h"
#include "screens/frontend/qcLocaleSelect.h"
#include "screens/frontend/qcMainMenuScreen.h"
#include "screens/frontend/qcOptionsMenuScreen.h"
#include "gui/qcOverlayMenu.h"
#include "widgets/menus/qcTapeMenuWidget.h"
#include "widgets/options/qcControllerConfigWidget.h"
#include "widgets/options/qcLevelAdjustWidget.h"

using MenuScreens = FrontEndTest;

namespace {

void PutHistory(qcGUI* gui, std::vector<u32> screens)
{
    gui->history.count = 0;
    for (u32 s : screens) {
        gui->history.Add(s);
    }
    gui->current_screen = nullptr;
}

} // namespace

TEST_F(MenuScreens, EachMainMenuEntrySetsItsGameAndScreen)
{
    struct sEntry {
        u32 index;
        s32 game_type;
        u32 pushed;
    } entries[] = {
        {0, 23, 4}, {1, 24, 4}, {2, 25, 4}, {3, 26, 10}, {4, 27, 19}, {5, 28, 25},
    };
    for (const sEntry& e : entries) {
        PutHistory(gui, {qcGUI::kScreenProfile, qcGUI::kScreenMainMenu});
        Step();
        gui->transition = qcGUI::kShown;
        auto* menu = dynamic_cast<qcMainMenuScreen*>(gui->GetScreen(qcGUI::kScreenMainMenu));
        ASSERT_NE(menu, nullptr);
        gui->race_settings.online = 1;
        menu->tape->ScrollTo(e.index);
        EXPECT_EQ(menu->OnAccept(0, nullptr), 0) << e.index;
        EXPECT_EQ(gui->game_type, e.game_type) << e.index;
        EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(e.pushed)) << e.index;
        EXPECT_EQ(gui->race_settings.online, 0) << e.index;
        if (e.game_type == qcMainMenuScreen::kMultiplayer) {
            EXPECT_STREQ(gui->race_settings.name.GetChars(), qcProgress::TrackIdTable[0]);
        }
    }
}

// Launched to reach the two-player split-screen select, the multiplayer
// entry pushes it (index 6) for two players.
TEST_F(MenuScreens, TheMultiplayerEntryLeadsToTheTwoPlayerSelectWhenChosen)
{
    struct tcChoice {
        tcChoice() { qsClientLaunchOptions::Get().two_player_select = true; }
        ~tcChoice() { qsClientLaunchOptions::Get().two_player_select = false; }
    } chosen;
    PutHistory(gui, {qcGUI::kScreenProfile, qcGUI::kScreenMainMenu});
    Step();
    gui->transition = qcGUI::kShown;
    auto* menu = dynamic_cast<qcMainMenuScreen*>(gui->GetScreen(qcGUI::kScreenMainMenu));
    ASSERT_NE(menu, nullptr);
    menu->tape->ScrollTo(3);
    EXPECT_EQ(menu->OnAccept(0, nullptr), 0);
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenMultiplayerSelectSplit));
    EXPECT_EQ(gui->race_settings.wanted_players, 2u);
    EXPECT_EQ(gui->game_type, qcMainMenuScreen::kMultiplayer);
}

TEST_F(MenuScreens, TheUnloadQuestion)
{
    PutHistory(gui, {qcGUI::kScreenStart, qcGUI::kScreenProfile, qcGUI::kScreenMainMenu});
    Step();
    auto* menu = dynamic_cast<qcMainMenuScreen*>(gui->current_screen);
    ASSERT_NE(menu, nullptr);
    // Entering resets the race set-up for local play.
    EXPECT_FLOAT_EQ(gui->race_settings.ai_skill, 0.8f);
    EXPECT_EQ(gui->race_settings.championship, 1);
    EXPECT_TRUE(menu->OnBack(0, nullptr));
    EXPECT_EQ(menu->dialog_state, qcMainMenuScreen::kUnloadQuestion);
    menu->OnMessageBoxDecline();  // B
    EXPECT_EQ(gui->message_box, nullptr);
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenMainMenu));
    menu->OnBack(0, nullptr);
    menu->OnMessageBoxConfirm();  // A
    EXPECT_EQ(History(), (std::vector<u32>{qcGUI::kScreenStart, qcGUI::kScreenProfile}));
}

TEST_F(MenuScreens, SignOutAndInvitationsWithAndWithoutAService)
{
    PutHistory(gui, {qcGUI::kScreenMainMenu});
    Step();
    auto* menu = dynamic_cast<qcMainMenuScreen*>(gui->current_screen);
    // No service: Y does nothing.
    EXPECT_FALSE(menu->OnButtonY(0, nullptr));
    tsOnlineManager online;
    SetClientOnlineManager(&online);
    EXPECT_FALSE(menu->OnButtonY(0, nullptr));
    EXPECT_EQ(online.logoffs, 0u);
    online.silently_signed_in = true;
    menu->Update(0.0f, 1, 1.0f);
    EXPECT_EQ(menu->tape->hint_extra, FcString("{y} online_sign_out"));
    EXPECT_FALSE(menu->OnButtonY(0, nullptr));
    EXPECT_EQ(online.logoffs, 1u);
    EXPECT_TRUE(menu->tape->hint_extra.IsEmpty());
    // An accepted invitation is offered on entry; B declines it.
    online.invite = true;
    menu->OnEnter(gui->video_queue);
    EXPECT_EQ(menu->dialog_state, qcMainMenuScreen::kInvitationQuestion);
    EXPECT_TRUE(menu->invitation_pending);
    EXPECT_TRUE(menu->OnMessageBoxDismiss());
    EXPECT_FALSE(online.invite);
    EXPECT_FALSE(menu->invitation_pending);
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenMainMenu));
    // A accepts it: the online logon screen with a search that joins.
    online.invite = true;
    menu->OnEnter(gui->video_queue);
    menu->OnMessageBoxConfirm();
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenOnlineLogon));
}

TEST_F(MenuScreens, OptionRowsFollowTheControllers)
{
    // Pads on ports 0 and 2; port 1 is plugged in at update 30.
    UsePads("0 insert 0\n"
            "0 insert 2\n"
            "30 insert 1\n");
    PutHistory(gui, {qcGUI::kScreenMainMenu, 25});
    Steps(2);
    auto* options = dynamic_cast<qcOptionsMenuScreen*>(gui->current_screen);
    ASSERT_NE(options, nullptr);
    auto marked = [&] {
        std::vector<u32> rows;
        for (u32 row = 0; row < qcOptionsMenuScreen::kRows; ++row) {
            if (options->tape->entries[row].state != qsTapeMenuEntry::kPlain) {
                rows.push_back(row);
            }
        }
        return rows;
    };
    EXPECT_EQ(marked(), (std::vector<u32>{3, 5}));
    Steps(28);  // updates 2 to 29
    EXPECT_EQ(marked(), (std::vector<u32>{3, 5}));
    Step();  // update 30: the pad on port 1
    EXPECT_EQ(marked(), (std::vector<u32>{5}));
    // A on a marked row: the error sound.
    options->tape->ScrollTo(5);
    EXPECT_EQ(options->OnAccept(0, nullptr), 1);
    EXPECT_FALSE(options->editing);
}

TEST_F(MenuScreens, APortOneLayoutEditWritesRecordOneOnly)
{
    UsePads("0 insert 0\n"
            "0 insert 1\n");
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    record.player_settings[0].audio_levels_music = 0.25f;
    PutHistory(gui, {qcGUI::kScreenMainMenu, 25});
    Steps(2);
    auto* options = dynamic_cast<qcOptionsMenuScreen*>(gui->current_screen);
    ASSERT_NE(options, nullptr);
    options->tape->ScrollTo(3);
    options->OnDirection(qcGUI::kLeft, 0, nullptr);
    options->OnDirection(qcGUI::kRight, 0, nullptr);
    ASSERT_EQ(options->SelectedRow(), 3u);
    ASSERT_EQ(options->OnAccept(0, nullptr), 0);
    ASSERT_TRUE(options->editing);
    ASSERT_EQ(options->option_widgets.count, 1u);
    static_cast<qcControllerConfigWidget*>(options->option_widgets[0])->configuration = 2;
    EXPECT_EQ(options->OnAccept(0, nullptr), 0);
    EXPECT_EQ(record.player_settings[1].controller_config, 2u);
    EXPECT_FLOAT_EQ(record.player_settings[1].audio_levels_music, 0.25f);
    EXPECT_EQ(record.player_settings[0].controller_config, 0u);
}

TEST_F(MenuScreens, ASliderEditDroppedWithBRestoresTheLevels)
{
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    const qsPlayerSettings before = record.player_settings[0];
    PutHistory(gui, {qcGUI::kScreenMainMenu, 25});
    Steps(2);
    auto* options = dynamic_cast<qcOptionsMenuScreen*>(gui->current_screen);
    options->tape->ScrollTo(1);
    options->OnDirection(qcGUI::kRight, 0, nullptr);
    options->OnDirection(qcGUI::kLeft, 0, nullptr);
    ASSERT_EQ(options->SelectedRow(), 1u);
    ASSERT_EQ(options->option_widgets.count, 3u);
    options->OnAccept(0, nullptr);
    options->OnDirection(qcGUI::kDown, 0, nullptr);  // the music level
    EXPECT_EQ(options->focus_index, 1);
    options->OnDirection(qcGUI::kLeft, 0, nullptr);
    options->OnDirection(qcGUI::kLeft, 0, nullptr);
    Step();
    EXPECT_NEAR(options->working_settings.audio_levels_music, before.audio_levels_music - 0.1f, 1e-5f);
    EXPECT_TRUE(options->OnBack(0, nullptr));
    EXPECT_FALSE(options->editing);
    EXPECT_FLOAT_EQ(options->working_settings.audio_levels_music, before.audio_levels_music);
    EXPECT_FLOAT_EQ(record.player_settings[0].audio_levels_music, before.audio_levels_music);
    // Confirming an edit stores it.
    options->OnAccept(0, nullptr);
    options->OnDirection(qcGUI::kDown, 0, nullptr);
    options->OnDirection(qcGUI::kLeft, 0, nullptr);
    Step();
    options->OnAccept(0, nullptr);
    EXPECT_NEAR(record.player_settings[0].audio_levels_music, before.audio_levels_music - 0.05f, 1e-5f);
}

TEST_F(MenuScreens, LeavingTheOptionsSavesOnlyWithAProfile)
{
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    struct sCase {
        bool profile;
        u32 saves;
    } cases[] = {{false, 0}, {true, 1}};
    for (const sCase& c : cases) {
        storage.saves.clear();
        storage.begins = 0;
        record.no_profile = !c.profile;
        record.SetProfileName(WideName("ACE"));
        PutHistory(gui, {qcGUI::kScreenMainMenu, 25});
        Steps(2);
        gui->transition = qcGUI::kShown;
        auto* options = dynamic_cast<qcOptionsMenuScreen*>(gui->current_screen);
        EXPECT_TRUE(options->OnBack(0, nullptr));
        Steps(60);
        EXPECT_EQ(storage.begins, c.saves);
        EXPECT_EQ(storage.saves.size(), c.saves);
        EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenMainMenu));
    }
    // A save that fails after the screen has gone is told over the main menu.
    storage.fail_saves = true;
    storage.polls_before_done = 1000;
    PutHistory(gui, {qcGUI::kScreenMainMenu, 25});
    Steps(2);
    gui->transition = qcGUI::kShown;
    gui->current_screen->OnBack(0, nullptr);
    Steps(60);
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenMainMenu));
    ASSERT_NE(gui->message_box, nullptr);
    EXPECT_EQ(gui->GetScreen(qcGUI::kScreenMainMenu)->dialog_state, 14);
    EXPECT_FALSE(dynamic_cast<qcOptionsMenuScreen*>(gui->GetScreen(qcGUI::kScreenOptionsMenu))->save_pending);
}

TEST(LocaleSelect, FiveLanguagesAndNoWayBack)
{
    qcLocaleSelect* select = qcLocaleSelect::Create();
    ASSERT_NE(select, nullptr);
    ASSERT_NE(select->menu, nullptr);
    std::vector<std::string> names;
    for (const qsOverlayMenuItem& item : select->menu->items) {
        names.push_back(item.label.GetChars());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ENGLISH", "DEUTSCH", "FRAN\xC7" "AIS", "ESPA\xD1" "OL", "ITALIANO"}));
    // Without a graphics device the selected language is answered at once.
    EXPECT_EQ(select->Run(nullptr, nullptr, nullptr), FcString("english"));
    select->menu->selected = 1;
    EXPECT_EQ(select->SelectedFile(), FcString("german"));
    select->Destroy();
}
