// The main menu and the options: the entries' game types and pushes, the
// unload, sign-out and invitation questions; the options' rows by the
// controllers plugged in, the layout of another port, a slider edit dropped
// with B, and the save on leaving.
#include "tests/screens/FrontEndTestSupport.h"

#include "client/app/qsClientLaunchOptions.h"
#include "screens/frontend/qcLocaleSelect.h"
#include "screens/frontend/qcMainMenuScreen.h"
#include "screens/base/qsScreenHandOver.h"
#include "screens/frontend/qcOptionsMenuScreen.h"
#include "gui/qcOverlayMenu.h"
#include "widgets/menus/qcTapeMenuWidget.h"
#include "widgets/options/qcControllerConfigWidget.h"
#include "widgets/options/qcLevelAdjustWidget.h"
#include "client/app/qcClientApp.h"
#include "client/input/qiInputController.h"
#include "platform/input/ScriptedPadCalls.h"
#include "platform/settings/PlatformSettings.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "gui/qsGameFonts.h"
#include "tests/graphics/PrimitiveCapture.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/widgets/NavTestSupport.h"

#include <cstdio>
#include <fstream>
#include <iterator>

using MenuScreens = FrontEndTest;

namespace {

// Replaces the GUI's history by the given screens, the last one on top. Forgetting the current
// screen as well makes the next Step put up and enter the top one afresh, even when the same
// screen was showing before. The tests therefore call this, then Step, and fetch the screen from
// the GUI after that.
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
    // The entries' game types run on from 23, so entry 3 sets 26, the multiplayer type. The three
    // first entries share screen 4 and differ by their type alone.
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
        // Marks the screen as fully shown at once, instead of stepping through its way in.
        gui->transition = qcGUI::kShown;
        auto* menu = dynamic_cast<qcMainMenuScreen*>(gui->GetScreen(qcGUI::kScreenMainMenu));
        ASSERT_NE(menu, nullptr);
        // Starts as a network game, so that the 0 expected after the choice must have been written
        // by it.
        gui->race_settings.online = 1;
        menu->tape->ScrollTo(e.index);
        // 0 is an accepted choice; a refused one answers 1, the error sound.
        EXPECT_EQ(menu->OnAccept(0, nullptr), 0) << e.index;
        EXPECT_EQ(gui->game_type, e.game_type) << e.index;
        EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(e.pushed)) << e.index;
        EXPECT_EQ(gui->race_settings.online, 0) << e.index;
        // Multiplayer also starts with a track already chosen, the first of the table.
        if (e.game_type == qcMainMenuScreen::kMultiplayer) {
            EXPECT_STREQ(gui->race_settings.name.GetChars(), qcProgress::TrackIdTable[0]);
        }
    }
}

// Launched to reach the two-player split-screen select, the multiplayer
// entry pushes it (index 6) for two players.
TEST_F(MenuScreens, TheMultiplayerEntryLeadsToTheTwoPlayerSelectWhenChosen)
{
    // The launch options are shared by the whole process. Resetting the flag in a destructor keeps
    // it from reaching later tests, also when an ASSERT leaves this one early.
    struct tcChoice {
        tcChoice() { qsClientLaunchOptions::Get().two_player_select = true; }
        ~tcChoice() { qsClientLaunchOptions::Get().two_player_select = false; }
    } chosen;
    PutHistory(gui, {qcGUI::kScreenProfile, qcGUI::kScreenMainMenu});
    Step();
    gui->transition = qcGUI::kShown;
    auto* menu = dynamic_cast<qcMainMenuScreen*>(gui->GetScreen(qcGUI::kScreenMainMenu));
    ASSERT_NE(menu, nullptr);
    // The same entry 3 that leads to screen 10 when the option is off.
    menu->tape->ScrollTo(3);
    EXPECT_EQ(menu->OnAccept(0, nullptr), 0);
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenMultiplayerSelectSplit));
    EXPECT_EQ(gui->race_settings.wanted_players, 2u);
    EXPECT_EQ(gui->game_type, qcMainMenuScreen::kMultiplayer);
}

