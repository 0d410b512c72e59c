/*
 * Packs a particle's last movement into three 16-bit words and rebuilds the previous position from
 * them.
 */
#include "graphics/particles/FsParticle.h"

namespace {

u16 Encode(float d)
{
    const float word = (d + FsParticle::kDisplacementOffset) * FsParticle::kDisplacementEncode;
    // Written as a negated test so that a NaN also ends as 0 and never reaches the integer cast.
    if (!(word > 0.0f)) {
        return 0;
    }
    // The cast truncates: no movement gives 32767.5, stored as 32767, which decodes to about
    // -0.0015.
    return word >= 65535.0f ? u16(65535) : static_cast<u16>(word);
}

float Decode(float current, u16 word)
{
    return current + static_cast<float>(word) * FsParticle::kDisplacementDecode - FsParticle::kDisplacementOffset;
}

} // namespace

void FsParticle::StorePreviousPosition(const FcVector& previous)
{
    displacement[0] = Encode(previous.x - position.x);
    displacement[1] = Encode(previous.y - position.y);
    displacement[2] = Encode(previous.z - position.z);
}

FcVector FsParticle::GetPreviousPosition() const
{
    return {Decode(position.x, displacement[0]), Decode(position.y, displacement[1]),
            Decode(position.z, displacement[2])};
}
