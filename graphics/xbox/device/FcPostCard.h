#pragma once

#include "core/CoreTypes.h"
#include "graphics/interfaces/FsPostProcessSettings.h"
#include "graphics/particles/FsParticle.h"

class fcGraphicsDeviceXbox;
class FcEmitter;

// A generated card of the end-of-frame chain: a scene with a glowing sun and
// a lit strip (the glow mask in the back buffer's alpha) over a sky and a
// chequered ground, then the end of 3D, a few water drops, and the composite
// with defocus, speed blur, glare and exposure. Drawn through the console
// device, the same way every time (no metering: the exposure is fixed), so
// a frame read back can be compared with a kept picture. The screen
// effects' textures come from the content (InitScreenEffects).
class FcPostCard {
public:
    static constexpr u32 kDrops = 6;

    FcPostCard();
    ~FcPostCard();
    FcPostCard(const FcPostCard&) = delete;
    FcPostCard& operator=(const FcPostCard&) = delete;

    // The settings the composite is given.
    static FsPostProcessSettings Settings();

    // Draws the scene and the chain over the device's display for one frame
    // (the chain's images carry over from the frames before); false when
    // the device is not open.
    bool Draw(fcGraphicsDeviceXbox& device);

private:
    FcEmitter* m_drops = nullptr;
    // The drops' ring: kDrops particles and the one free slot.
    FsParticle m_ring[kDrops + 1];
};
