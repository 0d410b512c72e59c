#pragma once

#include "core/string/FcString.h"
#include "platform/input/PadCalls.h"

// The buttons that prompts name, as the player sees them: the keys bound
// to them while the keyboard is the pad ("Enter", "Backspace"), else the
// pad's own names ("A", "B").
FcString PromptButtonLabel(platform::PromptButton button);

// A prompt's text with its button words ("A", "B", "X", "Y", "START",
// "BACK", each a word of its own in capitals) given as PromptButtonLabel
// names them: "Press A to continue" reads "Press Enter to continue".
FcString WithPromptButtons(const FcString& text);
