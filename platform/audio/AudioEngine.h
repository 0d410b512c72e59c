#pragma once

#include "platform/audio/AudioOutput.h"
#include "platform/audio/SoundBankFile.h"
#include "platform/audio/WaveBankFile.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class DiskCalls;
class DiskFile;

// Our stand-in for the console's audio engine: wave banks (in memory, or
// streamed from an open file, a wave read when a cue plays it), sound banks
// whose cues play those waves, cue instances with named variables, a queue
// of cue-stopped notifications, category volumes in hundredths of a decibel
// with a pause of categories, and positional voices whose places are set in
// deferred form and committed once a frame. It plays through an AudioOutput.
//
// Handles are never 0 and never reused within a run: a stale one names
// nothing.
class AudioEngine {
public:
    // Notification kind: a cue stopped. Flags: kCueStopped always;
    // kInstanceGone when the instance no longer exists (it was stopped by
    // the program), so that it needs no stop of its own.
    static constexpr std::uint32_t kCueStopNotification = 1;
    static constexpr std::uint32_t kCueStopped = 0x2;
    static constexpr std::uint32_t kInstanceGone = 0x8;
    static constexpr std::uint32_t kAllCues = 0xFFFFFFFFu;
    static constexpr std::uint32_t kAllCategories = 255;
    // Category volumes at or below this are silent.
    static constexpr std::int32_t kSilence = -10000;

    struct sVariable {
        std::string name;
        float value = 0.0f;
    };
    struct sNotification {
        std::uint32_t kind = 0;
        std::uint32_t flags = 0;
        std::uint32_t sound_bank = 0;
        std::uint32_t cue = 0;
        std::uint32_t instance = 0;
    };

    explicit AudioEngine(std::unique_ptr<AudioOutput> output);
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // The engine on the output of the setting "audio"; null with the reason
    // in error.
    static std::unique_ptr<AudioEngine> Create(std::string& error);

    AudioOutput& GetOutput() { return *m_output; }

    // This engine runs no effects programs: every image is refused.
    bool DownloadEffectsImage(const void* image, std::uint32_t size);

    // The bytes stay the caller's and must live until the bank is
    // unregistered. 0 when they are no wave bank (error says why).
    std::uint32_t CreateInMemoryWaveBank(const void* data, std::uint32_t size, std::string& error);
    // Reads the header at offset of the open file through calls; each wave
    // is read when a cue plays it, packetSize bytes at a time. The file stays
    // the caller's and must stay open until the bank is unregistered.
    std::uint32_t CreateStreamedWaveBank(DiskCalls& calls, DiskFile* file, std::uint32_t offset,
                                         std::uint32_t packetSize, std::string& error);
    // Stops every cue that plays one of its waves.
    void UnregisterWaveBank(std::uint32_t waveBank);
    const WaveBankFile* FindWaveBank(std::uint32_t waveBank) const;
    std::size_t GetWaveBankCount() const { return m_waveBanks.size(); }

    // The bytes are copied. Its wave banks are found by name when a cue plays.
    std::uint32_t CreateSoundBank(const void* data, std::uint32_t size, std::string& error);
    // One reference fewer; at none the bank is destroyed with its cues.
    void ReleaseSoundBank(std::uint32_t soundBank);
    bool GetCueIndex(std::uint32_t soundBank, const std::string& name, std::uint32_t& cue) const;
    const SoundBankFile* FindSoundBank(std::uint32_t soundBank) const;
    std::size_t GetSoundBankCount() const { return m_soundBanks.size(); }

    // Plays the cue, on the voice when one is given (positioned), else
    // without position. instance: where the new instance's handle goes; with
    // null, the engine keeps the instance and ends it itself. False when the
    // cue, its wave or the output refuses.
    bool Play(std::uint32_t soundBank, std::uint32_t cue, std::uint32_t voice, const sVariable* variables,
              std::uint32_t variableCount, std::uint32_t* instance);
    // Plays samples of the caller's (copied) once, without position, in the
    // category, outside every bank (a movie's sound). The program stops the
    // instance; no notification is queued for it. False when the output
    // refuses.
    bool PlaySamples(const std::int16_t* samples, std::uint32_t frames, std::uint16_t channels,
                     std::uint32_t sampleRate, std::uint32_t category, std::uint32_t* instance);
    // With an instance: that one (the cue index is not consulted). Without
    // one: every instance of the bank's cue, or of all its cues (kAllCues).
    // A stopped instance is gone at once.
    void Stop(std::uint32_t soundBank, std::uint32_t cue, std::uint32_t instance);
    // Sets variables of a playing instance; false for no such instance.
    bool SetVariables(std::uint32_t instance, const sVariable* variables, std::uint32_t count);
    bool IsInstancePlaying(std::uint32_t instance) const;
    std::size_t GetInstanceCount() const { return m_instances.size(); }

