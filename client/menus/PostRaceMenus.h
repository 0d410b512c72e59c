#pragma once

#include "core/CoreTypes.h"

class qcClient;
struct qsPopupMenu;

// The popups after the finish and during replays, and the quit
// confirmation that guards every way out of a race. Each builder is called
// when the popup's visibility changes; each update every frame while it
// shows, answering a small code the client acts on.
namespace PostRaceMenus {
// Post-race answers.
inline constexpr s32 kWatchReplay = 1;
inline constexpr s32 kSave = 2;
inline constexpr s32 kBack = 3;
inline constexpr s32 kExit = 4;
// Replay-save answers.
inline constexpr s32 kReplaySave = 1;
inline constexpr s32 kReplayBack = 2;
inline constexpr s32 kReplayExit = 3;
// Replay-exit answers.
inline constexpr s32 kExitMenuBack = 1;
inline constexpr s32 kExitMenuExit = 2;
// Quit confirmation answers.
inline constexpr s32 kConfirmNo = 1;
inline constexpr s32 kConfirmYes = 2;
// The warning that the German text wraps.
inline constexpr const char* kNoReplaySaveKey = "ingame_no_replay_save";
// The wrap width's margin inside the title-safe width.
inline constexpr s32 kWrapMargin = 120;
}  // namespace PostRaceMenus

// Show: visible, a new menu (watch the replay, save, exit; exit only: the
// exit alone). Hide: invisible, the menu kept.
void BuildPostRaceMenu(qsPopupMenu& popup, bool show, bool exitOnly);
// Driven by the owner (value1) with a fixed step of one second, so that it
// shows fully faded in at once.
s32 UpdatePostRaceMenu(qsPopupMenu& popup, qcClient& client);
// Show: the menu made or emptied, then save and exit.
void BuildReplaySaveMenu(bool show, qsPopupMenu& popup);
s32 UpdateReplaySaveMenu(qsPopupMenu& popup, qcClient& client);
// Show: the menu made once (small font), its selection reset.
void BuildReplayExitMenu(bool show, qsPopupMenu& popup);
s32 UpdateReplayExitMenu(qsPopupMenu& popup, qcClient& client);
// Show: visible; a menu made only when none exists (a second show keeps the
// first warning): the warning's lines, then no before yes, the selection on
// no. Hide: the menu destroyed.
void BuildQuitConfirmMenu(bool show, qsPopupMenu& popup, const qcClient& client, const char* warningKey);
s32 UpdateConfirmMenu(qsPopupMenu& popup, qcClient& client);
// The wrap width of a warning: the title-safe width less the margin for
// the German "ingame_no_replay_save" with an application, else 0 (one
// line).
u32 QuitWarningWrapWidth(const qcClient& client, const char* warningKey);
