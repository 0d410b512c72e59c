#pragma once

#include "core/CoreTypes.h"

class FiTextureImage;
class FcString;
struct qsDisplayMode;

// The line over the pre-race intro: how to skip the track overview or the
// grid, centred 55 pixels above the bottom. In other states the line is
// empty (left-aligned at x = 30 when asked, centred otherwise).
void DrawIntroInstructions(u32 clientState, bool leftAligned);
// The text key of the intro's line: the overview's or the grid's in the
// intro (state 6), none in other states.
const char* IntroInstructionsKey(u32 clientState, s32 directorList);
// The intro's line as drawn: the key's text, its button named as the player
// sees it ("Press Enter to skip the grid" with the keyboard as the pad).
FcString IntroInstructionsText(u32 clientState, s32 directorList);

// The attract mode's frame: the logo at the top of the title-safe area,
// "demo" near its bottom and, blinking every half second, "press start"
// below it. Without a logo the two texts are still drawn.
void DrawAttractOverlay(const qsDisplayMode& mode, FiTextureImage* logo);

// The blink of the attract overlay's "press start": on for half a second,
// off for half a second, from the application's frame time.
struct qsAttractBlink {
    float timer = 0.0f;
    bool on = true;

    void Step(float dt);
    // The one the overlay uses.
    static qsAttractBlink& Shared();
};
