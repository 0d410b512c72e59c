// Emitter and field items: what PostLoad makes, the appearance types, the
// update and submission, controlled emitters, emitters and renderables
// stored in a file, copies, and scenes of them loaded from files.
#include "tests/graphics/ParticleTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/maths/FcMatrix3x3.h"
#include "core/text/CrcOfName.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiParticleRenderable.h"
#include "graphics/particles/FcParticleField.h"
#include "graphics/particles/FsBillboardSettings.h"
#include "graphics/particles/FsFieldSettings.h"
#include "graphics/textures/FcTextureMatrix.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/items/FcParticleEmitterItem.h"
#include "scene/items/FcParticleFieldItem.h"
#include "scene/items/FiEmitterController.h"
#include "scene/nodes/FcVelocityNode.h"
#include "scene/nodes/SceneFiles.h"
#include "services/device/TcDeviceHolder.h"

#include <string>

namespace {

// The console device as the application's graphics device, a render list of
// it that culls nothing, and the live counts of what the items make, which
// each test must leave as it found them.
class ParticleItemTest : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        ASSERT_TRUE(m_device.Create("FGraphicsDeviceXbox"));
        SetApplicationGraphicsDevice(m_device.Get());
        m_list.reset(CastObject<fcRenderListXbox>(m_device->CreateRenderList()));
        ASSERT_NE(m_list, nullptr);
        m_list->Init(4, 16);
        m_list->DisableCulling();
        m_before = Counts();
    }
    void TearDown() override
    {
        m_list.reset();
        SetApplicationGraphicsDevice(nullptr);
        EXPECT_EQ(Counts(), m_before) << "emitters, settings, renderables or atlases left alive";
        ParticleTest::TearDown();
    }

    static std::vector<u32> Counts()
    {
        std::vector<u32> counts;
        for (FiClass* c : {FcEmitter::GetStaticClass(), FsEmitterSettings::GetStaticClass(),
                           FiParticleRenderable::GetStaticClass(), FsBillboardSettings::GetStaticClass(),
                           FcTextureMatrix::GetStaticClass(), FsFieldSettings::GetStaticClass(),
                           FcParticleEmitterItem::GetStaticClass()}) {
            counts.push_back(c->GetLiveInstances());
        }
        return counts;
    }

    // An emitter item of the class attached to node, post-loaded.
    template <typename Item>
    Item* AttachEmitter(FiSceneNode* node, s32 appearance, const char* settingsFile = "particles/none.fab",
                        const char* tag = "")
    {
        Item* item = Item::Create();
        item->appearance_type = appearance;
        item->settings_file = settingsFile;
        item->group_tag = tag;
        FiSceneNode::AddItem(node, item);
        item->PostLoad();
        return item;
    }

    u32 Submitted(FiSceneNode* root)
    {
        m_list->BeginFrame();
        root->Submit(m_list.get());
        return m_list->GetInstanceCount();
    }

    TcDeviceHolder<FiGraphicsDevice> m_device;
    tOwned<fcRenderListXbox> m_list;
    std::vector<u32> m_before;
};

// A controller whose answers the test sets.
class tController : public FiEmitterController {
public:
    bool IsActive(u32 crc, FcControlledParticleEmitterItem* item) override
    {
        asked_crc = crc;
        asked_item = item;
        return active;
    }
    const FcVector* GetLocalOffset(u32) override { return &local; }
    const FcVector* GetWorldOffset(u32) override { return &world; }
    const FcMatrix3x3* GetEmissionFrame(u32) override { return &frame; }

    bool active = true;
    FcVector local;
    FcVector world;
    FcMatrix3x3 frame;
    u32 asked_crc = 0;
    FcControlledParticleEmitterItem* asked_item = nullptr;
};

FsSceneUpdateContext Frame(float dt)
{
    FsSceneUpdateContext context;
    context.time_step = dt;
    return context;
}

} // namespace

