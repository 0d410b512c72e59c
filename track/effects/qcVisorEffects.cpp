/*
 * Turns a blade's speed, surface and neighbours into water drops in screen space. Update works out
 * an emission rate, writes it into the settings the emitter holds, steps the emitter and then has
 * SlideDrops move the particles. SlideDrops projects the blade's heading with the axes and field
 * of view left by the latest SetCamera call. The draw batch points at the emitter and at
 * water_alpha inside this object, so it must not be used after the object is gone.
 */
#include "track/effects/qcVisorEffects.h"
#include "track/qcEffectsArchive.h"

#include "blades/qcBladeProxy.h"
#include "core/maths/ScalarHelpers.h"
#include "core/object/FcModuleRegistry.h"
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "track/qcClientTrack.h"

#include <cmath>

FC_DEFINE_CLASS(qcVisorEffects, FiObject, GetGameModule)
{
    FC_FIELD(water_alpha);
    FC_FIELD(p_water_settings);
    FC_FIELD(save);
}

namespace {
float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Surface type 1 counts as water here. Update compares previous_surface_type with the same
// literal, so the two must change together.
bool OverWater(const qcBladeProxy* b)
{
    return b->surface_type == 1;
}
} // namespace

qcVisorEffects::qcVisorEffects()
{
    // Opaque for two seconds, gone at three.
    water_alpha.Set(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 3.0f);
    m_emitter = FcEmitter::Create();
    if (m_emitter != nullptr) {
        // The archive's settings when it has one left, else the file's;
        // the emitter owns them either way.
        FiObject* entry = qcEffectsArchive::TakeNext(qcEffectsArchive::kVisorWaterSettings);
        FsEmitterSettings* settings = CastObject<FsEmitterSettings>(entry);
        if (settings == nullptr) {
            // The entry has been taken from the archive, so one of another class is destroyed here
            // before the file's settings are loaded.
            if (entry != nullptr) {
                entry->Destroy();
            }
            m_emitter->LoadSettings(kSettingsFile);
            settings = m_emitter->p_settings;
        }
        m_emitter->Start("", settings, FcTransform{});
        // Read back from the emitter, so that the rate Update writes reaches the settings the
        // emitter holds.
        p_water_settings = m_emitter->p_settings;
        m_emitter->SetVelocity(FcVector{});
        m_emitter->SetActive(true);
        FcTransform screen;
        screen.scaling = FcVector{2.0f, 2.0f, 0.0f};
        m_emitter->SetTransform(screen);
    }
    drops.emitter = m_emitter;
    drops.opacity = &water_alpha;
    FcModuleRegistry::Instance()->AddLiveObject(this);
}

qcVisorEffects::~qcVisorEffects()
{
    if (m_emitter != nullptr) {
        // Takes the settings with it.
        m_emitter->Destroy();
        m_emitter = nullptr;
        p_water_settings = nullptr;
    }
    FcModuleRegistry::Instance()->RemoveLiveObject(this);
}

// The rows are right, up and forward, so a world direction times the inverse gives its components
// along those three axes, which is how SlideDrops uses it.
void qcVisorEffects::SetCamera(const FsCameraFrame& frame)
{
    camera = frame;
    FcMatrix3x3 axes;
    axes.m00 = frame.right.x;
    axes.m01 = frame.right.y;
    axes.m02 = frame.right.z;
    axes.m10 = frame.up.x;
    axes.m11 = frame.up.y;
    axes.m12 = frame.up.z;
    axes.m20 = frame.forward.x;
    axes.m21 = frame.forward.y;
    axes.m22 = frame.forward.z;
    const float det = axes.m00 * (axes.m11 * axes.m22 - axes.m12 * axes.m21) -
                      axes.m01 * (axes.m10 * axes.m22 - axes.m12 * axes.m20) +
                      axes.m02 * (axes.m10 * axes.m21 - axes.m11 * axes.m20);
    // A degenerate frame keeps the last good inverse rather than dividing
    // by zero.
    if (std::fabs(det) > 1e-12f) {
        axes.Invert();
        inverse_view_axes = axes;
    }
}

void qcVisorEffects::Reset()
{
    if (m_emitter != nullptr) {
        m_emitter->Reset();
    }
    if (p_water_settings != nullptr) {
        // Holds until the next Update that passes its guard, which writes a fresh rate.
        p_water_settings->emission_rate = 0.0f;
    }
    drops.live_count = 0;
}

