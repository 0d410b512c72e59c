#pragma once

#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/xbox/device/fsTexture.h"
#include "platform/graphics/GraphicsTypes.h"

// "FGraphicsDeviceXbox": the module of the console's graphics device.
FcModule* GetGraphicsDeviceXboxModule();

// The console's texture: its header (size and format), its texel memory from
// the physical heap and the platform texture that draws with it.
class fcTextureXbox : public FiTextureImage {
    FC_DECLARE_CLASS(fcTextureXbox);

public:
    fcTextureXbox() = default;
    ~fcTextureXbox() override;

    u32 GetWidth() const override { return width; }
    u32 GetHeight() const override { return height; }

    // A texture read from its object file takes its size from the stored
    // header. (Its texels stay as read: drawing with them is still to come.)
    void PostLoad() override;

    // Takes over the platform texture and the memory (freed with the texture).
    void Attach(platform::TextureHandle texture, u32 generation, u32 textureWidth, u32 textureHeight,
                platform::PixelFormat textureFormat, void* texels, u32 size);
    // The platform texture while the device that made it is open, else 0.
    platform::TextureHandle GetPlatformTexture() const;

    u32 width = 0;
    u32 height = 0;
    platform::PixelFormat format = platform::PixelFormat::Unknown;
    void* memory = nullptr;
    u32 memory_size = 0;
    // Reflected: the texture as its object file stores it.
    fsTexture texture;

private:
    // A copy shares nothing of the platform's.
    fcTextureXbox(const fcTextureXbox& other) : FiTextureImage(other) {}

    platform::TextureHandle m_texture = 0;
    u32 m_generation = 0;
};
