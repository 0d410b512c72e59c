#pragma once

#include "core/object/fields/FcChannel.h"
#include "core/string/FcString.h"
#include "scene/items/FiSceneItem.h"

class Fi3DSound;

// A looping sound at its node that plays while its play channel is above
// zero (always, when the channel's CRC is 0), with up to two cue variables
// fed from channels, each held to 0..1. A starting sound gets its variables
// and place before it plays; a playing one gets them every update.
class FcLoopSoundItem final : public FiSceneItem {
    FC_DECLARE_CLASS(FcLoopSoundItem);

public:
    FcLoopSoundItem() = default;
    // The same fields; the copy makes a sound of its own at once (PostLoad)
    // and starts silent.
    FcLoopSoundItem(const FcLoopSoundItem& other);
    // Destroys the sound, also while it plays.
    ~FcLoopSoundItem() override;

    // Makes the sound anew: looping, heard up to range.
    void PostLoad() override;
    void Update(FsSceneUpdateContext* context, float time_step) override;

    Fi3DSound* GetSound() const { return m_sound; }

    FcString sound_name;
    FcString bank_name;
    FcChannel play_channel;
    FcString channel_name_a;
    FcChannel channel_a;
    FcString channel_name_b;
    FcChannel channel_b;
    float range = 500.0f;

private:
    Fi3DSound* m_sound = nullptr;
};
