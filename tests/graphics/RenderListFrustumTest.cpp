#include "graphics/camera/FcCameraState.h"
#include "graphics/xbox/renderables/FcTriangle.h"
#include "graphics/xbox/renderlist/fcCustomRenderableXbox.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"

#include <gtest/gtest.h>

#include <cmath>

// What the view keeps of a one-metre box placed just inside or just outside
// each side of the view: the camera at the origin looks along +z (near 0.1,
// far 1000, aspect 4:3). The box leaves the view only when all its corners
// lie beyond one plane, so "just inside" puts one corner 5 cm inside.
namespace {

constexpr float kHalf = 0.5f;
constexpr float kStep = 0.05f;
constexpr float kDepth = 20.0f;

class RenderListFrustum : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = FcCameraState::Global;
        m_list = fcRenderListXbox::Create();
        ASSERT_NE(m_list, nullptr);
        m_list->Init(4, 16);
        m_list->BeginFrame();
        ASSERT_TRUE(FsCameraFrame::LookAt(m_frame, FcVector{0, 1, 0}, FcVector{0, 0, 0}, FcVector{0, 0, 1}, 1.5f));
        m_list->SetCamera(m_frame);
        m_list->SetViewport(FsViewport{});
    }
    void TearDown() override
    {
        m_list->Destroy();
        FcCameraState::Global = m_saved;
    }

    // The places of the table: a name, the box's centre, kept or not.
    struct tCase {
        const char* name;
        FcVector centre;
        bool kept;
    };
    std::vector<tCase> Cases() const
    {
        const float sx = m_frame.tan_half_fov;
        const float sy = sx / FsViewport{}.aspect;
        // The nearest corner to a side plane is the box's inner edge at its
        // far face: the plane there lies at slope * (depth + half).
        const float edgeX = sx * (kDepth + kHalf) + kHalf;
        const float edgeY = sy * (kDepth + kHalf) + kHalf;
        const float nearPlane = FsViewport{}.near;
        const float farPlane = FsViewport{}.far;
        return {
            {"centre", {0, 0, kDepth}, true},
            {"right inside", {edgeX - kStep, 0, kDepth}, true},
            {"right outside", {edgeX + kStep, 0, kDepth}, false},
            {"left inside", {-edgeX + kStep, 0, kDepth}, true},
            {"left outside", {-edgeX - kStep, 0, kDepth}, false},
            {"top inside", {0, edgeY - kStep, kDepth}, true},
            {"top outside", {0, edgeY + kStep, kDepth}, false},
            {"bottom inside", {0, -edgeY + kStep, kDepth}, true},
            {"bottom outside", {0, -edgeY - kStep, kDepth}, false},
            {"near inside", {0, 0, nearPlane - kHalf + kStep}, true},
            {"near outside", {0, 0, nearPlane - kHalf - kStep}, false},
            {"far inside", {0, 0, farPlane + kHalf - kStep}, true},
            {"far outside", {0, 0, farPlane + kHalf + kStep}, false},
            {"behind", {0, 0, -kDepth}, false},
            {"behind and wide", {edgeX, edgeY, -kDepth}, false},
            // Round the camera: it is on screen whatever the planes say.
            {"around the camera", {0, 0, 0}, true},
        };
    }

    // A fresh frame of the list with renderable submitted at centre.
    void SubmitAt(FiRenderable* renderable, const FcVector& centre)
    {
        m_list->BeginFrame();
        m_list->SetCamera(m_frame);
        m_list->SetViewport(FsViewport{});
        FcTriangle place;
        place.transform.translation = centre;
        m_list->SubmitModel(renderable, &place);
    }

    fcRenderListXbox* m_list = nullptr;
    FsCameraFrame m_frame;
    FcCameraState m_saved;
};

FcBoundingBox UnitBox()
{
    FcBoundingBox box;
    box.Set(-kHalf, -kHalf, -kHalf, kHalf, kHalf, kHalf);
    return box;
}

} // namespace

TEST_F(RenderListFrustum, WholeRenderablesAreKeptExactlyWhileACornerIsInside)
{
    fcCustomRenderableXbox* custom = fcCustomRenderableXbox::Create();
    ASSERT_NE(custom, nullptr);
    custom->SetBoundingBox(UnitBox());
    for (const tCase& c : Cases()) {
        SubmitAt(custom, c.centre);
        EXPECT_EQ(m_list->GetInstanceCount(), c.kept ? 1u : 0u) << c.name;
    }
    custom->Destroy();
}

TEST_F(RenderListFrustum, ModelsOfSurfacesAreCulledByTheirSphereThenEachSurfaceBox)
{
    // Two surfaces of one model: the unit box at the model's origin and the
    // same box 40 m to its right, which a view of the first alone leaves out.
    fcModelXbox* model = fcModelXbox::Create();
    ASSERT_NE(model, nullptr);
    fcSurfaceXbox* here = fcSurfaceXbox::Create();
    fcSurfaceXbox* aside = fcSurfaceXbox::Create();
    ASSERT_NE(here, nullptr);
    ASSERT_NE(aside, nullptr);
    here->bounding_box = UnitBox();
    aside->bounding_box.Set(40 - kHalf, -kHalf, -kHalf, 40 + kHalf, kHalf, kHalf);
    ASSERT_TRUE(model->AddSurface(here));
    ASSERT_TRUE(model->AddSurface(aside));
    model->bounding_box.Set(-kHalf, -kHalf, -kHalf, 40 + kHalf, kHalf, kHalf);
    // The sphere round both boxes, about the origin as the test takes it.
    model->radius = 40.0f + 2.0f * kHalf;

    for (const tCase& c : Cases()) {
        SubmitAt(model, c.centre);
        u32 herePicked = 0;
        for (u32 i = 0; i < m_list->GetInstanceCount(); ++i) {
            herePicked += m_list->GetInstance(i).renderable == here ? 1u : 0u;
        }
        EXPECT_EQ(herePicked, c.kept ? 1u : 0u) << c.name;
    }

    // Straight ahead at 20 m the second box lies far right of the view.
    m_list->BeginFrame();
    m_list->SetCamera(m_frame);
    m_list->SetViewport(FsViewport{});
    FcTriangle ahead;
    ahead.transform.translation = FcVector{0, 0, kDepth};
    m_list->SubmitModel(model, &ahead);
    ASSERT_EQ(m_list->GetInstanceCount(), 1u);
    EXPECT_EQ(m_list->GetInstance(0).renderable, here);
    model->Destroy();
}