TEST_F(MenuScreens, TheUnloadQuestion)
{
    // The profile screen lies under the main menu, so that leaving has somewhere to go back to.
    PutHistory(gui, {qcGUI::kScreenStart, qcGUI::kScreenProfile, qcGUI::kScreenMainMenu});
    Step();
    auto* menu = dynamic_cast<qcMainMenuScreen*>(gui->current_screen);
    ASSERT_NE(menu, nullptr);
    // Entering resets the race set-up for local play.
    EXPECT_FLOAT_EQ(gui->race_settings.ai_skill, 0.8f);
    EXPECT_EQ(gui->race_settings.championship, 1);
    // Back is taken by the screen but does not leave it yet: it puts up the question.
    EXPECT_TRUE(menu->OnBack(0, nullptr));
    EXPECT_EQ(menu->dialog_state, qcMainMenuScreen::kUnloadQuestion);
    menu->OnMessageBoxDecline();  // B
    EXPECT_EQ(gui->message_box, nullptr);
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenMainMenu));
    // Declining closed the question, so it has to be asked again before it can be confirmed.
    menu->OnBack(0, nullptr);
    menu->OnMessageBoxConfirm();  // A
    // Confirming takes off the main menu and nothing else.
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
    // A service with nobody signed in is no different from no service: there is no one to sign
    // out.
    EXPECT_FALSE(menu->OnButtonY(0, nullptr));
    EXPECT_EQ(online.logoffs, 0u);
    online.silently_signed_in = true;
    // The sign-out hint is worked out in Update, so one has to run after the sign-in changes.
    menu->Update(0.0f, 1, 1.0f);
    EXPECT_EQ(menu->tape->hint_extra, FcString("{y} online_sign_out"));
    // Y answers false here too, just as when it does nothing; the count of logoffs is what shows
    // that it signed out.
    EXPECT_FALSE(menu->OnButtonY(0, nullptr));
    EXPECT_EQ(online.logoffs, 1u);
    EXPECT_TRUE(menu->tape->hint_extra.IsEmpty());
    // An accepted invitation is offered on entry; B declines it.
    online.invite = true;
    menu->OnEnter(gui->video_queue);
    EXPECT_EQ(menu->dialog_state, qcMainMenuScreen::kInvitationQuestion);
    EXPECT_TRUE(menu->invitation_pending);
    // Dismissing also withdraws the invitation at the service, so the next entry would not offer
    // it again.
    EXPECT_TRUE(menu->OnMessageBoxDismiss());
    EXPECT_FALSE(online.invite);
    EXPECT_FALSE(menu->invitation_pending);
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenMainMenu));
    // A accepts it: the online logon screen with a search that joins the
    // inviter's session (never its user id).
    online.invite = true;
    // Shares no byte with the pass code or the guest number, so a session id built from the user
    // id would be noticed below.
    online.invited_by.user_id = 0x1122334455667788ull;
    const u8 pass[4] = {0xA1, 0xA2, 0xA3, 0xA4};
    std::memcpy(online.invited_by.pass_code, pass, 4);
    // Stored low byte first, this number is B1 B2 B3 B4. The session id is the four bytes of the
    // pass code followed by these four.
    online.invited_by.guest = 0xB4B3B2B1u;
    // The request is shared between screens. Clearing it first shows that the confirm fills it;
    // clearing it again at the end keeps the invitation from later tests.
    qsScreenHandOver::sSearchRequest = qsSessionSearchRequest();
    menu->OnEnter(gui->video_queue);
    menu->OnMessageBoxConfirm();
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenOnlineLogon));
    const qsSessionSearchRequest& search = qsScreenHandOver::sSearchRequest;
    EXPECT_EQ(std::vector<u8>(search.session_id, search.session_id + 8),
              (std::vector<u8>{0xA1, 0xA2, 0xA3, 0xA4, 0xB1, 0xB2, 0xB3, 0xB4}));
    EXPECT_EQ(search.join_invitation, 1);
    EXPECT_EQ(search.auto_join, 1);
    qsScreenHandOver::sSearchRequest = qsSessionSearchRequest();
}

