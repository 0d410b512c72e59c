/*
 * Takes each channel from one cue to the next: Play drops the old sound and stores the request,
 * and StartChannel turns it into a fixed sound of the global device. Later requests are compared
 * with the name in current, so a cue that cannot be made leaves that name empty.
 */
#include "services/sound/FcMusicPlayer.h"

#include "services/sound/FiFixedSound.h"
#include "services/sound/FiSoundDevice.h"

FcMusicPlayer& FcMusicPlayer::Get()
{
    // Never destroyed: its sounds belong to a device that the program's end
    // does not tear down in any particular order.
    static FcMusicPlayer* player = new FcMusicPlayer();
    return *player;
}

void FcMusicPlayer::Forget(sChannel& channel, bool stop)
{
    if (channel.sound == nullptr) {
        return;
    }
    if (stop) {
        channel.sound->Stop();
    }
    channel.sound->Destroy();
    channel.sound = nullptr;
}

void FcMusicPlayer::Play(u32 channel, const FcString& sound, const FcString& bank)
{
    if (channel >= kChannelCount) {
        return;
    }
    sChannel& c = m_channels[channel];
    if (c.current == sound) {
        return;
    }
    if (c.sound != nullptr) {
        Forget(c, true);
        // StartChannel returns early without a device; a name left here would then make the next
        // request for the old cue look already met.
        c.current = FcString();
    }
    c.requested_sound = sound;
    c.requested_bank = bank;
    StartChannel(channel);
    c.state = kStarted;
}

void FcMusicPlayer::StartChannel(u32 channel)
{
    FiSoundDevice* device = GetSoundDevice();
    if (channel >= kChannelCount || device == nullptr) {
        return;
    }
    sChannel& c = m_channels[channel];
    // An unknown cue gives kNoSound, for which the device makes null; current is then emptied and
    // the next Play tries again.
    c.sound = device->CreateFixedSound(device->FindSound(c.requested_bank, c.requested_sound));
    if (c.sound != nullptr) {
        c.sound->Play();
        c.current = c.requested_sound;
    } else {
        c.current = FcString();
    }
    c.requested_sound = FcString();
    c.requested_bank = FcString();
}

void FcMusicPlayer::StopAll()
{
    for (sChannel& c : m_channels) {
        if (c.sound != nullptr) {
            Forget(c, true);
        }
        c.current = FcString();
        c.state = kStopped;
    }
}

void FcMusicPlayer::DestroySounds()
{
    for (sChannel& c : m_channels) {
        if (c.sound != nullptr) {
            // No Stop first: the console's fixed sound stops itself in its destructor.
            Forget(c, false);
            c.state = kStopped;
        }
    }
}
