#pragma once

#include "core/object/ClassRegistration.h"
#include "graphics/particles/FiAppearanceSettings.h"

// Camera-facing quads that spin.
// Every curve is evaluated at a particle's age; the atlas gives the cells.
class FsBillboardSettings final : public FiAppearanceSettings {
    FC_DECLARE_CLASS(FsBillboardSettings);

public:
    FsBillboardSettings() = default;
    FsBillboardSettings(const FsBillboardSettings&) = default;

    // Blend by adding light when set, over the scene when clear.
    bool additive = true;
    bool use_random_frame = false;
    bool use_cycling_frame = false;
    // Spin in radians per second of age.
    float rotation_speed = 5.0f;
    // Particles in odd ring slots turn the other way.
    bool alternate_spin = true;
    FcCurve alpha = ConstantCurve(1.0f);
    FcCurve width = ConstantCurve(1.0f);
    FcCurve height = ConstantCurve(1.0f);
    FcCurve red = ConstantCurve(1.0f);
    FcCurve green = ConstantCurve(1.0f);
    FcCurve blue = ConstantCurve(1.0f);

protected:
    u32 GetCurves(FcCurve** curves) override;
};
