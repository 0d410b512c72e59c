// One frame of a small scene drawn headless through the render list: ground
// and blocks in the distance bins, the sky behind them, a water surface, a
// projected shadow on the ground and a lens flare over the image, compared
// with its picture within one step per channel (QV_UPDATE_GOLDEN=1 writes
// the picture instead).
#include "GraphicsTestSupport.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderables/FcTriangle.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderlist/FcLensFlareRenderer.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "platform/graphics/PngImage.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A flat quad of half-size h in the plane y = 0 facing up (or, upright, in
// z = 0 facing -z), in one colour.
fcSurfaceXbox* Quad(float h, bool upright, const FcColour& colour, float alpha = 1.0f, u32 srcBlend = 1,
                    u32 destBlend = 0)
{
    fcSurfaceXbox* surface = fcSurfaceXbox::Create();
    // Each vertex takes 32 bytes: three floats of position, three of normal and two coordinates
    // running from 0 to 1 across the quad, the eight floats of v below.
    surface->vertices.Resize(4, 32);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (u32 i = 0; i < 4; ++i) {
        const float a = corners[i][0] * h;
        const float b = corners[i][1] * h;
        const float v[8] = {a, upright ? b : 0.0f, upright ? 0.0f : b, 0, upright ? 0.0f : 1.0f, upright ? -1.0f : 0.0f,
                            corners[i][0] * 0.5f + 0.5f, corners[i][1] * 0.5f + 0.5f};
        std::memcpy(surface->vertices.bytes + 32 * i, v, sizeof v);
    }
    // As a strip the four corners make the triangles 0-1-2 and 1-2-3, which share the diagonal
    // from 1 to 2, so the order of the corners table matters.
    const u16 strip[4] = {0, 1, 2, 3};
    surface->indices.Build(4, strip);
    // The quad has no thickness of its own, so the box gets 0.01 on both sides of its plane.
    if (upright) {
        surface->bounding_box.Set(-h, -h, -0.01f, h, h, 0.01f);
    } else {
        surface->bounding_box.Set(-h, -0.01f, -h, h, 0.01f, h);
    }
    // The corners lie 1.414 h from the centre, so 1.5 h encloses them: for h = 2 they are 2.83
    // away and the radius is 3.
    surface->radius = 1.5f * h;
    fcShaderXbox* shader = fcShaderXbox::Create();
    fcVertexShader* vs = fcVertexShader::Create();
    fcPixelShader* ps = fcPixelShader::Create();
    vs->program = 6;
    vs->alpha = alpha;
    // The same colour goes into the diffuse, luminous and pixel shader slots. The sky pass picks
    // among these three, skipping a white one, so the quad shows one colour whichever is used.
    vs->diffuse_colour = colour;
    vs->luminous_colour = colour;
    ps->pixel_program = PixelShaderTable::kDiffuse;
    ps->colour_0 = colour;
    shader->src_blend = srcBlend;
    shader->dest_blend = destBlend;
    shader->cull_mode = fcShaderXbox::kCullNone;
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;
    surface->SetShader(shader);
    return surface;
}

// Wraps one surface in a model that shares its box. Pass the h the surface was built with, since
// the radius is worked out from it again. The model comes back with a reference taken for the
// caller, who must release it.
fcModelXbox* ModelOf(fcSurfaceXbox* surface, float h)
{
    fcModelXbox* model = fcModelXbox::Create();
    model->AddSurface(surface);
    model->bounding_box = surface->bounding_box;
    model->radius = 1.5f * h;
    model->AddReference();
    return model;
}

class RenderListPixels : public ConsoleDeviceTest {};

