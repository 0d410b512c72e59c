#pragma once

// The game program run headless from power-on with a scripted pad that
// follows the GUI trace, and what the tests read back from a run: the trace,
// the saved profile.
#include "core/CoreTypes.h"
#include "tests/support/CommandRun.h"

#include <string>
#include <utility>
#include <vector>

class qcProfileWrapper;

// A pad script built in order: presses a few updates apart on one port, each
// released at the next update; a wait restarts the count.
class tsPadScript {
public:
    tsPadScript() : text("0 insert 0\n") {}
    // Waits for the trace line; the next press comes after that many
    // updates.
    tsPadScript& Wait(const std::string& line, u32 after);
    tsPadScript& Press(const std::string& down, const std::string& up, u32 count = 1);
    tsPadScript& A(u32 count = 1) { return Press("a=255", "a=0", count); }
    tsPadScript& B() { return Press("b=255", "b=0"); }
    tsPadScript& Y() { return Press("y=255", "y=0"); }
    tsPadScript& Start() { return Press("buttons=0x10", "buttons=0"); }
    tsPadScript& Up(u32 count = 1) { return Press("buttons=0x1", "buttons=0", count); }
    tsPadScript& Down(u32 count = 1) { return Press("buttons=0x2", "buttons=0", count); }
    tsPadScript& Left(u32 count = 1) { return Press("buttons=0x4", "buttons=0", count); }
    tsPadScript& Right(u32 count = 1) { return Press("buttons=0x8", "buttons=0", count); }
    // The next press that many updates later.
    tsPadScript& Pause(u32 updates)
    {
        n += updates;
        return *this;
    }

    std::string text;
    u32 n = 0;
    u32 port = 0;
};

// The films of the region skipped with A as each starts (past the 0.7 s
// gate), up to the title screen.
tsPadScript SkipFilms(u32 region);
// Those films skipped, then start on the title screen once it has faded in.
tsPadScript SkipFilmsAndStart(u32 region);

// On the profiles' on-screen keyboard as it opens (on "done", fading in
// for a second): up to G, left to A; A, C, E; then done.
void TypeAce(tsPadScript& script);

// From power-on in the region through the profile screen, to the main menu:
// a new profile "ACE" and its auto-save notice, or the first saved profile
// loaded.
tsPadScript ToTheMainMenu(u32 region, bool newProfile);

// From the single-player select screen of a quick race: the pilot, its
// blade and gears, the first track (the oval) with the fewest laps and the
// AI's skill, the intro skipped.
void QuickRaceToItsStart(tsPadScript& script);

// QuickRaceToItsStart, then in the replay after the race, START, save, yes
// (the confirmation opens on no).
void QuickRaceToItsReplaySave(tsPadScript& script);

struct sGameRun {
    tCommandOutcome outcome;
    std::string trace;                               // the "gui" lines without their frames
    std::vector<std::pair<u32, std::string>> lines;  // with them

    // The frame of the first line that begins with the text (whole words);
    // 0 when none.
    u32 FrameOf(const std::string& text) const;
};

// The trace of a finished run.
sGameRun ReadGameRun(tCommandOutcome outcome);

// The game's option that leaves a headless run's pixels unwritten
// (" --no-raster": most of a frame's processor time) unless arguments keep
// pictures (--png-every).
std::string NoRasterUnlessKept(const std::string& arguments);

// The command line of the game from power-on in the region with the drives
// in dir, dir/pads.txt as its pad script, for that many frames, the GUI
// traced; more is added to it.
std::string GameCommand(const std::string& dir, u32 region, u32 frames, const std::string& more = "");

// The picture a run wrote (--png-every that many, into the folder) of the
// frame after the one given (the one drawn then; the first written at or
// after it) against the reference picture of that name in
// tests/tools/reference/.
void CompareRunPicture(const std::string& folder, u32 frame, const char* name, u32 every);

// A program's output file read whole (empty when it cannot be read).
std::string ReadText(const std::string& path);

// The game from power-on in the region with the drives in dir, the script
// as its pad script, for that many frames, the GUI traced; more is added to
// the command line.
sGameRun RunGame(const std::string& dir, u32 region, const std::string& script, u32 frames,
                 const std::string& more = "");

// Lines that begin with each text (whole words), each after the one before;
// the first text missing, or empty.
std::string MissingInOrder(const std::string& trace, const std::vector<std::string>& lines);

// The profile of that name as the storage device reads it from the run's
// saves (dir/u); the caller destroys it.
bool LoadSavedProfile(const std::string& dir, const char16_t* name, qcProfileWrapper*& profile);

// The generated content as a disc of its own in dir/disc, its files hard
// links to the content's (no copying); the disc's folder.
std::string LinkedContent(const std::string& dir);
// Puts these bytes in place of a file of such a disc (never through its
// link); "-" removes it.
void ReplaceContentFile(const std::string& disc, const std::string& name, const std::string& bytes);

// Saves a profile of that name in the run's saves (dir/u) as the game does,
// its music level set to the value given; false when the save fails.
bool SaveProfile(const std::string& dir, const char16_t* name, float music);
