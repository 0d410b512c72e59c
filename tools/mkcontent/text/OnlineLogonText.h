#pragma once

#include <string>

// The texts of the online sign-in screen: its panels, rows, hints, boxes
// and the sign-out question; the lines of the language ("english",
// "french" ...) are appended to out. False when a line cannot be written.
bool AppendOnlineLogonText(std::string& out, const std::string& language);
