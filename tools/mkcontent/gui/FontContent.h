#pragma once

#include <string>
#include <vector>

// The game's fonts, a bitmap design of our own drawn here: each font holds
// the printable ASCII characters, a box for codes it lacks, the eighteen
// controller-button pictures (codes 256 to 273) and the accented letters of
// its languages, its glyph texture stored in the same file.
//   graphics/fonts/agency_26.fab   26 pixels high, every language's letters
//   graphics/fonts/agency_18.fab   18 pixels high, every language's letters
//   graphics/fonts/arial_12.fab    12 pixels high, English
//   graphics/fonts/arial_12_french.fab, _spanish.fab, _italian.fab
//                                  the same with the letters of the language
//   graphics/fonts/onlineicons.fab the online icons, glyphs 2, 4, 6, 7 and 8
// False when one could not be written (the reason is on standard error).
bool WriteFonts(const std::string& dir);

// The files WriteFonts writes, relative to the content folder.
std::vector<std::string> FontFileNames();
