// Textures with their mip chains: the levels a texture's bytes hold, the
// platform texture made with every one of them, the generated floors and
// walls storing their chains, and the generated oval's far floor and walls
// over a few frames of a slowly moving camera, drawn with level 0 alone and
// with the chain: without the chain the far floor's texels flicker from
// frame to frame, with it they hardly move (the picture is kept in
// tests/graphics/reference, within one step per channel).
#include "GraphicsTestSupport.h"
#include "ParticleTestSupport.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderables/FcTriangle.h"
#include "graphics/xbox/renderlist/FcLensFlareRenderer.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fiModelXbox.h"
#include "platform/graphics/PngImage.h"
#include "services/resource/FcResourceClass.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/ReferencePicture.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks texture mip chains in two ways: by counting levels and by looking at drawn pixels. The
// first two tests build bare textures with the helpers below, one asking each for its level count
// and the other asking the recording device what it was given. The other two read the oval's
// render list and reach its textures through models, surfaces and shaders. The drawing test runs
// the same camera path twice, first with the chains stripped and then with them kept, so the two
// sums of pixel change can be compared directly.
fcTextureXbox* MakeTexture(u32 code, u32 levels, u32 log2Side, u32 size, u32 bytes)
{
    fcTextureXbox* texture = fcTextureXbox::Create();
    // Both sides come from one exponent, so these textures are square: log2Side 6 gives 64 x 64.
    texture->texture.format = fsTexture::MakeFormat(code, levels, log2Side, log2Side);
    texture->texture.size = size;
    texture->texture.byte_count = bytes;
    // Zero bytes leaves the texels null, which the "no texels" case relies on. Otherwise the block
    // comes from calloc and must go back through free.
    texture->texture.texels = bytes == 0 ? nullptr : static_cast<u8*>(std::calloc(bytes, 1));
    return texture;
}

// Undoes MakeTexture. The pointer and byte count are cleared before Destroy, so the object no
// longer refers to the freed block.
void FreeTexture(fcTextureXbox* texture)
{
    std::free(texture->texture.texels);
    texture->texture.texels = nullptr;
    texture->texture.byte_count = 0;
    texture->Destroy();
}

// Bytes of a 32-bit chain from side down to the given number of levels.
u32 ChainBytes(u32 side, u32 levels, u32 bytesPerTexel)
{
    u32 total = 0;
    for (u32 l = 0; l < levels; ++l) {
        // Once the shift passes 1 x 1 the side stays at 1. ChainBytes(64, 3, 4) adds 4096, 1024
        // and 256 texels and gives 21504 bytes.
        const u32 s = side >> l != 0 ? side >> l : 1;
        total += s * s * bytesPerTexel;
    }
    return total;
}

// The textures of the list's static models (each once).
std::vector<fcTextureXbox*> TexturesOf(fcRenderListXbox& list)
{
    // The set drops repeats when several surfaces share a texture. It orders by address, so the
    // order of the result can differ between runs.
    std::set<fcTextureXbox*> found;
    for (const fsStaticInstance& instance : list.static_instances) {
        fiModelXbox* model = CastObject<fiModelXbox>(static_cast<FiObject*>(instance.model));
        if (model == nullptr) {
            continue;
        }
        for (fcSurfaceXbox* surface : model->surfaces) {
            // A surface may carry several shaders linked by p_next_shader, and each is visited; a
            // null surface simply gives no passes.
            for (fiShaderXbox* shader = surface != nullptr ? surface->p_shader : nullptr; shader != nullptr;
                 shader = shader->p_next_shader) {
                fcShaderXbox* pass = CastObject<fcShaderXbox>(shader);
                fcPixelShader* pixels = pass != nullptr ? CastObject<fcPixelShader>(pass->p_pixel_shader) : nullptr;
                if (pixels != nullptr) {
                    // Only the first texture slot of a pixel shader is looked at. The pointers
                    // collected are plain ones, with no reference added here.
                    if (fcTextureXbox* t = CastObject<fcTextureXbox>(static_cast<FiObject*>(pixels->texture_0.image.Get()))) {
                        found.insert(t);
                    }
                }
            }
        }
    }
    return {found.begin(), found.end()};
}

// On success the caller takes over the object. When the read fails or the object is of another
// class the result is null, and tOwned still holds whatever was read and disposes of it.
FiObject* ReadContent(const std::string& name, FiClass* expected)
{
    tOwned<FiObject> object(ReadGeneratedObjectFile(name));
    return object != nullptr && object->IsA(expected) ? object.release() : nullptr;
}

class TextureLevels : public ConsoleDeviceTest {
protected:
    void TearDown() override
    {
        // Unreferenced textures are purged before the base fixture's own teardown, so the order of
        // these two calls matters.
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
        ConsoleDeviceTest::TearDown();
    }
};

} // namespace