    // Cue-stopped notifications of the bank's cue (or all, kAllCues).
    bool RegisterNotification(std::uint32_t kind, std::uint32_t soundBank, std::uint32_t cue);
    void UnregisterNotification(std::uint32_t kind, std::uint32_t soundBank, std::uint32_t cue);
    // The oldest queued notification; false when none is queued.
    bool NextNotification(sNotification& out);

    void SetCategoryVolume(std::uint32_t category, std::int32_t hundredthsOfDecibel);
    std::int32_t GetCategoryVolume(std::uint32_t category) const;
    // kAllCategories pauses or resumes every category.
    void Pause(std::uint32_t category, bool pause);

    // A positional voice; 0 when the output has no source for it.
    std::uint32_t CreateVoice();
    void ReleaseVoice(std::uint32_t voice);
    // Places in the engine's world; deferred ones take effect at the next
    // commit.
    void SetVoicePosition(std::uint32_t voice, const AudioVector& position, bool deferred);
    void SetVoiceVelocity(std::uint32_t voice, const AudioVector& velocity, bool deferred);
    void SetListener(const AudioVector& position, const AudioVector& velocity, const AudioVector& front,
                     const AudioVector& top);
    void CommitDeferredSettings();
    // The output source of a voice (tests).
    std::uint32_t GetVoiceSource(std::uint32_t voice) const;

    // The periodic work: ends the cues whose output has finished.
    void DoWork();

    // Level to gain: 10^(hundredths / 2000).
    static float GainOfVolume(std::int32_t hundredthsOfDecibel);

private:
    struct sWaveBank;
    struct sSoundBank;
    struct sInstance;
    struct sVoice;

    std::uint32_t NewHandle() { return m_nextHandle++; }
    sWaveBank* WaveBankNamed(const std::string& name);
    // The output buffer for the wave (made now for a streamed bank); 0 when
    // it cannot be had.
    std::uint32_t BufferForWave(sWaveBank& bank, std::uint32_t wave, bool& owned);
    void ApplyLevels(sInstance& instance);
    void ApplyPlacement(sVoice& voice);
    // Stops its sound and gives back what it held; the record stays.
    void Silence(std::uint32_t handle, sInstance& instance);
    // Silences and forgets the instance; notify says whether the program
    // stopped it (a notification with kInstanceGone follows when wanted).
    void EndInstance(std::map<std::uint32_t, sInstance>::iterator it, bool notify);
    bool WantsNotification(std::uint32_t soundBank, std::uint32_t cue) const;
    bool IsCategoryPaused(std::uint32_t category) const;

    std::unique_ptr<AudioOutput> m_output;
    std::uint32_t m_nextHandle = 1;
    std::map<std::uint32_t, std::unique_ptr<sWaveBank>> m_waveBanks;
    std::map<std::uint32_t, std::unique_ptr<sSoundBank>> m_soundBanks;
    std::map<std::uint32_t, sInstance> m_instances;
    std::map<std::uint32_t, sVoice> m_voices;
    std::deque<sNotification> m_notifications;
    struct sRegistration {
        std::uint32_t sound_bank;
        std::uint32_t cue;
    };
    std::vector<sRegistration> m_registrations;
    std::int32_t m_categoryVolume[256] = {};
    bool m_categoryPaused[256] = {};
    AudioVector m_listenerPosition;
    AudioVector m_listenerVelocity;
    AudioVector m_listenerFront{0.0f, 0.0f, 1.0f};
    AudioVector m_listenerTop{0.0f, 1.0f, 0.0f};
};

} // namespace platform
