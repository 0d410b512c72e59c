#pragma once

#include "core/CoreTypes.h"
#include "core/envelopes/FcEnvelope.h"
#include "core/maths/FcVector.h"

// A vector animated over time: one FcEnvelope per axis, sharing nothing but
// the keys' times that the owner gives them.
class FcVectorEnvelope {
public:
    FcEnvelope x_or_pitch;
    FcEnvelope y_or_yaw;
    FcEnvelope z_or_roll;

    FcVectorEnvelope() { BuildEnvelopeHermiteTable(); }
    FcVectorEnvelope(const FcVectorEnvelope& other) = default;
    FcVectorEnvelope(FcVectorEnvelope&&) noexcept = default;
    FcVectorEnvelope& operator=(const FcVectorEnvelope& other)
    {
        Assign(other);
        return *this;
    }
    FcVectorEnvelope& operator=(FcVectorEnvelope&&) noexcept = default;

    // Per axis: keys, wrap_mode and changed copied; false when memory ran out
    // (the axes before the failing one are already copied).
    bool Assign(const FcVectorEnvelope& other);

    // Appends to each axis a key at time with that axis's component, curved
    // (interpolation 1) or linear, and sets each axis's changed. False when an
    // axis could not grow; the axes before it have their key.
    bool AddKeyframe(float time, const FcVector& value, bool curved);
    // Empties every axis; unless keepMemory, their key blocks are released.
    void Clear(bool keepMemory);
    // Makes room for n keys per axis; false when memory ran out.
    bool Reserve(u32 n);

    FcVector Evaluate(float time) const;

    // The axes in order x, y, z.
    FcEnvelope& Axis(u32 i) { return i == 0 ? x_or_pitch : i == 1 ? y_or_yaw : z_or_roll; }
    const FcEnvelope& Axis(u32 i) const { return i == 0 ? x_or_pitch : i == 1 ? y_or_yaw : z_or_roll; }

    // Value form: block "FcVectorEnvelope" with the three envelopes.
    FiOutputArchive& Write(FiOutputArchive& archive) const;
    // Leaves the envelope as it was when its block is absent.
    FiInputArchive& Read(FiInputArchive& archive);
};

FiOutputArchive& Write(FiOutputArchive& archive, const FcVectorEnvelope& envelope);
FiInputArchive& Read(FiInputArchive& archive, FcVectorEnvelope& envelope);
