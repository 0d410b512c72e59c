#pragma once

class qcClient;
class qcGUI;
class qcRaceReplay;
struct qsDisplayMode;

// What the client session asks of the application that made it: the GUI,
// the front end's switch, the display mode, whether other consoles are
// linked, whether this console runs the race server, and the end of the
// program. The client application implements it; tests hand the session
// their own or none.
class qiClientApplication {
public:
    virtual ~qiClientApplication() = default;

    virtual qcGUI* GetGUI() const = 0;
    // The front end is showing (menus and lobby); clear during a race.
    virtual bool IsFrontEndActive() const = 0;
    // The session leaves the front end when it loads a race.
    virtual void LeaveFrontEnd() = 0;
    // The session goes back to the front end's media, music and screen
    // (an online session failed during a race); nothing by default.
    virtual void EnterFrontEnd() {}
    virtual const qsDisplayMode& GetDisplayMode() const = 0;
    // A hosted or joined network game links this console with others.
    virtual bool HasRemoteConsoles() const = 0;
    // This console's application runs the race server.
    virtual bool HostsRaceServer() const = 0;
    // Ends the program after this frame.
    virtual void RequestQuit() = 0;
    // The replay of the race just run begins; the application may keep the
    // session's recording (its launch options save it).
    virtual void OnLastRaceReplay(qcClient& client) = 0;
    // The recording is to be saved to the memory unit by the front end;
    // nothing by default.
    virtual void RequestReplaySave(qcRaceReplay* recording) {}
};
