/*
 * Checks the records that describe lights, flares, projectors, triangles and texture slots, along
 * with the blend class derived from two blend factors. Serialisation is tested by writing a record
 * to a memory archive and reading it into a second one, whose starting contents the caller
 * chooses. The projector tests compare against values worked out by hand for simple placements. No
 * state is shared between the tests, so they can run in any order.
 */
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "graphics/interfaces/FiShader.h"
#include "graphics/interfaces/FsLensFlare.h"
#include "graphics/interfaces/FsLight.h"
#include "graphics/interfaces/FsProjector.h"
#include "graphics/interfaces/FsTexture.h"
#include "graphics/xbox/renderables/FcTriangle.h"
#include "platform/graphics/GraphicsTypes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The target is passed in, not made here, so a caller can fill it with values the read has to
// overwrite. Nothing may remain in the archive afterwards: leftover bytes would mean that Read and
// Write disagree about the layout, which would shift whatever is stored next.
template <typename T>
T RoundTrip(const T& value, T into)
{
    FcMemoryOutputArchive out;
    Write(out, value);
    EXPECT_FALSE(out.Failed());
    FcMemoryInputArchive in(out.Data(), out.Size());
    Read(in, into);
    EXPECT_EQ(in.Remaining(), 0u);
    return into;
}

FcBoundingBox Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    FcBoundingBox box;
    box.Set(x0, y0, z0, x1, y1, z1);
    return box;
}

} // namespace

TEST(GetBlendClass, FollowsTheBlendFactors)
{
    struct Case {
        u32 source, destination, blendClass;
    };
    // Of the pairs tried, one with one is additive and source alpha with inverse source alpha is
    // alpha. The order matters: the same two alpha factors swapped give opaque, as do the mixed
    // pairs.
    const Case cases[] = {
        {platform::BlendOne, platform::BlendOne, FiShader::kBlendAdditive},
        {platform::BlendSourceAlpha, platform::BlendInvSourceAlpha, FiShader::kBlendAlpha},
        {platform::BlendOne, platform::BlendInvSourceAlpha, FiShader::kBlendOpaque},
        {platform::BlendInvSourceAlpha, platform::BlendSourceAlpha, FiShader::kBlendOpaque},
        {platform::BlendSourceAlpha, platform::BlendOne, FiShader::kBlendOpaque},
        {platform::BlendZero, platform::BlendZero, FiShader::kBlendOpaque},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FiShader::BlendClassOf(c.source, c.destination), c.blendClass) << c.source << " " << c.destination;
    }
}

TEST(FsProjector, SetBuildsThePlacementAndTheLens)
{
    FsProjector p;
    // The arguments are up, direction, position, width, aspect, near and far. Width 4 with aspect
    // 2 makes the area 2 high.
    FsProjector::Set(p, FcVector{0, 1, 0}, FcVector{1, 0, 0}, FcVector{10, 0, 0}, 4.0f, 2.0f, 1.0f, 11.0f);
    struct Case {
        FcVector world;
        FcVector projector;
    };
    // Looking along +x from (10, 0, 0): the side axis is -z, up stays +y.
    const Case cases[] = {
        {{10, 0, 0}, {0, 0, 0}},
        {{15, 1, -2}, {2, 1, 5}},
        {{11, 0, 3}, {-3, 0, 1}},
    };
    // For the second row, (15, 1, -2) less the position is (5, 1, -2). The side axis is -z, so x
    // becomes 2, y stays 1, and the 5 units along +x become the depth.
    for (const Case& c : cases) {
        const FcVector q = p.transform.TransformPoint(c.world);
        EXPECT_NEAR(q.x, c.projector.x, 1e-5f);
        EXPECT_NEAR(q.y, c.projector.y, 1e-5f);
        EXPECT_NEAR(q.z, c.projector.z, 1e-5f);
    }
    // This is far over far minus near, 11 / 10 = 1.1. The offset of -q cancels it at the near
    // distance: 1.1 * 1 - 1.1 = 0.
    const float q = 11.0f / 10.0f;
    const float expected[16] = {0.5f, 0, 0, 0, 0, -1.0f, 0, 0, 0, 0, q, 0, 0, 0, -q, 1};
    // The two scales are 2 / 4 = 0.5 for the width and 2 / 2 = 1 for the height, the latter
    // negated.
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(p.projection[i], expected[i]) << i;
    }
    // The edges of the projected area map onto -1 and 1, y turned over.
    EXPECT_FLOAT_EQ(2.0f * p.projection[0], 1.0f);
    EXPECT_FLOAT_EQ(1.0f * p.projection[5], -1.0f);
    EXPECT_EQ(p.near, 1.0f);
    EXPECT_EQ(p.far, 11.0f);
    EXPECT_EQ(p.width, 4.0f);
    EXPECT_EQ(p.aspect, 2.0f);
    EXPECT_EQ(p.position, (FcVector{10, 0, 0}));
    // 121 is the far distance 11 squared; the result is the root of 968, about 31.1.
    EXPECT_FLOAT_EQ(p.radius, std::sqrt(2.0f * 121.0f * 4.0f));
}

