#pragma once

#include "platform/audio/SoundBankFile.h"
#include "platform/audio/WaveBankFile.h"

#include <cstdint>
#include <string>
#include <vector>

// The contact and destruction cues of the bank "audio/effects", made here:
// "impact_" + "slow_", "" or "fast_" + each surface ("blade", "stone",
// "water", "dust", "force_field", "metal"), "mini_explosion",
// "mini_explosion_additional" and "blade_explosion". Their waves are
// appended to the in-memory wave bank (its index in the sound bank given);
// "blade_explosion" plays the streamed explosion (bank streamedBank,
// wave streamedWave).
void AddEffectCues(platform::SoundBankFile& bank, std::vector<platform::WaveBankFile::sSource>& inMemory,
                   std::uint8_t inMemoryBank, std::uint8_t streamedBank, std::uint32_t streamedWave);

// The names of the cues AddEffectCues adds, in order.
std::vector<std::string> EffectCueNames();
