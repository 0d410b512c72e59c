#pragma once

#include "core/CoreTypes.h"

class qcClient;
struct qsInGameMenuState;
struct qsPopupMenu;

// The in-race menus of one client session: the five popups drawn over the
// race picture (pause, post-race, replay save, replay exit and the quit
// confirmation), the in-race menu state, and the bytes that mark which of
// them the session has open. The session makes them with its HUD art and
// acts on the answers the menus give.
class qcInRaceMenus {
public:
    // Everything closed and cleared; a popup or state that memory could not
    // be found for stays null, and every call below does without it.
    qcInRaceMenus();
    ~qcInRaceMenus();
    qcInRaceMenus(const qcInRaceMenus&) = delete;
    qcInRaceMenus& operator=(const qcInRaceMenus&) = delete;

    bool IsConfirmShown() const;
    // The post-race menu's shown flag.
    bool IsPostRaceShown() const;
    // The in-race menu state is idle (0 or 5), or there is none.
    bool IsMenuStateIdle() const;
    // Whether a menu that dims the picture is open: the post-race, replay
    // save or replay exit menu, or the confirmation.
    bool IsAnyOpen() const;
    // Hides the pause menu, destroys the confirmation and closes the
    // post-race and replay menus.
    void CloseAll();
    // The race's end and its replays begin with their menus closed.
    void ClosePostRaceMenus();
    // What the overlay pass draws of the menus: the confirmation when
    // visible; while paused the menu state's overlay when it is not idle,
    // else the pause menu; the post-race and replay menus when open; while
    // the race runs a notice; over all of it, the online service's refusal
    // of a call made earlier.
    void Draw(qcClient& client, bool paused) const;

    qsPopupMenu* pause_menu = nullptr;
    qsInGameMenuState* menu_state = nullptr;
    qsPopupMenu* post_race_menu = nullptr;
    qsPopupMenu* replay_save_menu = nullptr;
    qsPopupMenu* replay_exit_menu = nullptr;
    qsPopupMenu* confirm_menu = nullptr;
    // The confirmation asks about a restart; its yes saves the recording.
    bool restart_asked = false;
    bool save_after_confirm = false;
    // The post-race, replay-save and replay-exit menus are open; a declined
    // confirmation keeps the replay-save menu shut for a frame.
    u8 post_race_open = 0;
    u8 replay_save_open = 0;
    u8 replay_exit_open = 0;
    u8 replay_save_blocked = 0;

private:
    void DrawMenus(qcClient& client, bool paused) const;
};
