// Projected shadows: where the texture matrix sends world points for a few
// projector directions, that a placement without a side axis casts nothing
// (and holds no NaN), and blade-shaped shadows drawn headless on a flat
// ground, compared with their picture within one step per channel
// (QV_UPDATE_GOLDEN=1 writes the picture instead).
#include "GraphicsTestSupport.h"
#include "graphics/interfaces/FsProjector.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderables/FcTriangle.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderlist/FcProjectorPass.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "tests/support/ColourGround.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Scales by 1 / length, so v must not be the zero vector; the callers pass fixed non-zero
// directions.
FcVector Unit(FcVector v)
{
    return v * (1.0f / v.Length());
}

// A world point (row vector, w = 1) through a 4 x 4 matrix.
void Apply(const float m[16], const FcVector& p, float out[4])
{
    for (int c = 0; c < 4; ++c) {
        out[c] = p.x * m[c] + p.y * m[4 + c] + p.z * m[8 + c] + m[12 + c];
    }
}

TEST(ProjectorMatrix, SendsWorldPointsToTextureCoordinates)
{
    const FcVector slant = Unit(FcVector{1, -1, 0});
    // The distance from (-5, 5, 0) to the origin, about 7.07, which is the depth expected in both
    // slanted rows.
    const float slantDepth = 5.0f * std::sqrt(2.0f);
    // Each row can be worked out by hand. "down, corner" is 2 to the left in a width of 4, so u =
    // 0.5 - 2/4 = 0; z = -2 is 2 below the middle, so v = 0.5 + 2/4 = 1; y = 4 lies 6 below the
    // position at 10, so the depth is 6.
    struct Case {
        const char* name;
        FcVector up, direction, position;
        float width, height, near, far;
        FcVector point;
        float u, v, depth; // depth: along the direction from the position
    } cases[] = {
        // Straight down: the side axis is x, the up axis z.
        {"down, centre", {0, 0, 1}, {0, -1, 0}, {0, 10, 0}, 4, 4, 1, 20, {0, 0, 0}, 0.5f, 0.5f, 10},
        {"down, right edge", {0, 0, 1}, {0, -1, 0}, {0, 10, 0}, 4, 4, 1, 20, {2, 0, 0}, 1.0f, 0.5f, 10},
        {"down, top edge", {0, 0, 1}, {0, -1, 0}, {0, 10, 0}, 4, 4, 1, 20, {0, 0, 2}, 0.5f, 0.0f, 10},
        {"down, corner", {0, 0, 1}, {0, -1, 0}, {0, 10, 0}, 4, 4, 1, 20, {-2, 4, -2}, 0.0f, 1.0f, 6},
        // A low sun: the side axis is -z, the up axis (1, 1, 0) / sqrt 2.
        {"slanted, centre", {0, 1, 0}, slant, {-5, 5, 0}, 4, 4, 1, 20, {0, 0, 0}, 0.5f, 0.5f, slantDepth},
        {"slanted, side", {0, 1, 0}, slant, {-5, 5, 0}, 4, 4, 1, 20, {0, 0, -1}, 0.75f, 0.5f, slantDepth},
        // Along +z with a wide area: x over 4, y over 2 and turned over.
        {"forward, wide", {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, 4, 2, 1, 11, {1, 0.5f, 5}, 0.75f, 0.25f, 5},
        {"forward, far", {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, 4, 2, 1, 11, {-2, -1, 11}, 0.0f, 1.0f, 11},
    };
    for (const Case& c : cases) {
        FsProjector p;
        FsProjector::Set(p, c.up, c.direction, c.position, c.width, c.height, c.near, c.far);
        float m[16];
        FcProjectorPass::TextureMatrix(p, m);
        float t[4];
        Apply(m, c.point, t);
        // The third coordinate runs from 0 at near to far at the far distance, not to 1. With near
        // 1, far 20 and depth 10 it is 20/19 * 9, about 9.47.
        const float q = c.far / (c.far - c.near);
        EXPECT_NEAR(t[0], c.u, 1e-5f) << c.name;
        EXPECT_NEAR(t[1], c.v, 1e-5f) << c.name;
        EXPECT_NEAR(t[2], q * (c.depth - c.near), 1e-4f) << c.name;
        // w stays 1 because the projection is parallel, so u and v are usable without a divide.
        EXPECT_NEAR(t[3], 1.0f, 1e-6f) << c.name;
    }
}

TEST(ProjectorMatrix, APlacementWithoutAxesCastsNothing)
{
    // The camera state is global and this test replaces it, so a copy is kept and put back at the
    // end.
    const FcCameraState saved = FcCameraState::Global;
    FsCameraFrame frame;
    ASSERT_TRUE(FsCameraFrame::LookAt(frame, FcVector{0, 1, 0}, FcVector{0, 5, -10}, FcVector{0, 0, 0}, 1.2f));
    FcCameraState::Global.Set(frame, FsViewport{});
    FcBoundingBox ground;
    ground.Set(-50, -0.1f, -50, 50, 0.1f, 50);
    // Each row but the last spoils one input. An up vector that is zero or parallel to the
    // direction gives no side axis (their cross product is zero); a zero width or height and near
    // = far would each lead to a division by zero. The last row shows that the same set-up does
    // cast when the placement is good.
    struct Case {
        const char* name;
        FcVector up, direction;
        float width, height, near, far;
        bool casts;
    } cases[] = {
        {"up along the sun", {0, 1, 0}, {0, -1, 0}, 4, 4, 1, 20, false},
        {"up against the sun", {0, 1, 0}, {0, 1, 0}, 4, 4, 1, 20, false},
        {"no up", {0, 0, 0}, {0, -1, 0}, 4, 4, 1, 20, false},
        {"no width", {0, 0, 1}, {0, -1, 0}, 0, 4, 1, 20, false},
        {"no height", {0, 0, 1}, {0, -1, 0}, 4, 0, 1, 20, false},
        {"no depth", {0, 0, 1}, {0, -1, 0}, 4, 4, 5, 5, false},
        {"sound", {0, 0, 1}, {0, -1, 0}, 4, 4, 1, 20, true},
    };
    for (const Case& c : cases) {
        FsProjector p;
        FsProjector::Set(p, c.up, c.direction, FcVector{0, 6, 0}, c.width, c.height, c.near, c.far);
        p.intensity = 1.0f;
        float m[16];
        FcProjectorPass::TextureMatrix(p, m);
        for (int i = 0; i < 16; ++i) {
            // isfinite rejects infinities as well as NaN, so a division by zero shows up in either
            // form.
            EXPECT_TRUE(std::isfinite(m[i])) << c.name << " " << i;
        }
        EXPECT_TRUE(std::isfinite(p.radius)) << c.name;
        EXPECT_TRUE(std::isfinite(p.aspect)) << c.name;
        // A placement that cannot cast must report the ground box as outside, although the box
        // lies right below the projector.
        EXPECT_EQ(FsProjector::IsBoxOutside(p, ground, FcTransform{}), !c.casts) << c.name;
        FsLightingSet lighting;
        // The set takes arrays with one depth per projector. Both pointers refer to locals of this
        // pass of the loop, so the set must not be used after it.
        const float depth = 1.0f;
        lighting.projectors = &p;
        lighting.projector_depths = &depth;
        lighting.projector_count = 1;
        FcProjectorPass::Visible visible;
        FcProjectorPass::SelectVisible(lighting, visible);
        EXPECT_EQ(visible.count, c.casts ? 1u : 0u) << c.name;
    }
    // An invalid box still never counts as outside.
    FsProjector p;
    // The same kind of placement as the first row, which reports the valid ground box as outside.
    // With a default box the answer must be false, so the check for an invalid box outranks the
    // one for a bad placement.
    FsProjector::Set(p, FcVector{0, 1, 0}, FcVector{0, -1, 0}, FcVector{0, 6, 0}, 4, 4, 1, 20);
    EXPECT_FALSE(FsProjector::IsBoxOutside(p, FcBoundingBox{}, FcTransform{}));
    FcCameraState::Global = saved;
}

constexpr u32 kBladeSize = 32;
// The opacity of the silhouette: 192 / 255 is about 0.753, so ground under it keeps about 0.247 of
// its colour.
constexpr u32 kBladeAlpha = 0xC0;

// A blade seen from above, nose up the texture: a long narrow hull with two
// pods at its tail, inside a transparent edge.
fcTextureXbox* BladeTexture()
{
    // Everything starts as transparent black. The loops skip the outermost rows and columns, which
    // therefore keep alpha 0.
    std::vector<u32> texels(kBladeSize * kBladeSize, 0);
    for (u32 y = 1; y + 1 < kBladeSize; ++y) {
        for (u32 x = 1; x + 1 < kBladeSize; ++x) {
            // The half moves the sample to the texel's centre. The hull is an ellipse 4 texels
            // wide and 13 high either side of (16, 15): x = 19 gives 3.5 / 4 = 0.875 and can be
            // inside, x = 20 gives 1.125 and cannot.
            const float dx = (static_cast<float>(x) + 0.5f - 16.0f) / 4.0f;
            const float dy = (static_cast<float>(y) + 0.5f - 15.0f) / 13.0f;
            const bool hull = dx * dx + dy * dy < 1.0f;
            // The pods lie in rows 20 to 28, below the middle, so a shadow with v turned over
            // looks different from the kept picture.
            const bool pod = y >= 20 && y < 29 && ((x >= 6 && x < 10) || (x >= 22 && x < 26));
            const bool strut = y >= 23 && y < 26 && x >= 10 && x < 22;
            if (hull || pod || strut) {
                texels[y * kBladeSize + x] = kBladeAlpha << 24;
            }
        }
    }
    fcTextureXbox* texture = fcTextureXbox::Create();
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(texture->SetImage(platform::PixelFormat::A8R8G8B8, kBladeSize, kBladeSize, texels.data(),
                                  static_cast<u32>(texels.size() * sizeof(u32))));
    return texture;
}

// The pixel (from the top left) showing a world point.
bool PixelOf(const FcVector& world, u32 width, u32 height, u32& x, u32& y)
{
    float clip[4];
    Apply(FcCameraState::Global.view_projection, world, clip);
    // Points at or behind the eye have w <= 0 and would be mirrored by the divide; written with !
    // so that a NaN is refused too.
    if (!(clip[3] > 0.0f)) {
        return false;
    }
    const float sx = (clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(width);
    // Clip y points up while picture rows count down, hence the minus. In a picture 480 high, y /
    // w = 0.5 gives (0.5 - 0.25) * 480 = row 120.
    const float sy = (0.5f - clip[1] / clip[3] * 0.5f) * static_cast<float>(height);
    // Refused before the casts below: converting a negative float to an unsigned integer is
    // undefined.
    if (sx < 0 || sy < 0 || sx >= static_cast<float>(width) || sy >= static_cast<float>(height)) {
        return false;
    }
    x = static_cast<u32>(sx);
    y = static_cast<u32>(sy);
    return true;
}

// Signed, so that the difference of two channels can be negative instead of wrapping round.
int Channel(u32 argb, u32 shift)
{
    return static_cast<int>((argb >> shift) & 0xFF);
}

class ProjectorShadowPixels : public ConsoleDeviceTest {};

// Three blades' shadows (three stages, the program reading four, the fourth
// stage empty) on a flat ground placed off the origin: under each blade the
// ground darkens by the texture's alpha, away from them it stays as drawn.
TEST_F(ProjectorShadowPixels, BladeShadowsDarkenTheGround)
{
    fcGraphicsDeviceXbox* device = OpenDevice("headless");
    ASSERT_NE(device, nullptr);
    fcModelXbox* ground = MakeColourGround(40.0f, FcColour{0.45f, 0.6f, 0.35f}, true);
    fcRenderListXbox* list = fcRenderListXbox::Create();
    list->Init(8, 16);
    FcTriangle groundAt;
    // With the ground moved by 6 in z, projecting its model-space points instead of its world
    // points would put the shadows in the wrong place.
    groundAt.transform.translation = FcVector{0, 0, 6};
    list->AddStaticInstance(ground, &groundAt, groundAt.transform.translation, 60.0f);
    list->PrepareStaticInstances();

    fcTextureXbox* blade = BladeTexture();
    struct Blade {
        FcVector up, direction, position;
        FcVector shadow; // where the projector's axis meets the ground
    };
    const FcVector sun = Unit(FcVector{0.5f, -1.0f, 0.3f});
    const FcVector slantedAt{4, 2, 8};
    // How far to go along the sun from y = 2 to reach y = 0. The sun's y is about -0.864, so reach
    // is about 2.315 and the shadow's middle falls at (5, 0, 8.6).
    const float reach = slantedAt.y / -sun.y;
    // One blade straight down, one turned 45 degrees about the vertical, and one thrown sideways
    // by a slanting sun.
    const Blade blades[] = {
        {{0, 0, 1}, {0, -1, 0}, {-4, 2, 5}, {-4, 0, 5}},
        {Unit(FcVector{1, 0, 1}), {0, -1, 0}, {0, 2, 9}, {0, 0, 9}},
        {{0, 0, 1}, sun, slantedAt, slantedAt + sun * reach},
    };
    FsProjector projectors[3];
    for (u32 i = 0; i < 3; ++i) {
        FsProjector& p = projectors[i];
        // A 3 x 3 area with depths from 0.5 to 6. The ground is met 2 to about 2.3 along the axis,
        // well inside that range.
        FsProjector::Set(p, blades[i].up, blades[i].direction, blades[i].position, 3, 3, 0.5f, 6);
        // Written after Set so that Set cannot replace them. The new position lies on the
        // projector's own axis, so it still marks the middle of the shadow.
        p.position = blades[i].shadow;
        p.radius = 3.0f;
        p.texture = blade;
        // Black leaves only the texture's alpha to act, which makes the expected result ground *
        // (1 - alpha).
        p.colour = FcColour{0, 0, 0};
        p.intensity = 1.0f;
    }

    FsCameraFrame camera;
    ASSERT_TRUE(FsCameraFrame::LookAt(camera, FcVector{0, 1, 0}, FcVector{0, 9, -5}, FcVector{0, 0, 8}, 1.1f));
    platform::PngImage plain;
    platform::PngImage shadowed;
    // The first pass draws the ground alone, the second adds the projectors. Clear colour, camera
    // and list are the same, so a difference between the pictures comes from the shadows.
    for (u32 pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(device->BeginFrame());
        device->GetPlatformDevice()->Clear(platform::kClearColour | platform::kClearDepth | platform::kClearStencil,
                                           0xFF203040u, 1.0f, 0);
        list->BeginFrame();
        FsViewport viewport = device->GetViewport();
        viewport.near = 0.5f;
        viewport.far = 200.0f;
        list->SetViewport(viewport);
        list->SetCamera(camera);
        if (pass == 1) {
            for (const FsProjector& p : projectors) {
                // Added after the list's BeginFrame and before Render, so they belong to the frame
                // being drawn.
                list->AddProjector(p);
            }
        }
        list->Render(nullptr);
        ASSERT_TRUE(ReadShownPicture(*device, pass == 0 ? plain : shadowed));
        device->EndFrame();
    }
    EXPECT_EQ(FcProjectorPass::GetLastProgram(), PixelShaderTable::kProjectorsMany);
    EXPECT_EQ(plain.argb.size(), shadowed.argb.size());

    const std::string path = std::string(QV_SOURCE_DIR) + "/tests/graphics/reference/projector_blade_shadows.png";
    std::string error;
    const char* update = std::getenv("QV_UPDATE_GOLDEN");
    // Only the exact value "1" writes the picture. The comparison is then skipped, but the checks
    // on brightness below still run on what was drawn.
    if (update != nullptr && std::string(update) == "1") {
        EXPECT_TRUE(shadowed.Write(path, error)) << error;
    } else {
        platform::PngImage kept;
        EXPECT_TRUE(kept.ReadFile(path, error)) << error;
        EXPECT_EQ(kept.argb.size(), shadowed.argb.size());
        u32 differing = 0;
        // Bounded by both sizes because the failed expectations above do not stop the test: an
        // unread picture must not lead to reads past its end.
        for (size_t i = 0; i < kept.argb.size() && i < shadowed.argb.size(); ++i) {
            for (u32 shift = 0; shift < 32; shift += 8) {
                // Counts channels, not pixels, so one wrong pixel can add up to four, alpha
                // included.
                differing += std::abs(Channel(kept.argb[i], shift) - Channel(shadowed.argb[i], shift)) > 1 ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0u);
    }
    // Under each blade's middle: the ground times (1 - alpha).
    const float keep = 1.0f - static_cast<float>(kBladeAlpha) / 255.0f;
    for (const Blade& b : blades) {
        u32 x = 0;
        u32 y = 0;
        if (!PixelOf(b.shadow, shadowed.width, shadowed.height, x, y)) {
            ADD_FAILURE() << "blade at " << b.shadow.x << ", " << b.shadow.z << " out of the picture";
            continue;
        }
        const u32 before = plain.argb[y * plain.width + x];
        const u32 after = shadowed.argb[y * shadowed.width + x];
        // Colour channels only; alpha at shift 24 is left out. A channel of 120 should become
        // about 29.6, so 28 to 31 pass.
        for (u32 shift = 0; shift < 24; shift += 8) {
            EXPECT_NEAR(Channel(after, shift), Channel(before, shift) * keep, 2.0f)
                << "blade at " << b.shadow.x << ", " << b.shadow.z << " channel " << shift;
        }
    }
    // Ground away from every blade keeps its colour; the darkened pixels lie
    // only where blades are.
    u32 darkened = 0;
    for (size_t i = 0; i < plain.argb.size(); ++i) {
        darkened += plain.argb[i] != shadowed.argb[i] ? 1 : 0;
    }
    // The last point, (2, 0, 9), lies inside the turned blade's square: its offset is about 1.41
    // along both axes, with a half width of 1.5. It lands in the texture's transparent edge, so
    // this also checks that alpha 0 leaves the ground alone.
    const FcVector clear[] = {{-6, 0, 14}, {5, 0, 3}, {0, 0, 2}, {-2, 0, 20}, {2, 0, 9}};
    for (const FcVector& at : clear) {
        u32 x = 0;
        u32 y = 0;
        if (!PixelOf(at, plain.width, plain.height, x, y)) {
            ADD_FAILURE() << at.x << ", " << at.z << " out of the picture";
            continue;
        }
        EXPECT_EQ(plain.argb[y * plain.width + x], shadowed.argb[y * shadowed.width + x]) << at.x << ", " << at.z;
    }
    // The lower bound shows that shadows were drawn at all, the upper one that no projector spread
    // over the picture.
    EXPECT_GT(darkened, 300u);
    EXPECT_LT(darkened, plain.argb.size() / 8);

    // The list goes before the ground model that it holds an instance of; the projectors then give
    // up their references to the blade texture.
    list->Destroy();
    ground->ReleaseReference();
    for (FsProjector& p : projectors) {
        p.texture.Release();
    }
}

} // namespace

// The redraw's scissor: every point of the box that the projected area
// reaches and the camera sees lands inside the rectangle, and the
// rectangle is much smaller than the view when the area is.
TEST(ProjectorPass, TheScreenRectHoldsEveryPixelTheAreaReaches)
{
    const FcCameraState saved = FcCameraState::Global;
    FcBoundingBox ground;
    ground.Set(-50, -0.5f, -50, 50, 3.0f, 50);
    const FcVector slant = Unit(FcVector{1, -2, 0.5f});
    // "Beside the ground" covers x 68 to 72 where the box ends at 50, and "behind the camera" is
    // at z = -30 with the eye at -12 looking towards +z. In the last row the eye stands within the
    // 16 wide area, so the rectangle may fill the view.
    struct Case {
        const char* name;
        FcVector eye, target;
        FcVector direction, position;
        float width;
        bool empty;
        float most; // the largest share of the view the rect may take
    } cases[] = {
        {"ahead, straight down", {0, 5, -12}, {0, 0, 0}, {0, -1, 0}, {0, 6, 0}, 4, false, 0.25f},
        {"ahead, low sun", {0, 5, -12}, {0, 0, 0}, slant, {-3, 6, -1}, 4, false, 0.35f},
        {"to the side", {0, 5, -12}, {0, 0, 10}, {0, -1, 0}, {14, 6, 4}, 4, false, 0.25f},
        {"beside the ground", {0, 5, -12}, {0, 0, 0}, {0, -1, 0}, {70, 6, 0}, 4, true, 0.0f},
        {"behind the camera", {0, 5, -12}, {0, 0, 0}, {0, -1, 0}, {0, 6, -30}, 4, true, 0.0f},
        {"the camera inside the area", {0, 1.5f, -1}, {0, 0, 6}, {0, -1, 0}, {0, 6, 0}, 16, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FsCameraFrame frame;
        ASSERT_TRUE(FsCameraFrame::LookAt(frame, FcVector{0, 1, 0}, c.eye, c.target, 1.2f));
        FsViewport viewport;
        // An offset that is not zero, so a rectangle given relative to the view instead of the
        // target fails.
        viewport.x = 20;
        viewport.y = 10;
        viewport.width = 320;
        viewport.height = 240;
        FcCameraState::Global.Set(frame, viewport);
        FcCameraState::Global.UpdateMatrix(1);
        // Points into the global state, so it holds this row's matrix only until the next Set.
        const float* vp = FcCameraState::Global.view_projection;
        FsProjector p;
        // Keeps up from running along the direction, which would leave no side axis. The
        // directions in this table all take +z.
        const FcVector up = std::fabs(c.direction.z) < 0.9f ? FcVector{0, 0, 1} : FcVector{0, 1, 0};
        // The sampling below does not test depth, so the range has to cover the whole box:
        // straight down from y = 6, it spans depths 3 to 6.5.
        FsProjector::Set(p, up, c.direction, c.position, c.width, c.width, 0.0f, 12.0f);
        s32 rect[4];
        ASSERT_TRUE(FcProjectorPass::ScreenRect(p, ground, FcTransform{}, vp, viewport, rect));
        // The rectangle is x, y, width, height. An empty one is still a successful result, told by
        // a size of zero or less.
        EXPECT_EQ(rect[2] <= 0 || rect[3] <= 0, c.empty);
        if (!c.empty) {
            EXPECT_GE(rect[0], viewport.x);
            EXPECT_GE(rect[1], viewport.y);
            EXPECT_LE(rect[0] + rect[2], viewport.x + viewport.width);
            EXPECT_LE(rect[1] + rect[3], viewport.y + viewport.height);
        }
        EXPECT_LE(static_cast<float>(rect[2]) * static_cast<float>(rect[3]),
                  c.most * static_cast<float>(viewport.width * viewport.height));
        const float h = c.width * 0.5f;
        u32 reached = 0;
        u32 outside = 0;
        // Samples the box every half metre from -50 to 50, at its bottom, at y = 0 and at its top.
        for (int i = 0; i <= 200; ++i) {
            for (int j = 0; j <= 200; ++j) {
                for (float y : {ground.ymin, 0.0f, ground.ymax}) {
                    const FcVector world{-50.0f + 0.5f * i, y, -50.0f + 0.5f * j};
                    // In the projector's space x and y are the distances from its axis, so
                    // comparing them with half the width tells whether the area covers the point.
                    const FcVector q = p.transform.TransformPoint(world);
                    if (std::fabs(q.x) > h || std::fabs(q.y) > h) {
                        continue;
                    }
                    float clip[4];
                    Apply(vp, world, clip);
                    // Leaves out points in front of the near plane or behind the eye, which the
                    // camera cannot see.
                    if (clip[2] < 0.0f || clip[3] <= 0.0f) {
                        continue;
                    }
                    const float sx = viewport.x + (clip[0] / clip[3] * 0.5f + 0.5f) * viewport.width;
                    const float sy = viewport.y + (0.5f - clip[1] / clip[3] * 0.5f) * viewport.height;
                    if (sx < viewport.x || sy < viewport.y || sx >= viewport.x + viewport.width ||
                        sy >= viewport.y + viewport.height) {
                        continue;
                    }
                    ++reached;
                    // A sample exactly on the rectangle's edge counts as inside.
                    outside += sx < rect[0] || sy < rect[1] || sx > rect[0] + rect[2] || sy > rect[1] + rect[3];
                }
            }
        }
        EXPECT_EQ(outside, 0u);
        // Without this, a row whose samples all missed the area would pass the check above having
        // tested nothing.
        EXPECT_EQ(reached == 0, c.empty);
    }
    FcCameraState::Global = saved;
}
