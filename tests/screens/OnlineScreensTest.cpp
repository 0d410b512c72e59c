// The online menu, the match search and the online error screen: what each
// asks of the online service, the hand-over records they fill, the wiring
// they reset, the boxes they show and where their answers lead.
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "gui/qcDisplayMaps.h"
#include "gui/qcMessageWidget.h"
#include "screens/base/qcClientWiring.h"
#include "screens/multiplayer/qcOnlineMatchScreen.h"
#include "screens/multiplayer/qcOnlineMenuScreen.h"
#include "screens/multiplayer/qcOnlineTrackRecordScreen.h"
#include "screens/multiplayer/qcRebootScreen.h"
#include "screens/multiplayer/qcSystemLinkScreen.h"
#include "tests/screens/NetworkScreensTestSupport.h"
#include "widgets/bars/qcFooterWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"
#include "widgets/qcOnlineTrackRecordWidget.h"

#include <functional>

namespace {

using OnlineMenu = NetworkScreensTest;
using OnlineMatch = NetworkScreensTest;
using RebootScreen = NetworkScreensTest;

template <typename T>
std::vector<u64> Items(const FcArray<T>& array)
{
    return std::vector<u64>(array.begin(), array.end());
}


class OnlineMenuWithPads : public NetworkScreensTest {
protected:
    void SetUp() override
    {
        NetworkScreensTest::SetUp();
        UsePads("0 insert 0\n0 insert 1\n0 insert 2\n");
        Step();
        ASSERT_NE(records[2].controller, nullptr);
        online.AddPlayer("A_VERY_LONG_HOLDER_NAME_OF_30CH", 0, 100);
        online.AddPlayer("GUEST", 1, 101, 1);
        menu = Show<qcOnlineMenuScreen>({1, 0, 12});
        ASSERT_NE(menu, nullptr);
        menu->OnEnter(gui->video_queue);
    }
    // Selects the entry added index-th and presses A on the record.
    int Press(u32 entry, u32 record)
    {
        menu->tape_widget->ScrollTo(entry);
        return menu->OnAccept(static_cast<int>(record), &records[record]);
    }
    qcOnlineMenuScreen* menu = nullptr;
};

TEST_F(OnlineMenuWithPads, EntriesAndHostingPublicAndPrivate)
{
    // Friend updates for the account holder only; five entries.
    EXPECT_EQ(online.friend_ports, (std::vector<u32>{0}));
    ASSERT_EQ(menu->tape_widget->GetCount(), 5u);
    const u32 icons[4] = {114, 112, 113, 64};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(menu->tape_widget->RingEntryFromNewest(4 - i)->icon, icons[i]);
    }
    EXPECT_STREQ(menu->tape_widget->RingEntryFromNewest(0)->picture.GetChars(), "gallery/thumbnails/gal_onlinerecords.fab");
    ASSERT_EQ(menu->widgets.count, 1u);
    EXPECT_EQ(menu->widgets[0], menu->tape_widget);

