#include "graphics/xbox/device/fcTextureXbox.h"

#include "core/memory/FcHeap.h"
#include "core/memory/FcPhysicalHeap.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/resources/fcBlockDecoder.h"
#include "graphics/xbox/renderer/fcTextureStageCache.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

FC_DEFINE_MODULE(GetGraphicsDeviceXboxModule, "FGraphicsDeviceXbox")

FC_DEFINE_RESOURCE_CLASS(fcTextureXbox, FiTextureImage, GetGraphicsDeviceXboxModule)
{
    FC_FIELD(texture);
}

QV_DEFINE_POOLED_CLASS(fcTextureXbox)

namespace {

constexpr u32 kTexelAlignment = 128;

// Texel memory: from the physical heap when there is one, else from the
// engine heap. Null when neither has the room.
u8* AllocateTexels(u32 size, bool& physical)
{
    if (FcPhysicalHeap* heap = FcPhysicalHeap::GetInstance()) {
        physical = true;
        return static_cast<u8*>(heap->Allocate(size, kTexelAlignment, FcPhysicalHeap::kTypeTextures));
    }
    physical = false;
    return static_cast<u8*>(FcHeap::Instance().Allocate(size, true));
}

void FreeTexels(u8* texels, bool physical)
{
    if (texels == nullptr) {
        return;
    }
    if (physical) {
        if (FcPhysicalHeap* heap = FcPhysicalHeap::GetInstance()) {
            heap->Free(texels);
        }
    } else {
        FcHeap::Instance().Free(texels, true);
    }
}

bool IsCompressed(u32 code)
{
    for (u32 c : fsTexture::kCompressedFormats) {
        if (c == code) {
            return true;
        }
    }
    return false;
}

// Bytes of level 0 of a format the device knows; 0 (no check) for others.
u64 LevelZeroSize(u32 code, u32 width, u32 height)
{
    if (fcBlockDecoder::IsBlockFormat(code)) {
        return fcBlockDecoder::LevelSize(code, width, height);
    }
    switch (static_cast<platform::PixelFormat>(code)) {
    case platform::PixelFormat::R5G6B5:
    case platform::PixelFormat::A8R8G8B8:
    case platform::PixelFormat::LinearA8R8G8B8:
    case platform::PixelFormat::LinearL8:
        return static_cast<u64>(width) * height * platform::BytesPerPixel(static_cast<platform::PixelFormat>(code));
    default:
        return 0;
    }
}

u32 Log2(u32 n)
{
    u32 log = 0;
    while ((1u << (log + 1)) <= n && log < 15) {
        ++log;
    }
    return log;
}

} // namespace

u32 fsTexture::MakeFormat(u32 code, u32 mipLevels, u32 log2Width, u32 log2Height)
{
    return (code & 0xFFu) << 8 | (mipLevels & 0xFu) << 16 | (log2Width & 0xFu) << 20 | (log2Height & 0xFu) << 24;
}

u32 fsTexture::MakeSize(u32 width, u32 height)
{
    return ((width - 1) & 0xFFFu) | ((height - 1) & 0xFFFu) << 12;
}

u32 fsTexture::GetWidth() const
{
    return size != 0 ? (size & 0xFFFu) + 1 : 1u << ((format >> 20) & 0xFu);
}

u32 fsTexture::GetHeight() const
{
    return size != 0 ? ((size >> 12) & 0xFFFu) + 1 : 1u << ((format >> 24) & 0xFu);
}

void fsTexture::Clear()
{
    FreeTexels(texels, physical);
    *this = fsTexture{};
}

