// After the finish: the post-race menu that the players open with A or
// START, and the online statistics of the signed-in players who finished.
#include "client/session/qcClient.h"

#include "blades/qcBladeProxy.h"
#include "client/input/qiInputController.h"
#include "client/menus/PostRaceMenus.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsPopupMenu.h"
#include "client/replay/qcRaceReplay.h"
#include "client/session/qcClientPlayer.h"
#include "gui/FrontEndTrackTable.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qiPlayer.h"
#include "server/race/qiServerConnection.h"
#include "services/input/FiInputController.h"

#include <cstdio>

namespace {

// A best lap a leaderboard takes: above 0 and below 12000 s.
constexpr float kLapLimit = 12000.0f;
constexpr u32 kBestRating = 2147483647u;
constexpr float kSpeedLimit = 10000.0f;

bool Merge(float& stored, float value, bool smaller)
{
    const bool better = smaller ? value < stored : value > stored;
    if (stored == 0.0f || better) {
        stored = value;
        return true;
    }
    return false;
}

// The player's 8-byte online id as the service's user id (little-endian).
u64 UserIdOf(const qcClientPlayer& player)
{
    u64 id = 0;
    for (u32 b = 0; b < 8; ++b) {
        id |= static_cast<u64>(player.profile.online_id[b]) << (8 * b);
    }
    return id;
}

}  // namespace

void qcClient::BeginOnlineStats()
{
    stats_rows.count = 0;
    stats_players.count = 0;
    qiClientOnlineManager* online = GetClientOnlineManager();
    u32 track = 0;
    // A track with no record tables has no leaderboard: no row is written
    // for it (it would count as board 0). A generated road writes to the
    // board of the track whose road it is, as the records screen reads it.
    const bool listed = FrontEndTrackTable::Get().FindRecordTables(track_name, track);
    const FcArray<qsOnlinePlayerInfo>* signedIn = online != nullptr ? online->GetLoggedOnPlayers() : nullptr;
    // A network race's results can reach this console a frame or two ahead
    // of its own pilot's last lap: until that lap is counted the work waits
    // (state 0, asked again next frame) rather than ending with no row.
    bool lapPending = false;
    for (u8 p = 0; p < kPlayerSlots && listed && signedIn != nullptr; ++p) {
        const qcClientPlayer* player = players[p];
        if (player == nullptr || finished[p] == 0) {
            continue;
        }
        const s32 laps = player->lap_data.lap_count;
        for (u32 i = 0; i < signedIn->count; ++i) {
            if ((*signedIn)[i].user_id == 0 || (*signedIn)[i].user_id != UserIdOf(*player)) {
                continue;
            }
            if (laps != static_cast<s32>(lap_count)) {
                lapPending = lapPending || laps < static_cast<s32>(lap_count);
                continue;
            }
            qsLeaderboardRow row;
            row.player = (*signedIn)[i];
            row.leaderboard = track + 1;
            row.lap_time = 0.0f;
            row.top_speed = 0.0f;
            stats_rows.Add(row);
            stats_players.Add(p);
        }
    }
    if (lapPending) {
        stats_rows.count = 0;
        stats_players.count = 0;
        return;
    }
    if (stats_rows.count == 0) {
        stats_state = 3;
        return;
    }
    if (online->ReadStats(&stats_rows)) {
        stats_state = 1;
    }
}