void qcVisorEffects::Update(float dt)
{
    if (dt > 0.0f && active && blade != nullptr && m_emitter != nullptr) {
        const FcVector* velocity = blade->GetVelocity();
        const float speed = (velocity != nullptr ? velocity->ApproxLength() : 0.0f) * kSpeedScale;
        const bool overWater = OverWater(blade);
        // True only on a frame where the surface changes to water, so a splash lasts one frame's
        // emission: a rate of 0.2 is 4 drops per second. The speed limit of 200 is in scaled
        // units, about 89 before kSpeedScale.
        const bool entered = overWater && blade->previous_surface_type != 1;
        rate = entered && speed > kSplashSpeed ? kSplashRate : 0.0f;
        if (const FcVector* position = blade->GetPosition()) {
            blade_position = *position;
        }
        if (blade->display_state.slipstream > 0.0f && overWater && track != nullptr) {
            const FcPOD32Array<qiProxy*>& proxies = track->proxies;
            // The sum is clamped to 1 below, so the search ends once it gets there.
            for (u32 i = 0; i < proxies.count && rate < 1.0f; ++i) {
                qcBladeProxy* other = CastObject<qcBladeProxy>(proxies.items[i]);
                if (other == nullptr || other == blade || !OverWater(other)) {
                    continue;
                }
                const FcVector* at = other->GetPosition();
                const FcVector* v = other->GetVelocity();
                if (at == nullptr || v == nullptr) {
                    continue;
                }
                const float d = (*at - blade_position).ApproxLength();
                if (d < kSprayRange) {
                    // Faster blades add more, and so do farther ones up to 200 units; from there
                    // to kSprayRange the distance factor stays 1. A blade at scaled speed 500 and
                    // distance 105 gives 0.5 * 0.5 = 0.25.
                    rate += InverseLerpClamped(v->ApproxLength() * kSpeedScale, 300.0f, 700.0f) *
                            InverseLerpClamped(d, 10.0f, 200.0f);
                }
            }
        }
        rate = Clamp01(rate);
        // A zero rate is left alone, so the jitter cannot start drops by itself.
        if (overWater && rate != 0.0f) {
            rate = Clamp01(rate + FcRandom::Global()->Float(-0.05f, 0.05f));
        }
        if (p_water_settings != nullptr) {
            p_water_settings->emission_rate = rate * kDropsPerSecond;
        }
        // Drops age faster with speed: s is 0 at 300 and 1 at 700, so at 500 the emitter steps by
        // twice dt. SlideDrops still gets the plain dt.
        const float s = Clamp01((speed - 300.0f) * 0.0025f);
        m_emitter->Step(dt * (1.0f + 2.0f * s));
        SlideDrops(dt);
    }
    drops.live_count = m_emitter != nullptr ? m_emitter->live_count : 0;
}

void qcVisorEffects::SlideDrops(float dt)
{
    if (m_emitter == nullptr || m_emitter->head == nullptr || blade == nullptr) {
        return;
    }
    const FcVector v = blade->GetVelocity() != nullptr ? *blade->GetVelocity() : FcVector{};
    const float m = v.ApproxLength();
    // At rest the direction is zero, both angles come out zero and k is 0, which leaves just the
    // downward drift.
    const FcVector u = m != 0.0f ? v * (1.0f / m) : FcVector{};
    const FcMatrix3x3& inv = inverse_view_axes;
    const float a = u.x * inv.m00 + u.y * inv.m10 + u.z * inv.m20;
    const float b = u.x * inv.m01 + u.y * inv.m11 + u.z * inv.m21;
    const float c = u.x * inv.m02 + u.y * inv.m12 + u.z * inv.m22;
    const float h = std::atan2(a, c);
    const float w = std::atan2(-b, c);
    const float half = camera.field_of_view * 0.5f;
    // An angle of half the field of view maps to 1, the screen's edge. Straight ahead gives x 0
    // and y 0.5. Testing for zero first avoids 0 / 0 when the field of view is zero.
    const float focusX = h != 0.0f ? h / half : 0.0f;
    const float focusY = (w != 0.0f ? w / half : 0.0f) + 0.5f;
    // Uses the unscaled speed and reaches its limit of 1 at about 455.
    const float k = m * 0.0022f < 1.0f ? m * 0.0022f : 1.0f;
    FcRandomGenerator& g = FcRandomGenerator::Shared();
    const float max = static_cast<float>(g.Max());
    for (FsParticle* p = m_emitter->head; p != m_emitter->tail; p = m_emitter->NextSlot(p)) {
        const float r1 = static_cast<float>(g.NextU32()) / max;
        const float r2 = static_cast<float>(g.NextU32()) / max;
        // The push grows with distance from the focus, and r1 + 0.5 varies it between 0.5 and 1.5
        // for each drop and frame.
        const float dx = (p->position.x - focusX) * (r1 + 0.5f) * k * 0.7f;
        const float dy = (p->position.y - focusY) * (r2 + 0.5f) * k * 0.4f;
        // Small drops stick: a size_offset of -0.01 or less gives 0, 0 gives 0.5, and 0.01 or more
        // gives 1.
        const float f = Clamp01((p->size_offset + 0.01f) * 50.0f);
        p->position.x += f * dx * dt;
        p->position.y += (dy - 0.01f) * f * dt;
    }
}
