/*
 * Fires a 3D sound on the rising edge of a channel. The trigger flag remembers that the present
 * stretch above zero has been served: Update sets it when it starts the sound and clears it once
 * the channel is back at zero or below.
 */
#include "scene/items/sound/FcSoundItem.h"

#include "scene/SceneModules.h"
#include "scene/items/sound/ItemSounds.h"
#include "services/sound/Fi3DSound.h"

FC_DEFINE_CLASS(FcSoundItem, FiSceneItem, GetSceneGraphModule)
{
    FC_FIELD(sound_name);
    FC_FIELD(bank_name);
    FC_FIELD(play_channel);
}

FcSoundItem::FcSoundItem(const FcSoundItem& other)
    : FiSceneItem(other), sound_name(other.sound_name), bank_name(other.bank_name), play_channel(other.play_channel)
{
    PostLoad();
}

FcSoundItem::~FcSoundItem()
{
    DestroyItemSound(m_sound);
}

void FcSoundItem::PostLoad()
{
    DestroyItemSound(m_sound);
    m_sound = CreateItemSound(*this, bank_name, sound_name);
    m_triggered = false;
}

void FcSoundItem::Update(FsSceneUpdateContext* context, float time_step)
{
    play_channel.Resolve(*context);
    if (m_sound == nullptr) {
        return;
    }
    // Channel values of 0, 0.5, 0.8, 0 and 0.3 start the sound at 0.5 and again at 0.3. Without a
    // channel this is true at every update, so the flag stays set after the first start.
    const bool trigger = play_channel.crc == FcChannel::kNoChannel || play_channel.value > 0.0f;
    bool restart = false;
    if (trigger && !m_triggered) {
        m_triggered = true;
        restart = true;
    } else if (!trigger) {
        m_triggered = false;
    }
    if (!restart && !m_sound->IsPlaying()) {
        return;
    }
    PlaceItemSound(m_sound, *this);
    if (restart) {
        if (m_sound->IsPlaying()) {
            m_sound->Stop();
        }
        m_sound->Play();
    }
}
