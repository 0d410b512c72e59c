/*
 * Synthesises short impact sounds sample by sample and adds cues that play them to a sound bank
 * and a wave list owned by the caller. Each row of kKnocks becomes one wave through Knock, and
 * three cues of different pitch and volume share it. Cues refer to waves by index, so a wave must
 * keep the position it had when it was appended. EffectCueNames walks the same tables without
 * making any sound, so a change to the cues or their order in AddEffectCues has to be repeated
 * there.
 */
#include "tools/mkcontent/sound/EffectCueContent.h"

#include "core/random/FcRandomGenerator.h"
#include "services/sound/fcSoundDeviceXbox.h"

#include <algorithm>
#include <cmath>

namespace {

using platform::SoundBankFile;
using platform::WaveBankFile;

constexpr std::uint32_t kRate = 22050;
constexpr double kTwoPi = 6.283185307179586;
// The position here is the tier number, which also indexes the pitch and volume arrays in
// AddEffectCues.
constexpr const char* kTiers[3] = {"slow_", "", "fast_"};

// A knock of one surface: filtered noise and a falling tone, each dying
// away at its own rate.
struct sKnock {
    const char* surface;
    double seconds;
    double noise;      // level of the noise
    double smoothing;  // 0..1: lower is duller
    double hz;         // the tone's start
    double tone;       // level of the tone
    double decay;      // per second
};

const sKnock kKnocks[] = {
    {"blade", 0.35, 0.5, 0.5, 420.0, 0.45, 9.0},  {"stone", 0.30, 0.8, 0.25, 140.0, 0.3, 12.0},
    {"water", 0.50, 0.7, 0.6, 0.0, 0.0, 5.0},     {"dust", 0.40, 0.6, 0.1, 0.0, 0.0, 7.0},
    {"force_field", 0.45, 0.2, 0.8, 880.0, 0.5, 6.0}, {"metal", 0.40, 0.4, 0.7, 620.0, 0.5, 7.0},
};

WaveBankFile::sSource Knock(double seconds, double noise, double smoothing, double hz, double tone, double decay,
                            FcRandomGenerator& random)
{
    WaveBankFile::sSource wave;
    wave.sample_rate = kRate;
    const std::size_t count = static_cast<std::size_t>(seconds * kRate);
    wave.samples.reserve(count);
    double held = 0.0;
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double white = static_cast<double>(random.NextU32()) / 4294967295.0 * 2.0 - 1.0;
        held += smoothing * (white - held);
        // Summing the phase step by step keeps the tone continuous while its frequency falls to 60
        // percent of hz: blade goes from 420 to about 252 Hz. With hz 0, as for water, the phase
        // stays 0 and only the noise is heard.
        phase += kTwoPi * hz * (1.0 - 0.4 * t / seconds) / kRate;
        // A short rise so the start does not click; the fall is the decay.
        const double rise = std::min(1.0, t / 0.004);
        // The exponential alone would leave the 0.9 second mini explosion at about 4 percent when
        // it stops; the linear factor brings the end down to almost nothing.
        const double fall = std::exp(-decay * t) * (1.0 - t / seconds);
        const double v = rise * fall * (noise * held + tone * std::sin(phase));
        wave.samples.push_back(static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32000.0)));
    }
    return wave;
}

SoundBankFile::sCue EffectCue(const std::string& name, std::uint8_t bank, std::uint32_t wave, float volume,
                              float pitch, float distance)
{
    SoundBankFile::sCue cue;
    cue.name = name;
    cue.category = fcSoundDeviceXbox::kCategoryEffects;
    cue.wave_bank = bank;
    cue.wave = wave;
    cue.volume = volume;
    cue.pitch = pitch;
    cue.distance = distance;
    return cue;
}

} // namespace

void AddEffectCues(SoundBankFile& bank, std::vector<WaveBankFile::sSource>& inMemory, std::uint8_t inMemoryBank,
                   std::uint8_t streamedBank, std::uint32_t streamedWave)
{
    // One generator serves all the knocks, one draw per sample, so changing the length or place of
    // a row changes the noise of the waves after it.
    FcRandomGenerator random;
    random.Reset(50);
    // Slow knocks are low and soft, fast ones high and loud.
    const float pitch[3] = {0.8f, 1.0f, 1.2f};
    const float volume[3] = {0.6f, 0.85f, 1.0f};
    for (const sKnock& k : kKnocks) {
        // Read before the push, so it is the index of the wave about to be added: with five waves
        // already in the list, blade gets 5 and stone 6.
        const auto wave = static_cast<std::uint32_t>(inMemory.size());
        inMemory.push_back(Knock(k.seconds, k.noise, k.smoothing, k.hz, k.tone, k.decay, random));
        for (std::uint32_t tier = 0; tier < 3; ++tier) {
            bank.cues.push_back(EffectCue(std::string("impact_") + kTiers[tier] + k.surface, inMemoryBank, wave,
                                          volume[tier], pitch[tier], 15.0f));
        }
    }
    const auto mini = static_cast<std::uint32_t>(inMemory.size());
    inMemory.push_back(Knock(0.9, 0.9, 0.15, 70.0, 0.5, 3.5, random));
    bank.cues.push_back(EffectCue("mini_explosion", inMemoryBank, mini, 0.9f, 1.0f, 30.0f));
    bank.cues.push_back(EffectCue("mini_explosion_additional", inMemoryBank, mini, 0.6f, 1.4f, 20.0f));
    bank.cues.push_back(EffectCue("blade_explosion", streamedBank, streamedWave, 1.0f, 0.9f, 60.0f));
}

std::vector<std::string> EffectCueNames()
{
    std::vector<std::string> names;
    for (const sKnock& k : kKnocks) {
        for (const char* tier : kTiers) {
            names.push_back(std::string("impact_") + tier + k.surface);
        }
    }
    names.insert(names.end(), {"mini_explosion", "mini_explosion_additional", "blade_explosion"});
    return names;
}
