#pragma once

#include <string>

// The texts of the boot road's screens: the title screen, the profiles and
// their keyboard, the main menu, the options and the start-up menus; the
// lines of the language ("english", "french", "german", "spanish",
// "italian") are appended to out. False when a line cannot be written.
bool AppendFrontEndText(std::string& out, const std::string& language);
