/*
 * Puts a process-wide setting in place, creates and initialises a sound device under it, and
 * undoes both when the object goes. The constructor saves the old setting before overwriting it
 * and creates the device after. The destructor shuts the device down first and restores the
 * setting last.
 */
#pragma once

// The sound device as the program makes it, over the recording audio output
// (the setting "audio" is "recording" while it lives, then as it was).
#include "platform/audio/AudioEngine.h"
#include "platform/audio/RecordingAudioOutput.h"
#include "platform/settings/PlatformSettings.h"
#include "services/sound/fcSoundDeviceXbox.h"

#include <string>

class tRecordingSoundDevice {
public:
    tRecordingSoundDevice()
    {
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        // Presence is kept apart from the value: an absent setting reads as "" here, and the
        // destructor must know whether to set it back or unset it.
        m_hadAudio = settings.Has("audio");
        m_audio = settings.Get("audio", "");
        settings.Set("audio", "recording");
        m_device = static_cast<fcSoundDeviceXbox*>(CreateSoundDevice(kModule));
        // A device that fails Init is released at once, so Get gives null and not a half-made
        // device.
        if (m_device != nullptr && !m_device->Init(nullptr, nullptr)) {
            Release();
        }
    }
    ~tRecordingSoundDevice()
    {
        Release();
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        if (m_hadAudio) {
            settings.Set("audio", m_audio);
        } else {
            settings.Unset("audio");
        }
    }
    tRecordingSoundDevice(const tRecordingSoundDevice&) = delete;
    tRecordingSoundDevice& operator=(const tRecordingSoundDevice&) = delete;

    // Null when it could not be made or initialised.
    fcSoundDeviceXbox* Get() const { return m_device; }
    // Call only when Get is not null; the device is dereferenced unchecked.
    platform::RecordingAudioOutput& Output() const
    {
        return static_cast<platform::RecordingAudioOutput&>(m_device->GetAudioEngine()->GetOutput());
    }

private:
    static constexpr const char* kModule = "FSoundDeviceXbox";

    void Release()
    {
        FiSoundDevice* device = m_device;
        if (device != nullptr) {
            device->Shutdown();
        }
        DestroyDevice(device, kModule);
        // Cleared so that the destructor, after a failed Init has already released the device,
        // does not shut it down twice.
        m_device = nullptr;
    }

    fcSoundDeviceXbox* m_device = nullptr;
    bool m_hadAudio = false;
    std::string m_audio;
};
