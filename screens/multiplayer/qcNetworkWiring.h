#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

class qcClientApp;
class qcGUI;
class qcGUIVideoQueue;
class qcTapeMenuWidget;
class qiScreen;
struct qsLocalPlayer;

// What the multiplayer screens share of the client's network wiring and of
// their small chores: rebuilding the wiring in a mode, dropping the online
// session this console advertises, the localised texts and the film.
class qcNetworkWiring {
public:
    // The wiring in that mode: nothing when it is in it already, else
    // destroyed, the mode set and built again. False without an application
    // or when the new wiring cannot be made, the local wiring then in its
    // place.
    static bool Rebuild(qcClientApp* app, u32 mode);
    // Rebuild for a player's choice on a screen: when the wiring cannot be
    // made (its ports held by another program), the screen shows the
    // no-wiring notice. True without an application, as nothing is to wire.
    static bool RebuildOrTell(qiScreen& screen, qcClientApp* app, u32 mode);
    // Unregisters the online session when one is registered (nothing
    // without the online manager).
    static void DropRegisteredSession();
    // A joined or hosted wiring left over (a remote server connection or a
    // remote client manager, and not the local mode): the session dropped
    // and the local wiring built again.
    static void ResetRemoteWiring(qcClientApp* app);
    // Whether the application joins another console's race.
    static bool HasRemoteServer(const qcClientApp* app);
    // Whether this console holds the race server (local play or hosting).
    static bool HoldsRaceServer(const qcClientApp* app);
    // The localised text of a key, narrow and widened.
    static FcString Text(const char* key);
    static FcUnicodeString WideText(const char* key);
    // The multiplayer film, unless more than five requests are pending.
    static void QueueFilm(qcGUIVideoQueue* videos);
    // The port of a record's controller; -1 without one.
    static s32 RecordPort(const qsLocalPlayer* record);
    // Pushes a screen not immediately unless it is on top already.
    static void PushOnce(qcGUI* gui, u32 screen);
    // Darkens what the screen drew, as the GUI darkens behind its boxes,
    // before an overlay menu is drawn over it (the fonts flushed first, the
    // GUI's 2D batch open again after).
    static void DarkenBehindMenu(qcGUI* gui);
};
