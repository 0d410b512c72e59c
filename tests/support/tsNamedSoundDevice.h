/*
 * Stands in for a sound device without making any sound. FindSound turns a bank and sound name
 * into a number through one list shared by all instances, and the play calls turn the number back
 * into the name for this instance's log. The remaining calls do nothing or give fixed answers.
 */
#pragma once

// A sound device that gives every cue name an id of its own (the same id
// for the same name for the whole run) and records what is played, in
// order, as lines "play <cue>" and "play3d <cue>".
#include "services/sound/FiSoundDevice.h"

#include <string>
#include <vector>

class tsNamedSoundDevice final : public FiSoundDevice {
public:
    // Ids are positions in this list, so removing or reordering entries would change what ids
    // already handed out mean.
    static std::vector<std::string>& Names()
    {
        static std::vector<std::string> s_names;
        return s_names;
    }
    // Ids count from one: id 1 is entry 0. Zero or an id past the end gives "?", so a bad id still
    // shows in the log.
    static std::string NameOf(u32 id) { return id != 0 && id <= Names().size() ? Names()[id - 1] : "?"; }

    FiObject* Clone() const override { return nullptr; }
    // Frees nothing; whoever made the device still owns it.
    void Destroy() override {}
    bool Init(void*, const void*) override { return true; }
    void Shutdown() override {}
    bool Deactivate() override { return true; }
    bool Activate() override { return true; }
    bool Update() override { return true; }
    u32 FindSound(const FcString& bank, const FcString& sound) override
    {
        // Bank "ui" and sound "click" make "ui/click". The comparison is exact, so a difference in
        // case makes another id.
        const std::string name = std::string(bank.GetChars()) + "/" + sound.GetChars();
        for (u32 i = 0; i < Names().size(); ++i) {
            if (Names()[i] == name) {
                return i + 1;
            }
        }
        // An unknown name is added, not refused, so a lookup here never reports a missing sound.
        // The new size is the new entry's id.
        Names().push_back(name);
        return static_cast<u32>(Names().size());
    }
    bool LoadBank(const FcString&) override { return true; }
    void UnloadBank(const FcString&) override {}
    void PlaySound(u32 sound) override { log.push_back("play " + NameOf(sound)); }
    FiFixedSound* CreateFixedSound(u32) override { return nullptr; }
    void Play3DSound(u32 sound, const FcVector&) override { log.push_back("play3d " + NameOf(sound)); }
    Fi3DSound* Create3DSound(u32, const FcVector&, const FcVector&) override { return nullptr; }
    void Play3DSoundFar(u32, const FcVector&) override {}
    FiListener* CreateListener() override { return nullptr; }
    float GetVolume(u32) override { return 1.0f; }
    void SetVolume(u32, float) override {}
    void StopAllSounds() override {}
    void Pause() override {}
    void Resume() override {}
    // The pointer is into this device and lasts only as long as it does; the listener index is
    // ignored.
    const FcVector* GetListenerPosition(u32) override { return &m_zero; }
    const FcVector* GetListenerVelocity(u32) override { return &m_zero; }
    const FcMatrix3x3* GetListenerOrientation(u32) override { return &m_identity; }
    void Reserved(u32, u32, u32, u32) override {}
    u32 GetActive3DSoundCount() override { return 0; }
    u32 GetListenerCount() override { return 1; }

    // Grows until the test clears it; stopping sounds or shutting down leaves it alone.
    std::vector<std::string> log;

private:
    FcVector m_zero;
    FcMatrix3x3 m_identity;
};
