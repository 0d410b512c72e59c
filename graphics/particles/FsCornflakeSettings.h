#pragma once

#include "core/maths/FcColour.h"
#include "core/object/ClassRegistration.h"
#include "graphics/particles/FiAppearanceSettings.h"

// Tumbling flat flakes. Its curves keep their stored parameter range.
// Every curve is evaluated at a particle's age; the atlas gives the cells.
class FsCornflakeSettings final : public FiAppearanceSettings {
    FC_DECLARE_CLASS(FsCornflakeSettings);

public:
    FsCornflakeSettings() = default;
    FsCornflakeSettings(const FsCornflakeSettings&) = default;

    // Fixed red, green and blue.
    FcColour colour{1.0f, 1.0f, 1.0f};
    bool additive = true;
    bool use_random_frame = false;
    bool use_cycling_frame = false;
    // Tumble in radians per second of age.
    float rotation_speed = 0.5f;
    FcCurve alpha = ConstantCurve(1.0f);
    // The flake's size.
    FcCurve scale = ConstantCurve(0.25f);

protected:
    u32 GetCurves(FcCurve** curves) override;
};
