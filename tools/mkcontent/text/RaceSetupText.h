#pragma once

#include <string>

// The texts of the race set-up screens: the pilot and gears menus, the
// blades' and tracks' names and slogans, the lap and league menus, the
// championship's event list, its popup and its unlock notices; the lines
// of the language ("english" ...) are appended to out. False when a line
// cannot be written.
bool AppendRaceSetupText(std::string& out, const std::string& language);
