#pragma once

#include <string>

// The language text files "text/english.csv" and "text/french.csv": the
// player's default name, the pilots' short and full names and the
// multiplayer messages. False when one could not be written (the reason is
// on standard error).
bool WriteLocalisedText(const std::string& dir);
