// The generated models and textures drawn headless on the software
// renderer: each model from a fixed camera against a kept picture (within
// one step per channel; QV_UPDATE_GOLDEN=1 writes the pictures instead),
// repeated draws alike to the byte, a morph target moving the head's
// vertices, and a quad sampling the texels of each texture format.
#include "GraphicsTestSupport.h"
#include "ParticleTestSupport.h"

#include "core/text/CrcOfName.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/resources/fcModelPreview.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSoftModelXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "graphics/xbox/resources/fcWaterPixelShader.h"
#include "platform/graphics/PngImage.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/BinaryTestObjects.h"
#include "tests/support/ReferencePicture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Compared as a whole 32-bit value in LowestCoveredRow, alpha included, so the picture must come
// back with exactly this value wherever the model did not draw.
constexpr u32 kBackground = 0xFF183050u;

class ModelPixels : public ConsoleDeviceTest {
protected:
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests can use
    // device and the begun frame without checking them again. TearDown of the base class still
    // runs and releases whatever was made.
    void SetUp() override
    {
        device = OpenDevice("headless");
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->BeginFrame());
    }

    // Points the camera, draws over kBackground and reads the shown picture back. It uses EXPECT
    // because the ASSERT macros return without a value, which a function returning an image does
    // not allow.
    platform::PngImage Draw(fiModelXbox& model, float yaw, float distance = 1.7f)
    {
        platform::PngImage image;
        fcModelPreview preview;
        EXPECT_TRUE(preview.SetCamera(*device, model, yaw, distance));
        preview.Draw(*device, model, kBackground);
        EXPECT_TRUE(ReadShownPicture(*device, image));
        return image;
    }

    // A failed ASSERT here leaves only Compare, not the test that called it, so a loop over
    // several models goes on to the next one. The size check comes first because the reference
    // pictures are of a 640 x 480 screen.
    void Compare(const platform::PngImage& drawn, const std::string& name)
    {
        ASSERT_EQ(drawn.argb.size(), 640u * 480u);
        const std::string path = std::string(QV_SOURCE_DIR) + "/tests/graphics/reference/" + name;
        EXPECT_EQ(CompareWithReference(drawn, path), "");
    }

    // The lowest row that shows something other than the background.
    static s32 LowestCoveredRow(const platform::PngImage& image)
    {
        // The row counter is signed so that it can reach -1 and end the loop; an unsigned one
        // would stay at or above zero for ever. A picture with nothing but background therefore
        // gives -1.
        for (s32 y = static_cast<s32>(image.height) - 1; y >= 0; --y) {
            for (u32 x = 0; x < image.width; ++x) {
                if (image.argb[static_cast<size_t>(y) * image.width + x] != kBackground) {
                    return y;
                }
            }
        }
        return -1;
    }

    // Borrowed from the base class, which owns the device through m_device and destroys it in
    // TearDown.
    fcGraphicsDeviceXbox* device = nullptr;
};

} // namespace

TEST_F(ModelPixels, GeneratedModelsMatchTheirPictures)
{
    const struct {
        const char* file;
        const char* picture;
        float yaw;
    } models[] = {
        {"graphics/models/oval_track.fab", "model_oval_track.png", 0.4f},
        {"graphics/models/strip_track.fab", "model_strip_track.png", 1.2f},
        {"graphics/models/ridgeway_track.fab", "model_ridgeway_track.png", 2.0f},
        {"blades/blue/blue_hull.fab", "model_blue_hull.png", 0.7f},
        {"graphics/models/pilot_head.fab", "model_pilot_head.png", 0.3f},
        {"graphics/models/custom_panel.fab", "model_custom_panel.png", 0.5f},
    };
    for (const auto& m : models) {
        tOwned<FiObject> object(ReadGeneratedObjectFile(m.file));
        fiModelXbox* model = CastObject<fiModelXbox>(object.get());
        ASSERT_NE(model, nullptr) << m.file;
        // Soft models are posed through bone transforms, so both bones are set before drawing.
        // Models of other kinds fail this cast and are drawn as they were read.
        if (fcSoftModelXbox* soft = CastObject<fcSoftModelXbox>(model)) {
            const FcTransform bones[2];
            soft->SetBoneTransforms(bones, 2);
        }
        const platform::PngImage first = Draw(*model, m.yaw);
        const platform::PngImage again = Draw(*model, m.yaw);
        // Drawing twice with the same camera shows up state that one draw leaves behind for the
        // next. This comparison is exact, while the one with the kept picture allows a small
        // difference.
        EXPECT_EQ(first.argb, again.argb) << m.file << ": a second draw differs";
        EXPECT_GT(LowestCoveredRow(first), 0) << m.file << " draws nothing";
        Compare(first, m.picture);
    }
}

