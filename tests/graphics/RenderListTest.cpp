/*
 * Exercises a render list through the frame cycle: what it accepts, when it is full, what it culls
 * and what outlives a frame. Every test starts inside a frame with a camera at the origin and a
 * viewport already set. A test that needs a different camera, or none, therefore calls BeginFrame
 * first. BeginFrame empties the frame's own records and turns culling on again, while static
 * flares and instances stay until Reset.
 */
#include "graphics/camera/FcCameraState.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiModel.h"
#include "graphics/xbox/renderables/FcTriangle.h"
#include "graphics/xbox/renderlist/fcCustomRenderableXbox.h"
#include "graphics/xbox/particles/fcParticleBillboardRenderableXbox.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"

#include <gtest/gtest.h>

namespace {

// A model that only counts its references.
class tcCountedModel : public FiModel {
    FC_DECLARE_CLASS(tcCountedModel);

public:
    float GetRadius() override { return 1.0f; }
    const FcBoundingBox& GetBoundingBox() override { return box; }
    void Render(FiRenderContext*) override {}
    void GetSurfaces(FsSurfaceListView& view) override { view = FsSurfaceListView{}; }
    // Counting here instead of destroying keeps the model alive after its last reference goes, so
    // the test can still read the counter and has to call Destroy itself.
    void OnUnreferenced() override { ++unreferenced; }
    FcBoundingBox box;
    int unreferenced = 0;
};
FC_DEFINE_CLASS(tcCountedModel, FiModel, GetGraphicsModule) {}

class RenderList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global camera state outlives the fixture, so it is saved before the list is touched;
        // without the restore in TearDown a camera set here could leak into later tests.
        m_saved = FcCameraState::Global;
        m_list = fcRenderListXbox::Create();
        ASSERT_NE(m_list, nullptr);
        // NullModelsAreIgnoredAndAFullListDrops depends on this small size: it submits six models
        // and expects four to be kept.
        m_list->Init(4, 4);
        // Has to come before SetCamera and SetViewport, because a new frame forgets both.
        m_list->BeginFrame();
        // At the origin looking along +z.
        ASSERT_TRUE(FsCameraFrame::LookAt(m_frame, FcVector{0, 1, 0}, FcVector{0, 0, 0}, FcVector{0, 0, 1}, 1.5f));
        m_list->SetCamera(m_frame);
        m_list->SetViewport(FsViewport{});
    }
    void TearDown() override
    {
        m_list->Destroy();
        FcCameraState::Global = m_saved;
    }
    // The triangle serves as the context of a submission, and its translation decides where the
    // model's box lands for culling.
    static FcTriangle At(float x, float y, float z)
    {
        FcTriangle t;
        t.transform.translation = FcVector{x, y, z};
        return t;
    }

    fcRenderListXbox* m_list = nullptr;
    FsCameraFrame m_frame;
    FcCameraState m_saved;
};

} // namespace

TEST_F(RenderList, KeepsThirtyTwoLightsAFrame)
{
    FsLight light;
    for (int i = 0; i < 33; ++i) {
        light.range = static_cast<float>(i);
        m_list->AddLight(light);
    }
    EXPECT_EQ(m_list->GetLightCount(), 32u);
    // Slot 31 holds the 32nd light, whose range is 31. Had the surplus light with range 32
    // replaced the last one, this would read 32.
    EXPECT_EQ(m_list->GetLight(31).range, 31.0f);
    m_list->BeginFrame();
    EXPECT_EQ(m_list->GetLightCount(), 0u);
    for (int i = 0; i < 32; ++i) {
        m_list->AddLight(light);
    }
    EXPECT_EQ(m_list->GetLightCount(), 32u);
}

TEST_F(RenderList, KeepsFiveHundredAndTwelveFlaresAFrame)
{
    FsLensFlare flare;
    // The same flare takes a new place with each call, so duplicates are not merged; after 512
    // calls the remaining 88 add nothing.
    for (int i = 0; i < 600; ++i) {
        m_list->AddFlare(&flare);
    }
    EXPECT_EQ(m_list->GetFlareCount(), 512u);
    // Static flares are counted apart, so this one goes in although the frame's list is full.
    m_list->AddStaticFlare(flare);
    m_list->BeginFrame();
    EXPECT_EQ(m_list->GetFlareCount(), 0u);
    EXPECT_EQ(m_list->GetStaticFlareCount(), 1u);
    m_list->Reset();
    EXPECT_EQ(m_list->GetStaticFlareCount(), 0u);
}

TEST_F(RenderList, TheFirstCameraOfAFrameStays)
{
    FsCameraFrame other;
    ASSERT_TRUE(FsCameraFrame::LookAt(other, FcVector{0, 1, 0}, FcVector{5, 0, 0}, FcVector{5, 0, 9}, 1.0f));
    // The fixture has already set this frame's camera, so this call must change neither the list's
    // camera nor the global state.
    m_list->SetCamera(other);
    EXPECT_EQ(m_list->GetCamera().position, (FcVector{0, 0, 0}));
    EXPECT_EQ(FcCameraState::Global.frame.position, (FcVector{0, 0, 0}));
    FsViewport small;
    small.width = 100;
    m_list->SetViewport(small);
    EXPECT_EQ(m_list->GetViewport().width, 640);
    m_list->BeginFrame();
    m_list->SetCamera(other);
    EXPECT_EQ(m_list->GetCamera().position, (FcVector{5, 0, 0}));
}

