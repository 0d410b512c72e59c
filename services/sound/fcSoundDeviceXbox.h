#pragma once

#include "core/containers/FcArray.h"
#include "services/sound/FiSoundDevice.h"

#include <memory>
#include <string>

namespace platform {
class AudioEngine;
class DiskCalls;
class DiskFile;
} // namespace platform

class fc3DSoundXbox;
class fcFixedSoundXbox;
class fcListenerXbox;

// "FSoundDeviceXbox": the module of the console's sound device.
FcModule* GetSoundDeviceXboxModule();

// Takes element index out of the array by moving the last element into its
// place (order is not kept).
template <typename T>
void RemoveSwapAt(FcArray<T>& array, u32 index)
{
    if (index < array.count) {
        array.items[index] = array.items[array.count - 1];
        --array.count;
    }
}

// The console's sound device, over our audio engine (platform/audio).
//
// A bank "audio/radio" is three files found through the file volumes: the
// wave bank streamed from disk ("audio/radio.xwb"), the wave bank held in
// memory ("audio/radio_im.xwb"), at least one of the two, and the sound bank
// of cues ("audio/radio.xsb").
//
// Sound ids: bits 24-31 the bank's place in the stack, bits 16-23 the
// place's load count (mod 256), bits 0-15 the cue. Banks are unloaded by
// name, and a place is reused only by a bank loaded after every bank still
// loaded, with the next load count: an id of an unloaded bank never names a
// bank loaded later (a place whose load count has gone round is not used
// again).
class fcSoundDeviceXbox : public FiSoundDevice {
    FC_DECLARE_CLASS(fcSoundDeviceXbox);

public:
    static constexpr u32 kVoiceCount = 32;
    static constexpr u32 kMaxVoiceCandidates = 2048;
    static constexpr u32 kMaxBanks = 256;
    // Engine categories.
    static constexpr u32 kCategoryMusic = 0;
    static constexpr u32 kCategoryEffects = 1;
    static constexpr u32 kCategorySpeech = 2;
    static constexpr u32 kCategoryFastEffects = 3;
    static constexpr u32 kCategorySlowEffects = 4;

    struct sBank {
        FcString name;
        // Engine handles, 0 for none.
        u32 in_memory_wave_bank = 0;
        u8* in_memory_data = nullptr;
        u32 streamed_wave_bank = 0;
        platform::DiskCalls* stream_calls = nullptr;
        platform::DiskFile* stream_file = nullptr;
        u32 sound_bank = 0;
        // The place holds a loaded bank; it has held one.
        bool loaded = false;
        bool ever_loaded = false;
        // Loads into this place so far (mod 256) and whether it has gone
        // round (the place is then never used again).
        u8 generation = 0;
        bool retired = false;
    };
    struct sPendingCue {
        u32 sound_bank = 0;
        u32 cue = 0;
    };
    struct sVoiceCandidate {
        float key;
        fc3DSoundXbox* sound;
        fcListenerXbox* listener;
    };

    fcSoundDeviceXbox();
    ~fcSoundDeviceXbox() override;
    fcSoundDeviceXbox(const fcSoundDeviceXbox&) = delete;

    // The device that the sound instances and listeners reach; null when
    // none exists.
    static fcSoundDeviceXbox* GetCurrent();

    bool Init(void* nativeWindow, const void* settings) override;
    void Shutdown() override;
    bool Deactivate() override { return true; }
    bool Activate() override { return true; }
    bool Update() override;
    u32 FindSound(const FcString& bank, const FcString& sound) override;
    bool LoadBank(const FcString& name) override;
    // Why the last LoadBank failed, naming the file: missing, or damaged and
    // how (empty after a load that worked).
    const std::string& GetLastBankError() const { return m_bankError; }
    void UnloadBank(const FcString& name) override;
    void PlaySound(u32 sound) override;
    FiFixedSound* CreateFixedSound(u32 sound) override;
    void Play3DSound(u32 sound, const FcVector& position) override;
    Fi3DSound* Create3DSound(u32 sound, const FcVector& position, const FcVector& velocity) override;
    void Play3DSoundFar(u32 sound, const FcVector& position) override;
    FiListener* CreateListener() override;
    float GetVolume(u32 index) override;
    void SetVolume(u32 index, float level) override;
    void StopAllSounds() override;
    void Pause() override;
    void Resume() override;
    const FcVector* GetListenerPosition(u32 index) override;
    const FcVector* GetListenerVelocity(u32 index) override;
    const FcMatrix3x3* GetListenerOrientation(u32 index) override;
    void Reserved(u32, u32, u32, u32) override {}
    u32 GetActive3DSoundCount() override { return m_active3DSounds.count; }
    u32 GetListenerCount() override { return m_listeners.count; }

    // What the engine gave for the effects image; null (this engine runs no
    // effects programs).
    const void* GetEffectsImageDescription() const { return m_effectsImage; }

    // A level's attenuation in hundredths of a decibel: 2000 x ln(level),
    // the level clamped to [0.01, 1], truncated toward zero.
    static s32 VolumeToAttenuation(float level);
    // The distance estimate of the voice assignment, without a square root.
    static float ApproximateDistance(const FcVector& a, const FcVector& b);

    // For the sound instances, listeners and tests.
    platform::AudioEngine* GetAudioEngine() const { return m_engine.get(); }
    bool IsInitialised() const { return m_initialised; }
    bool IsPaused() const { return m_paused; }
    // Decodes an id: false when it names no loaded bank's sound bank.
    bool ResolveSound(u32 sound, u32& soundBank, u32& cue) const;
    FcArray<u32>& GetFreeVoices() { return m_freeVoices; }
    FcArray<fcFixedSoundXbox*>& GetPlayingFixedSounds() { return m_playingFixedSounds; }
    FcArray<fc3DSoundXbox*>& GetActive3DSounds() { return m_active3DSounds; }
    FcArray<fcListenerXbox*>& GetListeners() { return m_listeners; }
    const FcArray<sPendingCue>& GetPendingCues() const { return m_pendingCues; }
    const FcArray<sBank>& GetBanks() const { return m_banks; }

private:
    std::string m_bankError;
    // Gives back every part of the record that was made, and marks its
    // place empty.
    void ReleaseBank(sBank& bank);
    // The place for a new bank: above every loaded bank, the lowest one
    // that is empty and not retired; kMaxBanks when there is none.
    u32 PlaceForNewBank();
    void AssignVoices();
    void ProcessNotifications();
    void ApplyCategory(u32 category, float level);

    std::unique_ptr<platform::AudioEngine> m_engine;
    const void* m_effectsImage = nullptr;
    FcArray<sBank> m_banks;
    FcArray<u32> m_freeVoices;
    FcArray<fcFixedSoundXbox*> m_playingFixedSounds;
    FcArray<fc3DSoundXbox*> m_active3DSounds;
    bool m_initialised = false;
    bool m_paused = false;
    FcArray<fcListenerXbox*> m_listeners;
    FcArray<sPendingCue> m_pendingCues;
    float m_volume[kVolumeCount] = {0.0f, 0.0f, 0.0f};
    // The assignment's fixed buffer.
    sVoiceCandidate* m_candidates = nullptr;
};
