/*
 * Runs three scalar envelopes side by side as one vector curve: the calls visit the axes in order
 * x, y, z and leave the real work to each FcEnvelope. A call that must grow memory can fail part
 * way, so after a false result the axes may hold different numbers of keys. Write and Read go
 * through the axes in the same order inside one block, which makes that order part of the stored
 * form.
 */
#include "core/envelopes/FcVectorEnvelope.h"

#include "core/archive/FiArchive.h"

namespace {

const char* const kAxisNames[3] = {"x_or_pitch", "y_or_yaw", "z_or_roll"};

} // namespace

bool FcVectorEnvelope::Assign(const FcVectorEnvelope& other)
{
    for (u32 i = 0; i < 3; ++i) {
        if (!Axis(i).Assign(other.Axis(i))) {
            return false;
        }
    }
    return true;
}

bool FcVectorEnvelope::AddKeyframe(float time, const FcVector& value, bool curved)
{
    const float components[3] = {value.x, value.y, value.z};
    const u32 interpolation = curved ? FcEnvelope::kCurved : FcEnvelope::kLinear;
    for (u32 i = 0; i < 3; ++i) {
        // A failure on y leaves x one key longer than y and z, as nothing is taken back.
        if (Axis(i).AddKeyframe(time, components[i], interpolation) == nullptr) {
            return false;
        }
    }
    return true;
}

void FcVectorEnvelope::Clear(bool keepMemory)
{
    for (u32 i = 0; i < 3; ++i) {
        FcArray<FcEnvelope::sKeyframe>& keys = Axis(i).keyframes;
        if (keepMemory) {
            keys.count = 0;
        } else {
            keys.FreeItems();
        }
    }
}

bool FcVectorEnvelope::Reserve(u32 n)
{
    bool reserved = true;
    for (u32 i = 0; i < 3; ++i) {
        // SetCapacity stands left of && so that it runs for each axis even after one has failed;
        // swapped, the first failure would skip the rest.
        reserved = Axis(i).keyframes.SetCapacity(n) && reserved;
    }
    return reserved;
}

FcVector FcVectorEnvelope::Evaluate(float time) const
{
    return {x_or_pitch.Evaluate(time), y_or_yaw.Evaluate(time), z_or_roll.Evaluate(time)};
}

FiOutputArchive& FcVectorEnvelope::Write(FiOutputArchive& archive) const
{
    archive.BeginBlock("FcVectorEnvelope");
    for (u32 i = 0; i < 3; ++i) {
        Axis(i).Write(archive);
    }
    archive.EndBlock();
    return archive;
}

FiInputArchive& FcVectorEnvelope::Read(FiInputArchive& archive)
{
    // Reading on after an absent block would take the values of whatever
    // follows and end a block that was never begun.
    if (!archive.BeginBlock("FcVectorEnvelope")) {
        return archive;
    }
    // A failed archive stops the loop, yet the block is still ended below because it was begun.
    for (u32 i = 0; i < 3 && !archive.Failed(); ++i) {
        archive.FieldName(kAxisNames[i]);
        Axis(i).Read(archive);
    }
    archive.EndBlock();
    return archive;
}

FiOutputArchive& Write(FiOutputArchive& archive, const FcVectorEnvelope& envelope)
{
    return envelope.Write(archive);
}

FiInputArchive& Read(FiInputArchive& archive, FcVectorEnvelope& envelope)
{
    return envelope.Read(archive);
}
