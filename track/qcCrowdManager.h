#pragma once

#include "core/containers/FcArray.h"
#include "core/maths/FcVector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"

// The crowds of a loaded track. This is its least form: the switch, the
// feature bits and the crowd places the track's crowd sound measures from;
// placement, detail levels and drawing come later.
class qcCrowdManager : public FiObject {
    FC_DECLARE_CLASS(qcCrowdManager);

public:
    static constexpr u32 kFeatureFlags = 0x01;
    static constexpr u32 kFeatureFlash = 0x02;
    static constexpr u32 kFeatureCrowdModels = 0x04;

    qcCrowdManager() = default;
    qcCrowdManager(const qcCrowdManager&) = default;

    // Nothing moves yet; does nothing while disabled.
    void Update(float dt) {}
    // The squared distance from p to the nearest crowd; the largest float
    // without crowds.
    float GetNearestDistanceSquared(const FcVector& p) const;

    bool enabled = true;
    u32 features = 0;
    FcArray<FcVector> crowd_positions;
};
