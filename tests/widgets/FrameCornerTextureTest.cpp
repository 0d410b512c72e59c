// The frames' corner texture as the generator makes it: the frames put its
// texel (0, 0) at the outer corner and (1, 1) inside, and stretch the u = 1
// and v = 1 lines along the edges, so it must be clear outside and opaque
// inside, or every frame shows a solid square with a bite out of it; and
// the frames draw it white, so its own colour is the panel's.
#include "core/objectfile/FcBinaryObjectReader.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "tests/sim/ContentVolumeSupport.h"

#include <gtest/gtest.h>

TEST(FrameCornerTexture, IsClearAtTheOuterCornerAndEdgesAndOpaqueInside)
{
    ScopedContentVolume content(GeneratedContentFolder());
    FiObject* loaded = LoadBinaryObjectFile("graphics/gui/corner.fab", FiTextureImage::GetStaticClass());
    fcTextureXbox* texture = CastObject<fcTextureXbox>(loaded);
    ASSERT_NE(texture, nullptr);
    const fsTexture& t = texture->texture;
    const u32 w = t.GetWidth();
    const u32 h = t.GetHeight();
    ASSERT_EQ(w, 32u);
    ASSERT_EQ(h, 32u);
    ASSERT_GE(t.byte_count, w * h * 4);
    // Texels are blue, green, red, alpha.
    auto texel = [&](u32 x, u32 y, u32 channel) { return t.texels[(y * w + x) * 4 + channel]; };
    const struct {
        const char* where;
        u32 x, y;
        bool clear;
    } cases[] = {
        {"the outer corner", 0, 0, true},
        {"the top edge's outer end", w - 1, 0, true},
        {"the left edge's outer end", 0, h - 1, true},
        {"the inside corner", w - 1, h - 1, false},
        {"inside the top edge", w - 1, h / 2, false},
        {"inside the left edge", w / 2, h - 1, false},
    };
    for (const auto& c : cases) {
        if (c.clear) {
            // The edge's last texel keeps a trace of the soft rim.
            EXPECT_LT(texel(c.x, c.y, 3), 8) << c.where;
        } else {
            // Mostly opaque and dark enough under light text.
            EXPECT_GE(texel(c.x, c.y, 3), 192) << c.where;
            for (u32 channel = 0; channel < 3; ++channel) {
                EXPECT_LE(texel(c.x, c.y, channel), 64) << c.where << " channel " << channel;
            }
        }
    }
    texture->Destroy();
}
