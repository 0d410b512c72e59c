#pragma once

#include "core/CoreTypes.h"

class qcClient;
struct qsInGameMenuState;

// The front end's end of joining a friend's game from the online lists
// over the lobby or the race: the session search for the friend's session
// (or the sign-in first, which then accepts at once), the screen that does
// it, and a fresh client session and network. The in-race menu state calls
// it through its hook, which this installs at start-up.
class qcFriendSessionJoin {
public:
    static constexpr u32 kOnlineLogon = 0;
    static constexpr u32 kSessionBrowser = 15;

    static void JoinFriendSession(qsInGameMenuState& state, qcClient& client, s32 controllerPort);
};
