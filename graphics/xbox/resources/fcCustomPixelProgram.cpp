/*
 * Registers a resource of combiner words and decodes them on the first request, then keeps the
 * result until the word count differs from the one last decoded.
 */
#include "graphics/xbox/resources/fcCustomPixelProgram.h"

#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_RESOURCE_CLASS(fcCustomPixelProgram, FiResource, GetGraphicsDeviceXboxModule)
{
    FC_FIELD(data);
}

const platform::CombinerProgram* fcCustomPixelProgram::GetProgram() const
{
    // Decoded once (again only when the words were replaced).
    if (m_decodedCount != data.count) {
        m_decodedCount = data.count;
        m_valid = platform::DecodeCombinerProgram(data.items, data.count, m_program);
    }
    return m_valid ? &m_program : nullptr;
}
