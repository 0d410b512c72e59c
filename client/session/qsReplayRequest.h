#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcUnicodeString.h"

// What starts a playback of a saved or attract recording: the save's display
// name (or, with from_file, the object file's name), whether it is the
// attract mode's, and the controller port whose player works the replay
// panel (-1: any).
struct qsReplayRequest {
    FcUnicodeString name;
    u8 from_file = 0;
    u8 attract = 0;
    s32 port = -1;
};
