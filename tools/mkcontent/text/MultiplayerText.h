#pragma once

#include <string>

// The texts of the multiplayer menu, the multiplayer and split-screen
// select screens, their panels' prompts and the lobby; the lines of the
// language ("english", "french") are appended to out. False when a line
// cannot be written.
bool AppendMultiplayerText(std::string& out, const std::string& language);
