#pragma once

#include "core/CoreTypes.h"

class qcClient;

// What the overlay pass draws over the picture this frame, decided from the
// client's state alone so that the choice can be checked without drawing.
struct qsOverlayPlan {
    // The loading screen (states 4 and 5) and its lowest tip number.
    bool loading_screen = false;
    u32 tip_bound = 0;
    // The race HUD of the local slots (bit k for slot k), with its detail
    // forced to 0 and the ghost hidden once the race is finished, and in a
    // network race while the board shows over it.
    u32 hud_slots = 0;
    bool hud_finished_form = false;
    // The plan view of a race that is not presented in 3D.
    bool race_overview = false;
    // The intro instructions and the replay controls.
    bool intro_instructions = false;
    bool replay_controls = false;
    bool attract_overlay = false;
    // The standings board over a finished race (and over a network race
    // once this console's players are all in).
    bool standings_board = false;
    // The pause menu, or the are-you-sure popup over it, while paused.
    bool in_race_menus = false;
    // A guest without a front end in the session's lobby (joined during a
    // race, or between races): a screen that says it waits for the next.
    bool lobby_wait = false;
    // The controller prompt box, always last.
    bool controller_prompt = false;

    bool operator==(const qsOverlayPlan&) const = default;

    // controllerMissing: a local player's controller is gone.
    static qsOverlayPlan Choose(const qcClient& client, bool controllerMissing);
};