TEST_F(TextureLevels, TheLevelsTheBytesHoldInFull)
{
    const u32 a8 = static_cast<u32>(platform::PixelFormat::A8R8G8B8);
    // Each row sets the declared level count against the bytes supplied, and the smaller limit
    // wins. With 21509 bytes the 64 x 64 chain has 5 left after three levels, while the fourth
    // needs 256, so 3 is expected. The 4 x 4 row has bytes to spare but runs out of sides after 4,
    // 2 and 1.
    const struct {
        const char* what;
        u32 code, levels, log2Side, size, bytes, expected;
    } cases[] = {
        {"a whole chain of 64 x 64", a8, 7, 6, 0, ChainBytes(64, 7, 4), 7},
        {"a chain cut short by its bytes", a8, 7, 6, 0, ChainBytes(64, 3, 4) + 5, 3},
        {"no level count read as one", a8, 0, 6, 0, ChainBytes(64, 1, 4), 1},
        {"more levels than down to 1 x 1", a8, 12, 2, 0, ChainBytes(4, 3, 4) * 2, 3},
        {"an explicit size is one linear level", a8, 7, 6, fsTexture::MakeSize(64, 64), ChainBytes(64, 7, 4), 1},
        {"16-bit texels", static_cast<u32>(platform::PixelFormat::R5G6B5), 4, 5, 0, ChainBytes(32, 4, 2), 4},
        // Blocks of 8 bytes: 64, 32, 16, 8 and 4 texels a side, no smaller.
        {"blocks stop at 4 x 4", 0x0C, 7, 6, 0, 8 * (256 + 64 + 16 + 4 + 1 + 1 + 1), 5},
        {"blocks short of their fourth level", 0x0C, 5, 6, 0, 8 * (256 + 64 + 16) + 8, 3},
        {"an unknown format", 0x33, 1, 6, 0, ChainBytes(64, 1, 4), 0},
        {"no texels", a8, 1, 6, 0, 0, 0},
    };
    for (const auto& c : cases) {
        fcTextureXbox* texture = MakeTexture(c.code, c.levels, c.log2Side, c.size, c.bytes);
        EXPECT_EQ(texture->GetLevelCount(), c.expected) << c.what;
        FreeTexture(texture);
    }
}

TEST_F(TextureLevels, ThePlatformTextureTakesEveryLevel)
{
    fcGraphicsDeviceXbox* device = OpenDevice("recording");
    ASSERT_NE(device, nullptr);
    platform::RecordingDevice* recording = Recording(device);
    ASSERT_NE(recording, nullptr);
    // All three are 32 x 32. The block format has 64, 16, 4 and 1 blocks for sides 32 to 4, so
    // four levels are expected although six are declared.
    const struct {
        u32 code, levels, bytes, expected;
    } cases[] = {
        {static_cast<u32>(platform::PixelFormat::A8R8G8B8), 6, ChainBytes(32, 6, 4), 6},
        {static_cast<u32>(platform::PixelFormat::A8R8G8B8), 1, ChainBytes(32, 1, 4), 1},
        {0x0C, 6, 8 * (64 + 16 + 4 + 1), 4},
    };
    for (const auto& c : cases) {
        fcTextureXbox* texture = MakeTexture(c.code, c.levels, 5, 0, c.bytes);
        const platform::TextureHandle handle = texture->GetPlatformTexture();
        ASSERT_NE(handle, 0u) << c.code;
        EXPECT_EQ(recording->GetTextureLevels(handle), c.expected) << c.code;
        FreeTexture(texture);
    }
}

TEST_F(TextureLevels, TheGeneratedFloorsAndWallsKeepTheirChains)
{
    tOwned<FiObject> list(ReadContent("tracks/oval/oval_render.fab", fcRenderListXbox::GetStaticClass()));
    ASSERT_NE(list.get(), nullptr);
    const std::vector<fcTextureXbox*> textures = TexturesOf(*static_cast<fcRenderListXbox*>(list.get()));
    ASSERT_FALSE(textures.empty());
    for (fcTextureXbox* texture : textures) {
        // The shorter side decides the length of the chain: a 256 x 64 texture is expected to stop
        // at 4 x 1, after seven levels.
        const u32 side = texture->GetWidth() < texture->GetHeight() ? texture->GetWidth() : texture->GetHeight();
        u32 full = 1;
        // Counts the halvings until nothing is left. For side 64, shifts 1 to 6 are non-zero and
        // shift 7 gives 0, so full ends at 7.
        while ((side >> full) != 0) {
            ++full;
        }
        // Compares the count declared in the format; the next check compares the count that the
        // stored bytes bear out. Both must reach the full chain.
        EXPECT_EQ(texture->texture.GetMipLevels(), full) << texture->GetWidth() << " x " << texture->GetHeight();
        EXPECT_EQ(texture->GetLevelCount(), full);
    }
}

