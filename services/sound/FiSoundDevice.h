#pragma once

#include "core/maths/FcMatrix3x3.h"
#include "core/maths/FcVector.h"
#include "core/object/ClassRegistration.h"
#include "core/string/FcString.h"
#include "services/device/TcDeviceHolder.h"

class Fi3DSound;
class FiFixedSound;
class FiListener;

// "FSound": the module of the sound interfaces and the music player.
FcModule* GetSoundModule();

// A sound id names a cue of a loaded bank; this value names none.
inline constexpr u32 kNoSound = 0xFFFFFFFFu;

// The engine's sound service: banks of cues loaded by name, sounds played
// once or held as instances (fixed, or placed in the world and heard from
// the nearest listener), three volume levels, pause and resume. Made by
// module name (CreateSoundDevice) and released with DestroyDevice; the
// program keeps it in the global sound device (GetSoundDevice), which every
// user tests for null first.
class FiSoundDevice : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiSoundDevice);

public:
    // Volume indices.
    static constexpr u32 kVolumeEffects = 0;
    static constexpr u32 kVolumeSpeech = 1;
    static constexpr u32 kVolumeMusic = 2;
    static constexpr u32 kVolumeCount = 3;

    // Both arguments are unused by the console's device.
    virtual bool Init(void* nativeWindow, const void* settings) = 0;
    virtual void Shutdown() = 0;
    virtual bool Deactivate() = 0;
    virtual bool Activate() = 0;
    // The per-frame work; false when not initialised.
    virtual bool Update() = 0;
    // The id of the named cue of the named bank; kNoSound when no loaded
    // bank of that name (exactly) has it.
    virtual u32 FindSound(const FcString& bank, const FcString& sound) = 0;
    virtual bool LoadBank(const FcString& name) = 0;
    virtual void UnloadBank(const FcString& name) = 0;
    // Plays once, not positioned, without a handle.
    virtual void PlaySound(u32 sound) = 0;
    // A stopped instance that the caller owns (FiObject::Destroy); null for
    // an id that names nothing.
    virtual FiFixedSound* CreateFixedSound(u32 sound) = 0;
    // Plays once at a fixed place, without a handle.
    virtual void Play3DSound(u32 sound, const FcVector& position) = 0;
    virtual Fi3DSound* Create3DSound(u32 sound, const FcVector& position, const FcVector& velocity) = 0;
    // As Play3DSound, for a sound heard from far away.
    virtual void Play3DSoundFar(u32 sound, const FcVector& position) = 0;
    // A new listener that the caller owns.
    virtual FiListener* CreateListener() = 0;
    virtual float GetVolume(u32 index) = 0;
    virtual void SetVolume(u32 index, float level) = 0;
    virtual void StopAllSounds() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Null for an index that names no listener.
    virtual const FcVector* GetListenerPosition(u32 index) = 0;
    virtual const FcVector* GetListenerVelocity(u32 index) = 0;
    // Stored transposed.
    virtual const FcMatrix3x3* GetListenerOrientation(u32 index) = 0;
    // Has no effect; kept for its place among the operations.
    virtual void Reserved(u32 a, u32 b, u32 c, u32 d) = 0;
    virtual u32 GetActive3DSoundCount() = 0;
    virtual u32 GetListenerCount() = 0;

protected:
    FiSoundDevice() = default;
    FiSoundDevice(const FiSoundDevice&) = delete;
};

// The sound device of the named module ("FSoundDeviceXbox"), or null;
// released with DestroyDevice and the same name.
inline FiSoundDevice* CreateSoundDevice(const char* moduleName)
{
    return CreateDevice<FiSoundDevice>(moduleName);
}

// The global sound device: null while the program has none.
FiSoundDevice* GetSoundDevice();
// Installs it (null removes it); the caller keeps ownership.
void SetSoundDevice(FiSoundDevice* device);
