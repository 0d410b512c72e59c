// The stored form of the console's textures: header sizes, the mip limit of
// block-compressed formats, empty textures, bad counts, both object-file
// forms; and the platform texture made from the texels while a device is
// open.
#include "GraphicsTestSupport.h"
#include "ParticleTestSupport.h"

#include "core/archive/FcMemoryInputArchive.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/memory/FcHeap.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/RenderStateCache.h"

#include <algorithm>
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

enum class eForm { kBinary, kText };

tOwned<fcTextureXbox> RoundTripIn(fcTextureXbox* texture, eForm form, std::vector<u8>* bytes = nullptr)
{
    FcMemoryOutputFile out;
    const bool written = form == eForm::kBinary ? WriteBinaryObject(&out, texture, FiObject::GetStaticClass())
                                                : WriteXmlObject(&out, texture, FiObject::GetStaticClass());
    EXPECT_TRUE(written);
    if (bytes != nullptr) {
        bytes->assign(out.GetData(), out.GetData() + out.GetSize());
    }
    FcMemoryInputFile in(out.GetData(), out.GetSize());
    FiObject* read = form == eForm::kBinary ? ReadBinaryObject(&in, FiTextureImage::GetStaticClass())
                                            : ReadXmlObject(FiTextureImage::GetStaticClass(), &in);
    return tOwned<fcTextureXbox>(CastObject<fcTextureXbox>(read));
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
        // As many bytes as level 0 of the header needs, the first four known.
        std::vector<u8> texels(static_cast<size_t>(c.width) * c.height * 4, 0);
        std::copy_n(std::vector<u8>{1, 2, 3, 4}.begin(), 4, texels.begin());
        SetTexels(*texture, texels.data(), static_cast<u32>(texels.size()));
        texture->texture.format = c.format;
        texture->texture.size = c.size;
        tOwned<fcTextureXbox> read = RoundTrip(texture);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetWidth(), c.width);
        EXPECT_EQ(read->GetHeight(), c.height);
        ASSERT_EQ(read->texture.byte_count, texels.size());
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
        const std::vector<u8> texels(65536, 0); // level 0 of the largest case
        SetTexels(*texture, texels.data(), static_cast<u32>(texels.size()));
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

    // Fewer bytes than level 0 of the header's size and format fail the
    // read, named: 8 x 8 texels of 32 bits, or one 4 x 4 block of the
    // two-colour format, in 16 bytes and 4.
    const struct {
        u32 format;
        u32 count;
        bool fails;
    } counts[] = {
        {fsTexture::MakeFormat(0x06, 1, 3, 3), 16, true},
        {fsTexture::MakeFormat(0x06, 1, 3, 3), 256, false},
        {fsTexture::MakeFormat(0x0C, 1, 2, 2), 4, true},
        {fsTexture::MakeFormat(0x0C, 1, 2, 2), 8, false},
        {fsTexture::MakeFormat(0x2A, 1, 3, 3), 4, false}, // a format without a size check
    };
    for (const auto& c : counts) {
        tbByteBuilder bytes;
        bytes.Word(0).Word(c.format).Word(0).Word(c.count);
        for (u32 i = 0; i < c.count; ++i) {
            bytes.Byte(0);
        }
        FcMemoryInputArchive in(bytes.bytes.data(), bytes.Size());
        fsTexture t;
        Read(in, t);
        EXPECT_EQ(in.Failed(), c.fails) << std::hex << c.format << " " << std::dec << c.count;
        if (c.fails) {
            EXPECT_NE(std::string(in.FailReason()).find("fsTexture byte_count"), std::string::npos);
            EXPECT_EQ(t.texels, nullptr);
        }
        t.Clear();
    }

}

TEST(TextureFiles, BothFormsKeepTheTexelsByteForByte)
{
    // An odd count: words, then three bytes left over.
    std::vector<u8> texels(4 * 5 * 3 + 3);
    for (size_t i = 0; i < texels.size(); ++i) {
        texels[i] = static_cast<u8>(i * 37 + 11);
    }
    tOwned<fcTextureXbox> texture(fcTextureXbox::Create());
    ASSERT_TRUE(texture->SetImage(platform::PixelFormat::A8R8G8B8, 5, 3, texels.data(),
                                  static_cast<u32>(texels.size())));
    EXPECT_EQ(texture->GetWidth(), 5u);
    EXPECT_EQ(texture->GetHeight(), 3u);
    texture->texture.common = 0x00040001u;
    std::vector<u8> binary;
    for (eForm form : {eForm::kBinary, eForm::kText}) {
        tOwned<fcTextureXbox> back = RoundTripIn(texture.get(), form, form == eForm::kBinary ? &binary : nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->texture.common, 0x00040001u);
        EXPECT_EQ(back->texture.format, texture->texture.format);
        EXPECT_EQ(back->texture.size, texture->texture.size);
        ASSERT_EQ(back->texture.byte_count, texels.size());
        EXPECT_TRUE(std::equal(texels.begin(), texels.end(), back->texture.texels));
        EXPECT_EQ(back->texture.data, 0u);
    }
    // The binary form holds the texels as they are, in one run.
    EXPECT_NE(std::search(binary.begin(), binary.end(), texels.begin(), texels.end()), binary.end());
}

TEST(TextureFiles, ACountBeyondTheDataFailsTheRead)
{
    tOwned<fcTextureXbox> texture(fcTextureXbox::Create());
    const u32 texels[4] = {1, 2, 3, 4};
    ASSERT_TRUE(texture->SetImage(platform::PixelFormat::A8R8G8B8, 2, 2, texels, sizeof texels));
    FcMemoryOutputFile out;
    ASSERT_TRUE(WriteBinaryObject(&out, texture.get(), FiObject::GetStaticClass()));
    // Cut the file inside its texels.
    FcMemoryInputFile in(out.GetData(), out.GetSize() - 5);
    FsObjectLoadReport report;
    EXPECT_EQ(ReadBinaryObject(&in, FiTextureImage::GetStaticClass(), report), nullptr);
    EXPECT_NE(report.status, FsObjectLoadReport::kLoaded);
}

using TextureOnDevice = ConsoleDeviceTest;

using TextureOnDevice = ConsoleDeviceTest;
