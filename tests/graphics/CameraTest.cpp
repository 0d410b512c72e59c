// Camera frames, viewports and the camera state: the derived values, the
// frustum tests, the lazily rebuilt transforms and matrices, and refusals.
#include "graphics/camera/FcCameraState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const float kPi = 3.14159265f;

// The view behind many of the expected numbers: the eye at the origin, looking along +z, with a
// field of view of 90 degrees. Half of that has tangent 1, so at depth z the sides lie at x = -z
// and x = z.
FsCameraFrame LookAlongZ()
{
    FsCameraFrame frame;
    EXPECT_TRUE(FsCameraFrame::LookAt(frame, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, kPi / 2.0f));
    return frame;
}

// p x M for a row vector (x, y, z, 1); the divided (x, y, z) of the result.
FcVector Project(const float m[16], const FcVector& p, bool divide)
{
    float r[4];
    for (int j = 0; j < 4; ++j) {
        // The matrix is stored by rows, so column j is found at steps of 4, and the last term is
        // the translation, taken with weight 1.
        r[j] = p.x * m[j] + p.y * m[4 + j] + p.z * m[8 + j] + m[12 + j];
    }
    // A perspective result needs the division by its fourth part; the orthographic test asks for
    // the raw values.
    const float w = divide ? r[3] : 1.0f;
    return {r[0] / w, r[1] / w, r[2] / w};
}

void ExpectVector(const FcVector& actual, const FcVector& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

} // namespace

TEST(CameraFrame, SetFieldOfViewStoresTheAngleAndItsDerivedValues)
{
    // At 60 degrees the half angle is 30: tangent 0.577, its inverse 1.732, and 1 / cos 30 =
    // 1.155.
    struct Case {
        float angle;
        float tanHalf;
        float invTanHalf;
        float invCosHalf;
    } cases[] = {
        {1.5707964f, 1.0f, 1.0f, 1.4142135f},
        {kPi / 3.0f, 0.57735026f, 1.7320508f, 1.1547005f},
        {1.0f, 0.54630249f, 1.8304877f, 1.1394939f},
    };
    for (const Case& c : cases) {
        FsCameraFrame frame;
        frame.position = {1, 2, 3};
        ASSERT_TRUE(FsCameraFrame::SetFieldOfView(frame, c.angle));
        EXPECT_EQ(frame.field_of_view, c.angle);
        EXPECT_FLOAT_EQ(frame.tan_half_fov, c.tanHalf) << c.angle;
        EXPECT_FLOAT_EQ(frame.inv_tan_half_fov, c.invTanHalf) << c.angle;
        EXPECT_FLOAT_EQ(frame.inv_cos_half_fov, c.invCosHalf) << c.angle;
        ExpectVector(frame.position, {1, 2, 3}, "the rest stays");
    }
    // A field of view of 0 has no projection: refused, the frame kept.
    FsCameraFrame frame = LookAlongZ();
    EXPECT_FALSE(FsCameraFrame::SetFieldOfView(frame, 0.0f));
    EXPECT_EQ(frame.field_of_view, kPi / 2.0f);
    EXPECT_FLOAT_EQ(frame.inv_tan_half_fov, 1.0f);
}

