#pragma once

#include "core/maths/FcVector.h"
#include "core/object/ClassRegistration.h"
#include "core/string/FcString.h"

// A sound heard without position (music, radio, a track's ambience), made by
// FiSoundDevice::CreateFixedSound; the caller owns it.
class FiFixedSound : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiFixedSound);

public:
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsLooping() = 0;
    virtual void SetLooping(bool looping) = 0;
    // No effect: a fixed sound has no position.
    virtual void SetPosition(const FcVector& position) = 0;
    // Only while a cue plays; the value is not kept.
    virtual void SetVariable(float value, const FcString& name) = 0;

protected:
    FiFixedSound() = default;
    FiFixedSound(const FiFixedSound&) = delete;
};