// The texels go as 32-bit little-endian words and then the bytes left over:
// in the binary form the same bytes as one array of bytes, in the text form
// a list of numbers rather than an element a byte.
FiOutputArchive& Write(FiOutputArchive& archive, const fsTexture& texture)
{
    const u32 count = texture.texels != nullptr ? texture.byte_count : 0;
    const u32 words = count / 4;
    // On a little-endian host texel memory aligned for words is the words
    // already; otherwise they are packed into a copy.
    const bool inPlace = std::endian::native == std::endian::little &&
                         reinterpret_cast<std::uintptr_t>(texture.texels) % alignof(u32) == 0;
    u32* packed = words == 0 ? nullptr
                  : inPlace  ? reinterpret_cast<u32*>(texture.texels)
                             : static_cast<u32*>(FcHeap::Instance().Allocate(words * 4, true));
    archive.BeginBlock("fsTexture");
    archive.Nat32(texture.common);
    archive.Nat32(texture.format);
    archive.Nat32(texture.size);
    // Without room for the words the texture is written empty.
    archive.Nat32(words != 0 && packed == nullptr ? 0 : count);
    if (packed != nullptr) {
        if (!inPlace) {
            for (u32 i = 0; i < words; ++i) {
                const u8* b = texture.texels + 4 * i;
                packed[i] = static_cast<u32>(b[0]) | static_cast<u32>(b[1]) << 8 | static_cast<u32>(b[2]) << 16 |
                            static_cast<u32>(b[3]) << 24;
            }
        }
        archive.FieldName("texels");
        archive.BeginBlock("FtNats");
        archive.Nat32Array(packed, words);
        archive.EndBlock();
        if (!inPlace) {
            FcHeap::Instance().Free(packed, true);
        }
    }
    if (words == 0 || packed != nullptr) {
        archive.Nat8Array(texture.texels + words * 4, count - words * 4);
    }
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, fsTexture& texture)
{
    if (!archive.BeginBlock("fsTexture")) {
        return archive;
    }
    texture.Clear();
    archive.FieldName("Common");
    archive.Nat32(&texture.common);
    archive.FieldName("Format");
    archive.Nat32(&texture.format);
    archive.FieldName("Size");
    archive.Nat32(&texture.size);
    archive.FieldName("byte_count");
    u32 count = 0;
    archive.Nat32(&count);
    // The texels are stored as words, each taking at least a byte of any
    // form's stream (a zero word is two characters of text).
    if (count == 0 || !CheckReadCount(archive, (count + 3) / 4)) {
        texture = fsTexture{};
        archive.EndBlock();
        return archive;
    }
    const u32 code = texture.GetFormatCode();
    if (count < LevelZeroSize(code, texture.GetWidth(), texture.GetHeight())) {
        // The bytes must at least hold level 0 of the size and format the
        // header gives; what follows them is left unread with the archive
        // failed.
        archive.Fail("fsTexture byte_count: fewer bytes than level 0 of the header's size and format");
        texture = fsTexture{};
        archive.EndBlock();
        return archive;
    }
    const u32 mips = texture.GetMipLevels();
    if (IsCompressed(code) && mips > 1) {
        const u32 lw = (texture.format >> 20) & 0xFu;
        const u32 lh = (texture.format >> 24) & 0xFu;
        const u32 smaller = lw < lh ? lw : lh;
        if (smaller != 0) {
            const u32 limit = smaller - 1 < 1 ? 1 : smaller - 1;
            const u32 kept = mips < limit ? mips : limit;
            texture.format = (texture.format & ~(0xFu << 16)) | kept << 16;
        }
    }
    bool physical = false;
    u8* texels = AllocateTexels(count, physical);
    if (texels == nullptr) {
        // The physical heap is full: the texels take engine memory instead.
        physical = false;
        texels = static_cast<u8*>(FcHeap::Instance().Allocate(count, true));
    }
    if (texels == nullptr) {
        archive.Fail("no memory for the texture's texels");
        texture = fsTexture{};
        archive.EndBlock();
        return archive;
    }
    std::memset(texels, 0, count);
    const u32 words = count / 4;
    if (words != 0) {
        archive.FieldName("texels");
        if (archive.BeginBlock("FtNats")) {
            // The texel memory is aligned for words; each is put back as its
            // four little-endian bytes (on a little-endian host they are
            // read straight into place).
            u32* packed = reinterpret_cast<u32*>(texels);
            archive.Nat32Array(packed, words);
            if constexpr (std::endian::native != std::endian::little) {
                for (u32 i = 0; i < words; ++i) {
                    const u32 word = packed[i];
                    for (u32 k = 0; k < 4; ++k) {
                        texels[4 * i + k] = static_cast<u8>(word >> (8 * k));
                    }
                }
            }
            archive.EndBlock();
        }
    }
    archive.FieldName(nullptr);
    archive.Nat8Array(texels + words * 4, count - words * 4);
    texture.texels = texels;
    texture.byte_count = count;
    texture.physical = physical;
    archive.EndBlock();
    return archive;
}