TEST(CameraFrame, ANewFrameIsADefinedView)
{
    const FsCameraFrame fresh;
    const FsCameraFrame looked = LookAlongZ();
    ExpectVector(fresh.position, looked.position, "position");
    ExpectVector(fresh.right, looked.right, "right");
    ExpectVector(fresh.up, looked.up, "up");
    ExpectVector(fresh.forward, looked.forward, "forward");
    EXPECT_EQ(fresh.field_of_view, looked.field_of_view);
    EXPECT_EQ(fresh.orthographic, 0);
    EXPECT_FLOAT_EQ(fresh.tan_half_fov, looked.tan_half_fov);
    EXPECT_FLOAT_EQ(fresh.inv_tan_half_fov, looked.inv_tan_half_fov);
    EXPECT_FLOAT_EQ(fresh.inv_cos_half_fov, looked.inv_cos_half_fov);

    // A fresh state: the default viewport and frame, everything stale, and
    // its tests already answer for that frame.
    FcCameraState state;
    // Six bits, one for each derived item: 1, 2, 4 and 8 for the transforms that UpdateTransform
    // takes as 0 to 3, then 16 and 32 for the matrices that UpdateMatrix takes as 0 and 1.
    EXPECT_EQ(state.dirty, 63u);
    EXPECT_EQ(state.viewport.width, 640);
    EXPECT_EQ(state.viewport.height, 480);
    EXPECT_FLOAT_EQ(state.viewport.aspect, 1.3333334f);
    EXPECT_FLOAT_EQ(state.viewport.near, 0.1f);
    EXPECT_FLOAT_EQ(state.viewport.far, 1000.0f);
    EXPECT_EQ(state.view_transform, FcTransform{});
    EXPECT_TRUE(state.IsPointVisible({0, 0, 500}));
    FsViewport viewport;
    viewport.width = 1;
    FsViewport::SetDefaults(viewport);
    EXPECT_EQ(viewport.width, 640);
}

