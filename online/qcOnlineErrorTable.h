#pragma once

#include "core/CoreTypes.h"

// What the game makes of a stored sign-in error: the text key shown, whether
// the logon task's failure has a remedy outside the game, and the dashboard
// page that remedy opens.
class qcOnlineErrorTable {
public:
    // The text key of the stored error ("" for 0); the update key when an
    // update is required and there is an error.
    static const char* TextKey(s32 lastError, bool titleUpdateRequired);
    // Whether a failure of the logon task has a remedy outside the game.
    static bool LogonFailureHasRemedy(s32 code);
    // The dashboard's launch reason for the remedy of an error.
    static u32 DashboardReason(s32 code);
    // Whether a failure of the hosted session is kept as the stored error.
    static bool IsStoredSessionError(s32 code);
};