    const struct {
        u32 entry;
        u32 publicSlots;
    } cases[] = {{1, 8}, {2, 0}};
    for (const auto& c : cases) {
        online.registrations.clear();
        menu->OnEnter(gui->video_queue);
        Text("multi_registering_session", "Registering");
        EXPECT_EQ(Press(c.entry, 0), 0);
        ASSERT_EQ(online.registrations.size(), 1u);
        EXPECT_EQ(online.registrations[0].first, "A_VERY_LONG_HOLDER_N");
        EXPECT_EQ(online.registrations[0].second, (std::pair<u32, u32>{c.publicSlots, 8}));
        EXPECT_EQ(app->network_mode, qcClientApp::kModeHosting);
        EXPECT_EQ(gui->race_settings.online, 1);
        EXPECT_FALSE(gui->system_link);
        EXPECT_TRUE(menu->registering);
        ASSERT_EQ(menu->widgets.count, 1u);
        EXPECT_EQ(menu->widgets[0], menu->footer_widget);
        EXPECT_EQ(NarrowName(menu->footer_widget->text), "Registering");
        // A second host request is refused while the first waits.
        EXPECT_FALSE(menu->HostGame());
        EXPECT_FALSE(menu->HostPrivateGame());
        EXPECT_EQ(online.registrations.size(), 1u);
        menu->Update(0.01f, 1, 1.0f);
        EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenOnlineMenu);
        // Once registered: the join lists from the signed-in players, and
        // on to the multiplayer select screen.
        online.registered = true;
        menu->Update(0.01f, 1, 1.0f);
        EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenMultiplayerSelect);
        EXPECT_EQ(Items(qsScreenHandOver::sJoinPorts), (std::vector<u64>{0, 1}));
        EXPECT_EQ(Items(qsScreenHandOver::sJoinUserIds), (std::vector<u64>{100, 101}));
        EXPECT_EQ(Items(qsScreenHandOver::sJoinControllers), (std::vector<u64>{0, 1}));
        EXPECT_FALSE(qsScreenHandOver::sJoinListsApplied);
        online.registered = false;
        Show<qcOnlineMenuScreen>({1, 0, 12});
    }
}

TEST_F(OnlineMenuWithPads, OnlySignedInPortsGuestsAndBack)
{
    // Port 2 has nobody signed in: A errors, directions and B do nothing.
    EXPECT_EQ(Press(1, 2), 1);
    EXPECT_TRUE(online.registrations.empty());
    EXPECT_FALSE(menu->OnDirection(qcGUI::kLeft, 2, &records[2]));
    EXPECT_FALSE(menu->OnBack(2, &records[2]));
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenOnlineMenu);
    EXPECT_FALSE(menu->OnBack(0, nullptr));
    // A guest cannot open the friends menu; the holder can.
    EXPECT_EQ(Press(3, 1), 1);
    if (app->GetClient()->menus == nullptr) {
        app->GetClient()->menus = new qcInRaceMenus();
    }
    qsInGameMenuState& state = *app->GetClient()->menus->menu_state;
    EXPECT_TRUE(state.IsIdle());
    EXPECT_EQ(Press(3, 0), 0);
    EXPECT_FALSE(state.IsIdle());
    EXPECT_EQ(state.owner_port, 0);
    // The records entry keeps the port that chose it.
    EXPECT_EQ(Press(4, 1), 0);
    EXPECT_EQ(qsScreenHandOver::sRecordsPort, 1);
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenOnlineTrackRecord);
    // Once the menu has faded out the records screen shows that port's player.
    for (u32 i = 0; i < 200 && gui->current_screen != gui->GetScreen(qcGUI::kScreenOnlineTrackRecord); ++i) {
        Step();
    }
    auto* recordsScreen = dynamic_cast<qcOnlineTrackRecordScreen*>(gui->current_screen);
    ASSERT_NE(recordsScreen, nullptr);
    EXPECT_EQ(recordsScreen->online_records->controller_port, 1);
    // B: a registered session dropped, the local wiring, the logon screen
    // pushed (not popped back to).
    Show<qcOnlineMenuScreen>({1, 0, 12});
    menu->HostGame();
    online.registered = true;
    EXPECT_TRUE(menu->OnBack(1, &records[1]));
    EXPECT_EQ(online.unregisters, 1u);
    EXPECT_FALSE(menu->registering);
    EXPECT_EQ(app->network_mode, qcClientApp::kModeLocal);
    EXPECT_EQ(History(), (std::vector<u32>{1, 0, 12, 0}));
}