TEST(FsProjector, IsBoxOutsideAgainstTheNearPlaneAndTheSides)
{
    FsProjector p;
    // Along +z from the origin: projector space is world space. Half-width 2,
    // half-height 1, depth 1 to 11.
    FsProjector::Set(p, FcVector{0, 1, 0}, FcVector{0, 0, 1}, FcVector{0, 0, 0}, 4.0f, 2.0f, 1.0f, 11.0f);
    struct Case {
        const char* name;
        FcBoundingBox box;
        FcVector offset;
        bool outside;
    };
    // False also covers the doubtful cases: an invalid box, or one that crosses an edge, is not
    // reported as outside. Each box that is outside lies wholly beyond one limit, for instance x
    // from 2.5 to 3 against a half-width of 2.
    const Case cases[] = {
        {"invalid", FcBoundingBox{}, {}, false},
        {"across the near plane, inside the sides", Box(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 1.5f), {}, false},
        {"wholly before the near plane", Box(-0.5f, -0.5f, 0.1f, 0.5f, 0.5f, 0.9f), {}, true},
        {"wholly beyond the far plane", Box(-0.5f, -0.5f, 11.5f, 0.5f, 0.5f, 12.0f), {}, true},
        {"right of the area", Box(2.5f, -0.5f, 2, 3, 0.5f, 3), {}, true},
        {"left of the area", Box(-3, -0.5f, 2, -2.1f, 0.5f, 3), {}, true},
        {"above the area", Box(-0.5f, 1.2f, 2, 0.5f, 2, 3), {}, true},
        {"below the area", Box(-0.5f, -2, 2, 0.5f, -1.1f, 3), {}, true},
        {"straddling a side", Box(1.5f, -0.5f, 2, 2.5f, 0.5f, 3), {}, false},
        {"moved beside by its transform", Box(-0.5f, -0.5f, 2, 0.5f, 0.5f, 3), {5, 0, 0}, true},
        {"moved in by its transform", Box(4.5f, -0.5f, 2, 5.5f, 0.5f, 3), {-5, 0, 0}, false},
    };
    for (const Case& c : cases) {
        // The offset moves the box before the test: x from -0.5 to 0.5 moved by 5 becomes 4.5 to
        // 5.5 and is outside, while 4.5 to 5.5 moved by -5 comes back to -0.5 to 0.5.
        FcTransform placement;
        placement.translation = c.offset;
        EXPECT_EQ(FsProjector::IsBoxOutside(p, c.box, placement), c.outside) << c.name;
    }
}

TEST(FsLensFlare, ACopyOwnsItsKeys)
{
    FsLensFlare flare;
    flare.intensity.AddKeyframe(0.0f, 1.0f);
    flare.intensity.AddKeyframe(1.0f, 2.0f);
    flare.argb = 0x80FF0000u;
    flare.options = FsLensFlare::kCentre;
    FsLensFlare copy = flare;
    // Changing a key and then adding one tests both ways of sharing: with common storage the
    // original would show the value 9 or a third key.
    copy.intensity.keyframes[1].value = 9.0f;
    copy.intensity.AddKeyframe(2.0f, 3.0f);
    EXPECT_EQ(flare.intensity.keyframes.count, 2u);
    EXPECT_EQ(flare.intensity.keyframes[1].value, 2.0f);
    EXPECT_EQ(copy.argb, flare.argb);
    // Assignment to an existing flare is a separate path from copy construction, so it gets its
    // own check.
    FsLensFlare assigned;
    assigned = flare;
    assigned.intensity.keyframes[0].value = 5.0f;
    EXPECT_EQ(flare.intensity.keyframes[0].value, 1.0f);
}

