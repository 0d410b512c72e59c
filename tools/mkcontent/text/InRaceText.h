#pragma once

#include <string>

// The texts drawn over a race by the session itself: the line under the
// standings board and the missing-controller prompt; the lines of the
// language ("english", "french") are appended to out. False when a line
// cannot be written.
bool AppendInRaceText(std::string& out, const std::string& language);
