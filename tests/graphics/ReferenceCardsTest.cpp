// The generated fonts and screen-effect textures, and the text and post
// cards drawn headless on the software renderer, compared with the pictures
// kept in tests/graphics/reference (within one step per channel). With
// QV_UPDATE_GOLDEN=1 in the environment the pictures are written there
// instead.
#include "GraphicsTestSupport.h"

#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "graphics/twod/FcTextCard.h"
#include "graphics/xbox/device/FcPostCard.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/fcLensFlareTextures.h"
#include "graphics/xbox/renderer/OpaquePipeline.h"
#include "platform/graphics/PngImage.h"
#include "services/resource/FcResourceClass.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/ReferencePicture.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class GeneratedGraphics : public ConsoleDeviceTest {
protected:
    void SetUp() override { m_content = std::make_unique<ScopedContentVolume>(GeneratedContentFolder()); }
    void TearDown() override
    {
        SetApplicationGraphicsDevice(nullptr);
        ConsoleDeviceTest::TearDown();
        m_content.reset();
        FcResourceClass::PurgeUnreferenced(FcFont::GetStaticClass());
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
    }

    FcFont* LoadFont(const char* name)
    {
        FcFont* font = CastObject<FcFont>(LoadResource(FcFont::GetStaticClass(), name));
        EXPECT_NE(font, nullptr) << name;
        return font;
    }

    // The frames of a card, read back; empty with a failure when they cannot
    // be drawn.
    platform::PngImage Render(bool post, u32 frames)
    {
        platform::PngImage image;
        fcGraphicsDeviceXbox* device = OpenDevice("headless");
        if (device == nullptr) {
            return image;
        }
        SetApplicationGraphicsDevice(device);
        FcPrimitiveBatch::Get();
        FcTextCard text;
        const char* missing = nullptr;
        EXPECT_TRUE(text.Load(missing)) << (missing != nullptr ? missing : "");
        if (post) {
            device->InitScreenEffects();
        }
        {
            FcPostCard card;
            for (u32 frame = 0; frame < frames; ++frame) {
                EXPECT_TRUE(device->BeginFrame());
                EXPECT_TRUE(post ? card.Draw(*device) && text.DrawOverlay(640, 480) : text.Draw(640, 480));
                device->EndFrame();
            }
        }
        EXPECT_TRUE(ReadShownPicture(*device, image));
        text.Release();
        return image;
    }

    void Compare(const platform::PngImage& drawn, const char* name)
    {
        ASSERT_EQ(drawn.argb.size(), 640u * 480u);
        const std::string path = std::string(QV_SOURCE_DIR) + "/tests/graphics/reference/" + name;
        EXPECT_EQ(CompareWithReference(drawn, path), "");
    }

private:
    std::unique_ptr<ScopedContentVolume> m_content;
};

} // namespace

TEST_F(GeneratedGraphics, TheGameFontsHaveTheirLettersAndButtons)
{
    const struct {
        const char* name;
        float height;
        const char* letters; // codes that have glyphs of their own
        const char* lacking; // codes drawn as the box
    } fonts[] = {
        {"graphics/fonts/agency_26.fab", 26.0f, "Aa09{}~\xE9\xC0\xF1\xBF\xAB", ""},
        {"graphics/fonts/agency_18.fab", 18.0f, "Zz\xE7\xEC\xA1", ""},
        {"graphics/fonts/arial_12.fab", 12.0f, "Qq!\xE4\xF6\xFC\xDF\xC4\xD6\xDC", "\xE7\xF1"}, // English and German
        {"graphics/fonts/arial_12_french.fab", 12.0f, "\xE9\xE8\xE7\xEB\xAB\xBB\xC9", "\xF1\xEC"},
        {"graphics/fonts/arial_12_spanish.fab", 12.0f, "\xE1\xF1\xD1\xBF\xA1\xFC", "\xE7\xE8"},
        {"graphics/fonts/arial_12_italian.fab", 12.0f, "\xE0\xE8\xEC\xF2\xF9\xC8", "\xF1\xE7"},
    };
    for (const auto& f : fonts) {
        FcFont* font = LoadFont(f.name);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->height, f.height) << f.name;
        EXPECT_FALSE(font->upper_case_only) << f.name;
        ASSERT_EQ(font->glyph_table.count, 274u) << f.name << ": ASCII, Latin-1 and the 18 buttons";
        for (u32 b = 0; b < FcFont::kButtons; ++b) {
            EXPECT_NE(font->glyph_table[256 + b], 0) << f.name << " button " << b;
        }
        for (const char* p = f.letters; *p != 0; ++p) {
            EXPECT_NE(font->glyph_table[static_cast<u8>(*p)], 0) << f.name << " code " << static_cast<u32>(static_cast<u8>(*p));
        }
        for (const char* p = f.lacking; *p != 0; ++p) {
            EXPECT_EQ(font->glyph_table[static_cast<u8>(*p)], 0) << f.name << " code " << static_cast<u32>(static_cast<u8>(*p));
        }
        fcTextureXbox* texture = CastObject<fcTextureXbox>(font->p_texture.Get());
        ASSERT_NE(texture, nullptr) << f.name;
        EXPECT_EQ(texture->GetPixelFormat(), platform::PixelFormat::A8R8G8B8);
        // Every glyph lies on its texture, a texel for a pixel.
        for (const fsGlyph& g : font->glyphs) {
            EXPECT_GE(g.u1, 0.0f);
            EXPECT_LE(g.u2, 1.0f);
            EXPECT_FLOAT_EQ((g.u2 - g.u1) * static_cast<float>(texture->GetWidth()), g.width) << f.name;
            EXPECT_FLOAT_EQ((g.v2 - g.v1) * static_cast<float>(texture->GetHeight()), f.height) << f.name;
        }
    }
}

