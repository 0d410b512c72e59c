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
    std::vector<std::uint32_t> words(1 + 4 * static_cast<std::size_t>(instructions), 0u);
    words[0] = kVertexProgramType | instructions << 16;
    words[1] = kBuiltInTag | number;
    return words;
}

bool BuiltInVertexProgramNumber(const std::uint32_t* words, std::uint32_t wordCount, std::uint32_t& number)
{
    if (words == nullptr || wordCount < 5 || (words[0] & 0xFFFFu) != kVertexProgramType ||
        (words[1] & 0xFFFF0000u) != kBuiltInTag || (words[1] & 0xFFFFu) >= kBuiltInPrograms) {
        return false;
    }
    number = words[1] & 0xFFFFu;
    return true;
}

std::uint32_t VertexInstructionWord(std::uint32_t opcode, std::uint32_t file, std::uint32_t index, std::uint32_t mask)
{
    return (opcode & 0xFF) | (file & 0xF) << 8 | (index & 0xFF) << 12 | (mask & 0xF) << 20;
}

std::uint32_t VertexSourceWord(std::uint32_t file, std::uint32_t index, std::uint32_t swizzle, bool negate)
{
    return (file & 0xF) | (index & 0xFF) << 4 | (swizzle & 0xFF) << 12 | (negate ? 1u : 0u) << 20;
}

namespace {

bool SourceText(std::uint32_t word, std::string& out, std::string& error)
{
    const std::uint32_t file = word & 0xF;
    const std::uint32_t index = (word >> 4) & 0xFF;
    std::string reg;
    switch (file) {
    case FileTemp:
        if (index >= 12) {
            error = "a temporary beyond r11";
            return false;
        }
        reg = "r[" + std::to_string(index) + "]";
        break;
    case FileInput:
        if (index >= 16) {
            error = "an input beyond v15";
            return false;
        }
        reg = "v" + std::to_string(index);
        break;
    case FileConstant:
        if (index >= 192) {
            error = "a constant beyond c191";
            return false;
        }
        reg = "c[" + std::to_string(index) + "]";
        break;
    default:
        error = "a source that is not a temporary, input or constant";
        return false;
    }
    const std::uint32_t swizzle = (word >> 12) & 0xFF;
    if (swizzle != kSwizzleIdentity) {
        static const char kComponent[4] = {'x', 'y', 'z', 'w'};
        reg += '.';
        for (std::uint32_t k = 0; k < 4; ++k) {
            reg += kComponent[(swizzle >> (2 * k)) & 3];
        }
    }
    out = ((word >> 20) & 1) ? "(-" + reg + ")" : reg;
    return true;
}

} // namespace

bool TranslateVertexProgram(const std::uint32_t* words, std::uint32_t wordCount, std::string& body,
                            std::string& error)
{
    if (words == nullptr || wordCount < 1 || (words[0] & 0xFFFFu) != kVertexProgramType) {
        error = "not a vertex program (type word)";
        return false;
    }
    const std::uint32_t instructions = words[0] >> 16;
    if (instructions == 0 || instructions > kVertexProgramSlots || wordCount < 1 + 4 * instructions) {
        error = "an instruction count beyond the program's words or the program memory";
        return false;
    }
    body = "    vec4 r[12];\n    for (int i = 0; i < 12; ++i) r[i] = vec4(0.0);\n"
           "    p = vec4(0.0, 0.0, 0.0, 1.0);\n    vD0 = vec4(1.0);\n    vD1 = vec4(0.0);\n"
           "    vT0 = vec4(0.0);\n    vT1 = vec4(0.0);\n    vT2 = vec4(0.0);\n    vT3 = vec4(0.0);\n";
    static const char* const kOutputs[7] = {"p", "vD0", "vD1", "vT0", "vT1", "vT2", "vT3"};
    for (std::uint32_t i = 0; i < instructions; ++i) {
        const std::uint32_t* w = words + 1 + 4 * i;
        const std::uint32_t opcode = w[0] & 0xFF;
        if (opcode == OpNop) {
            continue;
        }
        if (opcode > OpSge) {
            error = "an unknown opcode";
            return false;
        }
        const std::uint32_t file = (w[0] >> 8) & 0xF;
        const std::uint32_t index = (w[0] >> 12) & 0xFF;
        std::string dst;
        if (file == FileTemp && index < 12) {
            dst = "r[" + std::to_string(index) + "]";
        } else if (file == FileOutput && index < 7) {
            dst = kOutputs[index];
        } else {
            error = "a destination that is not a temporary or an output";
            return false;
        }
        const std::uint32_t sources = opcode == OpMov || opcode == OpRcp || opcode == OpRsq ? 1
                                      : opcode == OpMad                                    ? 3
                                                                                           : 2;
        std::string s[3];
        for (std::uint32_t k = 0; k < sources; ++k) {
            if (!SourceText(w[1 + k], s[k], error)) {
                return false;
            }
        }
        std::string value;
        switch (opcode) {
        case OpMov: value = s[0]; break;
        case OpAdd: value = s[0] + " + " + s[1]; break;
        case OpMul: value = s[0] + " * " + s[1]; break;
        case OpMad: value = s[0] + " * " + s[1] + " + " + s[2]; break;
        case OpDp3: value = "vec4(dot(" + s[0] + ".xyz, " + s[1] + ".xyz))"; break;
        case OpDp4: value = "vec4(dot(" + s[0] + ", " + s[1] + "))"; break;
        case OpMin: value = "min(" + s[0] + ", " + s[1] + ")"; break;
        case OpMax: value = "max(" + s[0] + ", " + s[1] + ")"; break;
        case OpRcp: value = "vec4(" + s[0] + ".x == 0.0 ? 3.4e38 : 1.0 / " + s[0] + ".x)"; break;
        case OpRsq: value = "vec4(" + s[0] + ".x <= 0.0 ? 3.4e38 : inversesqrt(" + s[0] + ".x))"; break;
        case OpSlt: value = "vec4(lessThan(" + s[0] + ", " + s[1] + "))"; break;
        case OpSge: value = "vec4(greaterThanEqual(" + s[0] + ", " + s[1] + "))"; break;
        default: break;
        }
        const std::uint32_t mask = (w[0] >> 20) & 0xF;
        if (mask == 0 || mask == 0xF) {
            body += "    " + dst + " = " + value + ";\n";
        } else {
            body += "    { vec4 t = " + value + ";";
            static const char kComponent[4] = {'x', 'y', 'z', 'w'};
            for (std::uint32_t k = 0; k < 4; ++k) {
                if ((mask >> k) & 1) {
                    body += std::string(" ") + dst + "." + kComponent[k] + " = t." + kComponent[k] + ";";
                }
            }
            body += " }\n";
        }
    }
    return true;
}

} // namespace platform
