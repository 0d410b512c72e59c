#pragma once

#include "core/CoreTypes.h"

#include <string>
#include <vector>

// What the program's own options ask of the application (the game program
// fills it before it runs the application; a console passes nothing).
struct qsClientLaunchOptions {
    // 0: until the window closes.
    u64 frames = 0;
    // Every frame counts 40 ms (the session's video-capture setting).
    bool fixed_step = false;
    // Every png_every-th frame is written into png_folder (0: none).
    u32 png_every = 0;
    std::string png_folder;
    // With png_every: only the last draw_before_kept frames up to each kept
    // one are rasterised (0: every frame). Effects that carry over from
    // frame to frame (the speed blur, the flares' visibility history) settle
    // within them.
    u32 draw_before_kept = 0;
    // No frame's pixels are written (every draw is still taken and set up):
    // a run that keeps no picture goes several times faster on a software
    // rasteriser.
    bool no_raster = false;
    // Each stage's start and stop on standard output.
    bool trace_stages = false;
    // Each change of the client session's state on standard error.
    bool trace_states = false;
    bool trace_director = false;
    // Each screen entered, film, message box and GUI sound on standard
    // output.
    bool trace_gui = false;
    // Each frame's number and the seconds counted so far on standard
    // output once the frame is shown: a script that reads the window copies
    // it only after a traced change was drawn, and waits on the game's own
    // clock.
    bool trace_frames = false;
    // An event asked for at start: the track (empty: none), laps (0: the
    // server's), blades (1-8), mode (race, timetrial, hotlap, elimination).
    std::string race_track;
    u32 race_laps = 0;
    u32 race_blades = 8;
    std::string race_mode = "race";
    // Local pilots in split-screen views (1-4), each on its own pad.
    u32 race_players = 1;
    // The main menu's multiplayer entry goes straight to the two-player
    // split-screen select (index 6) instead of the multiplayer menu (10).
    bool two_player_select = false;
    // The AI drives the local players' blades in the races the menus start
    // while the pads work the menus (a scripted run that wins).
    bool autopilot = false;
    // The run's figures (start-up, race load, racing frame rate) at exit.
    bool stats = false;
    // Milliseconds slept after each frame (0: none), to pace a headless
    // fixed-step run against a real-time host.
    u32 frame_sleep_ms = 0;
    // A joining console's host address (A.B.C.D); empty: not joining by
    // address.
    std::string join_address;
    // Seconds a joining console looks for its host before it gives up.
    double join_wait = 10.0;
    // Recordings. The last race's recording is saved when its replay
    // starts: as the save of this name ("replay.dat" in the save storage),
    // and as "attract/<track>.fab" in the content overlay. Instead of a
    // race the program plays the save of replay_name, or the object file
    // replay_file (a content name, the overlay first), once and ends; or,
    // with attract, cycles the tracks' attract recordings.
    std::string save_replay;
    bool save_attract = false;
    std::string replay_name;
    std::string replay_file;
    bool attract = false;
    // A writable folder of the save drive put in front of the content
    // tree: what the game writes beside its content goes there.
    static constexpr const char* kContentOverlay = "content/";
    bool WantsContentOverlay() const { return save_attract || attract || !replay_file.empty(); }
    bool WantsLaunchReplay() const { return attract || !replay_name.empty() || !replay_file.empty(); }

    // Online stand-ins until the logon screen exists: the accounts signed in
    // at start (one a port, from port 0) and the session hosted once signed
    // in (empty: none); the manager's tasks, errors and host states on
    // standard error.
    std::vector<std::string> online_sign_in;
    std::string online_host;
    // Search for sessions (no criteria) once signed in.
    bool online_search = false;
    bool trace_online = false;

    static qsClientLaunchOptions& Get();
};