TEST_F(GeneratedGraphics, TheScreenEffectsLoadAtStartUp)
{
    fcGraphicsDeviceXbox* device = OpenDevice("headless");
    ASSERT_NE(device, nullptr);
    device->InitScreenEffects();
    fcTextureXbox* droplet = CastObject<fcTextureXbox>(device->droplet_texture.Get());
    ASSERT_NE(droplet, nullptr);
    EXPECT_EQ(droplet->GetName(), FcString("graphics/sfx/water_droplet.fab"));
    EXPECT_EQ(droplet->GetWidth(), 64u);
    // The water's fresnel ramp: one row from grazing (nearly all mirror)
    // to straight down (a little), never rising on the way.
    const fcTextureXbox* fresnel = CastObject<fcTextureXbox>(OpaquePipeline::Instance().GetWaterTexture());
    ASSERT_NE(fresnel, nullptr);
    ASSERT_EQ(fresnel->GetWidth(), 64u);
    ASSERT_EQ(fresnel->GetHeight(), 1u);
    ASSERT_NE(fresnel->texture.texels, nullptr);
    u32 previous = 256;
    for (u32 x = 0; x < 64; ++x) {
        const u32 alpha = fresnel->texture.texels[4 * x + 3];
        EXPECT_LE(alpha, previous) << x;
        previous = alpha;
    }
    EXPECT_GE(fresnel->texture.texels[3], 220u);
    EXPECT_LE(fresnel->texture.texels[4 * 63 + 3], 16u);
    for (u32 i = 0; i < fcLensFlareTextures::kTextures; ++i) {
        EXPECT_NE(fcLensFlareTextures::Get().GetTexture(i), nullptr) << fcLensFlareTextures::kTextureNames[i];
    }
    // The vignette's mask is in the alpha of post targets 2 and 3: clear in
    // the middle, full at the corners; their colour is untouched.
    platform::GraphicsDevice* gl = device->GetPlatformDevice();
    for (u32 target : {2u, 3u}) {
        const platform::SurfaceHandle surface = gl->GetTextureSurface(device->post_targets[target]);
        std::vector<u32> pixels;
        ASSERT_TRUE(gl->ReadColour(surface, pixels));
        gl->ReleaseSurface(surface);
        ASSERT_EQ(pixels.size(), 160u * 120u);
        EXPECT_EQ(pixels[60 * 160 + 80] >> 24, 0u) << target;
        EXPECT_EQ(pixels[0] >> 24, 255u) << target;
        EXPECT_EQ(pixels[60 * 160 + 80] & 0xFFFFFFu, 0u) << target;
        EXPECT_GT(pixels[60 * 160 + 2] >> 24, 100u) << target;
    }
    // A second start replaces the droplet texture's reference.
    device->InitScreenEffects();
    EXPECT_EQ(device->droplet_texture.Get(), droplet);
    EXPECT_EQ(droplet->GetReferenceCount(), 1);
}

TEST_F(GeneratedGraphics, TheTextCardAsKept)
{
    Compare(Render(false, 1), "text_card.png");
}

TEST_F(GeneratedGraphics, ThePostCardAsKept)
{
    // Three frames: the speed-blur feedback and the glow trail carry over.
    Compare(Render(true, 3), "post_card.png");
}
