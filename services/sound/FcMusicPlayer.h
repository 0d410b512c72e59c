#pragma once

#include "core/string/FcString.h"

class FiFixedSound;

// Keeps one music cue playing per channel: asking for the cue that the
// channel already plays does not restart it, so every screen can ask for its
// music each time it is entered. Two channels; every caller uses channel 0.
class FcMusicPlayer {
public:
    static constexpr unsigned kChannelCount = 2;
    static constexpr u32 kStarted = 0;
    static constexpr u32 kStopped = 2;

    struct sChannel {
        FcString current;
        FiFixedSound* sound = nullptr;
        FcString requested_sound;
        FcString requested_bank;
        u32 state = kStopped;
    };

    // The process-wide player, built on first use.
    static FcMusicPlayer& Get();

    FcMusicPlayer() = default;
    FcMusicPlayer(const FcMusicPlayer&) = delete;
    FcMusicPlayer& operator=(const FcMusicPlayer&) = delete;

    // Nothing when the channel's current name is the sound (even when it has
    // ended); otherwise stops what the channel plays and starts the sound.
    // Channels outside the two are ignored.
    void Play(u32 channel, const FcString& sound, const FcString& bank);
    // Without a sound device nothing happens (the request stays).
    void StartChannel(u32 channel);
    // Stops and forgets every channel's sound; names are emptied.
    void StopAll();
    // Destroys the sounds but keeps the names (before the device goes).
    void DestroySounds();

    const sChannel& GetChannel(u32 channel) const { return m_channels[channel]; }

private:
    void Forget(sChannel& channel, bool stop);

    sChannel m_channels[kChannelCount];
};
