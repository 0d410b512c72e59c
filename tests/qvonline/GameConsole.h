#pragma once

// A quintavale console run from power-on against qvonline, on a scripted pad
// that waits for the GUI's trace before each press, and the pad roads the
// online runs share.
#include "tests/qvonline/ServiceProcess.h"
#include "tests/tools/GameRunSupport.h"

#include <string>

namespace qvtest {

// The trace's line of a screen entered.
std::string On(u32 screen);

// A console from power-on: its pad script, its drives and its output in a
// folder of its own, the GUI and the race states traced.
class GameConsole {
public:
    GameConsole(const TempFolder& folder, std::string name);

    // The session's data on `port`, its probes on the next port; the system
    // link's discovery, which an online game leaves unused, out of their way.
    bool Start(const tsPadScript& pads, const std::string& address, int port, int discovery, const std::string& service,
               const std::string& accounts);

    // The GUI trace so far, one line each without its frame.
    std::string Trace() const;

    // Waits until the trace holds the line `count` times (at most
    // `seconds`): whether it did.
    bool WaitFor(const std::string& line, int seconds, size_t count = 1);

    // Before Start: the console draws (headless) and keeps every `every`-th
    // frame as a picture in the folder, drawing only the frame before each.
    void KeepPictures(const std::string& folder, u32 every)
    {
        m_pictures = folder;
        m_every = every;
    }

    int Stop();
    std::string Output() const;
    // The folder of its drives (the saves under "u").
    const std::string& Folder() const { return m_dir; }

private:
    std::string m_dir;
    std::string m_log;
    ChildProcess m_process;
    std::string m_pictures;
    u32 m_every = 0;
};

// From power-on to the online logon screen: the films skipped, no room for
// a profile (going on without one), the main menu's multiplayer entry and
// the multiplayer menu's online entry.
tsPadScript ToTheLogonScreen();
// The last part of that road: from the main menu.
void FromTheMainMenuToTheLogonScreen(tsPadScript& script);

// On the logon screen, the pad's port chooses the first account, which has
// no pass code, and signs in.
void SignIn(tsPadScript& script);

// The pilot, the gears and ready on the select screen, once the console's
// own player is in the session: `players` in it then.
void ReadyForTheLobby(tsPadScript& script, u32 players);

} // namespace qvtest