TEST_F(MenuScreens, OptionRowsFollowTheControllers)
{
    // Pads on ports 0 and 2; port 1 is plugged in at update 30.
    UsePads("0 insert 0\n"
            "0 insert 2\n"
            "30 insert 1\n");
    // 25 is the options screen, here with the main menu beneath it.
    PutHistory(gui, {qcGUI::kScreenMainMenu, 25});
    // Updates 0 and 1 of the pad script, which counts from the first step.
    Steps(2);
    auto* options = dynamic_cast<qcOptionsMenuScreen*>(gui->current_screen);
    ASSERT_NE(options, nullptr);
    // Collects the rows that are not plain. Rows 2 to 5 belong to ports 0 to 3, so a port without
    // a pad marks row port + 2.
    auto marked = [&] {
        std::vector<u32> rows;
        for (u32 row = 0; row < qcOptionsMenuScreen::kRows; ++row) {
            if (options->tape->entries[row].state != qsTapeMenuEntry::kPlain) {
                rows.push_back(row);
            }
        }
        return rows;
    };
    // Ports 1 and 3 are empty: rows 3 and 5.
    EXPECT_EQ(marked(), (std::vector<u32>{3, 5}));
    Steps(28);  // updates 2 to 29
    EXPECT_EQ(marked(), (std::vector<u32>{3, 5}));
    Step();  // update 30: the pad on port 1
    // Row 3 clears while the screen is open, without entering it again; port 3 is still empty.
    EXPECT_EQ(marked(), (std::vector<u32>{5}));
    // A on a marked row: the error sound.
    options->tape->ScrollTo(5);
    EXPECT_EQ(options->OnAccept(0, nullptr), 1);
    // The refused row must not begin an edit either.
    EXPECT_FALSE(options->editing);
}

TEST_F(MenuScreens, APortOneLayoutEditWritesRecordOneOnly)
{
    UsePads("0 insert 0\n"
            "0 insert 1\n");
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    // Written to record 0, and looked for in record 1 after the edit.
    record.player_settings[0].audio_levels_music = 0.25f;
    PutHistory(gui, {qcGUI::kScreenMainMenu, 25});
    Steps(2);
    auto* options = dynamic_cast<qcOptionsMenuScreen*>(gui->current_screen);
    ASSERT_NE(options, nullptr);
    options->tape->ScrollTo(3);
    // A step left and one right end on the same row, but go through the screen's own direction
    // handling, so that option_widgets holds the widgets of row 3 and not those of the row before
    // the scroll.
    options->OnDirection(qcGUI::kLeft, 0, nullptr);
    options->OnDirection(qcGUI::kRight, 0, nullptr);
    ASSERT_EQ(options->SelectedRow(), 3u);
    // The first A opens the edit, the second one below confirms it.
    ASSERT_EQ(options->OnAccept(0, nullptr), 0);
    ASSERT_TRUE(options->editing);
    ASSERT_EQ(options->option_widgets.count, 1u);
    // Sets the layout straight on the widget in place of pad input. The cast relies on the row
    // having the controller picture as its single widget, which the row and count checks above
    // guard.
    static_cast<qcControllerConfigWidget*>(options->option_widgets[0])->configuration = 2;
    EXPECT_EQ(options->OnAccept(0, nullptr), 0);
    EXPECT_EQ(record.player_settings[1].controller_config, 2u);
    // The stored settings are more than the layout: the music level given to record 0 arrives in
    // record 1 with it.
    EXPECT_FLOAT_EQ(record.player_settings[1].audio_levels_music, 0.25f);
    // The layout itself stays with port 1; record 0 keeps its own.
    EXPECT_EQ(record.player_settings[0].controller_config, 0u);
}

// The controller picture of the menu controller's port is marked as the
// menu controller's; another port's is not.
TEST_F(MenuScreens, TheMenuControllersPictureIsMarked)
{
    UsePads("0 insert 0\n"
            "0 insert 1\n");
    PutHistory(gui, {qcGUI::kScreenMainMenu, 25});
    Steps(2);
    auto* options = dynamic_cast<qcOptionsMenuScreen*>(gui->current_screen);
    ASSERT_NE(options, nullptr);
    // Finds the input record that holds the pad of port 0. A negative answer means none, and has
    // to be ruled out before the cast to unsigned below.
    const s32 lockedRecord = options->ControllerRecordForPort(0);
    ASSERT_GE(lockedRecord, 0);
    // The locked record is what tells the menu controller from the others.
    gui->locked_record = gui->GetInputRecord(static_cast<u32>(lockedRecord));
    for (u32 row : {2u, 3u}) {
        SCOPED_TRACE(row);
        options->tape->ScrollTo(row);
        options->OnDirection(qcGUI::kLeft, 0, nullptr);
        options->OnDirection(qcGUI::kRight, 0, nullptr);
        ASSERT_EQ(options->SelectedRow(), row);
        ASSERT_EQ(options->option_widgets.count, 1u);
        const auto* picture = static_cast<qcControllerConfigWidget*>(options->option_widgets[0]);
        // Row 2 shows port 0 and row 3 port 1, so the mark belongs on row 2 alone of these two.
        EXPECT_EQ(picture->port, row - 2);
        EXPECT_EQ(picture->menu_controller, row == 2);
    }
    gui->locked_record = nullptr;
}

