/*
 * Holds what the appearance kinds share: ownership of the atlas through copying and destruction,
 * the fitting of curves to an age limit, and a checked cast from FiObject. The fitting reaches
 * curves through the virtual GetCurves, so a curve that its kind does not list there keeps its old
 * range.
 */
#include "graphics/particles/FiAppearanceSettings.h"

#include "graphics/particles/FsBillboardSettings.h"
#include "graphics/particles/FsCornflakeSettings.h"
#include "graphics/particles/FsFlatTrailSettings.h"
#include "graphics/particles/FsStreakSettings.h"
#include "graphics/particles/FsTrailSettings.h"
#include "graphics/textures/FcTextureMatrix.h"

FiAppearanceSettings::FiAppearanceSettings(const FiAppearanceSettings& other) : FiObject(other)
{
    if (other.p_texture_matrix != nullptr) {
        p_texture_matrix = static_cast<FcTextureMatrix*>(other.p_texture_matrix->Clone());
        m_copiedWhole = p_texture_matrix != nullptr;
    }
}

FiAppearanceSettings::~FiAppearanceSettings()
{
    if (p_texture_matrix != nullptr) {
        p_texture_matrix->Destroy();
        p_texture_matrix = nullptr;
    }
}

void FiAppearanceSettings::FitCurvesToAgeLimit(float ageLimit)
{
    // Written as a negated test so that a NaN limit is turned away too.
    if (!(ageLimit > 0.0f)) {
        return;
    }
    FcCurve* curves[kMaxCurves] = {};
    const u32 n = GetCurves(curves);
    for (u32 i = 0; i < n; ++i) {
        curves[i]->SetRange(0.0f, ageLimit);
    }
}

FiAppearanceSettings* FiAppearanceSettings::From(FiObject* object)
{
    // The shared base is not a registered class, so each kind is tested by name; a new kind must
    // be added here or it yields null.
    if (CastObject<FsBillboardSettings>(object) != nullptr || CastObject<FsStreakSettings>(object) != nullptr ||
        CastObject<FsTrailSettings>(object) != nullptr || CastObject<FsCornflakeSettings>(object) != nullptr ||
        CastObject<FsFlatTrailSettings>(object) != nullptr) {
        return static_cast<FiAppearanceSettings*>(object);
    }
    return nullptr;
}

FcCurve FiAppearanceSettings::ConstantCurve(float value)
{
    FcCurve curve;
    curve.Set(value, value, value, value, 0.0f, 1.0f);
    return curve;
}