TEST_F(TextureLevels, TheFarFloorStopsShimmering)
{
    fcGraphicsDeviceXbox* device = OpenDevice("headless");
    ASSERT_NE(device, nullptr);
    constexpr u32 kFrames = 4;
    constexpr u32 kTop = 205;
    constexpr u32 kBand = 100;
    constexpr u32 kWidth = 640;
    // Column 0 level 0 alone, column 1 the chain; a band of each frame below
    // the one before.
    platform::PngImage strip;
    // The strip is 1280 x 400: two columns of 640 and four bands of 100 rows.
    strip.width = 2 * kWidth;
    strip.height = kFrames * kBand;
    strip.argb.assign(static_cast<size_t>(strip.width) * strip.height, 0u);
    double change[2] = {};
    for (u32 column = 0; column < 2; ++column) {
        // The list is read anew for each column, because column 0 alters the textures of its own.
        fcRenderListXbox* list = CastObject<fcRenderListXbox>(
            ReadContent("tracks/oval/oval_render.fab", fcRenderListXbox::GetStaticClass()));
        ASSERT_NE(list, nullptr);
        if (column == 0) {
            // Level 0 alone: the same texels without their chain.
            for (fcTextureXbox* texture : TexturesOf(*list)) {
                const u32 w = texture->GetWidth();
                const u32 h = texture->GetHeight();
                // Level 0 lies first, at four bytes a texel, so w * h * 4 bytes cover exactly that
                // level. It is copied out so that SetImage is not handed a pointer into the texels
                // it replaces.
                std::vector<u8> level(texture->texture.texels, texture->texture.texels + w * h * 4);
                ASSERT_TRUE(texture->SetImage(platform::PixelFormat::A8R8G8B8, w, h, level.data(),
                                              static_cast<u32>(level.size())));
            }
        }
        list->Init(list->static_instances.count + 8, 2048);
        list->PrepareStaticInstances();
        const FcVector centre = list->static_instances[0].centroid;
        // The lamps' flares answered hidden: what the renderer's threads
        // answer when is no part of this picture.
        FcLensFlareRenderer::Get().SetVisibilitySource([](u32) { return FcLensFlareRenderer::Visibility{true, 0}; });
        // Starts empty for each column, so the first frame is compared with nothing and column 1
        // is never measured against column 0. Four frames give three comparisons.
        std::vector<u32> previous;
        for (u32 frame = 0; frame < kFrames; ++frame) {
            // A low camera creeping forward a fraction of a texel a frame.
            const float ahead = 0.37f * static_cast<float>(frame);
            const FcVector eye{centre.x - 60.0f + ahead, centre.y + 3.0f, centre.z - 40.0f};
            // Eye and target move by the same amount, so the view direction stays (260, -3, 80)
            // and the camera slides without turning.
            const FcVector target{centre.x + 200.0f + ahead, centre.y, centre.z + 40.0f};
            FsCameraFrame camera;
            ASSERT_TRUE(FsCameraFrame::LookAt(camera, FcVector{0, 1, 0}, eye, target, 1.2f));
            ASSERT_TRUE(device->BeginFrame());
            device->GetPlatformDevice()->Clear(platform::kClearColour | platform::kClearDepth, 0xFF8090A0u, 1.0f, 0);
            list->BeginFrame();
            FsViewport viewport = device->GetViewport();
            viewport.near = 0.5f;
            viewport.far = 6000.0f;
            list->SetViewport(viewport);
            list->SetCamera(camera);
            list->Render(nullptr);
            platform::PngImage image;
            // The picture is read while the frame is still open, before EndFrame.
            ASSERT_TRUE(ReadShownPicture(*device, image));
            device->EndFrame();
            ASSERT_EQ(image.width, kWidth);
            // Keeps rows 205 to 304, which is 64000 pixels.
            std::vector<u32> band(image.argb.begin() + kTop * kWidth, image.argb.begin() + (kTop + kBand) * kWidth);
            for (u32 y = 0; y < kBand; ++y) {
                for (u32 x = 0; x < kWidth; ++x) {
                    // For frame 2, y 10, column 1 and x 5 this is row 210, so the index is 210 *
                    // 1280 + 640 + 5 = 269445.
                    strip.argb[(static_cast<size_t>(frame) * kBand + y) * strip.width + column * kWidth + x] =
                        band[y * kWidth + x];
                }
            }
            if (!previous.empty()) {
                for (size_t i = 0; i < band.size(); ++i) {
                    // Shifts 0, 8 and 16 pick the three colour channels; alpha in the top byte is
                    // left out.
                    for (u32 shift = 0; shift < 24; shift += 8) {
                        // The casts to int let the difference go negative before abs; unsigned
                        // values would wrap around.
                        change[column] += std::abs(static_cast<int>((band[i] >> shift) & 0xFF) -
                                                   static_cast<int>((previous[i] >> shift) & 0xFF));
                    }
                }
            }
            previous = band;
        }
        // The list is destroyed ahead of the purge, which takes only textures that nothing
        // references any more.
        list->Destroy();
        // The flare renderer is shared through Get, so the fixed answer is taken out again once
        // the column is done.
        FcLensFlareRenderer::Get().SetVisibilitySource(nullptr);
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
    }
    // The far floor's frame-to-frame change with the chain is well below
    // that of level 0 alone.
    EXPECT_GT(change[0], 0.0);
    // The limit is relative: if level 0 alone adds up to 1000, the chain must stay under 600.
    EXPECT_LT(change[1], change[0] * 0.6) << "without the chain " << change[0] << ", with it " << change[1];
    EXPECT_EQ(CompareWithReference(strip, std::string(QV_SOURCE_DIR) + "/tests/graphics/reference/mip_far_floor.png"),
              "");
}
