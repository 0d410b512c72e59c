// The stored form of the console's textures: header sizes, the mip limit of
// block-compressed formats, empty textures, and bad counts.
#include "ParticleTestSupport.h"

#include "core/archive/FcMemoryInputArchive.h"
#include "graphics/xbox/device/fcTextureXbox.h"

#include <vector>

namespace {

u32 SizeWord(u32 width, u32 height)
{
    return (width - 1) | (height - 1) << 12;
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
        {fsTexture::MakeFormat(0x12, 1, 0, 0), SizeWord(256, 64), 256, 64},
        {fsTexture::MakeFormat(0x06, 1, 7, 5), 0, 128, 32},
        {fsTexture::MakeFormat(0x06, 1, 0, 0), 0, 1, 1},
    };
    for (const Case& c : cases) {
        fcTextureXbox* texture = fcTextureXbox::Create();
        const u8 texel[4] = {1, 2, 3, 4};
        ASSERT_TRUE(texture->texture.SetTexels(texel, 4));
        texture->texture.Format = c.format;
        texture->texture.Size = c.size;
        tOwned<fcTextureXbox> read = RoundTrip(texture);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetWidth(), c.width);
        EXPECT_EQ(read->GetHeight(), c.height);
        ASSERT_EQ(read->texture.byte_count, 4u);
        EXPECT_EQ(std::vector<u8>(read->texture.data, read->texture.data + 4), std::vector<u8>({1, 2, 3, 4}));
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
        ASSERT_TRUE(texture->texture.SetTexels(texel, 8));
        texture->texture.Format = fsTexture::MakeFormat(c.code, c.mips, c.log2w, c.log2h);
        tOwned<fcTextureXbox> read = RoundTrip(texture);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->texture.GetMipCount(), c.kept) << c.code << " " << c.mips;
        EXPECT_EQ(read->texture.GetCode(), c.code);
    }
}

TEST(TextureFiles, EmptyAndDamagedRecords)
{
    // byte_count 0: all zeros, whatever the header said.
    fcTextureXbox* empty = fcTextureXbox::Create();
    empty->texture.Format = fsTexture::MakeFormat(0x06, 1, 3, 3);
    empty->texture.Common = 7;
    tOwned<fcTextureXbox> read = RoundTrip(empty);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->texture.Format, 0u);
    EXPECT_EQ(read->texture.Common, 0u);
    EXPECT_EQ(read->texture.data, nullptr);

    // A count beyond the data fails the read and holds nothing.
    tbByteBuilder record;
    record.Word(1).Word(fsTexture::MakeFormat(0x06, 1, 3, 3)).Word(0).Word(1000000).Word(0);
    FcMemoryInputArchive archive(record.bytes.data(), record.Size());
    fsTexture texture;
    Read(archive, texture);
    EXPECT_TRUE(archive.Failed());
    EXPECT_EQ(texture.data, nullptr);
    EXPECT_EQ(texture.byte_count, 0u);

}
