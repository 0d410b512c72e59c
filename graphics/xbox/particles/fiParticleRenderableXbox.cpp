#include "graphics/xbox/particles/fiParticleRenderableXbox.h"

#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FiAppearanceSettings.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/particles/SettingsFiles.h"
#include "graphics/textures/FcTextureMatrix.h"
#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_ABSTRACT_CLASS(fiParticleRenderableXbox, FiParticleRenderable, GetGraphicsDeviceXboxModule) {}

fiParticleRenderableXbox::fiParticleRenderableXbox(const fiParticleRenderableXbox& other)
    : FiParticleRenderable(other), render_count(other.render_count), drawn_particles(other.drawn_particles)
{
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

void fiParticleRenderableXbox::Render(FiRenderContext*)
{
    ++render_count;
    drawn_particles = 0;
    if (emitter == nullptr || emitter->head == nullptr) {
        return;
    }
    const float ageLimit = emitter->p_settings != nullptr ? emitter->p_settings->age_limit : 0.0f;
    for (const FsParticle* p = emitter->head; p != emitter->tail; p = emitter->NextSlot(p)) {
        if (DrawsExpired() || !(ageLimit > 0.0f) || p->age < ageLimit) {
            ++drawn_particles;
        }
    }
}

void fiParticleRenderableXbox::ApplySettings()
{
    FiAppearanceSettings* appearance = FiAppearanceSettings::From(settings);
    if (!FitsCurves() || appearance == nullptr || emitter == nullptr || emitter->p_settings == nullptr) {
        return;
    }
    appearance->FitCurvesToAgeLimit(emitter->p_settings->age_limit);
}

void fiParticleRenderableXbox::LoadSettings(const FcString& name)
{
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
        settings = c->CreateInstance(FcString::GetEmpty());
        FiAppearanceSettings* appearance = FiAppearanceSettings::From(settings);
        if (appearance != nullptr) {
            appearance->p_texture_matrix = FcTextureMatrix::Create();
        }
    }
}
