/*
 * Turns the emitter's ring of particles into two ribbons that cross at right angles along the
 * trail. DrawParticles walks the ring once, works out four edge points for each particle and joins
 * them to those of the particle before, which it carries along in a small array. Frame states,
 * colour packing and the choice of cell come from the base class, whose Render flushes the batch
 * afterwards.
 */
#include "graphics/xbox/particles/fcParticleTrailRenderableXbox.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsTrailSettings.h"
#include "graphics/textures/FcTextureMatrix.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/particles/fcParticleQuadBatch.h"

FC_DEFINE_CLASS(fcParticleTrailRenderableXbox, fiParticleRenderableXbox, GetGraphicsDeviceXboxModule) {}

FiClass* fcParticleTrailRenderableXbox::GetSettingsClass() const
{
    return FsTrailSettings::GetStaticClass();
}

void fcParticleTrailRenderableXbox::DrawParticles(fcParticleQuadBatch& batch, const FcTextureMatrix& atlas)
{
    const FsTrailSettings* s = CastObject<FsTrailSettings>(settings);
    if (s == nullptr) {
        return;
    }
    SetUpFrame(atlas, false);
    if (emitter == nullptr || emitter->head == nullptr) {
        return;
    }
    const FsCameraFrame& frame = FcCameraState::Global.frame;
    const FcVector r = frame.right;
    const FcVector up = frame.up;
    // The edge points of the particle before: A+, A-, B+, B- and its colour.
    FcVector before[4];
    u32 beforeColour = 0;
    bool first = true;
    // The walk stops at tail without drawing it, so tail is the slot after the last particle used.
    for (const FsParticle* p = emitter->head; p != emitter->tail; p = emitter->NextSlot(p)) {
        const float t = p->age;
        ++drawn_particles;
        // This is half the ribbon's width, as the edge points lie this far to either side of the
        // particle.
        const float w = s->scale.Evaluate(t) + p->size_offset;
        const u32 colour = PackColour(ColourByte(s->alpha.Evaluate(t)), ColourByte(s->red.Evaluate(t)),
                                      ColourByte(s->green.Evaluate(t)), ColourByte(s->blue.Evaluate(t)));
        const FcVector& pos = p->position;
        const FcVector edges[4] = {pos + r * w, pos - r * w, pos + up * w, pos - up * w};
        // The first particle has nothing to join to and only fills the saved edges, so 5 particles
        // give 4 segments and 8 quads.
        if (!first) {
            // The newer particle picks the cell for the whole segment, while the colour blends
            // between both ends.
            const FcTextureMatrix::sCell& cell =
                atlas.cells[ChooseCell(atlas, p, t, s->use_random_frame, s->use_cycling_frame)];
            // Across the right axis: newer end at the top of the cell.
            batch.Add(edges[0], colour, cell.u2, cell.v1);
            batch.Add(edges[1], colour, cell.u1, cell.v1);
            batch.Add(before[1], beforeColour, cell.u1, cell.v2);
            batch.Add(before[0], beforeColour, cell.u2, cell.v2);
            // Across the up axis.
            batch.Add(edges[3], colour, cell.u2, cell.v1);
            batch.Add(edges[2], colour, cell.u1, cell.v1);
            batch.Add(before[2], beforeColour, cell.u1, cell.v2);
            batch.Add(before[3], beforeColour, cell.u2, cell.v2);
        }
        for (u32 k = 0; k < 4; ++k) {
            before[k] = edges[k];
        }
        beforeColour = colour;
        first = false;
    }
}
