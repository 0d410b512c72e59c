#pragma once

#include "core/CoreTypes.h"
#include "platform/graphics/GraphicsTypes.h"

class fcGraphicsDeviceXbox;

// A generated test card drawn through the console device's programs and
// state cache: eight colour bars over the top half, a ramp of sixteen greys,
// a checkerboard texture and a colour gradient, the title-safe rectangle,
// and a marker that moves one pixel a frame along the bottom. Every area has
// a known colour, so a frame read back can be checked.
class FcTestCard {
public:
    static constexpr u32 kBars = 8;
    static constexpr u32 kRampSteps = 16;
    static constexpr u32 kCheckerCells = 8; // the checkerboard texture is 8 x 8 texels
    static constexpr u32 kBackground = 0xFF202020u;
    static constexpr u32 kSafeFrame = 0xFFFF8000u;
    static constexpr u32 kMarker = 0xFFFFFFFFu;
    static constexpr u32 kMarkerSize = 8;

    static u32 BarColour(u32 bar);
    static u32 RampColour(u32 step);
    // Texel (cx, cy) of the checkerboard: white and black.
    static u32 CheckerColour(u32 cx, u32 cy);

    // Where things are on a card of width x height pixels.
    struct sLayout {
        u32 width = 0;
        u32 height = 0;
        u32 bar_bottom = 0;    // bars cover y 0 .. bar_bottom
        u32 ramp_bottom = 0;   // the ramp y bar_bottom .. ramp_bottom
        u32 panel_top = 0;     // checkerboard and gradient below
        u32 panel_bottom = 0;
        u32 marker_y = 0;
        // The bar, ramp or checker cell centred in the pixel (x, y)'s area.
        u32 BarLeft(u32 bar) const { return bar * width / kBars; }
        u32 RampLeft(u32 step) const { return step * width / kRampSteps; }
        u32 CheckerLeft() const { return width / 16; }
        u32 CheckerSide() const { return (panel_bottom - panel_top) / kCheckerCells * kCheckerCells; }
        u32 MarkerX(u32 frame) const { return frame % (width - kMarkerSize); }
    };
    static sLayout Layout(u32 width, u32 height);

    FcTestCard() = default;
    ~FcTestCard();
    FcTestCard(const FcTestCard&) = delete;
    FcTestCard& operator=(const FcTestCard&) = delete;

    // Draws the card over the device's whole display for that frame number;
    // false when the device is not open or the card's texture cannot be made.
    bool Draw(fcGraphicsDeviceXbox& device, u32 frame);
    // Gives the checkerboard texture back (the device must still be open).
    void Release();

private:
    platform::TextureHandle m_checker = 0;
    u32 m_generation = 0;
};
