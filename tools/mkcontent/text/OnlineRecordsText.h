#pragma once

#include <string>

// The texts of the online records screen: its three views' titles, the
// hints of the button that switches between them and the table's column
// headings; the lines of the language ("english", "french" ...) are
// appended to out. False when a line cannot be written.
bool AppendOnlineRecordsText(std::string& out, const std::string& language);
