// Sound banks and wave banks come from the disc. Whatever the bytes, the
// readers stay within them and either refuse with a reason or give banks
// whose every wave lies in the file: a wave bank that reads is played whole
// by the engine (each wave decoded from the bytes), and a sound bank that
// reads writes back to the same bytes.
#include "platform/audio/AudioEngine.h"
#include "platform/audio/RecordingAudioOutput.h"
#include "platform/audio/SoundBankFile.h"
#include "platform/audio/WaveBankFile.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > 1 << 20) {
        return 0;
    }
    std::string error;
    platform::SoundBankFile cues;
    if (cues.Parse(data, size, error)) {
        const std::vector<std::uint8_t> again = cues.Write();
        Check(again.size() == size && std::equal(again.begin(), again.end(), data));
    } else {
        Check(!error.empty() && cues.cues.empty());
    }

    platform::WaveBankFile waves;
    error.clear();
    if (!waves.ParseHeader(data, size, size, error)) {
        Check(!error.empty() && waves.waves.empty());
        return 0;
    }
    for (const platform::WaveBankFile::sWave& w : waves.waves) {
        Check(static_cast<std::uint64_t>(w.data_offset) + w.data_size <= size);
    }
    auto output = std::make_unique<platform::RecordingAudioOutput>();
    platform::RecordingAudioOutput& log = *output;
    platform::AudioEngine engine(std::move(output));
    const std::uint32_t bank = engine.CreateInMemoryWaveBank(data, static_cast<std::uint32_t>(size), error);
    Check(bank != 0);
    platform::SoundBankFile player;
    player.wave_banks = {waves.name};
    const std::size_t count = waves.waves.size() < 64 ? waves.waves.size() : 64;
    for (std::size_t i = 0; i < count; ++i) {
        platform::SoundBankFile::sCue cue;
        cue.name = "w" + std::to_string(i);
        cue.wave = static_cast<std::uint32_t>(i);
        player.cues.push_back(cue);
    }
    if (waves.name.empty() || count == 0) {
        return 0;
    }
    const std::vector<std::uint8_t> playerBytes = player.Write();
    const std::uint32_t sounds =
        engine.CreateSoundBank(playerBytes.data(), static_cast<std::uint32_t>(playerBytes.size()), error);
    Check(sounds != 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        Check(engine.Play(sounds, i, 0, nullptr, 0, nullptr));
    }
    Check(log.PlayingSources().size() == count);
    engine.UnregisterWaveBank(bank);
    Check(log.PlayingSources().empty());
    return 0;
}
