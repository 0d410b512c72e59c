#pragma once

#include <string>

// The gallery's texts: the hub's entries, the viewer's help, the replay and
// overwrite screens' notices, the record tables' titles, the credits file's
// name, and the names and descriptions of the gallery's folders and items;
// the lines of the language ("english", "french" ...) are appended to out.
// False when a line cannot be written.
bool AppendGalleryText(std::string& out, const std::string& language);
