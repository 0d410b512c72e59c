#pragma once

#include <string>

// The pictures of the text entry widgets, drawn in place of the GUI
// texture table's generic icons for their rows: the on-screen keyboard's
// key cap and highlight (graphics/gui/keyboard/key.fab, key_highlight.fab),
// and the pass code's marker (graphics/gui/pass_0.fab). Written after the
// GUI content.
// False when one could not be written (the reason is on standard error).
bool WriteEntryWidgetTextures(const std::string& dir);