TEST_F(OnlineMenuWithPads, JoinAndPendingHostAndEntryResets)
{
    EXPECT_EQ(Press(0, 0), 0);
    EXPECT_EQ(app->network_mode, qcClientApp::kModeJoining);
    EXPECT_EQ(gui->race_settings.online, 1);
    EXPECT_FALSE(gui->system_link);
    EXPECT_EQ(qsScreenHandOver::sJoinPorts.count, 2u);
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenOnlineMatch);
    // Coming back with the joined wiring: local again on entry.
    Show<qcOnlineMenuScreen>({1, 0, 12});
    menu->OnEnter(gui->video_queue);
    EXPECT_EQ(app->network_mode, qcClientApp::kModeLocal);
    // The browser's request to host: registering straight away.
    qsScreenHandOver::sHostPending = true;
    menu->OnEnter(gui->video_queue);
    EXPECT_FALSE(qsScreenHandOver::sHostPending);
    EXPECT_TRUE(menu->registering);
    EXPECT_EQ(online.registrations.size(), 1u);
    EXPECT_EQ(menu->widgets[0], menu->footer_widget);
    // Joining while the footer shows gives up the registered session.
    online.registered = true;
    EXPECT_EQ(Press(0, 0), 0);
    EXPECT_EQ(online.unregisters, 1u);
    EXPECT_FALSE(menu->registering);
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenOnlineMatch);
}

// Another program holding the network's data port: neither joining nor
// hosting can wire its network. The console keeps a local client (without
// one no pad reaches the menus), registers nothing, stays on the menu and
// tells the player; the notice closed, the same choice goes on once the
// port is free.
TEST_F(OnlineMenuWithPads, AChoiceWhoseNetworkCannotBeSetUpKeepsTheLocalWiringAndTellsThePlayer)
{
    const struct {
        u32 entry;
        u32 mode;
    } cases[] = {{0, qcClientApp::kModeJoining}, {1, qcClientApp::kModeHosting}};
    for (const auto& c : cases) {
        Show<qcOnlineMenuScreen>({1, 0, 12});
        menu->OnEnter(gui->video_queue);
        auto holder = HoldDataPort();
        Press(c.entry, 0);
        EXPECT_EQ(app->network_mode, qcClientApp::kModeLocal) << c.mode;
        EXPECT_NE(app->GetClient(), nullptr) << c.mode;
        EXPECT_TRUE(online.registrations.empty()) << c.mode;
        EXPECT_FALSE(menu->registering) << c.mode;
        EXPECT_EQ(History(), (std::vector<u32>{1, 0, 12})) << c.mode;
        ASSERT_NE(gui->message_box, nullptr) << c.mode;
        EXPECT_EQ(menu->dialog_state, qcClientWiring::kDialogNoWiring);
        // The pad's A, as the GUI routes it, closes the notice.
        PressAThroughTheGUI();
        EXPECT_EQ(gui->message_box, nullptr) << c.mode;
        EXPECT_EQ(menu->dialog_state, 0) << c.mode;
        EXPECT_EQ(History(), (std::vector<u32>{1, 0, 12})) << c.mode;

        holder.reset();
        Press(c.entry, 0);
        EXPECT_EQ(app->network_mode, c.mode);
        EXPECT_EQ(gui->message_box, nullptr) << c.mode;
        online.registrations.clear();
        menu->registering = false;
    }
}

// The tapes filled on entry name their selected entry at once, not after a
// first press; an earlier visit's caption (the records entry's, left when
// the player went to the records) never stays over another entry.
TEST_F(OnlineMenuWithPads, EachNetworkTapeNamesItsSelectedEntryOnEntry)
{
    struct sCase {
        const char* name;
        std::function<qcTapeMenuWidget*()> enter;
    };
    const sCase cases[] = {
        {"system link",
         [&] {
             auto* screen = Show<qcSystemLinkScreen>({1, 10, 11});
             screen->menu->text = u"gui_gallery_online_record";
             screen->menu->sub_text = FcUnicodeString();
             screen->OnEnter(gui->video_queue);
             return screen->menu;
         }},
        {"online menu",
         [&] {
             auto* screen = Show<qcOnlineMenuScreen>({1, 0, 12});
             screen->tape_widget->ScrollTo(4);
             screen->OnEnter(gui->video_queue);
             return screen->tape_widget;
         }},
        {"online match",
         [&] {
             auto* screen = Show<qcOnlineMatchScreen>({1, 0, 12, 13});
             screen->tape_widget->text = u"gui_gallery_online_record";
             screen->tape_widget->sub_text = FcUnicodeString();
             screen->OnEnter(gui->video_queue);
             return screen->tape_widget;
         }},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        qcTapeMenuWidget* tape = c.enter();
        ASSERT_NE(tape, nullptr);
        const qsTapeMenuEntry* entry = tape->RingEntryFromNewest(tape->selected);
        ASSERT_NE(entry, nullptr);
        EXPECT_NE(tape->text.GetLength(), 0u);
        EXPECT_EQ(NarrowName(tape->text), NarrowName(entry->title));
        EXPECT_EQ(NarrowName(tape->sub_text), NarrowName(entry->sub_title));
    }
}