TEST_F(MenuScreens, ASliderEditDroppedWithBRestoresTheLevels)
{
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    // A copy, not a reference: the record itself is written to later in the test, and both halves
    // compare with the levels from before.
    const qsPlayerSettings before = record.player_settings[0];
    PutHistory(gui, {qcGUI::kScreenMainMenu, 25});
    Steps(2);
    auto* options = dynamic_cast<qcOptionsMenuScreen*>(gui->current_screen);
    options->tape->ScrollTo(1);
    // Right and left cancel out, leaving row 1 selected with its three level widgets built.
    options->OnDirection(qcGUI::kRight, 0, nullptr);
    options->OnDirection(qcGUI::kLeft, 0, nullptr);
    ASSERT_EQ(options->SelectedRow(), 1u);
    ASSERT_EQ(options->option_widgets.count, 3u);
    // Opens the edit with the focus on the first slider; Down then moves it to index 1.
    options->OnAccept(0, nullptr);
    options->OnDirection(qcGUI::kDown, 0, nullptr);  // the music level
    EXPECT_EQ(options->focus_index, 1);
    options->OnDirection(qcGUI::kLeft, 0, nullptr);
    options->OnDirection(qcGUI::kLeft, 0, nullptr);
    // The slider's new value is looked for in working_settings after an update, not straight after
    // the direction.
    Step();
    // Each press to the left takes off 0.05, so two make 0.1. The tolerance allows for rounding in
    // the repeated float steps.
    EXPECT_NEAR(options->working_settings.audio_levels_music, before.audio_levels_music - 0.1f, 1e-5f);
    // During an edit B ends the edit and not the screen. The working copy goes back to the old
    // level, and the record was not touched.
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
    // One press this time, 0.05 below the old level. That it is measured from the old level also
    // shows that nothing of the dropped edit was kept.
    EXPECT_NEAR(record.player_settings[0].audio_levels_music, before.audio_levels_music - 0.05f, 1e-5f);
}

TEST_F(MenuScreens, LeavingTheOptionsSavesOnlyWithAProfile)
{
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    // Leaving without a profile must not even begin a save, so the begins are counted as well as
    // the finished saves.
    struct sCase {
        bool profile;
        u32 saves;
    } cases[] = {{false, 0}, {true, 1}};
    for (const sCase& c : cases) {
        // The storage outlives the round, so its counts start again for each case.
        storage.saves.clear();
        storage.begins = 0;
        record.no_profile = !c.profile;
        record.SetProfileName(WideName("ACE"));
        PutHistory(gui, {qcGUI::kScreenMainMenu, 25});
        Steps(2);
        gui->transition = qcGUI::kShown;
        auto* options = dynamic_cast<qcOptionsMenuScreen*>(gui->current_screen);
        EXPECT_TRUE(options->OnBack(0, nullptr));
        // Enough updates for the save to finish and the main menu to come up.
        Steps(60);
        EXPECT_EQ(storage.begins, c.saves);
        EXPECT_EQ(storage.saves.size(), c.saves);
        EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenMainMenu));
    }
    // A save that fails after the screen has gone is told over the main menu.
    storage.fail_saves = true;
    storage.polls_before_done = 1000;
    // The profile set up by the last case is still in place; without it there would be no save to
    // fail.
    PutHistory(gui, {qcGUI::kScreenMainMenu, 25});
    Steps(2);
    gui->transition = qcGUI::kShown;
    gui->current_screen->OnBack(0, nullptr);
    Steps(60);
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcGUI::kScreenMainMenu));
    ASSERT_NE(gui->message_box, nullptr);
    // The main menu carries the dialog, since the options have already gone.
    EXPECT_EQ(gui->GetScreen(qcGUI::kScreenMainMenu)->dialog_state, 14);
    // The failed save must not leave the options waiting: the flag is down again although the
    // screen was no longer the current one.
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
    // The labels are single-byte Latin-1: C7 is the C with cedilla and D1 the N with tilde. The
    // literal is split after C7 because a hex escape takes in all hex digits that follow, and the
    // A of AIS is one.
    EXPECT_EQ(names, (std::vector<std::string>{"ENGLISH", "DEUTSCH", "FRAN\xC7" "AIS", "ESPA\xD1" "OL", "ITALIANO"}));
    // Without a graphics device the selected language is answered at once.
    EXPECT_EQ(select->Run(nullptr, nullptr, nullptr), FcString("english"));
    // The selection is an index into the labels, and SelectedFile turns it into the name of the
    // text file: 1, DEUTSCH, gives "german".
    select->menu->selected = 1;
    EXPECT_EQ(select->SelectedFile(), FcString("german"));
    select->Destroy();
}

