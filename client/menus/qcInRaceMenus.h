#pragma once

#include "core/CoreTypes.h"

class qcClient;
struct qsInGameMenuState;
struct qsPopupMenu;

// The in-race menus of one client session: the popups drawn over the race
// picture (pause, post-race, replay save, replay exit and the are-you-sure
// popup) and the in-race menu state. The session makes them with its HUD
// art, builds and updates them from its pause handling and its frame, and
// acts on the answers they give.
class qcInRaceMenus {
public:
    // The pause menu's answers (B resumes) and the are-you-sure popup's.
    static constexpr s32 kPauseResume = 1;
    static constexpr s32 kPauseRestart = 4;
    static constexpr s32 kPauseExit = 5;
    static constexpr s32 kConfirmNo = 1;
    static constexpr s32 kConfirmYes = 2;

    // The five popups, each closed and cleared; a popup that memory could
    // not be found for stays null, and every call below does without it.
    qcInRaceMenus();
    ~qcInRaceMenus();
    qcInRaceMenus(const qcInRaceMenus&) = delete;
    qcInRaceMenus& operator=(const qcInRaceMenus&) = delete;

    // Shows (built anew for the session's local player whose player id it
    // is) or hides the pause menu: resume, restart (not in a network game)
    // and exit; in split screen the title names whose menu it is.
    void BuildPauseMenu(const qcClient& client, u8 player, bool show);
    // 0 nothing or hidden, kPauseResume for B, else the chosen item's id.
    s32 UpdatePauseMenu(qcClient& client);
    // Opens the are-you-sure popup for the local player owner, with the
    // warning's lines above no and yes; the selection starts on the first
    // answer.
    void BuildQuitConfirmMenu(const char* warningKey, u8 owner);
    // 0 nothing or hidden, kConfirmNo (B too) or kConfirmYes.
    s32 UpdateConfirmMenu(qcClient& client);
    bool IsConfirmShown() const;
    // Whether a menu that dims the picture is open: the post-race, replay
    // save or replay exit menu, or the are-you-sure popup.
    bool IsAnyOpen() const;
    // The post-race menu is built (the standings wait under it).
    bool IsPostRaceOpen() const;
    // Closes the pause menu and the popup.
    void CloseAll();
    void ClosePause();
    void CloseConfirm();
    // Draws the popup when shown, else the pause menu when shown.
    void Draw() const;

    qsPopupMenu* pause_menu = nullptr;
    qsInGameMenuState* menu_state = nullptr;
    qsPopupMenu* post_race_menu = nullptr;
    qsPopupMenu* replay_save_menu = nullptr;
    qsPopupMenu* replay_exit_menu = nullptr;
    qsPopupMenu* confirm_menu = nullptr;
    // The popup open asks about a restart (else about quitting).
    bool restart_asked = false;
};
