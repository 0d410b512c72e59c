/*
 * Holds a vertex program's words, checks their header against their length, and has the program
 * cache drop them on destruction.
 */
#include "graphics/xbox/resources/fcCustomVertexProgram.h"

#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"

FC_DEFINE_RESOURCE_CLASS(fcCustomVertexProgram, FiResource, GetGraphicsDeviceXboxModule)
{
    FC_FIELD(data);
}

fcCustomVertexProgram::~fcCustomVertexProgram()
{
    // The program memory must not take later words at this address for it.
    fcVertexProgramCache::Get().Discard(data.items);
}

u32 fcCustomVertexProgram::GetInstructions() const
{
    if (data.count == 0 || (data.items[0] & 0xFFFFu) != platform::kVertexProgramType) {
        return 0;
    }
    const u32 instructions = data.items[0] >> 16;
    // One header word plus four per instruction: a header announcing 10 needs 41 words, and with
    // 40 the result is 0.
    return static_cast<u64>(instructions) * 4 + 1 <= data.count ? instructions : 0;
}