TEST_F(OnlineMatch, QuickMatchAndOptimatchRequests)
{
    auto* screen = Show<qcOnlineMatchScreen>({1, 0, 12, 13});
    ASSERT_NE(screen, nullptr);
    screen->OnEnter(gui->video_queue);
    EXPECT_EQ(screen->page, qcOnlineMatchScreen::kMainPage);
    ASSERT_EQ(screen->tape_widget->GetCount(), 2u);
    // Never a challenge strip among the choices; "any" first.
    ASSERT_GE(screen->track_choices.count, 2u);
    EXPECT_STREQ(screen->track_choices[0].GetChars(), "online_optimatch_any");
    for (const FcString& choice : screen->track_choices) {
        FcString lower = choice;
        lower.ToLower();
        EXPECT_EQ(std::strstr(lower.GetChars(), "strip"), nullptr) << choice.GetChars();
    }
    // Quick match: no criteria, auto join.
    qsScreenHandOver::sSearchRequest.match_skill = 1;
    screen->tape_widget->ScrollTo(0);
    EXPECT_EQ(screen->OnAccept(0, nullptr), 0);
    const qsSessionSearchRequest& request = qsScreenHandOver::sSearchRequest;
    EXPECT_TRUE(request.IsQuickMatch());
    EXPECT_EQ(request.auto_join, 1);
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenSessionBrowser);

    // Optimatch: skill 2, a track, players 3.
    Show<qcOnlineMatchScreen>({1, 0, 12, 13});
    screen->OnEnter(gui->video_queue);
    screen->tape_widget->ScrollTo(1);
    EXPECT_EQ(screen->OnAccept(0, nullptr), 0);
    EXPECT_EQ(screen->page, qcOnlineMatchScreen::kSettingsPage);
    ASSERT_EQ(screen->tape_widget->GetCount(), 4u);
    EXPECT_EQ(screen->tape_widget->selected, 0u);  // on "find"
    const struct {
        u32 entry;
        s32 page;
        int rights;
    } edits[] = {{0, qcOnlineMatchScreen::kEditSkill, 2},
                 {1, qcOnlineMatchScreen::kEditTrack, 2},
                 {2, qcOnlineMatchScreen::kEditPlayers, 3}};
    for (const auto& e : edits) {
        screen->tape_widget->ScrollTo(e.entry);
        EXPECT_EQ(screen->OnAccept(0, nullptr), 0);
        EXPECT_EQ(screen->page, e.page);
        for (int i = 0; i < e.rights; ++i) {
            EXPECT_FALSE(screen->OnDirection(qcGUI::kRight, 0, nullptr));
        }
        EXPECT_FALSE(screen->OnDirection(qcGUI::kUp, 0, nullptr));
        EXPECT_EQ(screen->OnAccept(0, nullptr), 1);  // A keeps it
        EXPECT_EQ(screen->page, qcOnlineMatchScreen::kSettingsPage);
    }
    EXPECT_EQ(screen->skill, 2u);
    EXPECT_EQ(screen->players, 3u);
    EXPECT_EQ(std::string(screen->PlayersText(true).GetChars()), "3+");
    EXPECT_EQ(std::string(screen->PlayersText(false).GetChars()), "3");
    const qsTrackDisplayInfo* track = screen->ChosenTrack();
    ASSERT_NE(track, nullptr);
    screen->tape_widget->ScrollTo(3);
    EXPECT_EQ(screen->OnAccept(0, nullptr), 0);
    EXPECT_EQ(request.match_skill, 1);
    EXPECT_EQ(request.skill, 2u);
    EXPECT_EQ(request.match_track, 1);
    EXPECT_EQ(request.track, track->track_number);
    EXPECT_EQ(request.match_players, 1);
    EXPECT_EQ(request.players, 3u);
    EXPECT_EQ(request.auto_join, 0);
    EXPECT_EQ(request.join_invitation, 0);

    // A choice no display record has any more: searched without a track.
    screen->track_choices[screen->track_choice] = FcString("gone_track");
    EXPECT_TRUE(screen->FindOptiMatch());
    EXPECT_EQ(request.match_track, 0);
}

