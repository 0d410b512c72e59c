/*
 * Holds the common part of the particle renderables: owning and loading the appearance settings,
 * setting the frame's states, packing colours and choosing texture cells. Render looks up the
 * atlas, builds a batch on the stack, lets the subclass fill it through DrawParticles and then
 * flushes it and records the counts. Without an atlas that has cells, nothing is drawn. The
 * subclass calls SetUpFrame or sets its own states before its quads are sent.
 */
#include "graphics/xbox/particles/fiParticleRenderableXbox.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FiAppearanceSettings.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/particles/SettingsFiles.h"
#include "graphics/textures/FcTextureMatrix.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/particles/fcParticleQuadBatch.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcTextureStageCache.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"

FC_DEFINE_ABSTRACT_CLASS(fiParticleRenderableXbox, FiParticleRenderable, GetGraphicsDeviceXboxModule) {}

fiParticleRenderableXbox::fiParticleRenderableXbox(const fiParticleRenderableXbox& other)
    : FiParticleRenderable(other), frame_counter(other.frame_counter)
{
    // The settings are cloned because each renderable destroys its own; sharing the pointer would
    // destroy them twice. If the clone fails, the copy has no settings and CopiedWhole returns
    // false. The draw counts are not copied and start at 0.
    if (other.settings != nullptr) {
        settings = other.settings->Clone();
        m_copiedWhole = settings != nullptr;
    }
}

fiParticleRenderableXbox::~fiParticleRenderableXbox()
{
    if (settings != nullptr) {
        settings->Destroy();
        settings = nullptr;
    }
}

u32 fiParticleRenderableXbox::ColourByte(float value)
{
    // Curves are meant to stay within 0..1; a value outside (or not a
    // number) is held to the byte's range rather than wrapped.
    const float scaled = value * 255.0f;
    // The negated test also catches a value that is not a number, which would be undefined to
    // convert. A value of 0.5 gives 127, as the fraction is cut off.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? 255u : static_cast<u32>(scaled);
}

