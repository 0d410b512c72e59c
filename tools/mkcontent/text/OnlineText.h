#pragma once

#include <string>

// The online service's sign-in and session errors as the game shows them;
// the lines of the language are appended to out. False when a line cannot
// be written.
bool AppendOnlineText(std::string& out, const std::string& language);
