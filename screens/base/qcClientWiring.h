#pragma once

#include "core/CoreTypes.h"
#include "gui/qcGUI.h"

class qcClientApp;
class qcClient;
class qiScreen;

// The race wiring as the multiplayer screens change it: the application's
// client and race server rebuilt for a network mode (0 local, 1 joining,
// 2 hosting), and what a screen shows when that fails.
class qcClientWiring {
public:
    static constexpr u32 kScreenMultiplayerMenu = qcGUI::kScreenMultiplayerMenu;
    // The dialog state of the notice that the wiring could not be made: one
    // whose A the GUI routes to the screen's dismissal.
    static constexpr int kDialogNoWiring = 16;

    // The application's client (null without an application or client).
    static qcClient* Client();
    // Unregisters a registered online session when the wiring leaving is a
    // network one, then destroys the client and creates it again in mode.
    // False when no client came of it.
    static bool Rebuild(qcClientApp& app, u32 mode);
    // Rebuild unless the application is already in mode with a client.
    static bool Ensure(qcClientApp& app, u32 mode);
    // What Rebuild does in place of the application's wiring (tests record
    // the modes asked for); null: the application's.
    using tRebuild = bool (*)(qcClientApp& app, u32 mode);
    static inline tRebuild s_rebuild = nullptr;
    // With the autopilot launch option, the AI drives the local players'
    // blades in the races the menus start (the players stay human: their
    // results count as theirs). Nothing without a local race server.
    static void HandLocalPlayersToAI();
    // Opens the notice that the game could not be set up on the screen
    // (dialog state kDialogNoWiring); its dismissal leads back to the
    // multiplayer menu (GoBackToMenu).
    static void ShowNoWiringNotice(qiScreen& screen);
    // Back to the multiplayer menu, or to it pushed when it is not in the
    // history.
    static void GoBackToMenu(qiScreen& screen);
    // For screens where the player stays to try again: closes the notice
    // when it is the one showing; false for any other box.
    static bool CloseNoWiringNotice(qiScreen& screen);
};
