#pragma once

#include "core/CoreTypes.h"
#include "gui/qcGUI.h"

class qcClient;
class qcGUI;
struct qsPopupMenu;

// The pause menu's items and answers: B resumes.
namespace PauseMenu {
inline constexpr s32 kResume = 1;
inline constexpr s32 kOptions = 2;
inline constexpr s32 kMultiplayerOptions = 3;
inline constexpr s32 kRestart = 4;
inline constexpr s32 kExit = 5;
// The lobby's screen index: with it in the history the exit returns there.
inline constexpr u32 kLobbyScreen = qcGUI::kScreenLobby;
}  // namespace PauseMenu

// Shows (built anew) or hides the pause menu of the race player who paused:
// the options; in a network game the multiplayer options (not for a guest
// account), else restart; exit or return to the lobby. In split screen the
// title names the pausing player. Without a GUI the client's own race
// settings say whether this is a network game.
void BuildPauseMenu(u8 player, qsPopupMenu& popup, const qcClient& client, const qcGUI* gui, bool show);
// 0 nothing or hidden, 1 B (resume), else the accepted item's id.
s32 UpdatePauseMenu(qsPopupMenu& popup, qcClient& client);
