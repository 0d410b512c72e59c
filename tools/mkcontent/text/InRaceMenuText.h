#pragma once

#include <string>

// The texts of the in-race menus: pause, options, post-race, replay and
// quit confirmation menus, the cable prompt and the disconnected screen's
// title. False when one could not be written.
bool AppendInRaceMenuText(std::string& out, const std::string& language);