TEST_F(RenderListPixels, AFrameThroughEveryPass)
{
    fcGraphicsDeviceXbox* device = OpenDevice("headless");
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->BeginFrame());
    fcSurfaceXbox* groundSurface = Quad(40.0f, false, FcColour{0.3f, 0.5f, 0.25f});
    groundSurface->type_tag |= 0x40000; // receives projectors
    fcModelXbox* ground = ModelOf(groundSurface, 40.0f);
    fcModelXbox* block = ModelOf(Quad(2.0f, true, FcColour{0.7f, 0.35f, 0.2f}), 2.0f);
    fcModelXbox* sky = ModelOf(Quad(2000.0f, true, FcColour{0.35f, 0.55f, 0.9f}), 2000.0f);
    fcSurfaceXbox* waterSurface =
        Quad(6.0f, false, FcColour{0.1f, 0.3f, 0.6f}, 0.6f, fcShaderXbox::kBlendSourceAlpha,
             fcShaderXbox::kBlendInvSourceAlpha);
    // The low byte is replaced, not added to, while the higher bits that Quad's surface already
    // had are kept.
    waterSurface->type_tag = (waterSurface->type_tag & ~0xFFu) | 0x1 | 0x80000;
    fcModelXbox* water = ModelOf(waterSurface, 6.0f);

    fcRenderListXbox* list = fcRenderListXbox::Create();
    list->Init(64, 256);
    FcTriangle groundAt;
    groundAt.transform.translation = FcVector{0, 0, 30};
    // The last argument repeats the model's radius, 1.5 times the half-size: 60 for the ground, 3
    // for a block and 9 for the water.
    list->AddStaticInstance(ground, &groundAt, groundAt.transform.translation, 60.0f);
    // With a half-size of 2 and a centre at y = 2 the blocks stand on the ground. Their z from 14
    // to 55 lies within the ground, which runs from -10 to 70, and spreads them over near and far
    // distances.
    const FcVector blocks[] = {{-6, 2, 14}, {5, 2, 22}, {-3, 2, 40}, {8, 2, 55}};
    for (const FcVector& at : blocks) {
        FcTriangle place;
        place.transform.translation = at;
        list->AddStaticInstance(block, &place, at, 3.0f);
    }
    FcTriangle waterAt;
    // Raised 0.05 above the ground, because two surfaces in the same plane would fight over the
    // depth test.
    waterAt.transform.translation = FcVector{2, 0.05f, 12};
    list->AddStaticInstance(water, &waterAt, waterAt.transform.translation, 9.0f);
    // Runs once, after the last static instance is added. The frame loop submits just the sky, the
    // projector and the flare again.
    list->PrepareStaticInstances();

    fcTextureXbox* shadowTexture = fcTextureXbox::Create();
    std::vector<u32> texels(16 * 16);
    for (u32 y = 0; y < 16; ++y) {
        for (u32 x = 0; x < 16; ++x) {
            const int dx = static_cast<int>(x) - 8;
            const int dy = static_cast<int>(y) - 8;
            // A disc around texel (8, 8): on the centre row dx = 5 gives 25 and is inside, dx = 6
            // gives 36 and is not. The outermost texels stay clear, and the disc is black with an
            // alpha of 192 out of 255.
            texels[y * 16 + x] = dx * dx + dy * dy < 36 ? 0xC0000000u : 0x00000000u;
        }
    }
    ASSERT_TRUE(shadowTexture->SetImage(platform::PixelFormat::A8R8G8B8, 16, 16, texels.data(),
                                        static_cast<u32>(texels.size() * sizeof(u32))));

    FsCameraFrame camera;
    // The vectors are up, eye and target, in that order, followed by the field of view.
    ASSERT_TRUE(FsCameraFrame::LookAt(camera, FcVector{0, 1, 0}, FcVector{0, 4, -4}, FcVector{0, 1, 30}, 1.1f));
    FsProjector shadow;
    FsProjector::Set(shadow, FcVector{0, 0, 1}, FcVector{0, -1, 0}, FcVector{-6.5f, 6, 8}, 4, 4, 1, 10);
    // The sphere is centred halfway between the height of 6 given above and the ground. With a
    // radius of 6 it reaches from y = -3 to 9 and so takes in the ground below.
    shadow.position = FcVector{-6.5f, 3, 8};
    shadow.radius = 6.0f;
    shadow.texture = shadowTexture;
    shadow.colour = FcColour{0, 0, 0};
    shadow.intensity = 1.0f;
    FcTriangle skyAt;
    skyAt.transform.translation = FcVector{0, 0, 900};
    FsLensFlare flare;
    flare.intensity.AddKeyframe(0.0f, 0.08f);
    flare.argb = 0xFFFFE0A0u;
    // The sight line from the eye at (0, 4, -4) has risen to about y = 7.7 at z = 55, well over
    // the far block's top at 4, so no block hides the flare.
    flare.position = FcVector{10, 8, 60};
    FsRenderEnvironment environment;
    // The first group is the fog: colour in 0 to 2, start in 3, end in 4. The nearest block is 18
    // ahead of the eye, before the start at 20; the farthest, at 59, is well into it.
    environment.first_flag = 1;
    environment.first[0] = 0.8f;
    environment.first[1] = 0.85f;
    environment.first[2] = 0.9f;
    environment.first[3] = 20.0f;
    environment.first[4] = 90.0f;
    // The second group belongs to the water: ripple scale in 0, glow in 3, water colour in 4 to 6.
    // A glow of 0 is below the 0.01 above which marking the water also writes alpha.
    environment.second[0] = 1.0f;
    environment.second[3] = 0.0f;
    environment.second[4] = 0.05f;
    environment.second[5] = 0.2f;
    environment.second[6] = 0.35f;
    // The flare's visibility is measured a frame late and averaged over
    // four: by the fifth frame it shows whole.
    for (u32 frame = 0; frame < 5; ++frame) {
        // The first pass uses the frame opened at the top of the test. The last one is left open
        // while the picture is read and is closed by the EndFrame at the end.
        if (frame != 0) {
            device->EndFrame();
            ASSERT_TRUE(device->BeginFrame());
        }
        // All three buffers matter: the sky is tested for equality with the cleared depth, and the
        // water's stencil marks would otherwise carry over into the next frame.
        device->GetPlatformDevice()->Clear(platform::kClearColour | platform::kClearDepth | platform::kClearStencil,
                                           0xFF000000u, 1.0f, 0);
        list->BeginFrame();
        FsViewport viewport = device->GetViewport();
        viewport.near = 0.5f;
        // The sky stands 904 ahead of the eye, so the far plane has to lie beyond that.
        viewport.far = 1000.0f;
        list->SetViewport(viewport);
        list->SetCamera(camera);
        list->SetEnvironment(environment);
        list->AddProjector(shadow);
        // Culling is off for the sky alone and must be back on before anything else is submitted.
        list->DisableCulling();
        list->SubmitModel(sky, &skyAt);
        list->EnableCulling();
        list->AddFlare(&flare);
        list->Render(nullptr);
    }

    platform::PngImage image;
    ASSERT_TRUE(ReadShownPicture(*device, image));
    const std::string path = std::string(QV_SOURCE_DIR) + "/tests/graphics/reference/renderlist_frame.png";
    std::string error;
    const char* update = std::getenv("QV_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        EXPECT_TRUE(image.Write(path, error)) << error;
    } else {
        platform::PngImage kept;
        ASSERT_TRUE(kept.ReadFile(path, error)) << error;
        // The loop indexes both pictures by the kept one's size, so a mismatch has to stop the
        // test here.
        ASSERT_EQ(kept.argb.size(), image.argb.size());
        u32 differing = 0;
        for (size_t i = 0; i < kept.argb.size(); ++i) {
            // Alpha is compared along with the colours. The count is of channels, not pixels: 0x80
            // against 0x81 passes, 0x80 against 0x82 adds one.
            for (u32 shift = 0; shift < 32; shift += 8) {
                const int a = static_cast<int>((kept.argb[i] >> shift) & 0xFF);
                const int b = static_cast<int>((image.argb[i] >> shift) & 0xFF);
                differing += std::abs(a - b) > 1 ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0u);
    }
    // The list goes before the references to the models it was given are released, one for each
    // ModelOf call.
    list->Destroy();
    for (fcModelXbox* m : {ground, block, sky, water}) {
        m->ReleaseReference();
    }
    shadow.texture.Release();
    device->EndFrame();
}

} // namespace

