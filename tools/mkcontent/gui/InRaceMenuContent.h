#pragma once

#include <string>

// The pictures of the in-race menu state: the A, B and X button badges
// (graphics/gui/a.fab, b.fab, x.fab) and the twelve lobby portraits
// (graphics/gui/lobby/<pilot>.fab, in character order).
// False when one could not be written (the reason is on standard error).
bool WriteInRaceMenuContent(const std::string& dir);