TEST_F(OnlineMatch, EditsClampAndBRestores)
{
    auto* screen = Show<qcOnlineMatchScreen>({1, 0, 12, 13});
    screen->OnEnter(gui->video_queue);
    screen->ShowOptiMatchSettings();
    const struct {
        u32 entry;
        u32 qcOnlineMatchScreen::*value;
        u32 last;
    } cases[] = {{0, &qcOnlineMatchScreen::skill, 3},
                 {1, &qcOnlineMatchScreen::track_choice, screen->track_choices.count - 1},
                 {2, &qcOnlineMatchScreen::players, 7}};
    for (const auto& c : cases) {
        screen->tape_widget->ScrollTo(c.entry);
        screen->OnAccept(0, nullptr);
        for (int i = 0; i < 40; ++i) {
            screen->OnDirection(qcGUI::kRight, 0, nullptr);
        }
        EXPECT_EQ(screen->*c.value, c.last);
        screen->OnAccept(0, nullptr);
        screen->tape_widget->ScrollTo(c.entry);
        screen->OnAccept(0, nullptr);
        for (int i = 0; i < 60; ++i) {
            screen->OnDirection(qcGUI::kLeft, 0, nullptr);
        }
        EXPECT_EQ(screen->*c.value, 0u);
        // B puts back the value the entry was accepted with.
        EXPECT_TRUE(screen->OnBack(0, nullptr));
        EXPECT_EQ(screen->*c.value, c.last);
        EXPECT_EQ(screen->page, qcOnlineMatchScreen::kSettingsPage);
    }
    // B on the settings: the main page; B there pops.
    EXPECT_TRUE(screen->OnBack(0, nullptr));
    EXPECT_EQ(screen->page, qcOnlineMatchScreen::kMainPage);
    EXPECT_EQ(screen->tape_widget->GetCount(), 2u);
    EXPECT_TRUE(screen->OnBack(0, nullptr));
    EXPECT_EQ(History(), (std::vector<u32>{1, 0, 12}));
    // The values stay for the next visit.
    screen->OnEnter(gui->video_queue);
    EXPECT_EQ(screen->page, qcOnlineMatchScreen::kMainPage);
    EXPECT_EQ(screen->skill, 3u);
}

class RebootBoxes : public RebootScreen {
protected:
    qcRebootScreen* Enter(std::initializer_list<u32> history)
    {
        auto* screen = Show<qcRebootScreen>(history);
        gui->transition = qcGUI::kFadingIn;
        screen->OnEnter(gui->video_queue);
        return screen;
    }
};