TEST_F(ModelPixels, EveryBladeHullInItsOwnView)
{
    // The twelve hulls, in the order of their folders' names, in a grid of
    // 160 x 160 views.
    std::vector<std::string> hulls;
    // A directory iterator gives its entries in no fixed order. Without the sort below, a hull
    // could land in a different cell of the grid on another machine and the picture would not
    // match.
    for (const auto& entry : std::filesystem::directory_iterator(GeneratedContentFolder() + "/blades")) {
        const std::string name = entry.path().filename().string();
        if (std::filesystem::exists(entry.path() / (name + "_hull.fab"))) {
            hulls.push_back("blades/" + name + "/" + name + "_hull.fab");
        }
    }
    std::sort(hulls.begin(), hulls.end());
    // Twelve views of 160 x 160 fill the 640 x 480 screen exactly, four across and three down.
    ASSERT_EQ(hulls.size(), 12u);
    device->GetPlatformDevice()->Clear(platform::kClearColour | platform::kClearDepth, 0xFF000000u, 1.0f, 0);
    for (u32 i = 0; i < hulls.size(); ++i) {
        tOwned<FiObject> object(ReadGeneratedObjectFile(hulls[i]));
        fiModelXbox* model = CastObject<fiModelXbox>(object.get());
        ASSERT_NE(model, nullptr) << hulls[i];
        FsViewport view;
        // Hull 6 goes to column 2 and row 1, so its view starts at (320, 160). The last, hull 11,
        // starts at (480, 320) and ends at the screen's lower right corner.
        view.x = static_cast<s32>(i % 4) * 160;
        view.y = static_cast<s32>(i / 4) * 160;
        view.width = 160;
        view.height = 160;
        device->SetViewport(view);
        fcModelPreview preview;
        ASSERT_TRUE(preview.SetCamera(*device, *model, 0.7f));
        preview.Draw(*device, *model, kBackground);
    }
    platform::PngImage image;
    // Read once after the loop, because the views share one back buffer and each draw adds its own
    // cell to it.
    ASSERT_TRUE(ReadShownPicture(*device, image));
    Compare(image, "model_blade_hulls.png");
}

TEST_F(ModelPixels, WaterSurfacesAreLeftToTheWaterPass)
{
    tOwned<FiObject> object(ReadGeneratedObjectFile("graphics/models/water_plane.fab"));
    fiModelXbox* model = CastObject<fiModelXbox>(object.get());
    ASSERT_NE(model, nullptr);
    // The surface count and the water mark are checked first, so that the empty picture below
    // cannot come from an empty model. The -1 then means that the preview passed the water surface
    // over.
    ASSERT_EQ(model->surfaces.count, 1u);
    EXPECT_TRUE(fcWaterPixelShader::MarksWater(model->surfaces[0]->p_shader));
    EXPECT_EQ(LowestCoveredRow(Draw(*model, 0.0f)), -1);
}

TEST_F(ModelPixels, MorphWeightsMoveTheHeadsVertices)
{
    tOwned<FiObject> object(ReadGeneratedObjectFile("graphics/models/pilot_head.fab"));
    fcSoftModelXbox* head = CastObject<fcSoftModelXbox>(object.get());
    ASSERT_NE(head, nullptr);
    const FcTransform bones[2];
    head->SetBoneTransforms(bones, 2);
    // The head is viewed from 4.0 rather than the default 1.7 of Draw. It appears smaller, which
    // leaves rows below the chin for the jaw to move into.
    const s32 rest = LowestCoveredRow(Draw(*head, 0.0f, 4.0f));
    head->SetMorphWeight(CrcOfName("blink"), 1.0f);
    const s32 blinking = LowestCoveredRow(Draw(*head, 0.0f, 4.0f));
    // The blink weight stays at 1 from here on. As it did not move the lowest row, the later
    // differences belong to the jaw alone.
    head->SetMorphWeight(CrcOfName("jaw_open"), 1.0f);
    const s32 open = LowestCoveredRow(Draw(*head, 0.0f, 4.0f));
    head->SetMorphWeight(CrcOfName("jaw_open"), 0.5f);
    const s32 half = LowestCoveredRow(Draw(*head, 0.0f, 4.0f));
    // The jaw's offset (0.35 down) shows at the chin; the eyes' does not.
    EXPECT_EQ(blinking, rest);
    // Rows are numbered downwards, so a dropped jaw gives a larger number. With the chin at row
    // 300, the open jaw must reach at least row 321, and the half-open one must lie between row
    // 306 and the row above the open one.
    EXPECT_GT(open, rest + 20);
    EXPECT_GT(half, rest + 5);
    EXPECT_LT(half, open);
}

