#pragma once

#include "core/envelopes/FcEnvelope.h"
#include "core/maths/FcVector.h"

// A lens flare (the record behind a lens-flare item and a render list's
// static flares). A copy copies every member, the envelope's keys deeply.
struct FsLensFlare {
    static constexpr u16 kCentre = 1u << 0; // drawn with the centre flares

    FcEnvelope intensity;
    float nominal_distance = 0.0f;
    u16 options = 0;
    u8 streak_intensity = 0;
    u8 runtime = 0; // copied with the record, never stored
    u32 argb = 0;   // alpha in the top byte
    FcVector position;
};

// Value form: block "FsLensFlare" with the members in order (the position as
// an "FcVector" block).
FiOutputArchive& Write(FiOutputArchive& archive, const FsLensFlare& flare);
// Named form; the flare stays as it was without the block.
FiInputArchive& Read(FiInputArchive& archive, FsLensFlare& flare);
