/*
 * Puts a 3D sound on the current device's active list and takes it off again. Play does not touch
 * the engine: the device's AssignVoices starts the cue once it has a voice for it. Halt gives up
 * cue, voice and list entry, and Stop adds the destruction of a fire-and-forget sound.
 */
#include "services/sound/fc3DSoundXbox.h"

#include "core/memory/FcPool.h"
#include "platform/audio/AudioEngine.h"
#include "services/sound/fcSoundDeviceXbox.h"

FC_DEFINE_CLASS(fc3DSoundXbox, Fi3DSound, GetSoundDeviceXboxModule)
{
}

namespace {

// Never destroyed: sounds may outlive the order of static destruction.
FcPool& SoundPool()
{
    static FcPool* pool = new FcPool(sizeof(fc3DSoundXbox), 0, alignof(fc3DSoundXbox));
    return *pool;
}

} // namespace

void* fc3DSoundXbox::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // Blocks are sized for this class; a larger derived one gets null rather than a block it would
    // overrun.
    return size <= SoundPool().GetItemSize() ? SoundPool().Allocate() : nullptr;
}

void fc3DSoundXbox::operator delete(void* block) noexcept
{
    SoundPool().Free(block);
}

fc3DSoundXbox::~fc3DSoundXbox()
{
    // Halt rather than Stop, which could call Destroy on a sound already being destroyed.
    Halt();
}

void fc3DSoundXbox::Play()
{
    if (playing) {
        return;
    }
    playing = true;
    if (fcSoundDeviceXbox* device = fcSoundDeviceXbox::GetCurrent()) {
        device->GetActive3DSounds().Add(this);
    }
}

void fc3DSoundXbox::Halt()
{
    if (!playing) {
        return;
    }
    playing = false;
    fcSoundDeviceXbox* device = fcSoundDeviceXbox::GetCurrent();
    if (device == nullptr) {
        cue_instance = 0;
        voice = 0;
        return;
    }
    if (cue_instance != 0 && device->GetAudioEngine() != nullptr) {
        device->GetAudioEngine()->Stop(0, platform::AudioEngine::kAllCues, cue_instance);
    }
    cue_instance = 0;
    if (voice != 0) {
        device->GetFreeVoices().Add(voice);
        voice = 0;
    }
    FcArray<fc3DSoundXbox*>& list = device->GetActive3DSounds();
    for (u32 i = 0; i < list.count; ++i) {
        if (list[i] == this) {
            RemoveSwapAt(list, i);
            break;
        }
    }
}

void fc3DSoundXbox::Stop()
{
    if (!playing) {
        return;
    }
    Halt();
    if (destroy_when_ended) {
        // Nothing may touch the sound after this.
        Destroy();
    }
}

void fc3DSoundXbox::SetVariable(float value, const FcString& name)
{
    for (u32 i = 0; i < kVariableCount; ++i) {
        // Slots fill in order and are not emptied here, so the first empty one means that the name
        // is new.
        if (variable_names[i].IsEmpty() || variable_names[i] == name) {
            if (variable_names[i].IsEmpty()) {
                variable_names[i] = name;
            }
            variable_values[i] = value;
            return;
        }
    }
}
