// Emitter items far from the origin: their particles and bounds are in world
// space, so a culling render list keeps the ones in front of the camera and
// drops the ones behind it, wherever their nodes stand.
#include "tests/graphics/ParticleTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiParticleRenderable.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "scene/items/FcParticleEmitterItem.h"
#include "scene/nodes/FsSceneUpdateContext.h"
#include "services/device/TcDeviceHolder.h"

namespace {

class ParticleEmitterCulling : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        m_saved = FcCameraState::Global;
        ASSERT_TRUE(m_device.Create("FGraphicsDeviceXbox"));
        SetApplicationGraphicsDevice(m_device.Get());
        m_list.reset(CastObject<fcRenderListXbox>(m_device->CreateRenderList()));
        ASSERT_NE(m_list, nullptr);
        m_list->Init(4, 16);
    }
    void TearDown() override
    {
        m_list.reset();
        SetApplicationGraphicsDevice(nullptr);
        FcCameraState::Global = m_saved;
        ParticleTest::TearDown();
    }

    TcDeviceHolder<FiGraphicsDevice> m_device;
    tOwned<fcRenderListXbox> m_list;
    FcCameraState m_saved;
};

FsSceneUpdateContext Step(float dt)
{
    FsSceneUpdateContext context;
    context.time_step = dt;
    return context;
}

} // namespace

TEST_F(ParticleEmitterCulling, EmittersAwayFromTheOriginAreCulledWhereTheyAre)
{
    tSettingsFiles files("particle-emitter-culling");
    tOwned<FsEmitterSettings> stored(MakeEmitterSettings(2.0f, 20.0f));
    files.WriteBinary("particles/slow.fab", stored.get());
    files.Mount();

    struct Case {
        const char* name;
        FcVector emitter;
        FcVector eye;
        FcVector target;
        bool drawn;
    } cases[] = {
        // Moved again by its own place, the box would stand at x = 2000,
        // far off to the side of this view.
        {"ahead, along z", {1000, 0, 0}, {1000, 0, -20}, {1000, 0, 0}, true},
        {"behind, along z", {1000, 0, 0}, {1000, 0, 20}, {1000, 0, 40}, false},
        {"ahead, along x", {1000, 0, 0}, {900, 0, 0}, {1000, 0, 0}, true},
        {"behind, along x", {1000, 0, 0}, {1100, 0, 0}, {1200, 0, 0}, false},
        {"ahead, off every axis", {1000, 300, -700}, {990, 300, -700}, {1000, 300, -700}, true},
        {"at the origin", {0, 0, 0}, {0, 0, -20}, {0, 0, 0}, true},
        {"behind at the origin", {0, 0, 0}, {0, 0, 20}, {0, 0, 40}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FcSceneNode* root = MakeNode(nullptr, c.emitter);
        FcParticleEmitterItem* item = FcParticleEmitterItem::Create();
        item->settings_file = "particles/slow.fab";
        item->appearance_type = FiParticleEmitterItem::kBillboard;
        FiSceneNode::AddItem(root, item);
        item->PostLoad();
        ASSERT_NE(item->GetRenderable(), nullptr);
        root->Update(Step(0.1f));
        ASSERT_GT(item->GetEmitter()->live_count, 0u);
        // The particles stand around the node, in world space.
        const FcBoundingBox& box = item->GetEmitter()->bounds;
        EXPECT_LE(box.xmin, c.emitter.x + 1.0f);
        EXPECT_GE(box.xmax, c.emitter.x - 1.0f);

        FsCameraFrame frame;
        ASSERT_TRUE(FsCameraFrame::LookAt(frame, FcVector{0, 1, 0}, c.eye, c.target, 1.2f));
        m_list->BeginFrame();
        m_list->SetCamera(frame);
        m_list->SetViewport(FsViewport{});
        ASSERT_TRUE(m_list->IsCullingEnabled());
        root->Submit(m_list.get());
        EXPECT_EQ(m_list->GetInstanceCount(), c.drawn ? 1u : 0u);
        if (c.drawn && m_list->GetInstanceCount() == 1u) {
            EXPECT_EQ(m_list->GetInstance(0).renderable, item->GetRenderable());
        }
        root->Destroy();
    }
}
