#pragma once

#include "core/maths/FcCurve.h"
#include "core/object/FiObject.h"

class FcTextureMatrix;

// What the settings of the five particle renderables share (billboards,
// streaks, trails, cornflakes, flat trails): the texture atlas that each
// owns, and curves evaluated at a particle's age. Not a registered class:
// each kind registers itself with FiObject as its parent.
class FiAppearanceSettings : public FiObject {
public:
    // Fits every curve to an emitter's age limit: parameters 0 to the limit,
    // so that the four values fall at ages 0, 1/3, 2/3 and all of the limit.
    // A limit of 0 or below (a burst emitter, whose particles never age)
    // leaves the curves as stored rather than dividing by it.
    void FitCurvesToAgeLimit(float ageLimit);

    // The settings object as appearance settings when it is of one of the
    // five kinds; null otherwise.
    static FiAppearanceSettings* From(FiObject* object);

    // A copy that could not copy its atlas is not whole.
    bool CopiedWhole() const { return m_copiedWhole; }

    // The atlas, owned: destroyed with the settings; a copy gets a copy.
    FcTextureMatrix* p_texture_matrix = nullptr;

protected:
    FiAppearanceSettings() = default;
    FiAppearanceSettings(const FiAppearanceSettings& other);
    ~FiAppearanceSettings() override;

    // The curves of the kind, at most kMaxCurves.
    static constexpr u32 kMaxCurves = 6;
    virtual u32 GetCurves(FcCurve** curves) = 0;

    // A curve of constant value over 0 to 1.
    static FcCurve ConstantCurve(float value);

private:
    bool m_copiedWhole = true;
};