namespace {

class RenderListFlareFade : public ConsoleDeviceTest {};

// A flare seen for some frames, then hidden behind a wall submitted in front
// of it: the device's visibility tests count no pixels from then on, and the
// flare shrinks over the four frames of its history until it is gone.
TEST_F(RenderListFlareFade, AFlareBehindAWallFadesOut)
{
    fcGraphicsDeviceXbox* device = OpenDevice("headless");
    ASSERT_NE(device, nullptr);
    fcModelXbox* wall = ModelOf(Quad(3.0f, true, FcColour{0.4f, 0.4f, 0.4f}), 3.0f);
    fcRenderListXbox* list = fcRenderListXbox::Create();
    list->Init(8, 64);
    FsCameraFrame camera;
    ASSERT_TRUE(FsCameraFrame::LookAt(camera, FcVector{0, 1, 0}, FcVector{0, 2, 0}, FcVector{0, 2, 30}, 1.1f));
    FcTriangle wallAt;
    wallAt.transform.translation = FcVector{0, 2, 10};
    FsLensFlare flare;
    flare.intensity.AddKeyframe(0.0f, 0.1f);
    flare.argb = 0xFFFFFFFFu;
    // Eye, wall centre and flare share x = 0 and y = 2, so the wall at z = 10, reaching 3 to each
    // side, covers the flare completely.
    flare.position = FcVector{0, 2, 40};
    // The renderer is shared by the whole program. A null source makes it use the device's own
    // visibility tests, whatever was set before.
    FcLensFlareRenderer::Get().SetVisibilitySource(nullptr);

    std::vector<float> sizes;
    for (u32 frame = 0; frame < 16; ++frame) {
        ASSERT_TRUE(device->BeginFrame());
        device->GetPlatformDevice()->Clear(platform::kClearColour | platform::kClearDepth | platform::kClearStencil,
                                           0xFF000000u, 1.0f, 0);
        list->BeginFrame();
        FsViewport viewport = device->GetViewport();
        viewport.near = 0.5f;
        viewport.far = 1000.0f;
        list->SetViewport(viewport);
        list->SetCamera(camera);
        // Frames 0 to 7 see the flare and frames 8 to 15 have the wall in front.
        if (frame >= 8) {
            list->SubmitModel(wall, &wallAt);
        }
        list->AddFlare(&flare);
        list->Render(nullptr);
        const FcLensFlareRenderer& renderer = FcLensFlareRenderer::Get();
        // A frame that draws no flare is stored as 0, which keeps the index in sizes equal to the
        // frame number and avoids reading a projected entry that was not made.
        sizes.push_back(renderer.GetDrawnCount() != 0 ? renderer.GetProjected(0).size : 0.0f);
        device->EndFrame();
    }
    // Whole once four measurements saw it (the first arrive a frame late).
    const float whole = 0.1f * 1.2f;
    EXPECT_NEAR(sizes[7], whole, 1e-5f);
    // Behind the wall: never growing, smaller within three frames, gone
    // within six.
    for (u32 f = 9; f < 16; ++f) {
        EXPECT_LE(sizes[f], sizes[f - 1] + 1e-6f) << f;
    }
    EXPECT_LT(sizes[12], whole);
    // On the way out: three of four bytes zero, then two (averages 16 and
    // 32 of 64 visible pixels).
    bool third = false;
    bool half = false;
    for (u32 f = 8; f < 16; ++f) {
        // With an intensity of 0.1 the two steps are sizes of 0.05 and 0.1, the average over 32
        // times the intensity. The full average of 64 gives 0.12, not 0.2, so the size is held at
        // 1.2 times the intensity. The frame in which each step falls is left open.
        third = third || std::fabs(sizes[f] - whole * 0.4167f) < 1e-3f;
        half = half || std::fabs(sizes[f] - whole * 0.8333f) < 1e-3f;
    }
    EXPECT_TRUE(half);
    EXPECT_TRUE(third);
    EXPECT_EQ(sizes[14], 0.0f);
    EXPECT_EQ(sizes[15], 0.0f);
    list->Destroy();
    wall->ReleaseReference();
}

} // namespace