void qcClient::WriteOnlineStats()
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    FcArray<qsLeaderboardRow> kept;
    for (u32 i = 0; i < stats_rows.count && i < stats_players.count; ++i) {
        qsLeaderboardRow row = stats_rows[i];
        const qcClientPlayer* player = GetPlayer(stats_players[i]);
        if (player == nullptr) {
            continue;
        }
        const float lap = player->lap_data.best_lap_time;
        if (lap > 0.0f && lap < kLapLimit) {
            Merge(row.lap_time, lap, true);
        }
        const float speed = player->proxy != nullptr ? player->proxy->top_speed : 0.0f;
        if (speed >= 0.0f && speed < kSpeedLimit) {
            Merge(row.top_speed, speed, false);
        }
        // Without a valid best lap the row would carry the best rating of
        // the board: it is not written.
        if (row.lap_time > 0.0f && row.lap_time < kLapLimit) {
            // The board ranks by rating: the faster the best lap (in
            // hundredths, truncated), the higher.
            row.reserved2 = kBestRating - static_cast<u32>(row.lap_time * 100.0f);
            kept.Add(row);
        }
    }
    stats_rows = kept;
    stats_state = online != nullptr && stats_rows.count != 0 && online->WriteStats(&stats_rows) ? 2 : 3;
}

void qcClient::HandlePostRaceInput()
{
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        u32 value = 0;
        if (stats_state == 1 && online->GetStatsTaskState(qiClientOnlineManager::kReadTask, &value) != 0) {
            WriteOnlineStats();
        } else if (stats_state == 2 &&
                   online->GetStatsTaskState(qiClientOnlineManager::kWriteTask, &value) != 0) {
            stats_state = 3;
        }
    }
    if (menus == nullptr || menus->post_race_menu == nullptr) {
        return;
    }
    qsPopupMenu& popup = *menus->post_race_menu;
    const bool busy = IsStatsBusy();
    const u8 wasOpen = menus->post_race_open;
    if (wasOpen != 0 && !busy) {
        switch (UpdatePostRaceMenu(popup, *this)) {
        case PostRaceMenus::kWatchReplay:
            // The host's own end of the race is not asked for again.
            if (server != nullptr && !end_sent) {
                end_sent = true;
                server->EndRace(own_connection);
            }
            menus->post_race_open = 0;
            break;
        case PostRaceMenus::kSave: {
            const FcString file = FcString("attract/") + track_name + ".fab";
            if (!qcRaceReplay::SaveToFile(recording, file.GetChars())) {
                std::fprintf(stderr, "the attract recording \"%s\" could not be written\n", file.GetChars());
            }
            menus->save_after_confirm = true;
            OpenQuitConfirm(popup.value1, "ingame_no_return");
            break;
        }
        case PostRaceMenus::kExit:
            menus->save_after_confirm = false;
            OpenQuitConfirm(popup.value1, "ingame_no_return");
            break;
        case PostRaceMenus::kBack:
            menus->post_race_open = 0;
            if (replay_panel.keep_minimised == 0) {
                replay_panel.minimised = 0;
            }
            replay_panel.keep_minimised = 1;
            // Back on the panel, play is the control under the thumb.
            replay_panel.RequestReplayOverlayMode(qsReplayOverlay::kPlayPause, ReplayPanelContext());
            break;
        default:
            break;
        }
    }
    s32 opener = -1;
    if (wasOpen == 0 && !busy) {
        for (u32 k = 0; k < kLocalSlots; ++k) {
            const qsLocalPlayer& slot = local_players[k];
            if (slot.player != nullptr && slot.player->state != qiPlayer::kStateSpectator &&
                (qcYoke::IsPositivePressEdge(slot.yoke.menu_a) || qcYoke::IsPositivePressEdge(slot.yoke.menu_start))) {
                opener = static_cast<s32>(k);
            }
        }
        if (opener >= 0) {
            menus->post_race_open = 1;
        }
    }
    if (menus->post_race_open == wasOpen) {
        return;
    }
    BuildPostRaceMenu(popup, menus->post_race_open != 0, IsNetworkGame());
    if (opener >= 0) {
        const qsLocalPlayer& slot = local_players[opener];
        popup.value1 = static_cast<u8>(opener);
        pausing_player = slot.player->pid;
        replay_menu_port = slot.controller != nullptr && slot.controller->device != nullptr
                               ? static_cast<s32>(slot.controller->device->GetPort())
                               : -1;
    }
}
