#pragma once

#include <string>

// The texts of the network game screens: the system link choice, the
// session browser, the online menu, the match search and the online error
// screen; the lines of the language ("english", "french" ...) are appended
// to out. False when a line cannot be written.
bool AppendOnlineScreensText(std::string& out, const std::string& language);
