#pragma once

#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/xbox/resources/PooledClass.h"
#include "platform/graphics/GraphicsTypes.h"

// "FGraphicsDeviceXbox": the module of the console's graphics device.
FcModule* GetGraphicsDeviceXboxModule();

// A texture as the console keeps it: the platform's header (Common, Data,
// Lock, Format and Size words), the texel data and its byte count.
//
// Format: bits 8-15 the texel format code (the platform's PixelFormat
// numbers), bits 16-19 the number of mip levels, bits 20-23 log2 of the
// width, bits 24-27 log2 of the height. Size, when not zero: bits 0-11 the
// width - 1, bits 12-23 the height - 1. The texels are in the platform's
// layout, level 0 first: rows of texels from the top.
//
// Stored form: block "fsTexture" with "Common", "Format", "Size" and
// "byte_count" (Nat32 each), then the bytes as one Nat8 array without a name.
struct fsTexture {
    // The block-compressed formats, whose mip chains stop at 4 x 4 texels.
    static constexpr u32 kCompressedFormats[3] = {0x0C, 0x0E, 0x0F};

    u32 common = 0;
    u32 data = 0; // not stored
    u32 lock = 0; // not stored
    u32 format = 0;
    u32 size = 0;
    u8* texels = nullptr;
    u32 byte_count = 0;
    // Not stored: whether the texels came from the physical heap (else from
    // the engine heap, when a program reads textures without a device).
    bool physical = false;

    static u32 MakeFormat(u32 code, u32 mipLevels, u32 log2Width, u32 log2Height);
    static u32 MakeSize(u32 width, u32 height);
    u32 GetFormatCode() const { return (format >> 8) & 0xFFu; }
    u32 GetMipLevels() const { return (format >> 16) & 0xFu; }
    u32 GetWidth() const;
    u32 GetHeight() const;
    // Frees the texels; the record becomes all zeros.
    void Clear();
};

FiOutputArchive& Write(FiOutputArchive& archive, const fsTexture& texture);
// Reads into the record (whose texels are freed first). Texels that cannot be
// had are skipped and the record is left all zeros.
FiInputArchive& Read(FiInputArchive& archive, fsTexture& texture);

// The console's texture: its header and texel data (the reflected field
// "texture") and the platform texture that draws with it, made from the
// texels when it is first wanted while a device is open.
class fcTextureXbox : public FiTextureImage {
    FC_DECLARE_CLASS(fcTextureXbox);
    QV_POOLED_CLASS(fcTextureXbox);

public:
    fcTextureXbox() = default;
    ~fcTextureXbox() override;

    u32 GetWidth() const override { return texture.GetWidth(); }
    u32 GetHeight() const override { return texture.GetHeight(); }

    // Takes over a platform texture made for these texels (from the physical
    // heap; freed with the texture) and describes them in the header.
    void Attach(platform::TextureHandle handle, u32 generation, u32 textureWidth, u32 textureHeight,
                platform::PixelFormat textureFormat, void* texels, u32 size);
    // Texels of one level in the platform's layout (a copy is kept): the
    // header describes them (a Size word only for sides that are not powers
    // of two). False, with the texture left as it was, when the bytes are
    // fewer than the level needs or there is no room.
    bool SetImage(platform::PixelFormat pixelFormat, u32 textureWidth, u32 textureHeight, const void* texels,
                  u32 byteCount);
    // The platform texture while a device is open: made from the texels at
    // the first call after the device opened; 0 when there are no texels,
    // their format is not one the platform has, or they are too few for
    // level 0.
    platform::TextureHandle GetPlatformTexture() const;
    // The levels the platform texture is made with: those of the header's
    // chain that the bytes hold in full (one for a texture of explicit
    // size); 0 when there are no texels or the format is unknown.
    u32 GetLevelCount() const;
    // The platform's format of the texels; Unknown for a code it lacks.
    platform::PixelFormat GetPixelFormat() const;

    fsTexture texture;

private:
    // A copy has texels of its own and shares nothing of the platform's.
    fcTextureXbox(const fcTextureXbox& other);

    mutable platform::TextureHandle m_texture = 0;
    mutable u32 m_generation = 0;
    bool m_copiedWhole = true;

public:
    bool CopiedWhole() const { return m_copiedWhole; }
};
