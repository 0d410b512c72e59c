// The camera item base: the glance turn, the type name that is also the
// object name, and what a camera that overrides nothing answers.
#include "cameras/items/qcChaseCam.h"
#include "cameras/items/qiCameraItem.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectRow(const FcVector& actual, const FcVector& expected, const char* what, float g)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what << " at g = " << g;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what << " at g = " << g;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what << " at g = " << g;
}

} // namespace

TEST(ApplyGlance, TurnsAboutUpAndRollsUpToTenDegreesSideways)
{
    // From the identity: the turn about up by g half turns, then the tilt
    // about the forward axis the matrix had on entry (the blade's), -10
    // degrees at g = 0.5 and +10 at g = -0.5; none at a half turn.
    const float c10 = std::cos(0.17453294f);
    const float s10 = std::sin(0.17453294f);
    const struct Case {
        float g;
        FcVector forward;
        FcVector up;
    } cases[] = {
        {0.0f, {0, 0, 1}, {0, 1, 0}},
        {0.5f, {c10, -s10, 0}, {s10, c10, 0}},
        {-0.5f, {-c10, -s10, 0}, {-s10, c10, 0}},
        {1.0f, {0, 0, -1}, {0, 1, 0}},
        {-1.0f, {0, 0, -1}, {0, 1, 0}},
        // At a quarter of the way to the side the tilt is half of its most.
        {0.25f, {0.70710678f * std::cos(0.08726647f), -0.70710678f * std::sin(0.08726647f), 0.70710678f},
         {std::sin(0.08726647f), std::cos(0.08726647f), 0}},
    };
    for (const Case& c : cases) {
        FcMatrix3x3 m;
        ApplyGlance(m, c.g);
        ExpectRow(m.Row(2), c.forward, "forward", c.g);
        ExpectRow(m.Row(1), c.up, "up", c.g);
    }
}

TEST(ApplyGlance, ZeroLeavesAnyRotationExactlyUnchanged)
{
    FcMatrix3x3 m;
    m.SetFromAngles(0.3f, -0.2f, 0.1f);
    const FcMatrix3x3 before = m;
    ApplyGlance(m, 0.0f);
    EXPECT_EQ(m, before);
}

TEST(ApplyGlance, WorksInTheAxesOfTheMatrixItTurns)
{
    // A frame yawed by a quarter turn: a glance of 1 still turns about its
    // own up row and leaves that row where it was.
    FcMatrix3x3 m;
    m.SetFromAngles(1.5707964f, 0.0f, 0.0f);
    const FcVector up = m.Row(1);
    const FcVector forward = m.Row(2);
    ApplyGlance(m, 1.0f);
    ExpectRow(m.Row(1), up, "up", 1.0f);
    ExpectRow(m.Row(2), -forward, "forward", 1.0f);
}

TEST(CameraItem, SetNameChangesTheNameAndTheType)
{
    qcChaseCam* camera = qcChaseCam::Create();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetName(), FcString("CAM_Chase"));
    camera->SetName(FcString("CAM_Head"));
    EXPECT_EQ(camera->GetName(), FcString("CAM_Head"));
    EXPECT_EQ(camera->type, FcString("CAM_Head"));
    camera->SetName(FcString("CAM_Chase"));
    EXPECT_EQ(camera->type, FcString("CAM_Chase"));
    EXPECT_EQ(camera->GetName(), FcString("CAM_Chase"));
    camera->Destroy();
}

TEST(CameraItem, TheBaseAnswersNoLengthAndUsableForAnyTargetIncludingNull)
{
    // The chase camera overrides neither: it answers as the base does.
    qcChaseCam* camera = qcChaseCam::Create();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetLength(), 0.0f);
    EXPECT_TRUE(camera->IsUsableFor(nullptr));
    EXPECT_TRUE(camera->IsA(qiCameraItem::GetStaticClass()));
    EXPECT_EQ(qiCameraItem::GetStaticClass()->CreateInstance(FcString("CAM_X")), nullptr);
    camera->Destroy();
}