TEST(CameraFrame, LookAtBuildsOrthonormalAxes)
{
    FsCameraFrame frame;
    // The up vector has length 2 and the target is 10 away, so the unit axes show that both are
    // normalised. Right is up x forward: (0, 1, 0) x (0, 0, 1) = (1, 0, 0).
    ASSERT_TRUE(FsCameraFrame::LookAt(frame, {0, 2, 0}, {1, 1, 1}, {1, 1, 11}, 1.0f));
    ExpectVector(frame.forward, {0, 0, 1}, "forward");
    ExpectVector(frame.right, {1, 0, 0}, "right");
    ExpectVector(frame.up, {0, 1, 0}, "up");
    ExpectVector(frame.position, {1, 1, 1}, "position");
    // A tilted view: the axes stay unit and square to each other.
    ASSERT_TRUE(FsCameraFrame::LookAt(frame, {0, 1, 0}, {0, 0, 0}, {3, 4, 12}, 1.0f));
    EXPECT_NEAR(frame.forward.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(frame.right.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(frame.up.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(frame.right.Dot(frame.forward), 0.0f, 1e-6f);
    EXPECT_NEAR(frame.up.Dot(frame.forward), 0.0f, 1e-6f);
    EXPECT_NEAR(frame.right.Dot(frame.up), 0.0f, 1e-6f);
    EXPECT_NEAR(frame.right.y, 0.0f, 1e-6f) << "level";
}

TEST(CameraFrame, DegenerateViewsAreRefusedAndKeepThePreviousFrame)
{
    // An eye at its target gives no direction, and an up vector that is zero or parallel to the
    // view gives no right axis, so there is no frame to build.
    struct Case {
        const char* what;
        FcVector up;
        FcVector eye;
        FcVector target;
        float fov;
    } cases[] = {
        {"target at the eye", {0, 1, 0}, {2, 2, 2}, {2, 2, 2}, 1.0f},
        {"up along the view", {0, 0, 3}, {0, 0, 0}, {0, 0, 1}, 1.0f},
        {"up against the view", {0, -1, 0}, {0, 5, 0}, {0, 0, 0}, 1.0f},
        {"no up", {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1.0f},
        {"a field of view of 0", {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, 0.0f},
    };
    for (const Case& c : cases) {
        FsCameraFrame frame = LookAlongZ();
        // No row has its eye here, so a frame partly written before the refusal would show.
        frame.position = {9, 9, 9};
        EXPECT_FALSE(FsCameraFrame::LookAt(frame, c.up, c.eye, c.target, c.fov)) << c.what;
        ExpectVector(frame.position, {9, 9, 9}, c.what);
        ExpectVector(frame.forward, {0, 0, 1}, c.what);
        EXPECT_EQ(frame.field_of_view, kPi / 2.0f) << c.what;
    }

    // The state refuses a frame without a field of view and a viewport
    // without depth, keeping what it had.
    FcCameraState state;
    ASSERT_TRUE(state.SetFrame(LookAlongZ()));
    FsCameraFrame flat = LookAlongZ();
    flat.position = {5, 5, 5};
    flat.field_of_view = 0.0f;
    EXPECT_FALSE(state.SetFrame(flat));
    FsViewport shallow;
    // Depth is scaled by far / (far - near), which would divide by 0 here.
    shallow.near = 10.0f;
    shallow.far = 10.0f;
    EXPECT_FALSE(state.SetViewport(shallow));
    EXPECT_FALSE(state.Set(LookAlongZ(), shallow));
    EXPECT_FALSE(state.Set(flat, FsViewport{}));
    ExpectVector(state.frame.position, {0, 0, 0}, "frame kept");
    EXPECT_EQ(state.viewport.far, 1000.0f);
    // A refused zero angle or zero depth that still reached the matrix would show as an infinity
    // or a NaN.
    for (float value : state.projection) {
        EXPECT_TRUE(std::isfinite(value));
    }
}

// With the default 4:3 viewport the view at depth 500 reaches 500 to each side and 375 up and
// down. The planes themselves belong to the view, so points exactly on near, far or side count as
// visible.
TEST(CameraState, TheVisibilityTableOfALookAt)
{
    FcCameraState state;
    ASSERT_TRUE(state.SetFrame(LookAlongZ()));
    struct Case {
        const char* what;
        FcVector point;
        bool visible;
    } cases[] = {
        {"nearer than 0.1", {0, 0, 0.05f}, false},
        {"on the near plane", {0, 0, 0.1f}, true},
        {"ahead", {0, 0, 500}, true},
        {"beyond 1000", {0, 0, 1000.5f}, false},
        {"on the far plane", {0, 0, 1000}, true},
        {"wide inside 500", {400, 0, 500}, true},
        {"on the side plane", {500, 0, 500}, true},
        {"outside the side", {501, 0, 500}, false},
        {"high: the vertical bound is 500 / (4/3) = 375", {0, 400, 500}, false},
        {"just inside it", {0, 374, 500}, true},
        {"below it", {0, -376, 500}, false},
        {"behind", {0, 0, -5}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(state.IsPointVisible(c.point), c.visible) << c.what;
        EXPECT_EQ(state.IsSphereVisible(c.point, 0.0f), c.visible) << "radius 0: " << c.what;
    }
    // What counts is the distance square to the slanted plane, not the offset along an axis. At x
    // = 505 the centre is 5 / 1.414 = 3.5 outside the side, within the radius of 10; at x = 520 it
    // is 14.1. For the top plane the factor is 0.8, so y = 380 is 4 outside and y = 395 is 16.
    struct Sphere {
        const char* what;
        FcVector centre;
        float radius;
        bool visible;
    } spheres[] = {
        {"radius 1, centre 0.5 behind the near plane", {0, 0, -0.4f}, 1.0f, true},
        {"radius 1, centre 1.5 behind the near plane", {0, 0, -1.5f}, 1.0f, false},
        {"reaching back over the far plane", {0, 0, 1010}, 20.0f, true},
        {"beyond it", {0, 0, 1030}, 20.0f, false},
        {"overlapping the side", {505, 0, 500}, 10.0f, true},
        {"clear of the side", {520, 0, 500}, 10.0f, false},
        {"clear of the top", {0, 395, 500}, 10.0f, false},
        {"touching the top", {0, 380, 500}, 10.0f, true},
    };
    for (const Sphere& s : spheres) {
        EXPECT_EQ(state.IsSphereVisible(s.centre, s.radius), s.visible) << s.what;
    }
}

TEST(CameraState, TheFrameOnlySphereTestUsesFixedDepthsAndASquareView)
{
    const FsCameraFrame frame = LookAlongZ();
    FcCameraState state;
    FsViewport deep;
    // Deep enough for the state to keep the sphere at 1500, whose nearest point, at 1400, is still
    // too far for the frame-only test.
    deep.far = 5000.0f;
    ASSERT_TRUE(state.Set(frame, deep));
    struct Case {
        const char* what;
        FcVector centre;
        float radius;
        bool frameOnly;
        bool withViewport;
    } cases[] = {
        {"depth 1500, radius 100", {0, 0, 1500}, 100.0f, false, true},
        {"depth 500", {0, 0, 500}, 10.0f, true, true},
        {"high: square for the frame, 4:3 for the state", {0, 450, 500}, 10.0f, true, false},
        {"behind", {0, 0, -50}, 10.0f, false, false},
    };
    for (const Case& c : cases) {
        // At depth 500 the square view reaches up to 500 and the state's only to 375, so a centre
        // at y = 450 lies 75 * 0.8 = 60 outside the latter, more than its radius.
        EXPECT_EQ(FsCameraFrame::IsSphereVisible(frame, c.centre, c.radius), c.frameOnly) << c.what;
        EXPECT_EQ(state.IsSphereVisible(c.centre, c.radius), c.withViewport) << c.what;
    }
}

TEST(CameraState, StaleItemsAreRebuiltOnlyWhenAskedFor)
{
    FcCameraState state;
    FsCameraFrame frame;
    ASSERT_TRUE(FsCameraFrame::LookAt(frame, {0, 1, 0}, {0, 0, -10}, {0, 0, 0}, kPi / 2.0f));
    ASSERT_TRUE(state.SetFrame(frame));
    EXPECT_EQ(state.dirty, 63u);
    for (u32 i = 0; i < 4; ++i) {
        state.UpdateTransform(i);
    }
    state.UpdateMatrix(0);
    state.UpdateMatrix(1);
    EXPECT_EQ(state.dirty, 0u);
    ExpectVector(state.inverse_view.translation, {0, 0, -10}, "the camera's own placement");

    // A new world transform marks world_view, its inverse, inverse_world and
    // the world-view-projection; UpdateMatrix 0 rebuilds world_view first.
    FcTransform world;
    world.translation = {0, 0, 10};
    state.SetWorldTransform(world);
    // inverse_view (4) and view_projection (32) do not depend on the world transform and stay
    // valid.
    EXPECT_EQ(state.dirty, 1u | 2u | 8u | 16u);
    state.UpdateMatrix(0);
    EXPECT_EQ(state.dirty, 2u | 8u);
    ExpectVector(state.world_view.translation, {0, 0, 20}, "world then view");
    // Depth is far / (far - near) * (1 - near / z): for z = 20 that is 1.0001 * 0.995 = 0.9951.
    ExpectVector(Project(state.world_view_projection, {0, 0, 0}, true), {0, 0, 1000.0f / 999.9f * (1 - 0.1f / 20)},
                 "the object's origin projected");
    state.UpdateTransform(3);
    // Only bit 8 goes. Nothing in this test asks for inverse_world, so its bit 2 stays set to the
    // end.
    EXPECT_EQ(state.dirty, 2u);
    ExpectVector(state.inverse_world_view.translation, {0, 0, -20}, "inverse world-view");

    // A new viewport marks the two matrices only; inverse_view stays valid.
    FsViewport wide;
    wide.aspect = 16.0f / 9.0f;
    ASSERT_TRUE(state.SetViewport(wide));
    EXPECT_EQ(state.dirty, 2u | 16u | 32u);
    state.UpdateMatrix(1);
    EXPECT_EQ(state.dirty, 2u | 16u);
    // Element 5 scales y by the aspect over the tangent, here 16/9 over 1. A wider view has a
    // lower top at the same depth, so y is stretched more.
    EXPECT_FLOAT_EQ(state.view_projection[5], 16.0f / 9.0f);
    EXPECT_EQ(state.GetWorldViewTransform(), state.world_view);
}

TEST(CameraState, PerspectiveDepthRunsFromZeroAtNearToOneAtFar)
{
    FcCameraState state;
    ASSERT_TRUE(state.SetFrame(LookAlongZ()));
    state.UpdateMatrix(1);
    // Depth does not grow evenly: half way to the far plane, at 500, it is already 1.0001 * 0.9998
    // = 0.9999. Points on the side and bottom planes land on 1 and -1.
    struct Case {
        FcVector point;
        FcVector projected;
    } cases[] = {
        {{0, 0, 0.1f}, {0, 0, 0}},
        {{0, 0, 1000}, {0, 0, 1}},
        {{500, 0, 500}, {1, 0, 0.999900f}},
        {{0, -375, 500}, {0, -1, 0.999900f}},
    };
    for (const Case& c : cases) {
        const FcVector p = Project(state.view_projection, c.point, true);
        EXPECT_NEAR(p.x, c.projected.x, 1e-5f);
        EXPECT_NEAR(p.y, c.projected.y, 1e-5f);
        EXPECT_NEAR(p.z, c.projected.z, 1e-4f);
    }
}

TEST(CameraState, TheOrthographic2DFrame)
{
    // One unit a pixel, y downwards: the frame of 2D drawing.
    FsCameraFrame frame;
    // The position is the top left corner, not the middle of the view: pixel (0, 0) must land on
    // (-1, 1).
    frame.position = {0, 0, 0};
    frame.right = {1, 0, 0};
    frame.up = {0, -1, 0};
    frame.forward = {0, 0, 1};
    // In an orthographic frame this is the width of the view in units, not an angle. The height
    // follows from the aspect: 640 / (4/3) = 480.
    frame.field_of_view = 640.0f;
    frame.orthographic = 1;
    frame.tan_half_fov = frame.inv_tan_half_fov = frame.inv_cos_half_fov = 0.0f;
    FcCameraState state;
    ASSERT_TRUE(state.Set(frame, FsViewport{}));
    state.UpdateMatrix(1);
    struct Case {
        FcVector pixel;
        float x;
        float y;
    } cases[] = {
        {{0, 0, 0}, -1.0f, 1.0f},
        {{640, 0, 0}, 1.0f, 1.0f},
        {{0, 480, 0}, -1.0f, -1.0f},
        {{640, 480, 0}, 1.0f, -1.0f},
        {{320, 240, 0}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Pixel 320 gives 2 * 320 / 640 - 1 = 0, and row 480 gives 1 - 2 * 480 / 480 = -1.
        const FcVector p = Project(state.view_projection, c.pixel, false);
        EXPECT_NEAR(p.x, c.x, 1e-6f) << c.pixel.x << ", " << c.pixel.y;
        EXPECT_NEAR(p.y, c.y, 1e-6f) << c.pixel.x << ", " << c.pixel.y;
    }
    // Depth is Q z, undivided.
    EXPECT_NEAR(Project(state.view_projection, {0, 0, 500}, false).z, 500.0f * 1000.0f / 999.9f, 1e-3f);
}

TEST(CameraState, Matrix4x4MultiplyIntoAnOperand)
{
    float a[16];
    float b[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = static_cast<float>(i + 1);
        b[i] = static_cast<float>((i * 7) % 5) - 2.0f;
    }
    float separate[16];
    Matrix4x4Multiply(separate, a, b);
    // Row 0 of a times column 0 of b, which fixes the order of the operands: 1 * -2 + 2 * 1 + 3 *
    // -1 + 4 * 2 = 5.
    EXPECT_EQ(separate[0], 1 * b[0] + 2 * b[4] + 3 * b[8] + 4 * b[12]);
    float intoA[16];
    float intoB[16];
    std::copy(a, a + 16, intoA);
    std::copy(b, b + 16, intoB);
    // The output is also an operand here. An element stored too early would replace one that later
    // sums still read, and the result would differ from the separate one.
    Matrix4x4Multiply(intoA, intoA, b);
    Matrix4x4Multiply(intoB, a, intoB);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(intoA[i], separate[i]) << i;
        EXPECT_EQ(intoB[i], separate[i]) << i;
    }
}

TEST(CameraState, TheGlobalStateExists)
{
    // A test that gave this shared instance another viewport width would have to put it back, or
    // this check would depend on the order of the tests.
    EXPECT_EQ(FcCameraState::Global.viewport.width, 640);
}
