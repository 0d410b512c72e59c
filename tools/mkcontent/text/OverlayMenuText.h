#pragma once

#include <string>

// The texts of the online lists over the lobby and the race (friends,
// players met, feedback, their actions) and of the sign-out question.
// False when one could not be written.
bool AppendOverlayMenuText(std::string& out, const std::string& language);