void fiParticleRenderableXbox::Render(FiRenderContext*)
{
    ++render_count;
    // Cleared before the atlas test, so a Render that draws nothing reports zeros and not the
    // counts of the one before.
    drawn_particles = 0;
    quads_drawn = 0;
    draw_calls = 0;
    const FcTextureMatrix* atlas = GetAtlas();
    if (atlas == nullptr) {
        return;
    }
    fcParticleQuadBatch batch;
    // A linear texture is addressed in texels, the cells in fractions of
    // the texture.
    if (const fcTextureXbox* texture = CastObject<fcTextureXbox>(atlas->GetTexture())) {
        // A texture with a non-zero size word is treated as linear: at a width of 256, a cell edge
        // at 0.5 becomes texel 128. Other textures keep the scale of 1.
        if (texture->texture.size != 0) {
            batch.SetTextureScale(static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
        }
    }
    DrawParticles(batch, *atlas);
    // Sends the last, partly filled buffer; the counts are read after it so that they include
    // these quads.
    batch.Flush();
    quads_drawn = batch.quads_sent;
    draw_calls = batch.draws_sent;
}

const FcTextureMatrix* fiParticleRenderableXbox::GetAtlas() const
{
    FiAppearanceSettings* appearance = FiAppearanceSettings::From(settings);
    if (appearance == nullptr || appearance->p_texture_matrix == nullptr ||
        appearance->p_texture_matrix->cells.count == 0) {
        return nullptr;
    }
    return appearance->p_texture_matrix;
}

void fiParticleRenderableXbox::BindAtlasTexture(const FcTextureMatrix& atlas)
{
    fcTextureStageCache::Get().SetStageTexture(CastObject<fcTextureXbox>(atlas.GetTexture()), 0);
}

void fiParticleRenderableXbox::SetUpFrame(const FcTextureMatrix& atlas, bool additive)
{
    fcVertexProgramCache::Get().SelectBuiltInWithLayout(1, 4);
    PixelShaderTable::GetPixelProgramTable().Select(PixelShaderTable::kTextureTimesDiffuse);
    FcCameraState& camera = FcCameraState::Global;
    // Has to run before the matrix is handed over below, or the quads would be placed with an
    // outdated camera.
    camera.UpdateMatrix(1);
    // Particle positions are world positions.
    SetVertexMatrices(kPositionMatrixSlot, camera.view_projection, 1);
    BindAtlasTexture(atlas);
    RenderStateCache& cache = RenderStateCache::Instance();
    cache.SetRenderState(platform::RenderState::BlendEnable, 1);
    cache.SetRenderState(platform::RenderState::SourceBlend, platform::BlendSourceAlpha);
    cache.SetRenderState(platform::RenderState::DestinationBlend,
                         additive ? platform::BlendOne : platform::BlendInvSourceAlpha);
    cache.SetRenderState(platform::RenderState::CullMode, platform::CullNone);
    cache.SetRenderState(platform::RenderState::DepthFunction, platform::CompareLessEqual);
    // The quads blend, so they must not hide one another or later blended draws through the depth
    // buffer.
    cache.SetRenderState(platform::RenderState::DepthWriteEnable, 0);
    cache.SetRenderState(platform::RenderState::FogEnable, 0);
}

float fiParticleRenderableXbox::GetAgeLimit() const
{
    return emitter != nullptr && emitter->p_settings != nullptr ? emitter->p_settings->age_limit : 0.0f;
}

u32 fiParticleRenderableXbox::SlotOf(const FsParticle* particle) const
{
    // Needs an emitter and a particle from that emitter's own ring, as it is a plain pointer
    // difference.
    return static_cast<u32>(particle - emitter->ring_start);
}

u32 fiParticleRenderableXbox::CellCount(const FcTextureMatrix& atlas)
{
    // Never 0, so callers can use it as a divisor.
    return atlas.cells.count > 0 ? atlas.cells.count : 1;
}

void fiParticleRenderableXbox::AdvanceCounter(const FcTextureMatrix& atlas)
{
    // With 4 cells the counter runs 0, 1, 2, 3 and back to 0.
    if (++frame_counter >= CellCount(atlas)) {
        frame_counter = 0;
    }
}

u32 fiParticleRenderableXbox::ChooseCell(const FcTextureMatrix& atlas, const FsParticle* particle, float t,
                                         bool randomFrame, bool cyclingFrame) const
{
    const u32 n = CellCount(atlas);
    if (n <= 1) {
        return 0;
    }
    // The slot does not depend on age, so the cell stays put as the particle ages: slot 10 of a 4
    // cell atlas shows cell 2.
    if (randomFrame) {
        return SlotOf(particle) % n;
    }
    const float limit = GetAgeLimit();
    // Trails draw particles at any age: a particle at or beyond the limit
    // (or of an emitter without one) keeps the last cell.
    u32 cell = n - 1;
    if (limit > 0.0f && t < limit) {
        // With 4 cells and a limit of 2, age 1 gives a share of 2.0 and so cell 2. A negative
        // share goes to cell 0, and rounding up to n is held to the last cell.
        const float share = static_cast<float>(n) * t / limit;
        cell = share > 0.0f ? static_cast<u32>(share) : 0u;
        if (cell >= n) {
            cell = n - 1;
        }
    }
    if (cyclingFrame) {
        // Both parts are below n, so one subtraction is enough to wrap: of 4 cells, cell 3 with
        // counter 2 gives 5 and so cell 1.
        cell += frame_counter % n;
        if (cell >= n) {
            cell -= n;
        }
    }
    return cell;
}

void fiParticleRenderableXbox::ApplySettings()
{
    FiAppearanceSettings* appearance = FiAppearanceSettings::From(settings);
    // The age limit comes from the emitter, so this has an effect only once both the settings and
    // the emitter with its own settings are in place.
    if (!FitsCurves() || appearance == nullptr || emitter == nullptr || emitter->p_settings == nullptr) {
        return;
    }
    appearance->FitCurvesToAgeLimit(emitter->p_settings->age_limit);
}

void fiParticleRenderableXbox::LoadSettings(const FcString& name)
{
    // The pointer is also cleared, because the steps below take null to mean that nothing has been
    // loaded yet.
    if (settings != nullptr) {
        settings->Destroy();
        settings = nullptr;
    }
    FiClass* c = GetSettingsClass();
    if (ReadsTextSettingsFirst()) {
        settings = LoadTextSettingsObject(name, c);
    }
    if (settings == nullptr) {
        settings = LoadSettingsObject(name, c);
    }
    if (settings == nullptr) {
        // The last resort after both loaders: a default object of the same class, so the
        // renderable still has settings of the type its DrawParticles casts to.
        settings = c->CreateInstance(FcString::GetEmpty());
        FiAppearanceSettings* appearance = FiAppearanceSettings::From(settings);
        if (appearance != nullptr && DefaultsHaveAtlas()) {
            appearance->p_texture_matrix = FcTextureMatrix::Create();
        }
    }
}
