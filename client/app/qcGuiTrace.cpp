#include "client/app/qcGuiTrace.h"

#include "client/app/qsClientLaunchOptions.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/menus/qsPopupMenu.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qsRaceResult.h"
#include "client/session/qsStandingsRow.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qcMessageWidget.h"
#include "gui/qcOverlayMenu.h"
#include "gui/qiScreen.h"
#include "platform/input/ScriptedPadCalls.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qsOnlinePlayerInfo.h"
#include "server/race/qsRecentPlayerRing.h"
#include "server/race/qsSessionSearchResult.h"
#include "server/race/qiPlayer.h"
#include "services/sound/FiSoundDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<std::string> s_notes;

// The overlay menu on top of the menu state's: the confirmation over the
// lists over the options.
const qcOverlayMenu* TopOverlayMenu(const qsInGameMenuState& state)
{
    switch (state.state) {
    case qsInGameMenuState::kConfirm:
        return state.confirm_menu;
    case qsInGameMenuState::kPlayersList:
    case qsInGameMenuState::kFriendsList:
    case qsInGameMenuState::kFeedbackList:
        return state.list_menu;
    case qsInGameMenuState::kOptions:
        return state.options_menu;
    default:
        return nullptr;
    }
}

// "menu item LABEL", with the player a selector shows after it.
std::string MenuItemLine(const qcOverlayMenu& menu)
{
    if (menu.selected >= menu.items.count) {
        return std::string();
    }
    const qsOverlayMenuItem& item = menu.items[menu.selected];
    std::string line = std::string("menu item ") + item.label.GetChars();
    if (item.kind == qsOverlayMenuItem::kPlayerList) {
        if (const qsOnlinePlayerInfo* entry = menu.GetSelectedListEntry(menu.selected)) {
            line += std::string(" ") + entry->name.GetChars();
        }
    } else if (item.kind == qsOverlayMenuItem::kRecentPlayers || item.kind == qsOverlayMenuItem::kRecentPlayer) {
        if (const qsRecentPlayer* player = menu.GetSelectedRecentPlayer(item.id)) {
            line += std::string(" ") + player->name.GetChars();
        }
    }
    return line;
}

// A friend of the port's account as its list shows it: a friend, a request
// it received, one it sent.
std::string FriendLine(u8 port, const qsOnlinePlayerInfo& entry)
{
    const char* state = (entry.flags & 0x80000000u) != 0   ? " request-received"
                        : (entry.flags & 0x40000000u) != 0 ? " request-sent"
                                                           : " friend";
    return "friend " + std::to_string(port) + " " + entry.name.GetChars() + state;
}

// A game invitation between the port's account and a friend, on a line of
// its own after the friend's: one received, one sent; empty when none.
std::string InvitationLine(u8 port, const qsOnlinePlayerInfo& entry)
{
    const char* state = (entry.flags & 0x08000000u) != 0   ? " invitation-received"
                        : (entry.flags & 0x04000000u) != 0 ? " invitation-sent"
                                                           : nullptr;
    return state != nullptr ? "friend " + std::to_string(port) + " " + entry.name.GetChars() + state : std::string();
}

} // namespace

void qcGuiTrace::Note(const std::string& text)
{
    if (qsClientLaunchOptions::Get().trace_gui) {
        s_notes.push_back(text);
    }
}

std::string qcGuiTrace::ScreenLine(s32 index)
{
    return "screen " + std::to_string(index);
}

std::string qcGuiTrace::ShownLine(s32 index)
{
    return "shown " + std::to_string(index);
}

void qcGuiTrace::Print(u64 frame, const std::string& text)
{
    const std::string line = "gui " + std::to_string(frame) + " " + text;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    platform::ScriptedPadCalls::ReportTraceLine(line);
}

