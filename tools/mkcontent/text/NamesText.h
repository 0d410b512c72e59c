#pragma once

#include <string>

// The names and lines of the pilots, blades and tracks in the language:
// each pilot's, blade's and track's line is its own, and every track is
// named in words. False when one could not be written (the reason is on
// standard error).
bool AppendNamesText(std::string& out, const std::string& language);
