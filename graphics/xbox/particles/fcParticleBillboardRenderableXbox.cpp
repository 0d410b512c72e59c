/*
 * Turns each particle under the age limit into one camera-facing quad in the batch. The settings'
 * curves, read at the particle's age, give its colour and size, the age and slot give its spin,
 * and the camera's right and up vectors give the plane of the quad. The frame set-up and the cell
 * counter come before the walk, because the choice of cells follows them.
 */
#include "graphics/xbox/particles/fcParticleBillboardRenderableXbox.h"

#include "core/time/FcFrameClock.h"
#include "graphics/camera/FcCameraState.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsBillboardSettings.h"
#include "graphics/textures/FcTextureMatrix.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/particles/fcParticleQuadBatch.h"

#include <cmath>

FC_DEFINE_CLASS(fcParticleBillboardRenderableXbox, fiParticleRenderableXbox, GetGraphicsDeviceXboxModule) {}

FiClass* fcParticleBillboardRenderableXbox::GetSettingsClass() const
{
    return FsBillboardSettings::GetStaticClass();
}

void fcParticleBillboardRenderableXbox::DrawParticles(fcParticleQuadBatch& batch, const FcTextureMatrix& atlas)
{
    const FsBillboardSettings* s = CastObject<FsBillboardSettings>(settings);
    if (s == nullptr) {
        return;
    }
    SetUpFrame(atlas, s->additive);
    // The cells cycle only while the game runs.
    if (FcFrameClock::Global().game_frame_seconds != 0.0f) {
        AdvanceCounter(atlas);
    }
    if (emitter == nullptr || emitter->head == nullptr) {
        return;
    }
    const FsCameraFrame& frame = FcCameraState::Global.frame;
    const FcVector r = frame.right;
    const FcVector up = frame.up;
    const FcVector n = r.Cross(up);
    const float limit = GetAgeLimit();
    for (const FsParticle* p = emitter->head; p != emitter->tail; p = emitter->NextSlot(p)) {
        const float t = p->age;
        // Written as a negated comparison so that an age that is not a number is passed over too.
        if (!(t < limit)) {
            continue;
        }
        ++drawn_particles;
        const u32 colour = PackColour(ColourByte(s->alpha.Evaluate(t)), ColourByte(s->red.Evaluate(t)),
                                      ColourByte(s->green.Evaluate(t)), ColourByte(s->blue.Evaluate(t)));
        const FcTextureMatrix::sCell& cell =
            atlas.cells[ChooseCell(atlas, p, t, s->use_random_frame, s->use_cycling_frame)];
        // The angle comes from the age alone, so no spin has to be stored per particle; with
        // alternate_spin the odd slots turn the other way.
        float a = t * s->rotation_speed;
        if (s->alternate_spin && (SlotOf(p) & 1u) != 0) {
            a = -a;
        }
        // R and U turned by a about N = R x U (both are perpendicular to N).
        const float c = std::cos(a);
        const float sn = std::sin(a);
        // With unit vectors at right angles, a quarter turn takes R to U and U to -R.
        const FcVector rr = r * c + n.Cross(r) * sn;
        const FcVector ur = up * c + n.Cross(up) * sn;
        const FcVector w = rr * s->width.Evaluate(t);
        const FcVector h = ur * s->height.Evaluate(t);
        const FcVector& pos = p->position;
        // The corners go round the quad in order. w and h reach from the centre to the sides, so
        // the curves give half the width and half the height.
        batch.Add(pos - w + h, colour, cell.u1, cell.v1);
        batch.Add(pos + w + h, colour, cell.u2, cell.v1);
        batch.Add(pos + w - h, colour, cell.u2, cell.v2);
        batch.Add(pos - w - h, colour, cell.u1, cell.v2);
    }
}