namespace {

// A controller with nothing behind it: it gives the player record a pad to point at, while the
// script writes the buttons into the record itself. It cannot be cloned, Clone answers null.
class tcLocalePad : public qiInputController {
public:
    FiObject* Clone() const override { return nullptr; }
};

// The pad of the menu's loop: down on the third update, A on the sixth.
struct sLocalePadScript {
    tcLocalePad pad;
    u32 updates = 0;
    // Borrowed from the locale screen. It must be set before Run, as the callback reads it without
    // a check.
    const qcOverlayMenu* menu = nullptr;
    std::vector<u32> seen;  // the selected row before each update
};

// The function Run calls for pad input on each update, with the script handed through as the
// untyped context. It fills the first record and leaves the others alone.
void ScriptedLocalePad(qsLocalPlayer* records, void* context)
{
    auto* script = static_cast<sLocalePadScript*>(context);
    ++script->updates;
    // Noted before the press is set, so a press on update 3 first shows in the fourth entry.
    script->seen.push_back(script->menu->selected);
    records[0].kind = qsLocalPlayer::kControllerBound;
    records[0].controller = &script->pad;
    // Cleared on each update, so a press lasts for exactly one of them and cannot move the
    // selection twice.
    records[0].yoke = qcYoke();
    if (script->updates == 3) {
        // changed together with pressed is a button that has just gone down; pressed alone would
        // be one being held.
        records[0].yoke.dpad_down.changed = 1;
        records[0].yoke.dpad_down.pressed = 1;
    } else if (script->updates == 6) {
        records[0].yoke.menu_a.changed = 1;
        records[0].yoke.menu_a.pressed = 1;
    }
}

} // namespace

// With a graphics device the menu draws until a choice: a black frame
// first, the menu each update, three black frames after; down then A
// chooses the second language.
TEST(LocaleSelect, WithADeviceTheMenuWaitsForAChoice)
{
    tcNavFonts fonts;
    qcLocaleSelect* select = qcLocaleSelect::Create();
    ASSERT_NE(select, nullptr);
    tcPrimitiveCapture device;
    SetApplicationGraphicsDevice(&device);
    sLocalePadScript script;
    // The script has to know the menu before Run, since its first update already reads the
    // selection.
    script.menu = select->menu;
    qsLocalPlayer records[4];
    const FcString chosen = select->Run(records, &ScriptedLocalePad, &script);
    // The capture device is a local of this test, so the application must let go of it before it
    // is destroyed.
    SetApplicationGraphicsDevice(nullptr);
    FlushGameFonts(GetGameFonts());
    // The records merely borrowed the script's pad, so their pointers are dropped before the
    // records themselves are destroyed.
    for (qsLocalPlayer& r : records) {
        r.controller = nullptr;
    }
    EXPECT_EQ(chosen, FcString("german")) << chosen.GetChars();
    EXPECT_EQ(script.updates, 6u);
    // Down on update 3 shows from the fourth entry on, and A on update 6 ends the loop, so there
    // is no seventh.
    EXPECT_EQ(script.seen, (std::vector<u32>{0, 0, 0, 1, 1, 1}));
    // One black frame, six of the menu and three black ones: ten in all, four of them black.
    EXPECT_EQ(select->frames_drawn, 1u + 6u + 3u);
    EXPECT_EQ(select->black_frames, 4u);
    EXPECT_GT(device.draws.size(), select->black_frames) << "the menu itself was never drawn";
    select->Destroy();
}

