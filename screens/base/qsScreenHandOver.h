#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "server/race/qsSessionSearchRequest.h"

// What screens write for the next screen to read, grouped by the screen
// that owns each record. Screens never call each other: one writes here and
// pushes the other's index.
struct qsScreenHandOver {
    // The session browser's search (the online match screen's record).
    static qsSessionSearchRequest sSearchRequest;

    // The online logon screen's: the port of the player who chose online
    // play (99: nobody, no controller has that port); whether its next
    // update acts as if that controller pressed A; the port of the last
    // account holder of the last sign-in (-1: only guests).
    static s32 sStartPort;
    static bool sAutoAccept;
    static s32 sHostPort;

    // The online menu's: host a public game on its next entry.
    static bool sHostPending;

    // The online track record screen's: whose records it shows.
    static u8 sRecordsPort;

    // The multiplayer select screen's join lists (controllers, their ports
    // and user ids, in the same order) and whether it has applied them.
    static FcArray<u32> sJoinControllers;
    static FcArray<u32> sJoinPorts;
    static FcArray<u64> sJoinUserIds;
    static bool sJoinListsApplied;

    // Every record back to its value at program start.
    static void Reset();
};
