#pragma once

#include "core/CoreTypes.h"

class qcClient;
class qcClientPlayer;
class qcGUI;

// What the online lists read of the session and the front end.
// The application's GUI, null without one.
qcGUI* GuiOfClient(const qcClient& client);
// The GUI's system-link flag; an online game (network game, not system
// link). Both false without a GUI.
bool IsSystemLinkGame(const qcClient& client);
bool IsOnlineGameOf(const qcClient& client);
// The session's race player with that online id; null for none (or 0).
qcClientPlayer* FindRacePlayer(const qcClient& client, u64 userId);
