#pragma once

#include "core/object/fields/FcChannel.h"
#include "core/string/FcString.h"
#include "scene/items/FiSceneItem.h"

class Fi3DSound;

// A sound at its node, played from its beginning whenever its play channel
// rises above zero (or once, when it has no play channel). A channel that
// falls back does not stop a playing sound.
class FcSoundItem final : public FiSceneItem {
    FC_DECLARE_CLASS(FcSoundItem);

public:
    FcSoundItem() = default;
    // The same fields; the copy makes a sound of its own at once (PostLoad)
    // and starts untriggered.
    FcSoundItem(const FcSoundItem& other);
    ~FcSoundItem() override;

    // Makes the sound anew and clears the trigger.
    void PostLoad() override;
    void Update(FsSceneUpdateContext* context, float time_step) override;

    Fi3DSound* GetSound() const { return m_sound; }
    bool IsTriggered() const { return m_triggered; }

    FcString sound_name;
    FcString bank_name;
    FcChannel play_channel;

private:
    bool m_triggered = false;
    Fi3DSound* m_sound = nullptr;
};