TEST_F(RebootBoxes, TheBoxByTheError)
{
    Text("live_err_servers_too_busy", "Too busy");
    Text("live_err_message_waiting", "Message waiting");
    const struct {
        const char* error;
        bool remedy;
        bool systemLink;
        u32 kind;
        const char* first;
        const char* second;
        int dialog;
        const char* heading;
    } cases[] = {
        {"Needs an update", true, false, qcMessageWidget::kQuestion, "live_err_dashboard", "gui_cancel", 12,
         "multi_xbox_live"},
        {"Too busy", false, true, qcMessageWidget::kQuestion, "gui_continue", "gui_cancel", 12, "multi_system_link"},
        {"Lost the service", false, false, qcMessageWidget::kNotice, "gui_confirm", "", 4, "multi_xbox_live"},
        {"", false, false, qcMessageWidget::kNotice, "gui_confirm", "", 4, "multi_xbox_live"},
    };
    for (const auto& c : cases) {
        online.error = FcString(c.error);
        online.remedy = c.remedy;
        gui->system_link = c.systemLink;
        gui->SetMessageBox(nullptr);
        auto* screen = Enter({1, 0, 14});
        // Not before the first active frame.
        screen->Update(0.01f, qcGUI::kFadingIn, 0.5f);
        EXPECT_EQ(gui->message_box, nullptr);
        screen->Update(0.01f, qcGUI::kShown, 1.0f);
        ASSERT_NE(gui->message_box, nullptr);
        EXPECT_EQ(gui->message_box, screen->error_box);
        EXPECT_EQ(gui->message_box->p_screen, screen);
        EXPECT_EQ(gui->message_box->kind, c.kind);
        EXPECT_STREQ(gui->message_box->first_label.GetChars(), c.first);
        if (c.kind == qcMessageWidget::kQuestion) {
            EXPECT_STREQ(gui->message_box->second_label.GetChars(), c.second);
        }
        EXPECT_STREQ(gui->message_box->title.GetChars(), c.heading);
        EXPECT_EQ(screen->dialog_state, c.dialog);
        EXPECT_EQ(screen->servers_busy, std::string(c.error) == "Too busy");
        // Only once.
        qcMessageWidget* shown = gui->message_box;
        screen->Update(0.01f, qcGUI::kShown, 1.0f);
        EXPECT_EQ(gui->message_box, shown);
    }
    gui->SetMessageBox(nullptr);
}

TEST_F(RebootBoxes, ABoxNeverShownIsDestroyed)
{
    FiClass* boxes = qcMessageWidget::GetStaticClass();
    const u32 before = boxes->GetLiveInstances();
    auto* screen = Enter({1, 0, 14});
    EXPECT_EQ(boxes->GetLiveInstances(), before + 1);
    // A second entry replaces the unshown box; leaving drops it.
    screen->OnEnter(gui->video_queue);
    EXPECT_EQ(boxes->GetLiveInstances(), before + 1);
    screen->OnLeave(gui->video_queue);
    EXPECT_EQ(boxes->GetLiveInstances(), before);
    EXPECT_FALSE(screen->box_pending);
    screen->Update(0.01f, qcGUI::kShown, 1.0f);
    EXPECT_EQ(gui->message_box, nullptr);
    // A shown box belongs to the GUI: a later entry leaves it alone.
    screen->OnEnter(gui->video_queue);
    screen->Update(0.01f, qcGUI::kShown, 1.0f);
    ASSERT_NE(gui->message_box, nullptr);
    screen->OnEnter(gui->video_queue);
    EXPECT_EQ(boxes->GetLiveInstances(), before + 2);
    screen->OnLeave(gui->video_queue);
    EXPECT_EQ(boxes->GetLiveInstances(), before + 1);
    gui->SetMessageBox(nullptr);
    EXPECT_EQ(boxes->GetLiveInstances(), before);
}

TEST_F(RebootBoxes, TheWiringIsResetOnEntry)
{
    const struct {
        u32 mode;
        bool registered;
        u32 after;
        u32 unregisters;
    } cases[] = {{qcClientApp::kModeHosting, true, qcClientApp::kModeLocal, 1},
                 {qcClientApp::kModeJoining, false, qcClientApp::kModeJoining, 0},
                 {qcClientApp::kModeLocal, true, qcClientApp::kModeLocal, 1}};
    for (const auto& c : cases) {
        app->DestroyClient();
        app->network_mode = c.mode;
        ASSERT_TRUE(app->CreateClient());
        online.registered = c.registered;
        online.unregisters = 0;
        Enter({1, 0, 14});
        EXPECT_EQ(app->network_mode, c.after);
        EXPECT_NE(app->GetClient(), nullptr);
        EXPECT_EQ(online.unregisters, c.unregisters);
        gui->SetMessageBox(nullptr);
    }
}

