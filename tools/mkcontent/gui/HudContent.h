#pragma once

#include <string>

// The race HUD's art, drawn here: the dial's digit strip, segment, gear and
// gear-change sprites, background, mask and three power pips and the
// character frame (graphics/hud/*.fab). The medals it shows are the GUI's
// icons. False when one could not be written.
bool WriteHudContent(const std::string& dir);

// The HUD's text lines of a language ("english", "french") appended to a
// text file's lines: every "hud_*" key and the few others the HUD shows.
bool AppendHudText(std::string& out, const std::string& language);