void qcGuiTrace::Observe(const qcGUI& gui, u64 frame)
{
    if (gui.current_screen != m_screen) {
        m_screen = gui.current_screen;
        s32 index = -1;
        for (u32 i = 0; i < gui.screens.count; ++i) {
            if (gui.screens[i] == m_screen) {
                index = static_cast<s32>(i);
            }
        }
        if (m_screen != nullptr) {
            Print(frame, ScreenLine(index));
        }
        m_index = index;
        m_shown = false;
    }
    // The screen takes input once its fade-in is over: a script driving the
    // game from outside (keys through a window) presses nothing before it.
    const bool shown = m_screen != nullptr && gui.transition == qcGUI::kShown;
    if (shown && !m_shown) {
        Print(frame, ShownLine(m_index));
    }
    m_shown = shown;
    const qcGUIVideoQueue* videos = gui.video_queue;
    const FcString film = videos != nullptr && videos->movie != nullptr ? videos->playing_name : FcString();
    if (!(film == m_film)) {
        if (!m_film.IsEmpty()) {
            Print(frame, std::string("film end ") + m_film.GetChars());
        }
        if (!film.IsEmpty()) {
            Print(frame, std::string("film start ") + film.GetChars());
        }
        m_film = film;
    }
    if (gui.message_box != m_box || gui.message_boxes_set != m_boxesSet) {
        m_box = gui.message_box;
        m_boxesSet = gui.message_boxes_set;
        if (m_box != nullptr) {
            const s32 top = gui.GetTopScreen();
            const int state = gui.current_screen != nullptr ? gui.current_screen->dialog_state : 0;
            Print(frame, "box " + std::to_string(top) + " " + std::to_string(state) + " " + m_box->title.GetChars());
            // Its text on a line of its own: a script tells notices of one
            // title apart by it.
            std::string text;
            for (const FcString& line : m_box->lines) {
                text += (text.empty() ? "" : " ") + std::string(line.GetChars());
            }
            if (!text.empty()) {
                Print(frame, "box text " + text);
            }
        }
    }
    if (gui.sound_count != m_sounds) {
        m_sounds = gui.sound_count;
        Print(frame, "sound " + std::to_string(gui.last_sound));
    }
    // A session search's end and how many it found: a joining console's
    // script chooses from the browser's list once the search is over.
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        const bool searching = online->IsSessionSearchActive();
        if (m_searching && !searching) {
            const FcArray<qsSessionSearchResult>* found = online->GetSessionSearchResults();
            Print(frame, "sessions found " + std::to_string(found != nullptr ? found->count : 0));
        }
        m_searching = searching;
    }
    for (const std::string& note : s_notes) {
        Print(frame, note);
    }
    s_notes.clear();
}

