// The personality file is read from "ai/personality.pai". A file is taken
// only when it holds the twelve characters' personalities and rows of
// feelings; otherwise the reader says why and the data stays as it was.
// Every character's risk and feelings can then be read, and indices beyond
// the twelve get the neutral answers.
#include "core/files/FcMemoryInputFile.h"
#include "server/ai/qcAIPersonalityData.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    qcAIPersonalityData personalities;
    personalities.SetDefaults();
    FcMemoryInputFile file(data, static_cast<u32>(size));
    FcString reason;
    if (!personalities.ReadFile(&file, "ai/personality.pai", reason) && reason.IsEmpty()) {
        std::abort();  // a refusal says why
    }
    if (!personalities.IsComplete(reason)) {
        std::abort();  // what is kept is always whole
    }
    u32 sum = 0;
    for (u32 i = 0; i <= qcAIPersonalityData::kCharacters; ++i) {
        sum += personalities.GetRisk(i) > 0.5f ? 1 : 0;
        for (u32 j = 0; j <= qcAIPersonalityData::kCharacters; ++j) {
            sum += personalities.GetFeeling(i, j);
        }
    }
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
