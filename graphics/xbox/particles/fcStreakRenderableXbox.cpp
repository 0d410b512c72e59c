/*
 * Draws each live particle as a quad on the screen, stretched from its projected place last frame
 * to its place now. The projection is done here on the CPU, with the current and the previous
 * view-projection, and the vertex program then gets an identity matrix. DrawParticles therefore
 * sets its own programs and blend states instead of calling the base class's SetUpFrame, and
 * flushes the batch itself before it turns fog back on.
 */
#include "graphics/xbox/particles/fcStreakRenderableXbox.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsStreakSettings.h"
#include "graphics/textures/FcTextureMatrix.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/particles/fcParticleQuadBatch.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"

#include <algorithm>
#include <cmath>

FC_DEFINE_CLASS(fcStreakRenderableXbox, fiParticleRenderableXbox, GetGraphicsDeviceXboxModule) {}

namespace {

struct sClip {
    float x, y, z, w;
};

// (p, 1) as a row vector times the row-major matrix.
sClip Transform(const FcVector& p, const float* m)
{
    // The translation sits in elements 12 to 15, so these are added without a factor.
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14], p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15]};
}

} // namespace

FiClass* fcStreakRenderableXbox::GetSettingsClass() const
{
    return FsStreakSettings::GetStaticClass();
}

const float* fcStreakRenderableXbox::GetPreviousViewProjection()
{
    FcCameraState& camera = FcCameraState::Global;
    if (fcGraphicsDeviceXbox* device = fcGraphicsDeviceXbox::Instance) {
        if (fsViewRecord* record = device->FindViewRecord(camera.viewport)) {
            return record->previous_view_projection;
        }
    }
    // With the current matrix standing in for the previous one, camera movement adds nothing to
    // the streaks.
    return camera.view_projection;
}

void fcStreakRenderableXbox::DrawParticles(fcParticleQuadBatch& batch, const FcTextureMatrix& atlas)
{
    const FsStreakSettings* s = CastObject<FsStreakSettings>(settings);
    if (s == nullptr) {
        return;
    }
    FcCameraState& camera = FcCameraState::Global;
    // The matrix has to be brought up to date before it is read below, as the camera may have been
    // set since the last draw.
    camera.UpdateMatrix(1);
    const float* m = camera.view_projection;
    const float* previous = GetPreviousViewProjection();
    fcVertexProgramCache::Get().SelectBuiltIn(13);
    PixelShaderTable::GetPixelProgramTable().Select(PixelShaderTable::kTextureTimesDiffuse);
    // The platform's viewport scale. Depth stays in 0..1 here: the layer's
    // programs take normalised depth, not the depth buffer's integer range.
    const float scaleX = 0.5f * static_cast<float>(camera.viewport.width);
    const float scaleY = -0.5f * static_cast<float>(camera.viewport.height);
    const float scaleZ = 1.0f;
    // The limit is turned from pixels into projected units: at a width of 640 the scale is 320 and
    // the limit 150 / 320, about 0.47. An empty viewport gives 0 instead of a division by zero.
    const float lx = scaleX != 0.0f ? kLongestPixels / scaleX : 0.0f;
    const float ly = scaleY != 0.0f ? kLongestPixels / scaleY : 0.0f;
    // The vertices arrive projected.
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SetVertexMatrices(kPositionMatrixSlot, kIdentity, 1);
    BindAtlasTexture(atlas);
    RenderStateCache& cache = RenderStateCache::Instance();
    cache.SetRenderState(platform::RenderState::BlendEnable, 1);
    cache.SetRenderState(platform::RenderState::SourceBlend, platform::BlendSourceAlpha);
    cache.SetRenderState(platform::RenderState::DestinationBlend, platform::BlendOne);
    cache.SetRenderState(platform::RenderState::DepthFunction, platform::CompareLessEqual);
    cache.SetRenderState(platform::RenderState::DepthWriteEnable, 0);
    cache.SetRenderState(platform::RenderState::FogEnable, 0);
    if (emitter != nullptr && emitter->head != nullptr) {
        const float limit = GetAgeLimit();
        const float nearDepth = camera.viewport.near;
        for (const FsParticle* p = emitter->head; p != emitter->tail; p = emitter->NextSlot(p)) {
            const float t = p->age;
            // Written as a negated test so that an age that is not a number is skipped too. An
            // emitter without settings has limit 0, which leaves out particles of age 0 and above.
            if (!(t < limit)) {
                continue;
            }
            const sClip c = Transform(p->position, m);
            const sClip q = Transform(p->GetPreviousPosition(), previous);
            // Behind the near plane now or last frame.
            if (!(c.z > nearDepth) || !(q.z > nearDepth)) {
                continue;
            }
            // The divide by w is done here because the quad is widened in screen space, after
            // perspective.
            const FcVector now{c.x / c.w, c.y / c.w, c.z / c.w * scaleZ};
            const FcVector then{q.x / q.w, q.y / q.w, q.z / q.w * scaleZ};
            const float dx = now.x - then.x;
            const float dy = now.y - then.y;
            // scale.y is negative, so only the horizontal test can pass.
            if (!(std::fabs(dx) <= lx || std::fabs(dy) <= ly)) {
                continue;
            }
            ++drawn_particles;
            // The factor falls in a straight line to 0 at depth 300 and is cubed below: at depth
            // 150 it is 0.5, which leaves an eighth of the alpha.
            const float f = 1.0f - std::min(1.0f, c.z / kFadeDepth);
            const u32 colour =
                PackColour(ColourByte(s->alpha.Evaluate(t) * f * f * f), ColourByte(s->red.Evaluate(t)),
                           ColourByte(s->green.Evaluate(t)), ColourByte(s->blue.Evaluate(t)));
            const FcTextureMatrix::sCell& cell =
                atlas.cells[ChooseCell(atlas, p, t, s->use_random_frame, s->use_cycling_frame)];
            // Side vector, its length approximated without a square root.
            const FcVector n{-dy + 0.001f, dx, 0.0f};
            const float ax = std::fabs(n.x);
            const float ay = std::fabs(n.y);
            // The larger part plus a quarter of the smaller: for parts 3 and 4 this gives 4.75,
            // where the true length is 5.
            const float length = std::max(ax, ay) + 0.25f * std::min(ax, ay);
            const float w = s->size.Evaluate(t) * 0.1f;
            // (A movement of exactly (0, 0.001) leaves n without length.)
            const FcVector along = length > 0.0f ? n * (0.9f / length) : FcVector{};
            // The side has a near constant part of about 0.9 and a part that grows with the
            // movement, so faster streaks are also a little wider. Both are scaled by a tenth of
            // the size curve.
            const FcVector side = (FcVector{-dy, dx, 0.0f} * 0.1f + along) * w;
            batch.Add(now + side, colour, cell.u1, cell.v1);
            batch.Add(now - side, colour, cell.u1, cell.v2);
            batch.Add(then - side, colour, cell.u2, cell.v2);
            batch.Add(then + side, colour, cell.u2, cell.v1);
        }
    }
    // The quads still held have to go out before fog returns, as they are drawn with the states of
    // that moment. The flush in Render then finds the batch empty.
    batch.Flush();
    cache.SetRenderState(platform::RenderState::FogEnable, 1);
}
