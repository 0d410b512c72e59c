#pragma once

#include "core/CoreTypes.h"

class FcFont;

// An observer of every text the fonts draw: what a player reads, with the
// box it covers in the drawing's coordinates (pixels from the viewport's
// top-left corner). Only one is set at a time; drawing without one costs
// nothing. Tests set one to read the screens as a player would.
class FcTextWatch {
public:
    virtual ~FcTextWatch() = default;

    // A text drawn (markups still in it) over the box from (left, top) to
    // (right, bottom), with the font's colour alpha when it was drawn.
    virtual void Drawn(const FcFont& font, const u16* text, float left, float top, float right, float bottom,
                       float alpha) = 0;

    // The watch every draw reports to; null for none.
    static FcTextWatch* Get();
    // Sets the watch (null removes it); the previous one is returned.
    static FcTextWatch* Set(FcTextWatch* watch);
};
