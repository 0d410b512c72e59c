#include "graphics/xbox/device/fcTextureXbox.h"

#include "core/memory/FcPhysicalHeap.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/renderer/RenderStateCache.h"

FC_DEFINE_MODULE(GetGraphicsDeviceXboxModule, "FGraphicsDeviceXbox")

FC_DEFINE_RESOURCE_CLASS(fcTextureXbox, FiTextureImage, GetGraphicsDeviceXboxModule)
{
    FC_FIELD(texture);
}

void fcTextureXbox::PostLoad()
{
    if (texture.byte_count != 0) {
        width = texture.GetWidth();
        height = texture.GetHeight();
    }
}

fcTextureXbox::~fcTextureXbox()
{
    const platform::TextureHandle texture = GetPlatformTexture();
    if (texture != 0) {
        RenderStateCache::Instance().GetDevice()->ReleaseTexture(texture);
    }
    if (memory != nullptr && FcPhysicalHeap::GetInstance() != nullptr) {
        FcPhysicalHeap::GetInstance()->Free(memory);
    }
}

void fcTextureXbox::Attach(platform::TextureHandle texture, u32 generation, u32 textureWidth, u32 textureHeight,
                           platform::PixelFormat textureFormat, void* texels, u32 size)
{
    m_texture = texture;
    m_generation = generation;
    width = textureWidth;
    height = textureHeight;
    format = textureFormat;
    memory = texels;
    memory_size = size;
}

platform::TextureHandle fcTextureXbox::GetPlatformTexture() const
{
    return m_texture != 0 && m_generation == fcGraphicsDeviceXbox::GetOpenGeneration() &&
                   RenderStateCache::Instance().GetDevice() != nullptr
               ? m_texture
               : 0;
}