TEST_F(ParticleItemTest, TheDefaultAppearanceEmitsAndNeverDraws)
{
    FcSceneNode* root = MakeNode(nullptr, {0, 5, 0});
    FcParticleEmitterItem* item = AttachEmitter<FcParticleEmitterItem>(root, -1);
    ASSERT_NE(item->GetEmitter(), nullptr);
    EXPECT_EQ(item->GetRenderable(), nullptr);
    EXPECT_EQ(item->GetEmitter()->buffer_size, 53u) << "default settings";
    const u32 live[] = {2, 5, 7, 10, 12};
    for (u32 expected : live) {
        root->Update(Frame(0.05f));
        EXPECT_EQ(item->GetEmitter()->live_count, expected);
        EXPECT_EQ(Submitted(root), 0u);
    }
    EXPECT_EQ(item->GetEmitter()->current_transform.translation, (FcVector{0, 5, 0}));
    root->Destroy();
}

TEST_F(ParticleItemTest, AppearanceTypes)
{
    struct Case {
        s32 type;
        const char* renderable; // empty: none
    } cases[] = {
        {0, "fcParticleBillboardRenderableXbox"},
        {1, ""},
        {2, "fcStreakRenderableXbox"},
        {3, "fcParticleTrailRenderableXbox"},
        {4, "fcParticleCornflakeRenderableXbox"},
        {5, "fcParticleFlatTrailRenderableXbox"},
        {6, ""},
        {-1, ""},
    };
    for (const Case& c : cases) {
        FcSceneNode* root = MakeNode(nullptr);
        FcParticleEmitterItem* item = AttachEmitter<FcParticleEmitterItem>(root, c.type);
        FiParticleRenderable* renderable = item->GetRenderable();
        EXPECT_STREQ(renderable != nullptr ? renderable->GetClass()->GetName().GetChars() : "", c.renderable)
            << c.type;
        if (renderable != nullptr) {
            EXPECT_EQ(renderable->emitter, item->GetEmitter());
            EXPECT_NE(renderable->GetSettings(), nullptr);
        }
        root->Destroy();
    }

    // Without a graphics device the emitter runs and nothing draws.
    SetApplicationGraphicsDevice(nullptr);
    FcSceneNode* root = MakeNode(nullptr);
    FcParticleEmitterItem* item = AttachEmitter<FcParticleEmitterItem>(root, 0);
    EXPECT_EQ(item->GetRenderable(), nullptr);
    root->Update(Frame(0.1f));
    EXPECT_EQ(item->GetEmitter()->live_count, 5u);
    EXPECT_EQ(Submitted(root), 0u);
    root->Destroy();
}

TEST_F(ParticleItemTest, SubmittedWhileParticlesLiveWithTheEmittersBounds)
{
    tSettingsFiles files("particle-item-submit");
    tOwned<FsEmitterSettings> stored(MakeEmitterSettings(0.5f, 20.0f));
    files.WriteBinary("particles/short.fab", stored.get());
    tOwned<FsBillboardSettings> look(FsBillboardSettings::Create());
    look->alpha.Set(1, 0.5f, 0.25f, 0, 0, 1);
    files.WriteBinary("particles/look.fab", look.get());
    files.Mount();

    FcVelocityNode* root = FcVelocityNode::Create();
    root->velocity = {0, 0, 3};
    FcParticleEmitterItem* item = FcParticleEmitterItem::Create();
    item->settings_file = "particles/short.fab";
    item->appearance_type = FiParticleEmitterItem::kBillboard;
    item->appearance_file = "particles/look.fab";
    FiSceneNode::AddItem(root, item);
    item->PostLoad();
    FiParticleRenderable* renderable = item->GetRenderable();
    ASSERT_NE(renderable, nullptr);
    FsBillboardSettings* settings = CastObject<FsBillboardSettings>(renderable->GetSettings());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->alpha.value1, 0.5f) << "the appearance file's";
    EXPECT_EQ(settings->alpha.max_t, 0.5f) << "fitted to the emitter's age limit";
    EXPECT_EQ(Submitted(root), 0u) << "no live particle yet";

    root->Update(Frame(0.1f));
    EXPECT_EQ(item->GetEmitter()->current_velocity, (FcVector{0, 0, 3}));
    ASSERT_EQ(Submitted(root), 1u);
    EXPECT_EQ(m_list->GetInstance(0).renderable, renderable);
    EXPECT_EQ(m_list->GetInstance(0).context, static_cast<FiRenderContext*>(item));
    EXPECT_EQ(renderable->GetBoundingBox(), item->GetEmitter()->bounds);

    // Switched off, the particles age out and nothing is submitted.
    item->GetEmitter()->SetActive(false);
    root->Update(Frame(0.3f));
    root->Update(Frame(0.3f));
    EXPECT_EQ(item->GetEmitter()->live_count, 0u);
    EXPECT_EQ(Submitted(root), 0u);
    root->Destroy();
}

