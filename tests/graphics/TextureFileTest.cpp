// The stored form of the console's textures: header sizes, the mip limit of
// block-compressed formats, empty textures, and bad counts.
#include "ParticleTestSupport.h"

#include "core/archive/FcMemoryInputArchive.h"
#include "core/memory/FcHeap.h"
#include "graphics/xbox/device/fcTextureXbox.h"

#include <cstring>
#include <vector>

namespace {

// Gives the texture a copy of the texels (engine memory, as without a
// device).
void SetTexels(fcTextureXbox& texture, const u8* texels, u32 count)
{
    texture.texture.texels = static_cast<u8*>(FcHeap::Instance().Allocate(count, true));
    ASSERT_NE(texture.texture.texels, nullptr);
    std::memcpy(texture.texture.texels, texels, count);
    texture.texture.byte_count = count;
    texture.texture.physical = false;
}

// A texture file: its record written, read back.
tOwned<fcTextureXbox> RoundTrip(fcTextureXbox* written)
{
    tOwned<fcTextureXbox> owned(written);
    tbBytes bytes;
    EXPECT_TRUE(WriteObjectFile(written, bytes));
    return tOwned<fcTextureXbox>(CastObject<fcTextureXbox>(ReadObjectFile(bytes, FiObject::GetStaticClass())));
}

} // namespace

TEST(TextureFiles, SizesFromTheHeader)
{
    struct Case {
        u32 format;
        u32 size;
        u32 width;
        u32 height;
    } cases[] = {
        {fsTexture::MakeFormat(0x12, 1, 0, 0), fsTexture::MakeSize(256, 64), 256, 64},
        {fsTexture::MakeFormat(0x06, 1, 7, 5), 0, 128, 32},
        {fsTexture::MakeFormat(0x06, 1, 0, 0), 0, 1, 1},
    };
    for (const Case& c : cases) {
        fcTextureXbox* texture = fcTextureXbox::Create();
        const u8 texel[4] = {1, 2, 3, 4};
        SetTexels(*texture, texel, 4);
        texture->texture.format = c.format;
        texture->texture.size = c.size;
        tOwned<fcTextureXbox> read = RoundTrip(texture);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetWidth(), c.width);
        EXPECT_EQ(read->GetHeight(), c.height);
        ASSERT_EQ(read->texture.byte_count, 4u);
        EXPECT_EQ(std::vector<u8>(read->texture.texels, read->texture.texels + 4), std::vector<u8>({1, 2, 3, 4}));
    }
}

TEST(TextureFiles, TheMipLimitOfBlockCompressedFormats)
{
    struct Case {
        u32 code;
        u32 log2w;
        u32 log2h;
        u32 mips;
        u32 kept;
    } cases[] = {
        {0x0C, 8, 6, 9, 5}, // 256 x 64
        {0x0C, 2, 2, 3, 1}, // 4 x 4
        {0x0E, 1, 5, 4, 1},
        {0x0F, 0, 5, 4, 4}, // a side of 1 texel keeps the stored count
        {0x06, 8, 6, 9, 9}, // not compressed
    };
    for (const Case& c : cases) {
        fcTextureXbox* texture = fcTextureXbox::Create();
        const u8 texel[8] = {};
        SetTexels(*texture, texel, 8);
        texture->texture.format = fsTexture::MakeFormat(c.code, c.mips, c.log2w, c.log2h);
        tOwned<fcTextureXbox> read = RoundTrip(texture);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->texture.GetMipLevels(), c.kept) << c.code << " " << c.mips;
        EXPECT_EQ(read->texture.GetFormatCode(), c.code);
    }
}

TEST(TextureFiles, EmptyAndDamagedRecords)
{
    // byte_count 0: all zeros, whatever the header said.
    fcTextureXbox* empty = fcTextureXbox::Create();
    empty->texture.format = fsTexture::MakeFormat(0x06, 1, 3, 3);
    empty->texture.common = 7;
    tOwned<fcTextureXbox> read = RoundTrip(empty);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->texture.format, 0u);
    EXPECT_EQ(read->texture.common, 0u);
    EXPECT_EQ(read->texture.texels, nullptr);

    // A count beyond the data fails the read and holds nothing.
    tbByteBuilder record;
    record.Word(1).Word(fsTexture::MakeFormat(0x06, 1, 3, 3)).Word(0).Word(1000000).Word(0);
    FcMemoryInputArchive archive(record.bytes.data(), record.Size());
    fsTexture texture;
    Read(archive, texture);
    EXPECT_TRUE(archive.Failed());
    EXPECT_EQ(texture.texels, nullptr);
    EXPECT_EQ(texture.byte_count, 0u);

}
