/*
 * Draws an emitter's particles as one continuous band whose width lies level, joining each
 * particle to the one before it by two quads that meet along the centre line. A first walk counts
 * the particles so that the second can tell the last one and make both ends transparent. The
 * second carries the previous centre, edges, colour and texture coordinate from step to step. The
 * depth offset is on from before the first quad until the batch has been flushed.
 */
#include "graphics/xbox/particles/fcParticleFlatTrailRenderableXbox.h"

#include "core/maths/LookupTables.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsFlatTrailSettings.h"
#include "graphics/textures/FcTextureMatrix.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/particles/fcParticleQuadBatch.h"
#include "graphics/xbox/renderer/RenderStateCache.h"

#include <cmath>
#include <cstring>

FC_DEFINE_CLASS(fcParticleFlatTrailRenderableXbox, fiParticleRenderableXbox, GetGraphicsDeviceXboxModule) {}

namespace {

u32 FloatBits(float value)
{
    // The render states take 32-bit words, so the float's bit pattern is passed and not its
    // converted value: 1.0f becomes 0x3F800000.
    u32 bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

void SetDepthOffset(bool on, float slope)
{
    RenderStateCache& cache = RenderStateCache::Instance();
    cache.SetRenderState(platform::RenderState::DepthOffsetEnable, on ? 1u : 0u);
    cache.SetRenderState(platform::RenderState::DepthOffsetSlope, FloatBits(slope));
    cache.SetRenderState(platform::RenderState::DepthOffsetBias, FloatBits(0.0f));
}

} // namespace

FiClass* fcParticleFlatTrailRenderableXbox::GetSettingsClass() const
{
    return FsFlatTrailSettings::GetStaticClass();
}

void fcParticleFlatTrailRenderableXbox::DrawParticles(fcParticleQuadBatch& batch, const FcTextureMatrix& atlas)
{
    const FsFlatTrailSettings* s = CastObject<FsFlatTrailSettings>(settings);
    if (s == nullptr) {
        return;
    }
    SetUpFrame(atlas, false);
    if (emitter == nullptr || emitter->head == nullptr) {
        return;
    }
    // The walk's own count: the band's last particle is the walk's last,
    // whatever the emitter's counter says.
    u32 m = 0;
    for (const FsParticle* p = emitter->head; p != emitter->tail; p = emitter->NextSlot(p)) {
        ++m;
    }
    // One particle makes no segment. Leaving here, before the depth offset is switched on, means
    // there is nothing to put back.
    if (m < 2) {
        return;
    }
    SetDepthOffset(true, kDepthSlopeWhileDrawing);
    // A repeat length of 0 or less (or not a number) would make the texture
    // coordinates infinite: the texture then does not repeat along the band.
    const float vLength = s->v_length > 0.0f ? s->v_length : 0.0f;
    float v = 1.0f;
    FcVector beforeCentre;
    FcVector beforeRight;
    FcVector beforeLeft;
    u32 beforeColour = 0;
    u32 k = 0;
    // This walk must visit just the particles counted above, skipping none, or k == m - 1 would
    // miss the last one.
    for (const FsParticle* p = emitter->head; p != emitter->tail; p = emitter->NextSlot(p), ++k) {
        const float t = p->age;
        ++drawn_particles;
        const float w = s->scale.Evaluate(t) + p->size_offset;
        // Zero alpha at the ends makes the band fade in over its first segment and out over its
        // last.
        const u32 alpha = (k == 0 || k == m - 1) ? 0u : ColourByte(s->alpha.Evaluate(t));
        const u32 colour =
            PackColour(alpha, ColourByte(s->red.Evaluate(t)), ColourByte(s->green.Evaluate(t)),
                       ColourByte(s->blue.Evaluate(t)));
        const FcVector& pos = p->position;
        FcVector e;
        float dv = 0.0f;
        if (k > 0) {
            // Only x and z count, so a climb between two particles changes neither the direction
            // of the edges nor the repeat of the texture.
            const FcVector d = beforeCentre - pos;
            const float length = FastSqrt(d.x * d.x + d.z * d.z);
            if (length > 0.0f && std::isfinite(length)) {
                // d turned a quarter in the level plane, then scaled to length w: d = (3, 0, 4)
                // with length 5 and w = 10 gives (8, 0, -6). Particles with no level distance
                // between them would divide by zero, hence the test above.
                e = FcVector{d.z, 0.0f, -d.x} * (w / length);
                dv = vLength > 0.0f ? length / vLength : 0.0f;
            }
        }
        const FcVector right = pos + e;
        const FcVector left = pos - e;
        if (k > 0) {
            // u is 0 on the centre line and 1 at both edges, so the two halves mirror each other.
            batch.Add(pos, colour, 0.0f, v + dv);
            batch.Add(right, colour, 1.0f, v + dv);
            batch.Add(beforeRight, beforeColour, 1.0f, v);
            batch.Add(beforeCentre, beforeColour, 0.0f, v);

            batch.Add(left, colour, 1.0f, v + dv);
            batch.Add(pos, colour, 0.0f, v + dv);
            batch.Add(beforeCentre, beforeColour, 0.0f, v);
            batch.Add(beforeLeft, beforeColour, 1.0f, v);
            // Keeping only the fraction stops v from growing along a long band. From 0.75 with dv
            // 0.5 this segment runs to 1.25 and the next starts at 0.25, the same place in a
            // repeating texture.
            v = std::fmod(v + dv, 1.0f);
        }
        beforeCentre = pos;
        beforeRight = right;
        beforeLeft = left;
        beforeColour = colour;
    }
    // The offset goes back to what other solid polygons expect.
    batch.Flush();
    SetDepthOffset(false, 1.0f);
}