TEST_F(ParticleItemTest, ControlledEmitters)
{
    FcSceneNode* root = MakeNode(nullptr, {1, 0, 0});
    FcControlledParticleEmitterItem* item = FcControlledParticleEmitterItem::Create();
    item->settings_file = "particles/none.fab";
    item->control_tag = "exhaust";
    FiSceneNode::AddItem(root, item);
    item->PostLoad();
    FcEmitter* emitter = item->GetEmitter();
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(item->GetControlCrc(), 0u) << "the item never computes the CRC itself";

    // No controller: never moved, never stepped.
    root->GetTransform()->translation = {2, 0, 0};
    for (int i = 0; i < 3; ++i) {
        root->Update(Frame(0.1f));
    }
    EXPECT_EQ(emitter->live_count, 0u);
    EXPECT_EQ(emitter->current_transform.translation, (FcVector{1, 0, 0})) << "where it started";

    tController controller;
    controller.local = {0, 0, 0};
    controller.world = {0, 10, 0};
    controller.frame.SetRotationY(0.5f);
    item->SetController(&controller, CrcOfName(item->control_tag.GetChars()));
    root->Update(Frame(0.1f));
    EXPECT_EQ(controller.asked_crc, CrcOfName("exhaust"));
    EXPECT_EQ(controller.asked_item, item);
    EXPECT_EQ(emitter->world_offset, (FcVector{0, 10, 0}));
    EXPECT_EQ(emitter->emission_frame, controller.frame);
    EXPECT_EQ(emitter->live_count, 5u);
    ForEachLive(*emitter, [&](const FsParticle& p) { EXPECT_NEAR(p.position.y, 10.0f, 0.6f); });

    // Inactive: no births at once; active again somewhere else: no trail.
    controller.active = false;
    root->Update(Frame(0.1f));
    EXPECT_EQ(emitter->live_count, 5u);
    controller.active = true;
    controller.world = {};
    root->GetTransform()->translation = {50, 0, 0};
    root->Update(Frame(0.1f));
    u32 n = 0;
    ForEachLive(*emitter, [&](const FsParticle& p) {
        if (n++ >= 5) {
            EXPECT_NEAR(p.position.x, 50.0f, 0.6f) << "birth " << n;
        }
    });
    EXPECT_EQ(n, 10u);
    root->Destroy();
}

TEST_F(ParticleItemTest, AnUnattachedControlledBurstStaysWhereItWasMade)
{
    tSettingsFiles files("particle-item-burst");
    tOwned<FsEmitterSettings> burst(MakeEmitterSettings(0.0f, 0.0f, 10));
    files.WriteBinary("particles/burst.fab", burst.get());
    files.Mount();
    FcSceneNode* root = MakeNode(nullptr);
    FcControlledParticleEmitterItem* item =
        AttachEmitter<FcControlledParticleEmitterItem>(root, -1, "particles/burst.fab");
    ASSERT_EQ(item->GetEmitter()->live_count, 10u);
    const FcVector first = item->GetEmitter()->head->position;
    root->Update(Frame(1.0f));
    EXPECT_EQ(item->GetEmitter()->head->position, first);
    root->Destroy();
}

TEST_F(ParticleItemTest, AnItemLoadedBeforeItIsAttachedUsesTheIdentity)
{
    FcParticleEmitterItem* item = FcParticleEmitterItem::Create();
    item->PostLoad();
    ASSERT_NE(item->GetEmitter(), nullptr);
    EXPECT_EQ(item->GetEmitter()->current_transform, FcTransform{});
    item->Update(nullptr, 0.1f);
    EXPECT_EQ(item->GetEmitter()->live_count, 5u);
    item->Destroy();
}

