#pragma once

#include "core/CoreTypes.h"

class qcClient;
class qcClientApp;

// What the program's launch options ask in the place of the front end: the
// event a screen would set up (the race settings, the local pilots and
// their cameras), a joining console's search for the host at an address,
// the recordings saved after a race and the replays played instead of one.
// Every launch option the game acts on is read here (the frame loop's own,
// such as the frame count and the pictures, stay with the application), so
// that the front end replaces this class.
class qcLaunchStandIn {
public:
    // Fills the GUI's race settings with the launch event (a track was asked
    // for) and marks the session to ask for it whenever it is back in the
    // lobby; a joining or hosting console gets its wiring first.
    void StartEvent(qcClientApp& app);
    // Whether the launch options play replays instead of racing.
    static bool WantsReplays();
    // Launch replays: the next one starts whenever the session is back in
    // the lobby or the front end. A single replay that cannot start, or an
    // attract cycle with nothing to show, ends the program with status 1.
    void ContinueReplay(qcClientApp& app);
    // A joining console looks for a session at the launch options' host
    // address and joins the first it finds.
    void SearchForSession(qcClientApp& app);
    // The launch options' saves of the race just run, as its replay starts:
    // the save storage's "replay.dat" under the asked name, and the track's
    // attract recording in the content overlay. A failure is told with its
    // reason and the replay goes on; false then, so that the run, asked to
    // save, ends with a failure.
    static bool SaveRecording(qcClient& client);
    // The writable content overlay (u:/content/) before the content tree,
    // when the launch options write or read recordings there, or when an
    // earlier run left attract recordings in it (true when none is wanted).
    static bool MountContentOverlay();
    // A joining console whose link to the host went (the session fell back
    // to the front end, which a launch has none of): says so on standard
    // error and on the screen for a few seconds, then ends the program with
    // status 1. False (nothing done) for any other console.
    bool ReportLostLink(qcClientApp& app, float dt);
    // A run asked for the launch event alone whose event could not start
    // (the reason is said where it failed) ends with status 1 rather than
    // idle in the lobby. True when it ends the run.
    bool EndFailedEvent(qcClientApp& app);
    static constexpr float kLostLinkSeconds = 5.0f;

    u32 replays_started = 0;
    u32 attract_track = 0;

private:
    // A console that has not joined its host after the launch options' wait
    // (or whose host refused it) says why and ends with status 1. True when
    // it gave up now.
    bool GiveUpJoining(qcClientApp& app);

    u32 m_joinStartMs = 0;
    bool m_joinClockStarted = false;
    bool m_joined = false;
    u32 m_searchStartMs = 0;
    float m_lostLinkTime = -1.0f;
    bool m_searching = false;
};