TEST_F(ModelPixels, AQuadSamplesTheTexelsOfEachFormat)
{
    // The generated picture: 8 x 8 cells of 8 texels, alternating two
    // colours, with dark lines along the cells' top and left edges.
    const struct {
        const char* file;
        u32 tolerance; // 16-bit colour and blocks keep 5 or 6 bits
    } textures[] = {
        {"graphics/textures/a8r8g8b8.fab", 1},
        {"graphics/textures/r5g6b5.fab", 8},
        {"graphics/textures/dxt1.fab", 8},
    };
    const struct {
        // The first three texels are in the middle of cells (0,0), (1,0) and (1,1), so the colour
        // changes and changes back. Texel (0,20) is on a cell's left edge but four texels below
        // its top edge, so it tests the left line alone.
        u32 tx, ty, argb;
    } samples[] = {{4, 4, 0xFF20A0E0u}, {12, 4, 0xFFE04020u}, {12, 12, 0xFF20A0E0u}, {0, 20, 0xFF202020u}};
    // A quad over the whole view: positions in clip space, coordinates 0 to
    // 1 from the top left.
    const float quad[4][5] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const auto& t : textures) {
        tOwned<FiObject> object(ReadGeneratedObjectFile(t.file));
        fcTextureXbox* texture = CastObject<fcTextureXbox>(object.get());
        ASSERT_NE(texture, nullptr) << t.file;
        // The resource pointer takes hold of the texture before the owning pointer lets go. In the
        // other order nothing would hold it in between, and without the release two owners would
        // both answer for it.
        FcResourcePtr hold;
        hold = texture;
        object.release();
        EXPECT_GT(texture->texture.GetMipLevels(), 1u) << t.file;

        tOwned<fcSurfaceXbox> surface(fcSurfaceXbox::Create());
        // Each vertex is five floats, three for the position and two for the texture coordinates,
        // hence 20 bytes. The four vertices take 80 bytes, the size of quad that is copied next.
        ASSERT_TRUE(surface->vertices.Resize(4, 20));
        std::memcpy(surface->vertices.bytes, quad, sizeof quad);
        const u16 strip[4] = {0, 1, 2, 3};
        ASSERT_TRUE(surface->indices.Build(4, strip));
        fcShaderXbox* shader = fcShaderXbox::Create();
        fcVertexShader* vs = fcVertexShader::Create();
        fcPixelShader* ps = fcPixelShader::Create();
        vs->program = 2;
        ps->pixel_program = PixelShaderTable::kVignetteCopy;
        ps->texture_0.image = texture;
        // With culling off, the winding of the strip's two triangles does not matter.
        shader->cull_mode = fcShaderXbox::kCullNone;
        shader->p_vertex_shader = vs;
        shader->p_pixel_shader = ps;
        surface->SetShader(shader);

        RenderStateCache& cache = RenderStateCache::Instance();
        // The quad must not lose pixels to the alpha test. The cache is one shared instance, so
        // the test is switched on again at the end of each pass.
        cache.SetRenderState(platform::RenderState::AlphaTestEnable, 0);
        // Point filtering takes each pixel from a single texel. Filtered sampling could mix in the
        // neighbours' colours and spoil the comparison.
        cache.SetTextureStageState(0, platform::TextureStageState::MinFilter, platform::FilterPoint);
        cache.SetTextureStageState(0, platform::TextureStageState::MagFilter, platform::FilterPoint);
        device->GetPlatformDevice()->Clear(platform::kClearColour | platform::kClearDepth, 0, 1.0f, 0);
        // The positions are already in clip space, so the identity matrix passes them through
        // unchanged.
        SetVertexMatrices(kPositionMatrixSlot, identity, 1);
        fcModelPreview context;
        surface->Render(&context);
        std::vector<u32> pixels;
        ASSERT_TRUE(device->GetPlatformDevice()->ReadColour(device->back_buffer, pixels));
        for (const auto& s : samples) {
            // Finds the pixel at the centre of a texel when 64 texels are stretched over the
            // screen. Texel 4 gives x = (4 x 640 + 320) / 64 = 45, in the middle of pixels 40 to
            // 49, and y = 2160 / 64 = 33.
            const u32 x = (s.tx * 640 + 320) / 64;
            const u32 y = (s.ty * 480 + 240) / 64;
            const u32 got = pixels[y * 640 + x];
            // Goes through blue, green and red and stops before alpha, which is not compared.
            for (u32 shift = 0; shift < 24; shift += 8) {
                const int want = static_cast<int>((s.argb >> shift) & 0xFF);
                const int have = static_cast<int>((got >> shift) & 0xFF);
                EXPECT_LE(static_cast<u32>(std::abs(want - have)), t.tolerance)
                    << t.file << " texel " << s.tx << "," << s.ty << std::hex << ": 0x" << got << " for 0x" << s.argb;
            }
        }
        cache.SetRenderState(platform::RenderState::AlphaTestEnable, 1);
    }
}
