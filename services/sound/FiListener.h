#pragma once

#include "core/maths/FcMatrix3x3.h"
#include "core/maths/FcVector.h"
#include "core/object/ClassRegistration.h"

// An ear in the world, made by FiSoundDevice::CreateListener and set every
// frame by its owner (the camera director, from each view's camera).
class FiListener : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiListener);

public:
    virtual void Set(const FcVector& position, const FcVector& velocity, const FcMatrix3x3& orientation) = 0;

protected:
    FiListener() = default;
    FiListener(const FiListener&) = delete;
};
