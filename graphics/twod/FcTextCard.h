#pragma once

#include "core/CoreTypes.h"
#include "services/resource/FcResourcePtr.h"

class FcFont;

// A generated card of text and 2D drawing through the application's graphics
// device: the game's fonts loaded by name, text aligned right, centred and
// left of a guide and above and across another, scaled, slanted, coloured
// and with button markups, accented text of a language variant, and the 2D
// batch's lists (opaque, alpha and additive quads, a gradient strip, lines,
// points, a culled and a drawn triangle). Everything is drawn the same way
// every time, so a frame read back can be compared with a kept picture.
class FcTextCard {
public:
    static constexpr u32 kFonts = 4;
    // The fonts it draws with.
    static const char* const kFontNames[kFonts];
    static constexpr u32 kBackground = 0xFF1A1F2Eu;

    // Loads the fonts (held until Release); false, with the first missing
    // name in missing, when one cannot be found.
    bool Load(const char*& missing);
    // Draws the card over a display of width x height; false when not loaded.
    bool Draw(u32 width, u32 height);
    // Draws a head-up panel over what the display shows (the post card's
    // caption); false when not loaded.
    bool DrawOverlay(u32 width, u32 height);
    void Release();

private:
    FcFont* Font(u32 index) const;

    FcResourcePtr m_fonts[kFonts];
};
