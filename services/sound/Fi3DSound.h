#pragma once

#include "core/maths/FcVector.h"
#include "core/object/ClassRegistration.h"
#include "core/string/FcString.h"

// A sound heard from a place in the world, made by
// FiSoundDevice::Create3DSound; the caller owns it. While it plays it holds
// one of the device's positional voices whenever it is among the nearest
// to a listener that has it in range.
class Fi3DSound : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(Fi3DSound);

public:
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsLooping() = 0;
    virtual void SetLooping(bool looping) = 0;
    virtual void SetPosition(const FcVector& position) = 0;
    virtual void SetVelocity(const FcVector& velocity) = 0;
    // Two variables at most; a third name is ignored.
    virtual void SetVariable(float value, const FcString& name) = 0;
    virtual void SetMaxDistance(float distance) = 0;

protected:
    Fi3DSound() = default;
    Fi3DSound(const Fi3DSound&) = delete;
};
