#pragma once

#include "services/sound/FiFixedSound.h"

// The console's fixed sound: one cue of a loaded bank, played without
// position through the current sound device.
class fcFixedSoundXbox : public FiFixedSound {
    FC_DECLARE_CLASS(fcFixedSoundXbox);

public:
    fcFixedSoundXbox() = default;
    ~fcFixedSoundXbox() override;
    fcFixedSoundXbox(const fcFixedSoundXbox&) = delete;

    // Nothing while the device is paused or the sound plays. A play that
    // the engine refuses leaves the sound not playing, so that whoever
    // waits for its end does not wait for ever.
    void Play() override;
    void Stop() override;
    bool IsPlaying() override { return playing; }
    bool IsLooping() override { return looping; }
    void SetLooping(bool loop) override { looping = loop; }
    void SetPosition(const FcVector&) override {}
    void SetVariable(float value, const FcString& name) override;

    u32 cue = 0;
    // Engine handles.
    u32 sound_bank = 0;
    u32 cue_instance = 0;
    bool playing = false;
    bool looping = false;
};
