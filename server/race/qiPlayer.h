#pragma once

#include "core/CoreTypes.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "server/race/qsPlayerInfo.h"

// A race participant, as the race server and each console keep it: its
// place in the session, the console that owns it, its record and who drives
// it. The server's players and the client's derive from it and keep the
// player state directly after control_method.
class qiPlayer : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(qiPlayer);

public:
    // Player states, shared by the server and every console.
    static constexpr u32 kStateLobby = 1;        // in the lobby, not taking part
    static constexpr u32 kStateReady = 2;        // takes part in the next race
    static constexpr u32 kStateRacing = 3;
    static constexpr u32 kStateRaceOver = 4;     // results shown
    static constexpr u32 kStateWinnerShown = 5;  // client side
    static constexpr u32 kStateSpectator = 6;
    // Control methods.
    static constexpr u32 kControlHuman = 0;
    static constexpr u32 kControlAI = 2;
    // Player places and connection slots of a session.
    static constexpr u32 kMaxPlayers = 8;

    // Whether a player in that state takes part in the race.
    static bool TakesPart(u32 state) { return state != kStateLobby && state != kStateSpectator; }

    // Copies the record into profile.
    virtual void SetInfo(const qsPlayerInfo& info);

    // Registered.
    u8 pid = 0;  // player index 0 to 7
    u8 cid = 0;  // owning connection index
    qsPlayerInfo profile;
    u32 control_method = kControlHuman;
};