TEST(RenderRecords, SerialisersGiveBackWhatTheyWrote)
{
    FsLight light;
    light.type = 2;
    // The three channels differ, so a green value swapped with another channel would show up in
    // the comparison below.
    light.colour = FcColour{0.5f, 0.25f, 1.0f};
    light.position = FcVector{1, 2, 3};
    light.direction = FcVector{0, -1, 0};
    light.range = 40.0f;
    const FsLight lightBack = RoundTrip(light, FsLight{});
    EXPECT_EQ(lightBack.type, 2);
    EXPECT_EQ(lightBack.colour.g, 0.25f);
    EXPECT_EQ(lightBack.position, light.position);
    EXPECT_EQ(lightBack.direction, light.direction);
    EXPECT_EQ(lightBack.range, 40.0f);

    FsLensFlare flare;
    flare.intensity.AddKeyframe(0.0f, 1.0f);
    flare.intensity.AddKeyframe(2.0f, 0.5f);
    flare.nominal_distance = 300.0f;
    flare.options = 3;
    // Above 127, so going through a signed byte would not give the same value back.
    flare.streak_intensity = 200;
    // Set to something other than 0, so that the 0 found after the read shows the field was left
    // out of the archive.
    flare.runtime = 7;
    flare.argb = 0x11223344u;
    flare.position = FcVector{4, 5, 6};
    const FsLensFlare flareBack = RoundTrip(flare, FsLensFlare{});
    ASSERT_EQ(flareBack.intensity.keyframes.count, 2u);
    EXPECT_EQ(flareBack.intensity.keyframes[1].value, 0.5f);
    EXPECT_EQ(flareBack.nominal_distance, 300.0f);
    EXPECT_EQ(flareBack.options, 3u);
    EXPECT_EQ(flareBack.streak_intensity, 200u);
    EXPECT_EQ(flareBack.runtime, 0u); // not stored
    EXPECT_EQ(flareBack.argb, 0x11223344u);
    EXPECT_EQ(flareBack.position, flare.position);

    FcTriangle triangle;
    triangle.transform.translation = FcVector{7, 8, 9};
    triangle.transform.scaling = FcVector{2, 2, 2};
    const FcTriangle triangleBack = RoundTrip(triangle, FcTriangle{});
    EXPECT_EQ(triangleBack.transform, triangle.transform);
    // GetTransform points into the triangle itself, so after the copying in RoundTrip it must lead
    // to the new object's transform and not to the source's.
    EXPECT_EQ(triangleBack.GetTransform(), &triangleBack.transform);
    EXPECT_EQ(triangleBack.GetGlow(), 0.0f);
    EXPECT_EQ(triangleBack.GetOpacity(), 1.0f);
}

TEST(RenderRecords, TextureSlotFlagsFollowTheStoredModes)
{
    struct Case {
        u32 flags;
        u32 back;
    };
    const Case cases[] = {{0, 0}, {FsTexture::kClampU, FsTexture::kClampU}, {FsTexture::kClampV, FsTexture::kClampV},
                          {FsTexture::kFilterOff, FsTexture::kFilterOff}, {7, 7}};
    for (const Case& c : cases) {
        FsTexture slot;
        slot.flags = c.flags;
        FsTexture start;
        // Flags lie between 0 and 7, so the subtraction flips all three bits: 0 is read over 7,
        // and 7 over 0. A read that just set bits, or just cleared them, would fail one of these.
        start.flags = 7 - c.flags; // every bit is rewritten by the read
        const FsTexture back = RoundTrip(slot, std::move(start));
        EXPECT_EQ(back.flags, c.back) << c.flags;
        // A slot written without an image must also read back without one.
        EXPECT_EQ(back.GetImage(), nullptr);
    }
}