TEST_F(RenderList, ProjectorsBehindTheCameraAreNotAdded)
{
    FsProjector ahead;
    // The small z keeps the direction from being parallel to the up vector, which would leave no
    // side axis to work out.
    FsProjector::Set(ahead, FcVector{0, 1, 0}, FcVector{0, -1, 0.001f}, FcVector{0, 10, 20}, 2, 2, 1, 2);
    FsProjector behind = ahead;
    // The transform built by Set stays as it was, so the differing results below come from the
    // position alone.
    behind.position = FcVector{0, 0, -50};
    m_list->AddProjector(behind);
    EXPECT_EQ(m_list->GetProjectorCount(), 0u);
    m_list->AddProjector(ahead);
    EXPECT_EQ(m_list->GetProjectorCount(), 1u);
}

TEST_F(RenderList, SubmissionsAreCulledUnlessCullingIsOff)
{
    fcCustomRenderableXbox* custom = fcCustomRenderableXbox::Create();
    ASSERT_NE(custom, nullptr);
    custom->SetBoundingBox([] {
        FcBoundingBox b;
        b.Set(-1, -1, -1, 1, 1, 1);
        return b;
    }());
    // With a box reaching one unit from the model's origin, these placements cover z from 9 to 11
    // and from -11 to -9; the second is wholly behind the camera.
    FcTriangle ahead = At(0, 0, 10);
    FcTriangle behind = At(0, 0, -10);
    m_list->SubmitModel(custom, &ahead);
    m_list->SubmitModel(custom, &behind);
    EXPECT_EQ(m_list->GetInstanceCount(), 1u);
    // The list keeps the caller's pointer, so a context must live as long as its instance is in
    // use.
    EXPECT_EQ(m_list->GetInstance(0).context, &ahead);
    m_list->DisableCulling();
    m_list->SubmitModel(custom, &behind);
    EXPECT_EQ(m_list->GetInstanceCount(), 2u);
    m_list->BeginFrame();
    EXPECT_TRUE(m_list->IsCullingEnabled());
    EXPECT_EQ(m_list->GetInstanceCount(), 0u);
    // Without a camera this frame nothing can be culled.
    m_list->SubmitModel(custom, &behind);
    EXPECT_EQ(m_list->GetInstanceCount(), 1u);
    m_list->BeginFrame();
    m_list->SetCamera(m_frame);
    // Only with both the camera and the viewport can the list cull.
    m_list->SubmitModel(custom, &behind);
    EXPECT_EQ(m_list->GetInstanceCount(), 1u);
    m_list->SetViewport(FsViewport{});
    m_list->BeginFrame();
    m_list->SetCamera(m_frame);
    m_list->SetViewport(FsViewport{});

    // Particles go by their box, which follows the emitter.
    fcParticleBillboardRenderableXbox* particles = fcParticleBillboardRenderableXbox::Create();
    ASSERT_NE(particles, nullptr);
    particles->bounds.Set(-1, -1, 19, 1, 1, 21);
    // An emitter at the origin leaves the bounds where they are: z from 19 to 21 is kept, z from
    // -21 to -19 is culled, and the count stays at 1.
    FcTriangle origin = At(0, 0, 0);
    m_list->SubmitModel(particles, &origin);
    particles->bounds.Set(-1, -1, -21, 1, 1, -19);
    m_list->SubmitModel(particles, &origin);
    EXPECT_EQ(m_list->GetInstanceCount(), 1u);
    particles->Destroy();
    custom->Destroy();
}

TEST_F(RenderList, NullModelsAreIgnoredAndAFullListDrops)
{
    FcTriangle ahead = At(0, 0, 10);
    m_list->SubmitModel(nullptr, &ahead);
    m_list->DisableCulling();
    // Null is tried with culling on and then off, since ignoring it must not depend on the culling
    // test.
    m_list->SubmitModel(nullptr, nullptr);
    EXPECT_EQ(m_list->GetInstanceCount(), 0u);
    fcCustomRenderableXbox* custom = fcCustomRenderableXbox::Create();
    for (int i = 0; i < 6; ++i) {
        m_list->SubmitModel(custom, &ahead);
    }
    EXPECT_EQ(m_list->GetInstanceCount(), 4u);
    custom->Destroy();
}

TEST_F(RenderList, StaticInstancesHoldTheirModels)
{
    tcCountedModel* model = tcCountedModel::Create();
    ASSERT_NE(model, nullptr);
    FcTriangle place = At(1, 2, 3);
    m_list->AddStaticInstance(model, &place, FcVector{1, 2, 3}, 2.0f);
    m_list->AddStaticInstance(nullptr, &place, FcVector{}, 1.0f);
    EXPECT_EQ(m_list->GetStaticInstanceCount(), 1u);
    // This reference is the list's own. It outlasts BeginFrame and is given up by Reset, which
    // brings the count to zero and calls OnUnreferenced once.
    EXPECT_EQ(model->GetReferenceCount(), 1);
    m_list->BeginFrame();
    EXPECT_EQ(m_list->GetStaticInstanceCount(), 1u);
    m_list->Reset();
    EXPECT_EQ(m_list->GetStaticInstanceCount(), 0u);
    EXPECT_EQ(model->GetReferenceCount(), 0);
    EXPECT_EQ(model->unreferenced, 1);
    EXPECT_EQ(FcCameraState::Global.world_transform, FcTransform{});
    model->Destroy();
}
