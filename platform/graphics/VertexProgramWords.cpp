/*
 * Builds and recognises the word form of built-in vertex programs; both directions must agree on
 * the tag and on where the number sits.
 */
#include "platform/graphics/VertexProgramWords.h"

#include "platform/graphics/GraphicsTypes.h"

namespace platform {

namespace {
constexpr std::uint32_t kBuiltInTag = 0x42490000u;
constexpr std::uint32_t kBuiltInPrograms = 21;
} // namespace

std::vector<std::uint32_t> BuiltInVertexProgramWords(std::uint32_t number, std::uint32_t instructions)
{
    if (instructions == 0) {
        instructions = 1;
    }
    // Number 3 with 2 instructions gives 9 words, with words[1] equal to 0x42490003.
    std::vector<std::uint32_t> words(1 + 4 * static_cast<std::size_t>(instructions), 0u);
    words[0] = kVertexProgramType | instructions << 16;
    words[1] = kBuiltInTag | number;
    return words;
}

bool BuiltInVertexProgramNumber(const std::uint32_t* words, std::uint32_t wordCount, std::uint32_t& number)
{
    // Five words are the least: the type word and one instruction.
    if (words == nullptr || wordCount < 5 || (words[0] & 0xFFFFu) != kVertexProgramType ||
        (words[1] & 0xFFFF0000u) != kBuiltInTag || (words[1] & 0xFFFFu) >= kBuiltInPrograms) {
        return false;
    }
    number = words[1] & 0xFFFFu;
    return true;
}

} // namespace platform
