#pragma once

#include <string>
#include <vector>

// What the game's start-up reads, drawn here:
//   graphics/gui/corner.fab      the soft corner of the 2D frames
//   graphics/loading.fab         the loading screen's band art: whole at the
//                                band's ends, its edge columns stretched
//   graphics/gui/quintavale_logo.fab, quintavale_eu_logo.fab  the logos
//   graphics/hud/hud_<pilot>.fab the twelve pilots' HUD portraits
//   graphics/gui.fab             the GUI resource set (the textures above),
//                                which start-up copies to the hard-disk cache
// False when one could not be written (the reason is on standard error).
bool WriteStartupContent(const std::string& dir);

// The files WriteStartupContent writes, relative to the content folder.
std::vector<std::string> StartupContentFileNames();

// The start-up's text lines of a language ("english", "french") appended
// to a text file's lines: the loading caption and the loading tips.
bool AppendStartupText(std::string& out, const std::string& language);