TEST_F(ParticleItemTest, AStoredEmitterAndRenderableAreLinkedNotMade)
{
    struct Case {
        bool renderable;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        FcSceneNode* root = MakeNode(nullptr);
        FcParticleEmitterItem* item = FcParticleEmitterItem::Create();
        item->appearance_type = FiParticleEmitterItem::kBillboard;
        item->settings_file = "particles/never_read.fab";
        FiSceneNode::AddItem(root, item);
        item->p_emitter = FcEmitter::Create();
        item->p_emitter->p_settings = MakeEmitterSettings(2.0f, 10.0f);
        item->p_emitter->buffer_size = 21;
        if (c.renderable) {
            item->p_renderable = m_device->CreateBillboardRenderable();
        }
        const std::vector<u8> bytes = WriteBinaryBytes(root);
        root->Destroy();
        ASSERT_FALSE(bytes.empty());

        const u32 emitters = FcEmitter::GetStaticClass()->GetLiveInstances();
        FcString error;
        FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
        FiSceneNode* read = ReadSceneFile(&file, "stored.fab", error);
        ASSERT_NE(read, nullptr) << error.GetChars();
        EXPECT_EQ(FcEmitter::GetStaticClass()->GetLiveInstances(), emitters + 1) << "only the stored one";
        FcParticleEmitterItem* loaded = CastObject<FcParticleEmitterItem>(read->p_item);
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loaded->GetEmitter(), nullptr);
        EXPECT_EQ(loaded->GetEmitter()->p_settings->age_limit, 2.0f) << "the stored settings, not the file's";
        EXPECT_EQ(loaded->GetRenderable() != nullptr, c.renderable);
        if (c.renderable) {
            EXPECT_EQ(loaded->GetRenderable()->emitter, loaded->GetEmitter());
        }
        read->Update(Frame(0.5f));
        EXPECT_EQ(loaded->GetEmitter()->live_count, 5u);
        EXPECT_EQ(Submitted(read), c.renderable ? 1u : 0u);
        read->Destroy();
    }
}

TEST_F(ParticleItemTest, ScenesOfEmittersAndFieldsFromFiles)
{
    tSettingsFiles files("particle-item-scene");
    tOwned<FsFieldSettings> lift(FsFieldSettings::Create());
    lift->force = {0, 10, 0};
    files.WriteBinary("particles/lift.fab", lift.get());
    files.Mount();

    // A scene with an emitter and two fields of its group, as a file.
    FcSceneNode* root = MakeNode(nullptr);
    for (int i = 0; i < 2; ++i) {
        FcParticleFieldItem* field = FcParticleFieldItem::Create();
        field->group_tag = "scene-lift";
        field->settings_file = "particles/lift.fab";
        FiSceneNode::AddItem(MakeNode(root), field);
    }
    FcParticleEmitterItem* emitter = FcParticleEmitterItem::Create();
    emitter->group_tag = "scene-lift";
    emitter->appearance_type = FiParticleEmitterItem::kStreak;
    FiSceneNode::AddItem(root, emitter);
    const std::vector<u8> bytes = WriteBinaryBytes(root);
    root->Destroy();

    FcString error;
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    FiSceneNode* read = ReadSceneFile(&file, "lift.fab", error);
    ASSERT_NE(read, nullptr) << error.GetChars();
    FcParticleFieldList* group = FcParticleField::FindGroup(CrcOfName("scene-lift"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->count, 2u);
    read->Update(Frame(0.1f));
    FcParticleEmitterItem* loaded = CastObject<FcParticleEmitterItem>(read->p_item);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetEmitter()->head, nullptr);
    // The fields' boxes are their nodes' (unit size here); the particles
    // born at the origin are inside both, and both push.
    EXPECT_NEAR(loaded->GetEmitter()->head->velocity.y, 2.0f, 1e-5f);

    // A copy of the scene: its own emitter, renderable and fields.
    FiSceneNode* copy = static_cast<FiSceneNode*>(read->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(group->count, 4u);
    FcParticleEmitterItem* copied = nullptr;
    for (FiSceneItem* item = copy->p_item; item != nullptr; item = item->p_next) {
        copied = copied != nullptr ? copied : CastObject<FcParticleEmitterItem>(item);
    }
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->GetEmitter(), loaded->GetEmitter());
    ASSERT_NE(copied->GetRenderable(), nullptr);
    EXPECT_NE(copied->GetRenderable(), loaded->GetRenderable());
    EXPECT_EQ(copied->GetRenderable()->emitter, copied->GetEmitter());
    copy->Update(Frame(0.1f));
    read->Destroy();
    EXPECT_EQ(group->count, 2u);
    copy->Update(Frame(0.1f));
    copy->Destroy();
    EXPECT_EQ(group->count, 0u);
}

