#pragma once

// The quintavale program run headless on a scripted pad, for the tests that
// run whole races through it.
#include "tests/support/CommandRun.h"

#include <string>

// A fresh folder for a run, named after what it is for and this process,
// under QV_TEST_TMP (else the system's temporary folder).
std::string ScratchFolder(const std::string& name);


// Writes dir/pads.txt: a pad in port 0 holding the throttle from the first
// frame.
void WritePadScript(const std::string& dir);

// The game's command line with devices every machine has, the drives in
// dir, the pad script of dir and the states traced, then arguments. The
// graphics backend is headless OpenGL by default, writing pixels only when
// the arguments keep pictures; "recording" keeps every draw call the game
// makes but opens no OpenGL.
std::string QuintavaleCommand(const std::string& dir, const std::string& arguments,
                              const std::string& graphics = "headless");

// One headless one-lap race of four blades on the oval, the pad's pilot among
// them, run to the replay after it and into the next race: its output (the
// states and the frames traced) and every 100th frame as
// frames/frame_NNNNNN.png, kept until the process ends. Run once per process, by the first test that asks (the
// tests that look at it look at different things).
struct tScriptedRace {
    tCommandOutcome run;
    std::string frames; // the folder of the PNG frames
    int last_frame = 0; // the number of frames run
    ~tScriptedRace();
};
const tScriptedRace& ScriptedOvalRace();

// The last frame drawn before the nth (from 1) "client state STATE" line of
// a run traced with --trace-frames; 0 when there is none. When the states
// come depends on the intro's shots, which the content can change.
unsigned LastFrameBeforeState(const std::string& output, int state, unsigned nth);
// The file name under the frames folder ("/frame_NNNNNN.png") of the last
// picture kept (one every 100 frames) at or before frame.
std::string KeptPictureAtOrBefore(unsigned frame);
