#pragma once

#include <string>

// The AI's data files of the content tree. Each is false when it could not
// be written (the reason is on standard error).

class qcAICatchup;

// "ai/<track>_catchup.pai": the catch-up tuning with its defaults and the
// default packs, as a text object file; a track of its own tuning changes
// them with tune first.
bool WriteCatchupFile(const std::string& dir, const char* track, void (*tune)(qcAICatchup&) = nullptr);

// "ai/personality.pai": the twelve characters' personalities.
bool WritePersonalityFile(const std::string& dir);

// "ai/steering_function.fab": the steering table, built as the first AI
// driver of a race builds it: from blade 0 on the first grid place of the
// track written as DIR/tracks/<track>/<track>.fab.
bool WriteSteeringTable(const std::string& dir, const char* track);
