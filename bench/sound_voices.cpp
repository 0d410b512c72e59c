// The cost of the sound device's frame with many 3D sounds: every active
// sound ranked by its approximate distance to the listeners, the nearest 32
// given voices and placed, the rest kept waiting. The sounds drift, so the
// ranking changes and voices move between sounds every frame. Played
// through the recording output, so the figure is the device's own work.
#include "core/files/FcHostFolderMount.h"
#include "platform/settings/PlatformSettings.h"
#include "services/sound/Fi3DSound.h"
#include "services/sound/FiListener.h"
#include "services/sound/fcSoundDeviceXbox.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

void BM_VoiceAssignment(benchmark::State& state)
{
    FcHostFolderMount content;
    FcString error;
    if (!content.Mount(std::string(QV_BINARY_DIR) + "/content", error)) {
        state.SkipWithError(error.GetChars());
        return;
    }
    platform::PlatformSettings::Instance().Set("audio", "recording");
    FiSoundDevice* device = CreateSoundDevice("FSoundDeviceXbox");
    if (device == nullptr || !device->Init(nullptr, nullptr) || !device->LoadBank("audio/effects")) {
        state.SkipWithError("no sound device or no effects bank");
        DestroyDevice(device, "FSoundDeviceXbox");
        return;
    }
    const u32 engine = device->FindSound("audio/effects", "engine");
    const int count = static_cast<int>(state.range(0));
    std::vector<Fi3DSound*> sounds;
    for (int i = 0; i < count; ++i) {
        const float angle = 0.37f * static_cast<float>(i);
        const float radius = 5.0f + static_cast<float>(i % 97) * 4.0f;
        Fi3DSound* sound = device->Create3DSound(engine, {radius * std::cos(angle), 0.0f, radius * std::sin(angle)}, {});
        sound->SetLooping(true);
        sound->SetVariable(0.5f, "rpm");
        sound->Play();
        sounds.push_back(sound);
    }
    FiListener* listener = device->CreateListener();
    float t = 0.0f;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        listener->Set({40.0f * std::sin(t), 0.0f, 40.0f * std::cos(t)}, {10.0f, 0.0f, 0.0f}, FcMatrix3x3());
        device->Update();
    }
    state.SetItemsProcessed(state.iterations() * count);
    for (Fi3DSound* sound : sounds) {
        sound->Destroy();
    }
    listener->Destroy();
    device->Shutdown();
    DestroyDevice(device, "FSoundDeviceXbox");
    platform::PlatformSettings::Instance().Unset("audio");
}

} // namespace

BENCHMARK(BM_VoiceAssignment)->Arg(40)->Arg(600)->Arg(2048);
