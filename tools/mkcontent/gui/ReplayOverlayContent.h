#pragma once

#include <string>

// The replay control panel's art, drawn here: the twelve control icons
// (white on clear, tinted by the panel) and the button plate under them
// (graphics/replay/*.fab). False when one could not be written.
bool WriteReplayOverlayContent(const std::string& dir);

// The panel's text lines of a language ("english", "french") appended to a
// text file's lines: the control labels, the camera names, the caption and
// the hint.
bool AppendReplayOverlayText(std::string& out, const std::string& language);
