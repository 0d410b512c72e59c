// The console texture's stored form, its header's sizes, and its platform
// texture made from the texels while a device is open.
#include "GraphicsTestSupport.h"
#include "ParticleTestSupport.h"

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
#include <vector>

namespace {

enum class eForm { kBinary, kText };

tOwned<fcTextureXbox> RoundTrip(fcTextureXbox* texture, eForm form, std::vector<u8>* bytes = nullptr)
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

TEST(TextureFile, TheHeaderGivesTheSize)
{
    const struct {
        u32 format;
        u32 size;
        u32 width;
        u32 height;
    } table[] = {
        {fsTexture::MakeFormat(6, 1, 7, 5), 0, 128, 32},
        {fsTexture::MakeFormat(6, 1, 7, 5), 255 | 63u << 12, 256, 64},
        {0, fsTexture::MakeSize(640, 480), 640, 480},
        {0, 0, 1, 1},
    };
    for (const auto& row : table) {
        fsTexture t;
        t.format = row.format;
        t.size = row.size;
        EXPECT_EQ(t.GetWidth(), row.width);
        EXPECT_EQ(t.GetHeight(), row.height);
    }
}

TEST(TextureFile, BothFormsKeepTheTexelsByteForByte)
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
        tOwned<fcTextureXbox> back = RoundTrip(texture.get(), form, form == eForm::kBinary ? &binary : nullptr);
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

TEST(TextureFile, CompressedMipChainsStopAtFourTexels)
{
    const struct {
        u32 code;
        u32 log_width;
        u32 log_height;
        u32 stored;
        u32 kept;
    } table[] = {
        {0x0C, 8, 6, 9, 5}, // 256 x 64: down to 4 texels high
        {0x0C, 2, 2, 3, 1}, // 4 x 4: one level
        {0x0E, 0, 4, 3, 3}, // a side of 1 texel: as stored
        {0x0F, 5, 5, 2, 2},
        {0x06, 8, 6, 9, 9}, // not compressed: as stored
    };
    for (const auto& row : table) {
        tOwned<fcTextureXbox> texture(fcTextureXbox::Create());
        const u8 bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        texture->texture.format = fsTexture::MakeFormat(row.code, row.stored, row.log_width, row.log_height);
        texture->texture.byte_count = 8;
        texture->texture.texels = static_cast<u8*>(FcHeap::Instance().Allocate(8, true));
        std::memcpy(texture->texture.texels, bytes, 8);
        tOwned<fcTextureXbox> back = RoundTrip(texture.get(), eForm::kBinary);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->texture.GetMipLevels(), row.kept) << row.code << " " << row.stored;
        EXPECT_EQ(back->texture.GetFormatCode(), row.code);
    }
}

TEST(TextureFile, NoTexelsMakeAnEmptyTexture)
{
    tOwned<fcTextureXbox> texture(fcTextureXbox::Create());
    texture->texture.format = fsTexture::MakeFormat(6, 1, 4, 4);
    texture->texture.common = 7;
    tOwned<fcTextureXbox> back = RoundTrip(texture.get(), eForm::kBinary);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->texture.format, 0u) << "the header becomes all zeros";
    EXPECT_EQ(back->texture.common, 0u);
    EXPECT_EQ(back->texture.texels, nullptr);
    EXPECT_EQ(back->GetWidth(), 1u);
    // Bytes fewer than the level needs, or a format the platform lacks,
    // make no platform texture.
    const u8 few[4] = {};
    EXPECT_FALSE(texture->SetImage(platform::PixelFormat::A8R8G8B8, 2, 2, few, 4));
}

TEST(TextureFile, ACountBeyondTheDataFailsTheRead)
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

TEST_F(TextureOnDevice, ThePlatformTextureIsMadeWhenWantedAndGoesWithTheTexture)
{
    fcGraphicsDeviceXbox* device = OpenDevice("recording");
    ASSERT_NE(device, nullptr);
    platform::RecordingDevice* rec = Recording(device);
    tOwned<fcTextureXbox> texture(fcTextureXbox::Create());
    const u32 texels[4] = {};
    ASSERT_TRUE(texture->SetImage(platform::PixelFormat::A8R8G8B8, 2, 2, texels, sizeof texels));
    rec->ClearCalls();
    const platform::TextureHandle handle = texture->GetPlatformTexture();
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(texture->GetPlatformTexture(), handle) << "made once";
    EXPECT_EQ(rec->CallsNamed("CreateTexture").size(), 1u);
    // Bound on stages 0 and 3, then destroyed: the stages get the default.
    RenderStateCache& cache = RenderStateCache::Instance();
    cache.SetTexture(0, handle);
    cache.SetTexture(3, handle);
    texture.reset();
    EXPECT_EQ(cache.GetTexture(0), cache.GetDefaultTexture());
    EXPECT_EQ(cache.GetTexture(3), cache.GetDefaultTexture());
    EXPECT_EQ(rec->GetTexture(3), cache.GetDefaultTexture());
    EXPECT_FALSE(rec->CallsNamed("ReleaseTexture").empty());

    // A texture of a format the platform has no texture for.
    tOwned<fcTextureXbox> compressed(fcTextureXbox::Create());
    compressed->texture.format = fsTexture::MakeFormat(0x0C, 1, 2, 2);
    compressed->texture.byte_count = 8;
    compressed->texture.texels = static_cast<u8*>(FcHeap::Instance().Allocate(8, true));
    EXPECT_EQ(compressed->GetPlatformTexture(), 0u);
}
