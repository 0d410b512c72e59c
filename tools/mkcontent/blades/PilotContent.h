#pragma once

#include "tools/mkcontent/common/ContentFiles.h"

#include <string>
#include <vector>

class fcSoftModelXbox;
class qcCharacter;

// The twelve characters' pilots, "blades/<name>/<name>_pilot.fab": the
// sample pilot's skeleton, poses, gestures and morph envelopes with a soft
// body model of one box per bone in the character's colour, whose morph
// targets carry the names the character looks for (eyelids, anger, smile,
// three mouth shapes, fists, open hands, hair). False when one could not be
// made or written.
bool WritePilotFiles(const std::string& dir, tContentWriter write);

// The file names WritePilotFiles writes, in blade order.
std::vector<std::string> PilotFileNames();

// The pilot of blade 0 to 11 with its body (the caller destroys it).
qcCharacter* MakePilot(unsigned blade);
