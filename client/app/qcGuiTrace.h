#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

#include <string>

class qcClient;
class qcGUI;
class qcOverlayMenu;
class qiScreen;
class qcMessageWidget;

// The GUI's road on standard output, one line each with the frame number:
// each screen entered and the end of its fade-in (from then on it takes
// input), each film started and ended, each message box opened (the screen,
// its dialog state and title), each GUI sound and the end of each session
// search with the number found; in a race the
// in-race menus opened and closed and the sound levels they set. A scripted
// pad set hears every line, so that a pad script can wait for one.
class qcGuiTrace {
public:
    // Compares the GUI with what it saw last and prints the changes.
    void Observe(const qcGUI& gui, u64 frame);
    // The same for the race: the client session's state, its players and
    // how many of them are ready (and during a race how many watch it), the first local player's laps (each with
    // the time of the lap just ended), the online statistics' step, pause
    // and resume (with the pausing player), the menu state, the notice it shows, the online service's refusal shown,
    // the confirmation, the post-race menu (with its items) and the replay menus, and each sound category's level.
    void ObserveRace(const qcClient& client, u64 frame);
    // A line a screen has traced of what it shows and the GUI's state does
    // not tell (the online records' tape entry and table rows): printed
    // with the next observation's frame, and only when the GUI is traced.
    static void Note(const std::string& text);
    // The lines of one change, without the frame (for the tests).
    static std::string ScreenLine(s32 index);
    static std::string ShownLine(s32 index);

private:
    void Print(u64 frame, const std::string& text);

    const qiScreen* m_screen = nullptr;
    s32 m_index = -1;
    bool m_shown = false;
    FcString m_film;
    const qcMessageWidget* m_box = nullptr;
    u32 m_boxesSet = 0;
    u32 m_sounds = 0;
    bool m_searching = false;
    u32 m_clientState = 0;
    u32 m_players = 0;
    u32 m_ready = 0;
    u32 m_watching = 0;
    s32 m_lap = 0;
    u32 m_stats = 0;
    bool m_paused = false;
    u32 m_menuState = 0;
    u32 m_notice = 0;
    u32 m_refused = 0;
    bool m_confirm = false;
    u8 m_postRace = 0;
    u8 m_replayMenu = 0;
    u32 m_boardRows = 0;
    std::string m_menuItem;
    const qcOverlayMenu* m_topMenu = nullptr;
    std::string m_friends;
    static constexpr u32 kVolumes = 3;
    float m_volumes[kVolumes] = {-1.0f, -1.0f, -1.0f};
};
