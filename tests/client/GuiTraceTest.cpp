// The GUI trace's lines that a script driving the game from outside waits
// on: a screen entered, and the end of its fade-in, once per entry; in a
// race the post-race menu and the players who watch; the online notice and
// the friends' invitations.
#include "QuietServerConnection.h"

#include "client/app/qcGuiTrace.h"
#include "client/menus/PostRaceMenus.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/menus/qsPopupMenu.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "gui/qcGUI.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qiPlayer.h"
#include "server/race/qsOnlinePlayerInfo.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <string>

TEST(GuiTrace, TellsOnceWhenEachEntryOfAScreenTakesInput)
{
    qcGUI gui;
    ASSERT_NE(gui.screens[qcGUI::kScreenMainMenu], nullptr);
    qcGuiTrace trace;
    struct sFrame {
        u32 screen;
        u32 transition;
    };
    // Entered, faded in over two frames, shown for two, faded out and in
    // again (the same screen shown anew), then another screen shown at once.
    const sFrame frames[] = {
        {qcGUI::kScreenMainMenu, qcGUI::kFadingIn}, {qcGUI::kScreenMainMenu, qcGUI::kFadingIn},
        {qcGUI::kScreenMainMenu, qcGUI::kShown},    {qcGUI::kScreenMainMenu, qcGUI::kShown},
        {qcGUI::kScreenMainMenu, qcGUI::kFadingOut}, {qcGUI::kScreenMainMenu, qcGUI::kFadingIn},
        {qcGUI::kScreenMainMenu, qcGUI::kShown},    {qcGUI::kScreenGallery, qcGUI::kShown},
    };
    testing::internal::CaptureStdout();
    u64 number = 0;
    for (const sFrame& frame : frames) {
        gui.current_screen = gui.screens[frame.screen];
        gui.transition = frame.transition;
        trace.Observe(gui, number++);
    }
    const std::string lines = testing::internal::GetCapturedStdout();
    gui.current_screen = nullptr;
    EXPECT_EQ(lines, "gui 0 screen 1\ngui 2 shown 1\ngui 6 shown 1\ngui 7 screen 19\ngui 7 shown 19\n");
}

// In a race: the post-race menu's items as it opens, and how many of the
// session's players watch the race (retired, or gone to the lobby), told
// again once the menu is open so that a script that opens it and then waits
// for another console's player to leave sees one who left before.
TEST(GuiTrace, ThePostRaceMenusItemsAndThePlayersWhoWatchTheRace)
{
    qcClient* client = qcClient::Create();
    tQuietServerConnection server;
    client->server = &server;
    client->Start(nullptr);
    client->ConnectToServer(0);
    qsPlayerInfo info;
    info.name = "Pilot";
    client->PlayerAdded(1, 0, 2, 0, info, 0, qiPlayer::kStateRacing);
    client->PlayerAdded(2, 0, 3, 0, info, 0, qiPlayer::kStateRacing);
    ASSERT_NE(client->GetPlayer(3), nullptr);
    // The client frees the menus it holds.
    if (client->menus == nullptr) {
        client->menus = new (std::nothrow) qcInRaceMenus();
    }
    ASSERT_NE(client->menus, nullptr);
    ASSERT_NE(client->menus->post_race_menu, nullptr);
    client->state = qcClient::kStateFinished;
    qcGuiTrace trace;
    testing::internal::CaptureStdout();
    trace.ObserveRace(*client, 0);
    client->GetPlayer(3)->state = qiPlayer::kStateSpectator;
    trace.ObserveRace(*client, 1);
    trace.ObserveRace(*client, 2);
    // A network race's menu: the exit alone.
    BuildPostRaceMenu(*client->menus->post_race_menu, true, true);
    client->menus->post_race_open = 1;
    trace.ObserveRace(*client, 3);
    trace.ObserveRace(*client, 4);
    // Out of the race nobody is counted.
    client->state = qcClient::kStateLobby;
    client->GetPlayer(2)->state = qiPlayer::kStateLobby;
    trace.ObserveRace(*client, 5);
    std::istringstream printed(testing::internal::GetCapturedStdout());
    std::string kept;
    for (std::string line; std::getline(printed, line);) {
        if (line.find(" race watching ") != std::string::npos || line.find(" race post-race ") != std::string::npos) {
            kept += line + "\n";
        }
    }
    EXPECT_EQ(kept, "gui 1 race watching 1\ngui 3 race post-race menu\ngui 3 race post-race item 0 " +
                        std::string(PopupMenuText("paused_exit").GetChars()) + "\ngui 4 race watching 1\n");
    client->server = nullptr;
    client->Stop();
    client->Destroy();
}

// The online notice as it shows (its kind once, however long it shows), the
// service's refusal as it shows, and a friend's game invitation, received or
// sent, on a line of its own after the friend's: what a script opens the
// friends list on.
TEST(GuiTrace, TheNoticeAndTheFriendsInvitations)
{
    qcClient* client = qcClient::Create();
    client->Start(nullptr);
    if (client->menus == nullptr) {
        client->menus = new (std::nothrow) qcInRaceMenus();
    }
    ASSERT_NE(client->menus, nullptr);
    qsInGameMenuState* state = client->menus->menu_state;
    ASSERT_NE(state, nullptr);
    struct sFriend {
        const char* name;
        u32 flags;
    };
    const sFriend friends[] = {{"Ann", 0x13u}, {"Ben", 0x08000003u}, {"Cid", 0x04000003u}, {"Dot", 0x80000000u}};
    for (const sFriend& entry : friends) {
        qsOnlinePlayerInfo info;
        info.name = entry.name;
        info.user_id = entry.flags;
        info.flags = entry.flags;
        state->port_entries[1].friend_list.Add(info);
    }
    qcGuiTrace trace;
    testing::internal::CaptureStdout();
    trace.ObserveRace(*client, 0);
    // A game invitation's notice over two frames, gone, then a friend
    // request's.
    state->notice_kind = qsInGameMenuState::kNoticeGameInvite;
    state->state = qsInGameMenuState::kNotice;
    trace.ObserveRace(*client, 1);
    // The service's refusal of an invitation, shown over it.
    state->refused_call = qiClientOnlineManager::kRefusedInvite;
    trace.ObserveRace(*client, 2);
    state->refused_call = 0;
    state->state = qsInGameMenuState::kIdle;
    trace.ObserveRace(*client, 3);
    state->notice_kind = qsInGameMenuState::kNoticeFriendRequest;
    state->state = qsInGameMenuState::kNotice;
    trace.ObserveRace(*client, 4);
    state->state = qsInGameMenuState::kIdle;
    std::istringstream printed(testing::internal::GetCapturedStdout());
    std::string kept;
    for (std::string line; std::getline(printed, line);) {
        // Whether a friend plays in this session is the online service's
        // to say: left out.
        const bool friendLine = line.find(" friend ") != std::string::npos &&
                                line.find("-this-session") == std::string::npos;
        if (friendLine || line.find(" race notice ") != std::string::npos ||
            line.find(" race refused ") != std::string::npos) {
            kept += line + "\n";
        }
    }
    EXPECT_EQ(kept, "gui 0 friend 1 Ann friend\n"
                    "gui 0 friend 1 Ben friend\n"
                    "gui 0 friend 1 Ben invitation-received\n"
                    "gui 0 friend 1 Cid friend\n"
                    "gui 0 friend 1 Cid invitation-sent\n"
                    "gui 0 friend 1 Dot request-received\n"
                    "gui 1 race notice 4\n"
                    "gui 2 race refused 4\n"
                    "gui 4 race notice 2\n");
    client->Stop();
    client->Destroy();
}