namespace {

u32 s_menuRuns = 0;
// Takes the place of the language menu in the start-up: it chooses German at once and counts how
// often it was asked.
FcString AskedForGerman(qcClientApp&)
{
    ++s_menuRuns;
    return FcString("german");
}

} // namespace

// The start-up asks for a language when the console has none and when its
// language's text cannot be read (missing or damaged, English's own too); a
// readable one is taken without asking. It ends with the reason only when no
// language's text can be read, or when no pad could ever answer the menu
// (then English is taken without asking, where it can be read).
TEST(LocaleSelect, TheStartUpAsksWhenTheLanguageHasNoReadableText)
{
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    // The settings, the language menu and the texts are shared by the process, so their state is
    // noted here and put back at the end. Whether a setting exists is kept apart from its value,
    // because Get answers an empty string for a setting that is not there.
    const bool hadLanguage = settings.Has("language");
    const bool hadRegion = settings.Has("region");
    const std::string language = settings.Get("language", "");
    const std::string region = settings.Get("region", "");
    const auto menu = qcClientApp::GetLanguageMenu();
    // auto without a reference makes this a copy, which survives the clearing of the registry in
    // each case.
    const auto texts = GetLocalisedStringRegistry().map;
    qcClientApp::SetLanguageMenu(&AskedForGerman);
    // Fixed for all the cases, so that the language is what varies.
    settings.Set("region", "world");
    struct sCase {
        const char* language;
        const char* english;  // null: no file
        const char* german;
        const char* french;
        bool pads;            // a pad is plugged in
        u32 asked;
        const char* start;    // the text of "menu_start" afterwards; null: the start-up ends
        const char* reason;   // what the ending says
    };
    // The same key with a different word in each language, so the text found after the start tells
    // which file was read.
    const char* en = "menu_start,Start\n";
    const char* de = "menu_start,Starten\n";
    const char* fr = "menu_start,Commencer\n";
    const sCase cases[] = {
        {"unset", en, de, fr, true, 1, "Starten", ""},
        {"french", en, de, nullptr, true, 1, "Starten", ""},
        {"french", en, de, "", true, 1, "Starten", ""},
        {"french", en, de, fr, true, 0, "Commencer", ""},
        // A disc without English: the menu, not the end.
        {"english", nullptr, de, fr, true, 1, "Starten", ""},
        {"english", "", de, fr, true, 1, "Starten", ""},
        // Nobody to ask: English, or the end with the reason.
        {"unset", en, de, fr, false, 0, "Start", ""},
        {"french", en, de, nullptr, false, 0, "Start", ""},
        {"english", nullptr, de, fr, false, 0, nullptr, "with no pads no other language can be chosen"},
        // Nothing to choose from.
        {"english", nullptr, nullptr, nullptr, true, 0, nullptr, "no language's text file can be read"},
        {"unset", "", "", nullptr, true, 0, nullptr, "no language's text file can be read"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.english == nullptr ? ", no English" : "") +
                     (c.french == nullptr ? ", no French" : "") + (c.pads ? ", a pad" : ", no pads"));
        ScratchFolder scratch("language-menu");
        // A null text writes no file, while an empty one writes a file of no bytes: the missing
        // and the unreadable file are separate cases.
        const std::pair<const char*, const char*> files[] = {
            {"text/english.csv", c.english}, {"text/german.csv", c.german}, {"text/french.csv", c.french}};
        for (const auto& [name, text] : files) {
            if (text != nullptr) {
                scratch.Write(name, reinterpret_cast<const u8*>(text), std::strlen(text));
            }
        }
        ScopedContentVolume content(scratch.Path());
        platform::ScriptedPadCalls pads;
        // Without the insert the scripted pads are still installed, but report no pad plugged in.
        if (c.pads) {
            pads.Insert(0, 0);
        }
        platform::SetPadCalls(&pads);
        settings.Set("language", c.language);
        s_menuRuns = 0;
        // Emptied so that a text left by the case before cannot answer the lookup below.
        GetLocalisedStringRegistry().map.Clear();
        qcClientApp* app = qcClientApp::Create();
        ASSERT_NE(app, nullptr);
        testing::internal::CaptureStderr();
        // The start-up succeeds exactly in the cases that name a start text.
        EXPECT_EQ(app->StartPreamble(), c.start != nullptr);
        // Ends the capture; what was printed is dropped, as the failure's reason is read from the
        // app instead.
        testing::internal::GetCapturedStderr();
        // The scripted pads are a local of this round, so they are taken out before it ends.
        platform::SetPadCalls(nullptr);
        EXPECT_EQ(s_menuRuns, c.asked);
        if (c.start != nullptr) {
            EXPECT_STREQ(GetLocalisedStringRegistry().Lookup(FcString("menu_start")).GetChars(), c.start);
        } else {
            EXPECT_NE(std::string(app->GetFailure().GetChars()).find(c.reason), std::string::npos)
                << app->GetFailure().GetChars();
        }
        app->Destroy();
    }
    qcClientApp::SetLanguageMenu(menu);
    GetLocalisedStringRegistry().map = texts;
    // Unset first and written back only where there was a value, so a setting that did not exist
    // before does not stay behind as an empty one.
    settings.Unset("language");
    settings.Unset("region");
    if (hadLanguage) {
        settings.Set("language", language);
    }
    if (hadRegion) {
        settings.Set("region", region);
    }
}

