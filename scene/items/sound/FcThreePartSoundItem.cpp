/*
 * Runs up to four sounds as a small state machine. PostLoad makes one sound for each state but
 * idle, and the state itself is the index of the sound being heard. Each Update advances the part
 * timer, reads the command from the channel, lets NextState choose from it and from whether the
 * current part has finished, and only then stops, places or starts sounds.
 */
#include "scene/items/sound/FcThreePartSoundItem.h"

#include "core/random/FcRandom.h"
#include "core/time/FcFrameClock.h"
#include "scene/SceneModules.h"
#include "scene/items/sound/ItemSounds.h"
#include "scene/nodes/FiSceneNode.h"
#include "services/sound/Fi3DSound.h"
#include "services/sound/FiSoundDevice.h"

#include <algorithm>

FC_DEFINE_CLASS(FcThreePartSoundItem, FiSceneItem, GetSceneGraphModule)
{
    FC_FIELD(attack_url);
    FC_FIELD(early_out_url);
    FC_FIELD(sustain_url);
    FC_FIELD(decay_url);
    FC_FIELD(bank_name);
    FC_FIELD(volume);
    FC_FIELD(pitch_bend);
    FC_FIELD(priority);
    FC_FIELD(min_range);
    FC_FIELD(max_range);
    FC_FIELD(play_channel);
    FC_FIELD(one_shot);
}

FcThreePartSoundItem::FcThreePartSoundItem(const FcThreePartSoundItem& other)
    : FiSceneItem(other), attack_url(other.attack_url), early_out_url(other.early_out_url),
      sustain_url(other.sustain_url), decay_url(other.decay_url), bank_name(other.bank_name), volume(other.volume),
      pitch_bend(other.pitch_bend), priority(other.priority), min_range(other.min_range), max_range(other.max_range),
      play_channel(other.play_channel), one_shot(other.one_shot)
{
    PostLoad();
}

FcThreePartSoundItem::~FcThreePartSoundItem()
{
    for (Fi3DSound*& sound : m_sounds) {
        DestroyItemSound(sound);
    }
}

void FcThreePartSoundItem::PostLoad()
{
    volume = std::clamp(volume, 0.0f, 1.0f);
    priority = std::clamp(priority, 0, 10);
    m_pitch = pitch_bend * FcRandom::Global()->Float(0.9f, 1.1f);
    // The limits and the pitch above are settled even without a device; only the making of sounds
    // depends on one.
    if (GetSoundDevice() == nullptr) {
        return;
    }
    // Indexed by eState, so the order must follow the enum. The null entry stands for idle, which
    // the loop below skips.
    const FcString* names[kStateCount] = {nullptr, &attack_url, &early_out_url, &sustain_url, &decay_url};
    for (s32 part = kAttack; part < kStateCount; ++part) {
        DestroyItemSound(m_sounds[part]);
        m_sounds[part] = CreateItemSound(*this, bank_name, *names[part]);
    }
    if (m_sounds[kSustain] != nullptr) {
        m_sounds[kSustain]->SetLooping(true);
    }
}

FcThreePartSoundItem::eState FcThreePartSoundItem::NextState(float v, bool finished) const
{
    switch (m_state) {
    case kIdle:
        // From idle, 1 gives the attack, -2 the sustain, -1 the early out, and 0 stays idle. The
        // exact test for -2 must precede the general negative one, which would otherwise catch it.
        return v > 0.0f ? kAttack : v == kSustainCommand ? kSustain : v < 0.0f ? kEarlyOut : kIdle;
    case kAttack:
        if (v == 0.0f) {
            return kEarlyOut;
        }
        return finished || v == kSustainCommand || m_partTimer > kAttackSeconds ? kSustain : kAttack;
    case kSustain:
        if (v == 0.0f) {
            return kDecay;
        }
        return v < 0.0f && v != kSustainCommand ? kEarlyOut : kSustain;
    case kEarlyOut:
    case kDecay:
        if (v > 0.0f) {
            return kAttack;
        }
        return finished ? kIdle : m_state;
    default:
        return m_state;
    }
}

void FcThreePartSoundItem::Update(FsSceneUpdateContext* context, float time_step)
{
    // Game time, so that a paused race holds the attack.
    m_partTimer += FcFrameClock::Global().game_frame_seconds;
    Fi3DSound* current = m_sounds[m_state];
    const bool finished = current == nullptr || !current->IsPlaying();
    play_channel.Resolve(*context);
    const float v = play_channel.value;
    const eState next = NextState(v, finished);
    // Only the step from an ending to idle counts, so a one-shot item that has not yet played can
    // wait in idle without being destroyed.
    const bool ending = (m_state == kEarlyOut || m_state == kDecay) && next == kIdle;
    if (ending && one_shot) {
        // Out of its node's list first, so that nothing reaches it again.
        FiSceneNode::RemoveItem(p_node, this);
        // No member may be touched after this call, hence the return straight after it.
        Destroy();
        return;
    }
    const bool changed = next != m_state;
    if (changed) {
        // The sustain loops and would not end by itself, so it is cut here; any other part still
        // playing is left to run out.
        if (m_state == kSustain && current != nullptr && current->IsPlaying()) {
            current->Stop();
        }
        m_state = next;
    }
    Fi3DSound* sound = m_sounds[m_state];
    if (sound == nullptr || !(changed || sound->IsPlaying())) {
        return;
    }
    PlaceItemSound(sound, *this);
    if (changed) {
        sound->Play();
        // The attack is timed from its own start. With frames of 0.15 s the timer reads 0.15, 0.30
        // and 0.45, so the third update after the start passes the 0.4 s limit.
        m_partTimer = 0.0f;
    }
}