void qcGuiTrace::ObserveRace(const qcClient& client, u64 frame)
{
    if (client.state != m_clientState) {
        m_clientState = client.state;
        Print(frame, "race state " + std::to_string(client.state));
    }
    // The session's players as they join and leave, and how many are
    // ready for the next race (in the lobby screen, not still choosing):
    // what a hosting console's script waits for before it starts the race.
    u32 players = 0;
    u32 ready = 0;
    u32 watching = 0;
    for (u32 slot = 0; slot < qcClient::kPlayerSlots; ++slot) {
        if (const qcClientPlayer* player = client.GetPlayer(slot)) {
            players += 1;
            ready += player->state == qiPlayer::kStateReady ? 1 : 0;
            watching += qiPlayer::TakesPart(player->state) ? 0 : 1;
        }
    }
    if (players != m_players || ready != m_ready) {
        m_players = players;
        m_ready = ready;
        Print(frame, "race players " + std::to_string(players) + " ready " + std::to_string(ready));
    }
    // During a race, how many of the session's players watch it (retired,
    // or left for the lobby): all that another console shows of a player
    // who leaves before the results.
    const bool racing = client.state == qcClient::kStateRacing || client.state == qcClient::kStateFinished;
    if (racing && watching != m_watching) {
        m_watching = watching;
        Print(frame, "race watching " + std::to_string(watching));
    } else if (!racing) {
        m_watching = 0;
    }
    // The standings board's rows as each is fully shown, with the texts it
    // draws: "race board PLACE NAME ( BEST ) TIME".
    if (client.state == qcClient::kStateFinished) {
        const qsRaceResult* rows[qcClient::kPlayerSlots] = {};
        const u32 n = client.OrderStandings(rows);
        const u32 shown = std::min(n, client.revealed_count - 1);
        float time = 0.0f;
        for (u32 i = 0; i < shown; ++i) {
            const qsStandingsRow row = qsStandingsRow::Make(*rows[i], i + 1, 1.0f, time, client.winner_time,
                                                            client.GetStandingsName(*rows[i]), qsBoardScreen(), 0.0f);
            if (i >= m_boardRows) {
                Print(frame, std::string("race board ") + row.place.GetChars() + " " + row.name.GetChars() + " " +
                                 row.best.GetChars() + " " + row.time.GetChars());
            }
        }
        m_boardRows = std::max(m_boardRows, shown);
    } else {
        m_boardRows = 0;
    }
    // A script waits for laps rather than counting frames.
    const qcClientPlayer* first = client.local_players[0].player;
    if (first != nullptr && first->lap_data.lap_count != m_lap) {
        const s32 lap = first->lap_data.lap_count;
        m_lap = lap;
        char text[48];
        std::snprintf(text, sizeof text, "race lap %d %.3f", static_cast<int>(lap), first->lap_data.last_lap_time);
        Print(frame, text);
    }
    // The online statistics' step after a race (3: written, or nothing to
    // write): the records read later show what was written.
    if (client.stats_state != m_stats) {
        m_stats = client.stats_state;
        Print(frame, "race stats " + std::to_string(m_stats));
    }
    if (client.paused != m_paused) {
        m_paused = client.paused;
        Print(frame, m_paused ? "race pause " + std::to_string(client.pausing_player) : std::string("race resume"));
    }
    if (const qcInRaceMenus* menus = client.menus) {
        const u32 state = menus->menu_state != nullptr ? menus->menu_state->state : qsInGameMenuState::kIdle;
        if (state != m_menuState) {
            m_menuState = state;
            Print(frame, "race menu " + std::to_string(state));
        }
        // The notice's kind as it shows (2 a friend request, 4 a game
        // invitation): a script opens the friends list on it.
        const qsInGameMenuState* menuState = menus->menu_state;
        const u32 notice =
            menuState != nullptr && state == qsInGameMenuState::kNotice ? menuState->notice_kind : 0;
        if (notice != m_notice) {
            m_notice = notice;
            if (notice != 0) {
                Print(frame, "race notice " + std::to_string(notice));
            }
        }
        // The online service's refusal as it shows (the manager's refused
        // call).
        const u32 refused = menuState != nullptr ? menuState->refused_call : 0;
        if (refused != m_refused) {
            m_refused = refused;
            if (refused != 0) {
                Print(frame, "race refused " + std::to_string(refused));
            }
        }
        const bool confirm = menus->IsConfirmShown();
        if (confirm != m_confirm) {
            m_confirm = confirm;
            Print(frame, confirm ? "race confirm" : "race confirm closed");
        }
        if (menus->post_race_open != m_postRace) {
            m_postRace = menus->post_race_open;
            Print(frame, m_postRace != 0 ? "race post-race menu" : "race post-race menu closed");
            // What the menu offers (a network race offers only the exit),
            // one line an item with its id.
            const qcOverlayMenu* menu = menus->post_race_menu != nullptr ? menus->post_race_menu->menu : nullptr;
            for (u32 i = 0; m_postRace != 0 && menu != nullptr && i < menu->items.count; ++i) {
                const qsOverlayMenuItem& item = menu->items[i];
                Print(frame, "race post-race item " + std::to_string(item.id) + " " + item.label.GetChars());
            }
            // The watchers again at the next look: a script that opens the
            // menu and then waits for another console's player to leave the
            // race sees it even when it left before.
            if (m_postRace != 0) {
                m_watching = ~0u;
            }
        }
        const u8 replayMenu = menus->replay_save_open | menus->replay_exit_open;
        if (replayMenu != m_replayMenu) {
            m_replayMenu = replayMenu;
            Print(frame, m_replayMenu != 0 ? "race replay menu" : "race replay menu closed");
        }
    }
    // The overlay menus' chosen item and the signed-in account's friends:
    // what a script walks the online lists by.
    const qcOverlayMenu* top = client.menus != nullptr && client.menus->menu_state != nullptr
                                   ? TopOverlayMenu(*client.menus->menu_state)
                                   : nullptr;
    // Each overlay menu that opens tells the friends again: a script waits
    // for them there, whenever they came.
    if (top != m_topMenu) {
        m_topMenu = top;
        m_friends.clear();
    }
    const std::string item = top != nullptr ? MenuItemLine(*top) : std::string();
    if (item != m_menuItem) {
        m_menuItem = item;
        if (!item.empty()) {
            Print(frame, item);
        }
    }
    // The menu state keeps each port's list as the service reports it.
    if (client.menus != nullptr && client.menus->menu_state != nullptr) {
        std::vector<std::string> lines;
        for (u8 port = 0; port < qsInGameMenuState::kPorts; ++port) {
            for (const qsOnlinePlayerInfo& entry : client.menus->menu_state->port_entries[port].friend_list) {
                lines.push_back(FriendLine(port, entry));
                const std::string invitation = InvitationLine(port, entry);
                if (!invitation.empty()) {
                    lines.push_back(invitation);
                }
                // Whether the friend plays in this console's session, as
                // the friends list judges it when it offers an invitation.
                qiClientOnlineManager* online = GetClientOnlineManager();
                if (online != nullptr && (entry.flags & 0xC0000000u) == 0) {
                    lines.push_back("friend " + std::to_string(port) + " " + entry.name.GetChars() +
                                    (online->IsCurrentSessionOf(&entry) ? " in-this-session" : " outside-this-session"));
                }
            }
        }
        std::string all;
        for (const std::string& line : lines) {
            all += line + "\n";
        }
        if (all != m_friends) {
            m_friends = all;
            for (const std::string& line : lines) {
                Print(frame, line);
            }
        }
    }
    if (FiSoundDevice* sound = GetSoundDevice()) {
        for (u32 i = 0; i < kVolumes; ++i) {
            const float level = sound->GetVolume(i);
            // The first look only learns the levels.
            if (m_volumes[i] >= 0.0f && std::abs(level - m_volumes[i]) > 0.001f) {
                char text[48];
                std::snprintf(text, sizeof text, "volume %u %.2f", static_cast<unsigned>(i), level);
                Print(frame, text);
            }
            m_volumes[i] = level;
        }
    }
}
