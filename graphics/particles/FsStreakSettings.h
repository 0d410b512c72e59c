#pragma once

#include "core/object/ClassRegistration.h"
#include "graphics/particles/FiAppearanceSettings.h"

// Streaks from each particle's previous position to its current one.
// Every curve is evaluated at a particle's age; the atlas gives the cells.
class FsStreakSettings final : public FiAppearanceSettings {
    FC_DECLARE_CLASS(FsStreakSettings);

public:
    FsStreakSettings() = default;
    FsStreakSettings(const FsStreakSettings&) = default;

    bool use_random_frame = false;
    bool use_cycling_frame = false;
    // The streak's width.
    FcCurve size = ConstantCurve(1.0f);
    FcCurve alpha = ConstantCurve(1.0f);
    FcCurve red = ConstantCurve(1.0f);
    FcCurve green = ConstantCurve(1.0f);
    FcCurve blue = ConstantCurve(1.0f);

protected:
    u32 GetCurves(FcCurve** curves) override;
};
