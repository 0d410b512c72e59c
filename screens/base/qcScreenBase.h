#pragma once

#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"
#include "gui/qiScreen.h"

class qcClientApp;
class qcGUI;
struct FsFileTime;
class qcTapeMenuWidget;
class qiMenuAction;
struct qsTapeMenuEntry;

// The base of the front end's screens: the GUI's screen with what needs
// the client session (Keep's removal of refused players) and the small
// operations that fill tape menus.
class qcScreenBase : public qiScreen {
    FC_DECLARE_ABSTRACT_CLASS(qcScreenBase);

public:
    // The application whose client the screens act on: the one set here,
    // else the running one (null: none).
    static void SetClientApp(qcClientApp* app) { s_app = app; }
    static qcClientApp* GetClientApp();

    // Asks the race server to remove each local player it refused (state 1)
    // that the client holds under its player index.
    void RemoveRefusedPlayers() override;

    // An icon entry: the keys widened, the picture a GUI texture number, the
    // 8-bit text the entry's preview film (or empty), the state its mark
    // (0 hidden, 1 locked, 2 new, 3 plain, 4 damaged, 5-7 gold to bronze).
    static void AddTapeMenuItem(qcTapeMenuWidget& tape, u32 picture, qiMenuAction* handler, const char* title,
                                const char* subTitle, const char* third, const char* film, u32 state);
    // The entry's third text narrowed (at most 1024 characters): the track
    // and record screens keep a track's id there.
    static FcString TapeEntryKeyText(const qsTapeMenuEntry& entry);

    // "d/m/yyyy" in the rest of the world, else "m/d/yyyy"; with the time
    // " hh:mm". A year below 100 counts from 2000.
    static FcString FormatSaveDate(const FsFileTime& time, bool withTime, u32 region);
    // A replay or race is about to take over from the menus: the music, the
    // sounds and the GUI's film stop, the media switch to the race's and
    // the application leaves the front end (nothing outside the front end).
    static void LeaveFrontEndForRace(qcGUI* gui);

protected:
    qcScreenBase() = default;

private:
    static qcClientApp* s_app;
};
