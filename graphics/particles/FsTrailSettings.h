#pragma once

#include "core/object/ClassRegistration.h"
#include "graphics/particles/FiAppearanceSettings.h"

// Trails through the particles in birth order.
// Every curve is evaluated at a particle's age; the atlas gives the cells.
class FsTrailSettings final : public FiAppearanceSettings {
    FC_DECLARE_CLASS(FsTrailSettings);

public:
    FsTrailSettings() = default;
    FsTrailSettings(const FsTrailSettings&) = default;

    // Read by no trail: trails always blend over the scene.
    bool additive = true;
    bool use_random_frame = false;
    bool use_cycling_frame = false;
    FcCurve alpha = ConstantCurve(1.0f);
    FcCurve red = ConstantCurve(1.0f);
    FcCurve green = ConstantCurve(1.0f);
    FcCurve blue = ConstantCurve(1.0f);
    // The width, plus the particle's size_offset.
    FcCurve scale = ConstantCurve(1.0f);

protected:
    u32 GetCurves(FcCurve** curves) override;
};
