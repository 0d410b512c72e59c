#pragma once

#include <string>

// The texts of a replay's save in the front end: what the saving box names.
// False when one could not be written.
bool AppendReplaySaveText(std::string& out, const std::string& language);
