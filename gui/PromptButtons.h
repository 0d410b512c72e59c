#pragma once

#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"
#include "platform/input/PadCalls.h"

// The buttons that prompts name, as the player sees them: the keys bound
// to them while the keyboard is the pad ("Enter", "Backspace"), else the
// pad's own names ("A", "B").
FcString PromptButtonLabel(platform::PromptButton button);

// A prompt's text with its button words ("A", "B", "X", "Y", "START",
// "BACK", each a word of its own in capitals) and its button icons ("{a}",
// "{start}" ...) given as PromptButtonLabel names them: "Press A to
// continue" reads "Press Enter to continue", "{b} Back" "Backspace Back".
// The icons stay icons while a pad's own buttons are named.
FcString WithPromptButtons(const FcString& text);
// The same for the player of the pad in one port ("Press Tab to join" for
// the keyboard's left half).
FcString WithPortPromptButtons(const FcString& text, u32 port);

// Only the button icons of a line of any text (a menu's hint, a box's
// answers), its words as they are.
FcString WithPromptButtonIcons(const FcString& text);
FcUnicodeString WithPromptButtonIcons(const FcUnicodeString& text);