fcTextureXbox::fcTextureXbox(const fcTextureXbox& other) : FiTextureImage(other)
{
    texture = other.texture;
    texture.texels = nullptr;
    texture.physical = false;
    if (other.texture.texels != nullptr && other.texture.byte_count != 0) {
        texture.texels = AllocateTexels(other.texture.byte_count, texture.physical);
        if (texture.texels == nullptr) {
            texture.byte_count = 0;
            m_copiedWhole = false;
            return;
        }
        std::memcpy(texture.texels, other.texture.texels, other.texture.byte_count);
    }
}

fcTextureXbox::~fcTextureXbox()
{
    fcTextureStageCache::Get().Unbind(this);
    const platform::TextureHandle handle = m_texture != 0 && m_generation == fcGraphicsDeviceXbox::GetOpenGeneration()
                                               ? m_texture
                                               : 0;
    RenderStateCache& cache = RenderStateCache::Instance();
    if (handle != 0 && cache.GetDevice() != nullptr) {
        // A stage that holds the texture gets the default texture first.
        for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
            if (cache.GetTexture(stage) == handle) {
                cache.SetTexture(stage, 0);
            }
        }
        cache.GetDevice()->ReleaseTexture(handle);
    }
    texture.Clear();
}

void fcTextureXbox::Attach(platform::TextureHandle handle, u32 generation, u32 textureWidth, u32 textureHeight,
                           platform::PixelFormat textureFormat, void* texels, u32 size)
{
    texture.Clear();
    m_texture = handle;
    m_generation = generation;
    texture.format =
        fsTexture::MakeFormat(static_cast<u32>(textureFormat), 1, Log2(textureWidth), Log2(textureHeight));
    texture.size = fsTexture::MakeSize(textureWidth, textureHeight);
    texture.texels = static_cast<u8*>(texels);
    texture.byte_count = size;
    texture.physical = true;
}

bool fcTextureXbox::SetImage(platform::PixelFormat pixelFormat, u32 textureWidth, u32 textureHeight,
                             const void* texels, u32 byteCount)
{
    const u64 needed = static_cast<u64>(textureWidth) * textureHeight * platform::BytesPerPixel(pixelFormat);
    if (texels == nullptr || needed == 0 || needed > byteCount || textureWidth > 4096 || textureHeight > 4096) {
        return false;
    }
    bool physical = false;
    u8* copy = AllocateTexels(byteCount, physical);
    if (copy == nullptr) {
        return false;
    }
    std::memcpy(copy, texels, byteCount);
    texture.Clear();
    m_texture = 0;
    const u32 lw = Log2(textureWidth);
    const u32 lh = Log2(textureHeight);
    const bool powers = (1u << lw) == textureWidth && (1u << lh) == textureHeight;
    texture.format = fsTexture::MakeFormat(static_cast<u32>(pixelFormat), 1, lw, lh);
    texture.size = powers ? 0u : fsTexture::MakeSize(textureWidth, textureHeight);
    texture.texels = copy;
    texture.byte_count = byteCount;
    texture.physical = physical;
    return true;
}

