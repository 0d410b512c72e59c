/*
 * Keeps one looping 3D sound in step with a channel. PostLoad makes the sound from the reflected
 * names, and the copy constructor runs it too, so that two items never share a handle. Update
 * first settles whether the sound stops, starts or stays as it is, and goes on to variables and
 * placing only for one that is starting or still playing.
 */
#include "scene/items/sound/FcLoopSoundItem.h"

#include "scene/SceneModules.h"
#include "scene/items/sound/ItemSounds.h"
#include "services/sound/Fi3DSound.h"

#include <algorithm>

FC_DEFINE_CLASS(FcLoopSoundItem, FiSceneItem, GetSceneGraphModule)
{
    FC_FIELD(sound_name);
    FC_FIELD(bank_name);
    FC_FIELD(play_channel);
    FC_FIELD(channel_name_a);
    FC_FIELD(channel_a);
    FC_FIELD(channel_name_b);
    FC_FIELD(channel_b);
    FC_FIELD(range);
}

namespace {

// The play channel's CRC that means "always playing".
constexpr u32 kAlwaysPlaying = 0;

} // namespace

FcLoopSoundItem::FcLoopSoundItem(const FcLoopSoundItem& other)
    : FiSceneItem(other), sound_name(other.sound_name), bank_name(other.bank_name), play_channel(other.play_channel),
      channel_name_a(other.channel_name_a), channel_a(other.channel_a), channel_name_b(other.channel_name_b),
      channel_b(other.channel_b), range(other.range)
{
    PostLoad();
}

FcLoopSoundItem::~FcLoopSoundItem()
{
    DestroyItemSound(m_sound);
}

void FcLoopSoundItem::PostLoad()
{
    // Loading again replaces the sound, so the old one goes first; in a fresh copy the pointer is
    // still null and nothing happens.
    DestroyItemSound(m_sound);
    m_sound = CreateItemSound(*this, bank_name, sound_name);
    if (m_sound != nullptr) {
        m_sound->SetMaxDistance(range);
        m_sound->SetLooping(true);
    }
}

void FcLoopSoundItem::Update(FsSceneUpdateContext* context, float time_step)
{
    if (m_sound == nullptr) {
        return;
    }
    float play = 1.0f;
    // With CRC 0 the channel is not resolved and play stays 1, so a sound found silent is started
    // again at the next update.
    if (play_channel.crc != kAlwaysPlaying) {
        play_channel.Resolve(*context);
        play = play_channel.value;
    }
    bool starting = false;
    if (m_sound->IsPlaying()) {
        if (play <= 0.0f) {
            m_sound->Stop();
        }
    } else if (play > 0.0f) {
        starting = true;
    }
    if (!starting && !m_sound->IsPlaying()) {
        return;
    }
    const struct {
        const FcString& name;
        FcChannel& channel;
    } variables[] = {{channel_name_a, channel_a}, {channel_name_b, channel_b}};
    for (const auto& variable : variables) {
        if (!variable.name.IsEmpty()) {
            variable.channel.Resolve(*context);
            // A channel value of 1.7 reaches the cue as 1, and -0.2 as 0.
            m_sound->SetVariable(std::clamp(variable.channel.value, 0.0f, 1.0f), variable.name);
        }
    }
    PlaceItemSound(m_sound, *this);
    if (starting) {
        m_sound->Play();
    }
}
