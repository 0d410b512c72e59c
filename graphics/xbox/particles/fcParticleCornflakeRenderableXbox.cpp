/*
 * Draws each particle under the age limit as a quad whose orientation is looked up in a table of
 * rotations that the class's objects share. The constructors count live objects, and the one that
 * finds none builds the table; the destructor only lowers the count, so the table gets new axes
 * when the count next leaves zero. While drawing, the age picks the angle and the particle's slot
 * picks the axis, so nothing about the tumbling is stored per particle.
 */
#include "graphics/xbox/particles/fcParticleCornflakeRenderableXbox.h"

#include "core/random/FcRandom.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsCornflakeSettings.h"
#include "graphics/textures/FcTextureMatrix.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/particles/fcParticleQuadBatch.h"

#include <cmath>

FC_DEFINE_CLASS(fcParticleCornflakeRenderableXbox, fiParticleRenderableXbox, GetGraphicsDeviceXboxModule) {}

fcParticleCornflakeRenderableXbox::sOrientation fcParticleCornflakeRenderableXbox::s_table[kAxes * kAngles];
u32 fcParticleCornflakeRenderableXbox::s_live = 0;

namespace {
constexpr float kTwoPi = 6.28318530718f;
}

fcParticleCornflakeRenderableXbox::fcParticleCornflakeRenderableXbox() : fiParticleRenderableXbox(kTypeTag)
{
    if (s_live++ == 0) {
        BuildTable();
    }
}

fcParticleCornflakeRenderableXbox::fcParticleCornflakeRenderableXbox(const fcParticleCornflakeRenderableXbox& other)
    : fiParticleRenderableXbox(other)
{
    // A copy has to be counted as well, since its destructor lowers the count like any other;
    // otherwise the unsigned count would fall short of the objects alive and could wrap below
    // zero.
    if (s_live++ == 0) {
        BuildTable();
    }
}

fcParticleCornflakeRenderableXbox::~fcParticleCornflakeRenderableXbox()
{
    --s_live;
}

FiClass* fcParticleCornflakeRenderableXbox::GetSettingsClass() const
{
    return FsCornflakeSettings::GetStaticClass();
}

void fcParticleCornflakeRenderableXbox::BuildTable()
{
    FcRandom* random = FcRandom::Global();
    for (u32 axis = 0; axis < kAxes; ++axis) {
        FcVector n{random->Float(-1.0f, 1.0f), random->Float(-1.0f, 1.0f), random->Float(-1.0f, 1.0f)};
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // Scaled to unit length, which the rotation formula below needs; a draw of all zeros has
        // no direction and becomes the Y axis.
        n = length > 0.0f ? n * (1.0f / length) : FcVector{0.0f, 1.0f, 0.0f};
        for (u32 i = 0; i < kAngles; ++i) {
            // The steps are 1/256 of a turn, so entry 64 is a quarter turn, and entry 255 stops
            // one step short of a full turn so that wrapping to entry 0 is even.
            const float angle = static_cast<float>(i) * kTwoPi / static_cast<float>(kAngles);
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            const float k = 1.0f - c;
            // c I + s [n]x + (1 - c) n n^T, row by row.
            sOrientation& o = s_table[axis * kAngles + i];
            // For the Y axis and a quarter turn (c = 0, s = 1, k = 1) the rows come out as (0, 0,
            // 1), (0, 1, 0) and (-1, 0, 0).
            o.a = {c + k * n.x * n.x, -s * n.z + k * n.x * n.y, s * n.y + k * n.x * n.z};
            o.b = {s * n.z + k * n.y * n.x, c + k * n.y * n.y, -s * n.x + k * n.y * n.z};
            o.c = {-s * n.y + k * n.z * n.x, s * n.x + k * n.z * n.y, c + k * n.z * n.z};
        }
    }
}

void fcParticleCornflakeRenderableXbox::DrawParticles(fcParticleQuadBatch& batch, const FcTextureMatrix& atlas)
{
    const FsCornflakeSettings* s = CastObject<FsCornflakeSettings>(settings);
    if (s == nullptr) {
        return;
    }
    SetUpFrame(atlas, s->additive);
    // Flakes keep turning through their cells even while the game is paused.
    AdvanceCounter(atlas);
    if (emitter == nullptr || emitter->head == nullptr) {
        return;
    }
    const float limit = GetAgeLimit();
    // The colour is fixed for the whole draw and converted once; only alpha follows the age.
    const u32 red = ColourByte(s->colour.r);
    const u32 green = ColourByte(s->colour.g);
    const u32 blue = ColourByte(s->colour.b);
    for (const FsParticle* p = emitter->head; p != emitter->tail; p = emitter->NextSlot(p)) {
        const float t = p->age;
        if (!(t < limit)) {
            continue;
        }
        ++drawn_particles;
        const u32 colour = PackColour(ColourByte(s->alpha.Evaluate(t)), red, green, blue);
        // Cycling applies only to cells chosen by age.
        const FcTextureMatrix::sCell& cell = atlas.cells[ChooseCell(
            atlas, p, t, s->use_random_frame, s->use_cycling_frame && !s->use_random_frame)];
        // The angle's step in the table, kept within it for any speed.
        const float turns = std::fmod(s->rotation_speed * t * static_cast<float>(kAngles) / kTwoPi,
                                      static_cast<float>(kAngles));
        // Converting a value that is not finite to an integer is undefined, hence the test. The
        // remainder keeps the sign of the speed: -64.5 truncates to -64 and becomes 192 below, the
        // same orientation reached from the other side.
        s32 step = std::isfinite(turns) ? static_cast<s32>(turns) : 0;
        if (step < 0) {
            step += kAngles;
        }
        // Each axis has 256 entries in a row: slot 6 uses axis 2, so step 192 reads entry 512 +
        // 192 = 704.
        const sOrientation& o = s_table[static_cast<u32>(step) % kAngles + kAngles * (SlotOf(p) % kAxes)];
        const float scale = s->scale.Evaluate(t);
        const FcVector a = o.a * scale;
        const FcVector b = o.b * scale;
        const FcVector c = o.c * scale;
        const FcVector& pos = p->position;
        batch.Add(pos - a + b, colour, cell.u1, cell.v1);
        batch.Add(pos + a + b, colour, cell.u2, cell.v1);
        batch.Add(pos + a - b, colour, cell.u2, cell.v2);
        // a and b span the flat quad and c stands at right angles to them with the same length, so
        // this corner leaves the plane by half a side.
        batch.Add(pos - a - b + c, colour, cell.u1, cell.v2);
    }
}