platform::PixelFormat fcTextureXbox::GetPixelFormat() const
{
    const u32 code = texture.GetFormatCode();
    switch (static_cast<platform::PixelFormat>(code)) {
    case platform::PixelFormat::R5G6B5:
    case platform::PixelFormat::A8R8G8B8:
    case platform::PixelFormat::LinearA8R8G8B8:
    case platform::PixelFormat::LinearL8:
        return static_cast<platform::PixelFormat>(code);
    default:
        return platform::PixelFormat::Unknown;
    }
}

u32 fcTextureXbox::GetLevelCount() const
{
    const u32 code = texture.GetFormatCode();
    const bool block = fcBlockDecoder::IsBlockFormat(code);
    const platform::PixelFormat pixelFormat = GetPixelFormat();
    // A texture of explicit size is linear: one level.
    const u32 stored = texture.size != 0 ? 1u : texture.GetMipLevels();
    if (texture.texels == nullptr || (!block && pixelFormat == platform::PixelFormat::Unknown)) {
        return 0;
    }
    const u32 width = GetWidth();
    const u32 height = GetHeight();
    u64 offset = 0;
    u32 levels = 0;
    do {
        const u32 w = width >> levels != 0 ? width >> levels : 1u;
        const u32 h = height >> levels != 0 ? height >> levels : 1u;
        // The block formats' chain ends where a side would fall below one
        // block (the read limits their count so; this keeps any record so).
        if (block && levels != 0 && (w < 4 || h < 4)) {
            break;
        }
        offset += block ? fcBlockDecoder::LevelSize(code, w, h)
                        : static_cast<u64>(w) * h * platform::BytesPerPixel(pixelFormat);
        // Only the levels the bytes hold in full.
        if (offset > texture.byte_count) {
            break;
        }
        ++levels;
    } while (levels < stored && ((width | height) >> levels) != 0);
    return levels;
}

platform::TextureHandle fcTextureXbox::GetPlatformTexture() const
{
    platform::GraphicsDevice* device = RenderStateCache::Instance().GetDevice();
    if (device == nullptr) {
        return 0;
    }
    const u32 generation = fcGraphicsDeviceXbox::GetOpenGeneration();
    if (m_texture != 0 && m_generation == generation) {
        return m_texture;
    }
    // Made anew for the device now open (a handle of a device that closed
    // went with it).
    m_texture = 0;
    m_generation = generation;
    const u32 levels = GetLevelCount();
    if (levels == 0) {
        return 0;
    }
    const u32 code = texture.GetFormatCode();
    const u32 width = GetWidth();
    const u32 height = GetHeight();
    const void* level[16] = {};
    std::vector<std::vector<u32>> decoded;
    decoded.reserve(levels);
    platform::PixelFormat pixelFormat = GetPixelFormat();
    u64 offset = 0;
    for (u32 l = 0; l < levels; ++l) {
        const u32 w = width >> l != 0 ? width >> l : 1u;
        const u32 h = height >> l != 0 ? height >> l : 1u;
        const u8* bytes = texture.texels + offset;
        if (fcBlockDecoder::IsBlockFormat(code)) {
            // Our graphics layer takes plain texels: each level decoded once.
            const u32 size = fcBlockDecoder::LevelSize(code, w, h);
            decoded.emplace_back();
            if (!fcBlockDecoder::Decode(code, w, h, bytes, size, decoded.back())) {
                return 0;
            }
            level[l] = decoded.back().data();
            offset += size;
            pixelFormat = platform::PixelFormat::A8R8G8B8;
        } else {
            level[l] = bytes;
            offset += static_cast<u64>(w) * h * platform::BytesPerPixel(pixelFormat);
        }
    }
    m_texture = levels == 1 ? device->CreateTexture(width, height, pixelFormat, level[0])
                            : device->CreateMippedTexture(width, height, pixelFormat, levels, level);
    return m_texture;
}