// A language file cut exactly at a line end reads as a whole file with
// fewer texts: the start-up names it with how many of the texts the other
// languages have (and the game's own tables name) it lacks, so that keys on
// the screens have their reason. The whole file is taken without a word.
TEST(LocaleSelect, TheStartUpNamesALanguageFileThatLacksTexts)
{
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    const bool hadLanguage = settings.Has("language");
    const std::string language = settings.Get("language", "");
    const auto texts = GetLocalisedStringRegistry().map;
    const std::string content = std::string(QV_BINARY_DIR) + "/content/text/";
    // Reads the bytes unchanged, so sizes and cut positions hold for the file as written. A file
    // that cannot be opened gives an empty string, which the assert below catches for English.
    auto read = [&](const char* name) {
        std::ifstream in(content + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string english = read("english.csv");
    ASSERT_FALSE(english.empty());
    // The first line end at or after the middle, plus one to keep the newline itself: in a file of
    // 100 bytes with a line end at 57, the first 58 bytes are kept.
    const size_t half = english.find('\n', english.size() / 2) + 1;
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"whole", english},
        {"half", english.substr(0, half)},
        {"its first line", english.substr(0, english.find('\n') + 1)},
    };
    settings.Set("language", "english");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch("language-cut");
        // The other languages are written whole, because what English lacks is measured against
        // their texts.
        for (const char* other : {"french.csv", "german.csv", "spanish.csv", "italian.csv"}) {
            const std::string file = read(other);
            scratch.Write(std::string("text/") + other, reinterpret_cast<const u8*>(file.data()), file.size());
        }
        scratch.Write("text/english.csv", reinterpret_cast<const u8*>(c.file.data()), c.file.size());
        ScopedContentVolume volume(scratch.Path());
        qcClientApp* app = qcClientApp::Create();
        ASSERT_NE(app, nullptr);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(app->StartPreamble());
        const std::string said = testing::internal::GetCapturedStderr();
        // How many texts the start-up really loaded, to check the warning's numbers against.
        const u32 kept = GetLocalisedStringRegistry().map.GetCount();
        unsigned missing = 0;
        unsigned wanted = 0;
        const size_t at = said.find("warning: text/english.csv: ");
        // The cut files are shorter, so the size is enough to tell the whole one, for which the
        // warning must not appear.
        if (c.file.size() == english.size()) {
            EXPECT_EQ(at, std::string::npos) << said;
        } else {
            ASSERT_NE(at, std::string::npos) << said;
            // Reads both numbers from where the warning begins; 2 means both were found.
            ASSERT_EQ(std::sscanf(said.c_str() + at, "warning: text/english.csv: %u of %u texts missing", &missing,
                                  &wanted),
                      2)
                << said;
            EXPECT_GT(missing, 0u);
            // The numbers have to add up: if 300 texts are wanted and 160 were loaded, the warning
            // must say 140 of 300.
            EXPECT_EQ(missing + kept, wanted) << said;
            EXPECT_NE(said.find("their keys will be shown in their place"), std::string::npos) << said;
        }
        app->Destroy();
    }
    // The registry now holds the texts of the last, cut file, so the saved ones go back for later
    // tests.
    GetLocalisedStringRegistry().map = texts;
    settings.Unset("language");
    if (hadLanguage) {
        settings.Set("language", language);
    }
}
