/*
 * Plays one cue straight through the engine, without waiting for a voice from the device as 3D
 * sounds do. Play records the instance and joins the device's playing list, where
 * ProcessNotifications finds the sound when its cue ends; Stop undoes this.
 */
#include "services/sound/fcFixedSoundXbox.h"

#include "platform/audio/AudioEngine.h"
#include "services/sound/fcSoundDeviceXbox.h"

FC_DEFINE_CLASS(fcFixedSoundXbox, FiFixedSound, GetSoundDeviceXboxModule)
{
}

fcFixedSoundXbox::~fcFixedSoundXbox()
{
    // The device's list holds a raw pointer to this sound, so it must leave the list before its
    // memory goes.
    Stop();
}

void fcFixedSoundXbox::Play()
{
    fcSoundDeviceXbox* device = fcSoundDeviceXbox::GetCurrent();
    if (device == nullptr || device->IsPaused() || playing) {
        return;
    }
    platform::AudioEngine* engine = device->GetAudioEngine();
    u32 instance = 0;
    if (engine != nullptr && engine->Play(sound_bank, cue, 0, nullptr, 0, &instance)) {
        playing = true;
        cue_instance = instance;
        device->GetPlayingFixedSounds().Add(this);
    }
}

void fcFixedSoundXbox::Stop()
{
    if (!playing) {
        return;
    }
    playing = false;
    fcSoundDeviceXbox* device = fcSoundDeviceXbox::GetCurrent();
    if (device == nullptr) {
        cue_instance = 0;
        return;
    }
    // A looping sound whose cue has ended is still marked playing, but has instance 0 and is off
    // the list; Stop then finds nothing to end or remove and just clears the flag.
    if (cue_instance != 0 && device->GetAudioEngine() != nullptr) {
        device->GetAudioEngine()->Stop(0, platform::AudioEngine::kAllCues, cue_instance);
    }
    cue_instance = 0;
    FcArray<fcFixedSoundXbox*>& list = device->GetPlayingFixedSounds();
    for (u32 i = 0; i < list.count; ++i) {
        if (list[i] == this) {
            RemoveSwapAt(list, i);
            break;
        }
    }
}

void fcFixedSoundXbox::SetVariable(float value, const FcString& name)
{
    fcSoundDeviceXbox* device = fcSoundDeviceXbox::GetCurrent();
    if (cue_instance == 0 || device == nullptr || device->GetAudioEngine() == nullptr) {
        return;
    }
    const platform::AudioEngine::sVariable variable{name.GetChars(), value};
    device->GetAudioEngine()->SetVariables(cue_instance, &variable, 1);
}