TEST_F(ParticleItemTest, ARefusedSceneLeavesNothingBehind)
{
    // An item that does not name its node: the scene is refused after every
    // PostLoad has run.
    for (bool stored : {false, true}) {
        FcSceneNode* root = MakeNode(nullptr);
        FcParticleEmitterItem* emitter = FcParticleEmitterItem::Create();
        emitter->appearance_type = FiParticleEmitterItem::kBillboard;
        FiSceneNode::AddItem(root, emitter);
        if (stored) {
            emitter->p_emitter = FcEmitter::Create();
            emitter->p_emitter->p_settings = MakeEmitterSettings(0.0f, 0.0f, 5);
            emitter->p_emitter->buffer_size = 5;
        }
        FcParticleFieldItem* field = FcParticleFieldItem::Create();
        field->group_tag = "refused-scene";
        FiSceneNode::AddItem(root, field);
        field->p_node = nullptr;
        const std::vector<u8> bytes = WriteBinaryBytes(root);
        field->p_node = root;
        root->Destroy();

        FcString error;
        FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
        EXPECT_EQ(ReadSceneFile(&file, "refused.fab", error), nullptr);
        EXPECT_NE(std::string(error.GetChars()).find("does not name the node"), std::string::npos)
            << error.GetChars();
        FcParticleFieldList* group = FcParticleField::FindGroup(CrcOfName("refused-scene"));
        EXPECT_TRUE(group == nullptr || group->count == 0);
        EXPECT_EQ(FcParticlePool::Instance().GetUsedCount(), 0u);
    }
}

TEST_F(ParticleItemTest, ALoadedItemStartsWhereItsNodeIs)
{
    // Before the first update no world transform is cached; the emitter
    // still starts, and makes its burst, where the node is.
    tSettingsFiles files("particle-item-placed");
    tOwned<FsEmitterSettings> burst(MakeEmitterSettings(0.0f, 0.0f, 4));
    files.WriteBinary("particles/placed_burst.fab", burst.get());
    files.Mount();
    FcSceneNode* root = MakeNode(nullptr, {0, 2, 0});
    FcSceneNode* child = MakeNode(root, {5, 0, 0});
    child->GetTransform()->scaling = {0, 0, 0};
    FcParticleEmitterItem* item = FcParticleEmitterItem::Create();
    item->settings_file = "particles/placed_burst.fab";
    FiSceneNode::AddItem(child, item);
    const std::vector<u8> bytes = WriteBinaryBytes(root);
    root->Destroy();

    FcString error;
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    FiSceneNode* read = ReadSceneFile(&file, "placed.fab", error);
    ASSERT_NE(read, nullptr) << error.GetChars();
    FcParticleEmitterItem* loaded = CastObject<FcParticleEmitterItem>(read->p_first_child->p_item);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetEmitter()->live_count, 4u);
    ForEachLive(*loaded->GetEmitter(), [](const FsParticle& p) {
        EXPECT_NEAR(p.position.x, 5.0f, 1e-5f);
        EXPECT_NEAR(p.position.y, 2.0f, 1e-5f);
    });
    EXPECT_EQ(loaded->GetEmitter()->previous_transform.translation, (FcVector{5, 2, 0}));
    read->Destroy();
}
