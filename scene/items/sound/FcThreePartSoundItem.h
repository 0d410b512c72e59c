#pragma once

#include "core/object/fields/FcChannel.h"
#include "core/string/FcString.h"
#include "scene/items/FiSceneItem.h"

class Fi3DSound;

// A sound in parts at its node, steered by its play channel read as a
// command each update: a positive value plays (the attack, then the looping
// sustain 0.4 s of game time into the attack at the latest, or as soon as
// the attack ends), zero releases (the attack to the early-out ending, the
// sustain to the decay), -2 jumps to or holds the sustain, any other
// negative value cuts to the early-out ending. A one-shot item leaves its
// node and is destroyed once its ending has played out. A part without a
// sound counts as finished at once.
class FcThreePartSoundItem final : public FiSceneItem {
    FC_DECLARE_CLASS(FcThreePartSoundItem);

public:
    enum eState : s32 {
        kIdle = 0,
        kAttack = 1,
        kEarlyOut = 2,
        kSustain = 3,
        kDecay = 4,
        kStateCount = 5,
    };
    // The command that jumps to the sustain.
    static constexpr float kSustainCommand = -2.0f;
    // Game time after which the attack gives way to the sustain.
    static constexpr float kAttackSeconds = 0.4f;

    FcThreePartSoundItem() = default;
    // The same fields; the copy runs its own PostLoad at once (its pitch
    // drawn again, sounds of its own) and starts idle.
    FcThreePartSoundItem(const FcThreePartSoundItem& other);
    ~FcThreePartSoundItem() override;

    // Holds volume to 0..1 and priority to 0..10, draws the item's pitch
    // (pitch_bend times a random factor in 0.9..1.1), then makes the four
    // parts' sounds anew (the sustain looping). State and part timer stay.
    void PostLoad() override;
    // May destroy the item (a one-shot item whose ending has played out).
    void Update(FsSceneUpdateContext* context, float time_step) override;

    // pitch_bend as bent by the latest PostLoad. The stored pitch_bend stays
    // as loaded, so that a loaded scene saves as it was read and every copy
    // bends the stored value afresh.
    float GetPitch() const { return m_pitch; }
    eState GetState() const { return m_state; }
    float GetPartTimer() const { return m_partTimer; }
    Fi3DSound* GetSound(eState state) const { return m_sounds[state]; }

    FcString attack_url;
    FcString early_out_url;
    FcString sustain_url;
    FcString decay_url;
    FcString bank_name;
    float volume = 1.0f;
    float pitch_bend = 1.0f;
    s32 priority = 10;
    float min_range = 0.0f;
    float max_range = 0.0f;
    FcChannel play_channel;
    bool one_shot = false;

private:
    // The state that follows the current one for the command.
    eState NextState(float command, bool finished) const;

    float m_pitch = 1.0f;
    eState m_state = kIdle;
    float m_partTimer = 0.0f;
    // By state; the idle state has none.
    Fi3DSound* m_sounds[kStateCount] = {};
};
