#pragma once

#include "core/CoreTypes.h"

class FcEmitter;
struct FcCurve;

// A view's water drops as the owner of a visor hands them to
// FiGraphicsDevice::DrawScreenParticles: the emitter whose ring of live
// particles (ring_start, ring_last, head, tail) gives the drops, and the curve
// of a drop's opacity over its age in seconds. The particles' x and y are
// screen positions from -1 to 1 across the viewport, y upwards. The device
// reads only those two fields; the others are the owner's.
struct FsScreenParticles {
    const FcEmitter* emitter = nullptr;
    u32 owner_words[2] = {};
    // The owner's copy of the emitter's live count.
    u32 live_count = 0;
    u32 owner_more[2] = {};
    const FcCurve* opacity = nullptr;
};