TEST_F(RebootBoxes, WhereTheAnswersLead)
{
    Text("live_err_servers_too_busy", "Too busy");
    Text("live_err_message_waiting", "Message waiting");
    // A on the remedy asks the service to leave for it, which this
    // platform only tells; the player then goes on as after cancel (here
    // to the logon screen) rather than stay before an empty screen. A on
    // "too busy" pops.
    online.error = FcString("Update");
    online.remedy = true;
    s_link = true;
    gui->race_settings.online = 1;
    auto* screen = Enter({1, 0, 14});
    gui->race_settings.online = 1;
    screen->Update(0.01f, qcGUI::kShown, 1.0f);
    EXPECT_TRUE(screen->OnMessageBoxConfirm());
    EXPECT_EQ(online.resolves, (std::vector<bool>{true, false}));
    EXPECT_EQ(gui->message_box, nullptr);
    EXPECT_EQ(History(), (std::vector<u32>{1, 0, 14, 0}));
    online.error = FcString("Too busy");
    online.resolves.clear();
    screen = Enter({1, 0, 14});
    screen->Update(0.01f, qcGUI::kShown, 1.0f);
    EXPECT_TRUE(screen->OnMessageBoxConfirm());
    EXPECT_EQ(online.resolves, (std::vector<bool>{false}));
    EXPECT_EQ(History(), (std::vector<u32>{1, 0}));

    const struct {
        u8 network;
        bool systemLink;
        bool link;
        const char* error;
        bool loggedOn;
        u8 invitation;
        std::vector<u32> history;
        u8 networkAfter;
    } cases[] = {
        {0, false, true, "Lost", true, 0, {1, 14, 10}, 0},
        {1, true, false, "Lost", true, 0, {1, 14, 1}, 0},
        {1, false, true, "Lost", true, 0, {1, 14, 0}, 1},
        {1, false, true, "Message waiting", true, 0, {1, 14, 12}, 1},
        {1, false, true, "Message waiting", true, 1, {1, 14, 15}, 1},
        {1, false, true, "Message waiting", false, 0, {1, 14}, 1},
    };
    for (const auto& c : cases) {
        online.error = FcString(c.error);
        online.remedy = false;
        online.logged_on = c.loggedOn;
        online.players.count = 0;
        online.AddPlayer("HOLDER", 2, 9);
        qsScreenHandOver::sJoinPorts.count = 0;
        qsScreenHandOver::sSearchRequest.join_invitation = c.invitation;
        s_link = c.link;
        screen = Enter({1, 14});
        gui->race_settings.online = c.network;
        gui->system_link = c.systemLink;
        screen->Update(0.01f, qcGUI::kShown, 1.0f);
        EXPECT_TRUE(screen->OnMessageBoxDismiss());
        EXPECT_EQ(History(), c.history) << c.error;
        EXPECT_EQ(gui->race_settings.online, c.networkAfter);
        if (!c.link) {
            EXPECT_FALSE(gui->system_link);
        }
        EXPECT_EQ(gui->message_box, nullptr);
        EXPECT_EQ(online.error.GetLength(), 0u);
        EXPECT_EQ(qsScreenHandOver::sJoinPorts.count, c.invitation != 0 ? 1u : 0u);
    }
    // Presses on the screen itself do nothing.
    EXPECT_EQ(screen->OnAccept(0, nullptr), 1);
    EXPECT_FALSE(screen->OnBack(0, nullptr));
    EXPECT_FALSE(screen->OnDirection(qcGUI::kLeft, 0, nullptr));
}

}  // namespace
