// Model items, level-of-detail items and their controllers: what they hand
// the render list, their glow, the level test, shared decisions, copies and
// the counted models they hold, also through the stored form.
#include "core/archive/FcRecordingInputArchive.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "graphics/camera/FsCameraFrame.h"
#include "scene/items/models/FcLODControlItem.h"
#include "scene/items/models/FcLODModelItem.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/SceneFiles.h"
#include "core/files/FcMemoryInputFile.h"
#include "tests/scene/ItemTestSupport.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/tsRecordingRenderList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The models a list was handed this frame, in order, all with context.
std::vector<FiRenderable*> Submitted(const tsRecordingRenderList& list, const FiRenderContext* context)
{
    std::vector<FiRenderable*> models;
    for (const tsRecordingRenderList::sSubmission& s : list.submissions) {
        EXPECT_EQ(s.context, context);
        models.push_back(s.renderable);
    }
    return models;
}

// A camera at position with the field of view as stored.
FsCameraFrame CameraAt(const FcVector& position, float fieldOfView = 1.0f)
{
    FsCameraFrame frame;
    frame.position = position;
    frame.field_of_view = fieldOfView;
    return frame;
}

} // namespace

TEST(ModelItem, NewItemsStartEmptyWithTheGlowChannelNamedAndGlowZero)
{
    FcModelItem* model = FcModelItem::Create();
    EXPECT_EQ(model->GetModel(), nullptr);
    EXPECT_EQ(model->glow, 0.0f);
    EXPECT_EQ(model->glow_channel, (FcChannel{0.0f, CrcOfName("glow_channel")}));
    EXPECT_EQ(model->GetOpacity(), 1.0f);
    EXPECT_EQ(model->GetRadius(), 0.0f);
    FcLODModelItem* lod = FcLODModelItem::Create();
    EXPECT_EQ(lod->glow, 0.0f);
    EXPECT_EQ(lod->glow_channel, (FcChannel{0.0f, CrcOfName("glow_channel")}));
    EXPECT_EQ(lod->models_l0.Count(), 0u);
    EXPECT_EQ(lod->models_l1.Count(), 0u);
    EXPECT_EQ(lod->radius, 0.0f);
    EXPECT_EQ(lod->p_controller, nullptr);
    EXPECT_EQ(lod->GetOpacity(), 1.0f);
    FcLODControlItem* control = FcLODControlItem::Create();
    EXPECT_EQ(control->radius, 0.0f);
    EXPECT_EQ(control->level, 0u);
    // Without a model or a list nothing is submitted, and nothing fails.
    tsRecordingRenderList list;
    model->Submit(&list);
    model->Submit(nullptr);
    lod->Submit(nullptr);
    control->Submit(nullptr);
    EXPECT_TRUE(list.submissions.empty());
    for (FiObject* o : std::initializer_list<FiObject*>{model, lod, control}) {
        o->Destroy();
    }
}

TEST(ModelItem, SubmitsItsModelWithItselfAsRenderContext)
{
    FcModelPtr held;
    tsRecordingModel* model = HeldModel(held, 2.5f);
    FcSceneNode* root = MakeNode(nullptr, {1.0f, 2.0f, 3.0f});
    FcSceneNode* node = MakeNode(root, {0.0f, 0.0f, 4.0f});
    FcModelItem* item = FcModelItem::Create();
    FiSceneNode::AddItem(node, item);
    item->p_model = model;
    item->opacity = 0.25f;
    root->Update({nullptr, 0.02f});
    tsRecordingRenderList list;
    root->Submit(&list);
    ASSERT_EQ(list.submissions.size(), 1u);
    EXPECT_EQ(list.submissions[0].renderable, model);
    const FiRenderContext* context = list.submissions[0].context;
    EXPECT_EQ(context, static_cast<FiRenderContext*>(item));
    EXPECT_EQ(context->GetTransform()->translation, (FcVector{1.0f, 2.0f, 7.0f}));
    EXPECT_EQ(context->GetOpacity(), 0.25f);
    EXPECT_EQ(item->GetRadius(), 2.5f);
    EXPECT_EQ(model->GetReferenceCount(), 2);
    root->Destroy();
    EXPECT_EQ(model->GetReferenceCount(), 1);
}

TEST(ModelItem, GlowIsTheStoredValueOnlyUntilTheFirstUpdate)
{
    struct Case {
        const char* what;
        bool scoped;
        const char* driver;
        float expected;
    };
    const Case cases[] = {
        {"no channels item: the channel's stored value", false, nullptr, 0.3f},
        {"a channels item holding the name", true, "glow_channel", 0.9f},
        {"a channels item without the name", true, "other", 0.0f},
    };
    for (const Case& c : cases) {
        for (bool lod : {false, true}) {
            FcSceneNode* node = MakeNode(nullptr);
            FiSceneItem* item;
            float* glow;
            FcChannel* channel;
            if (lod) {
                FcLODModelItem* i = FcLODModelItem::Create();
                item = i, glow = &i->glow, channel = &i->glow_channel;
            } else {
                FcModelItem* i = FcModelItem::Create();
                item = i, glow = &i->glow, channel = &i->glow_channel;
            }
            FiSceneNode::AddItem(node, item);
            *glow = 0.7f;
            channel->value = 0.3f;
            EXPECT_EQ(item->GetGlow(), 0.7f) << c.what;
            tChannelScope scope;
            if (c.driver != nullptr) {
                scope.Set(c.driver, 0.9f);
            }
            node->Update(c.scoped ? scope.Context() : FsSceneUpdateContext{nullptr, 0.02f});
            EXPECT_EQ(item->GetGlow(), c.expected) << c.what << (lod ? " (level of detail)" : "");
            node->Destroy();
        }
    }
}

TEST(ModelItem, ACopySharesTheModelButGlowsOnlyOnceItsChannelIsNamed)
{
    FcModelPtr held;
    tsRecordingModel* model = HeldModel(held, 3.0f);
    FcModelItem* item = FcModelItem::Create();
    item->p_model = model;
    item->glow = 0.6f;
    item->opacity = 0.5f;
    FcModelItem* copy = CastObject<FcModelItem>(item->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetModel(), model);
    EXPECT_EQ(model->GetReferenceCount(), 3);
    EXPECT_EQ(copy->glow, 0.0f);
    EXPECT_EQ(copy->glow_channel, (FcChannel{0.0f, FcChannel::kNoChannel}));
    EXPECT_EQ(copy->GetOpacity(), 1.0f);
    tChannelScope scope;
    scope.Set("glow_channel", 0.8f);
    FsSceneUpdateContext context = scope.Context();
    item->Update(&context, 0.02f);
    copy->Update(&context, 0.02f);
    EXPECT_EQ(item->GetGlow(), 0.8f);
    EXPECT_EQ(copy->GetGlow(), 0.0f);
    copy->Destroy();
    item->Destroy();
    EXPECT_EQ(model->GetReferenceCount(), 1);
    const u32 live = LiveCount<tsRecordingModel>();
    held = nullptr;
    EXPECT_EQ(LiveCount<tsRecordingModel>(), live - 1);
}

// The level test: r × s / (d × f) against 0.05, d the cheap length estimate
// of the camera's offset, s the largest signed scaling.
TEST(LevelOfDetail, TheLevelTestsNumbers)
{
    struct Case {
        const char* what;
        FcVector place;
        FcVector scaling;
        float radius;
        FcVector camera;
        float field_of_view;
        u32 level;
    };
    const Case cases[] = {
        {"ratio exactly 0.05", {20, 0, 0}, {1, 1, 1}, 1.0f, {}, 1.0f, 0},
        {"ratio exactly 0.05, narrow lens", {20, 0, 0}, {1, 1, 1}, 0.5f, {}, 0.5f, 0},
        {"ratio just below 0.05", {20.5f, 0, 0}, {1, 1, 1}, 1.0f, {}, 1.0f, 1},
        {"camera at the node, radius above 0: infinite", {3, 4, 5}, {1, 1, 1}, 1.0f, {3, 4, 5}, 1.0f, 0},
        {"camera at the node, radius 0: no number", {3, 4, 5}, {1, 1, 1}, 0.0f, {3, 4, 5}, 1.0f, 1},
        {"radius 0 away from the camera", {10, 0, 0}, {1, 1, 1}, 0.0f, {}, 1.0f, 1},
        {"scaled (-1, 1, 1) counts as 1", {10, 0, 0}, {-1, 1, 1}, 1.0f, {}, 1.0f, 0},
        {"all scales negative: negative ratio", {10, 0, 0}, {-1, -1, -1}, 1.0f, {}, 1.0f, 1},
        {"the largest scale, not the first", {40, 0, 0}, {1, 3, 2}, 1.0f, {}, 1.0f, 0},
        {"the length estimate (50.3 for a true 50)", {0, 30, 40}, {1, 1, 1}, 2.5f, {}, 1.0f, 1},
        {"the camera's offset, not its place", {10, 0, 0}, {1, 1, 1}, 1.0f, {20, 0, 0}, 1.0f, 0},
    };
    for (const Case& c : cases) {
        FcTransform place;
        place.translation = c.place;
        place.scaling = c.scaling;
        EXPECT_EQ(FcLODControlItem::SelectLevel(place, c.radius, CameraAt(c.camera, c.field_of_view)), c.level)
            << c.what;

        // The same through a controller's submit and a level-of-detail
        // item's own decision, as the render list's camera sees them.
        FcSceneNode* node = MakeNode(nullptr, c.place);
        node->transform.scaling = c.scaling;
        FcModelPtr near, far;
        FcLODModelItem* lod = FcLODModelItem::Create();
        lod->radius = c.radius;
        lod->models_l0.Add(HeldModel(near));
        lod->models_l1.Add(HeldModel(far));
        FcLODControlItem* control = FcLODControlItem::Create();
        control->radius = c.radius;
        FiSceneNode::AddItem(node, lod);
        FiSceneNode::AddItem(node, control);
        node->Update({nullptr, 0.02f});
        tsRecordingRenderList list;
        list.camera = CameraAt(c.camera, c.field_of_view);
        node->Submit(&list);
        EXPECT_EQ(control->level, c.level) << c.what;
        ASSERT_EQ(list.submissions.size(), 1u) << c.what;
        EXPECT_EQ(list.submissions[0].renderable, c.level == 0 ? near.Get() : far.Get()) << c.what;
        node->Destroy();
    }
}

TEST(LevelOfDetail, TheChosenListGoesInOrderWithoutItsNullModels)
{
    FcModelPtr a, b, c;
    FcLODModelItem* lod = FcLODModelItem::Create();
    lod->radius = 1.0f;
    lod->models_l0.Add(HeldModel(a));
    lod->models_l0.Add(nullptr);
    lod->models_l0.Add(HeldModel(b));
    lod->models_l1.Add(HeldModel(c));
    EXPECT_EQ(lod->GetRadius(), 1.0f);
    tsRecordingRenderList list;
    list.camera = CameraAt({0, 0, -5});
    lod->Submit(&list);
    EXPECT_EQ(Submitted(list, lod), (std::vector<FiRenderable*>{a.Get(), b.Get()}));
    list.BeginFrame();
    list.camera = CameraAt({0, 0, -500});
    lod->Submit(&list);
    EXPECT_EQ(Submitted(list, lod), (std::vector<FiRenderable*>{c.Get()}));
    lod->Destroy();
}

TEST(LevelOfDetail, AnItemSubmittedBeforeItsControllerUsesTheControllersPreviousDecision)
{
    FcSceneNode* node = MakeNode(nullptr);
    FcModelPtr high, low;
    // Items are linked at the head: the list reads first, control, second.
    auto makeItem = [&] {
        FcLODModelItem* lod = FcLODModelItem::Create();
        lod->models_l0.Add(high.Get());
        lod->models_l1.Add(low.Get());
        return lod;
    };
    HeldModel(high);
    HeldModel(low);
    FcLODModelItem* second = makeItem();
    FiSceneNode::AddItem(node, second);
    FcLODControlItem* control = FcLODControlItem::Create();
    control->radius = 1.0f;
    FiSceneNode::AddItem(node, control);
    FcLODModelItem* first = makeItem();
    FiSceneNode::AddItem(node, first);
    first->p_controller = control;
    second->p_controller = control;
    node->Update({nullptr, 0.02f});

    struct Frame {
        float distance;
        FiRenderable* first;
        FiRenderable* second;
    };
    // Before the controller was ever submitted its level is 0.
    const Frame frames[] = {
        {500.0f, high.Get(), low.Get()},
        {500.0f, low.Get(), low.Get()},
        {5.0f, low.Get(), high.Get()},
        {5.0f, high.Get(), high.Get()},
    };
    tsRecordingRenderList list;
    for (const Frame& f : frames) {
        list.BeginFrame();
        list.camera = CameraAt({0, 0, -f.distance});
        node->Submit(&list);
        ASSERT_EQ(list.submissions.size(), 2u);
        EXPECT_EQ(list.submissions[0].renderable, f.first) << f.distance;
        EXPECT_EQ(list.submissions[1].renderable, f.second) << f.distance;
    }
    node->Destroy();
}

TEST(LevelOfDetail, ACopyFollowsTheControllerCopiedWithItAndNoOtherOne)
{
    FcModelPtr model;
    HeldModel(model);
    FcSceneNode* root = MakeNode(nullptr);
    FcLODControlItem* control = FcLODControlItem::Create();
    control->radius = 4.0f;
    control->level = 1;
    FiSceneNode::AddItem(root, control);
    FcSceneNode* part = MakeNode(root, {1, 0, 0});
    MakeNode(root, {2, 0, 0});
    FcLODModelItem* lod = FcLODModelItem::Create();
    lod->glow = 0.4f;
    lod->glow_channel = {0.2f, 77u};
    lod->radius = 3.0f;
    lod->models_l0.Add(model.Get());
    lod->models_l0.Add(nullptr);
    lod->models_l1.Add(model.Get());
    lod->p_controller = control;
    FiSceneNode::AddItem(part, lod);
    AttachProbe(part, 1);

    // The whole tree: the copy follows the controller's copy.
    FiSceneNode* copy = CastObject<FiSceneNode>(root->Clone());
    ASSERT_NE(copy, nullptr);
    const FcLODControlItem* controlCopy = CastObject<FcLODControlItem>(copy->p_item);
    ASSERT_NE(controlCopy, nullptr);
    EXPECT_EQ(controlCopy->radius, 4.0f);
    EXPECT_EQ(controlCopy->level, 1u);
    // Children are linked at the head and copies list them in reverse: part
    // comes last in the source and first in the copy.
    FiSceneNode* partCopy = copy->p_first_child;
    ASSERT_NE(partCopy, nullptr);
    FcLODModelItem* lodCopy = nullptr;
    for (FiSceneItem* item = partCopy->p_item; item != nullptr; item = item->p_next) {
        lodCopy = lodCopy != nullptr ? lodCopy : CastObject<FcLODModelItem>(item);
    }
    ASSERT_NE(lodCopy, nullptr);
    EXPECT_EQ(lodCopy->p_controller, controlCopy);
    EXPECT_EQ(lodCopy->glow, 0.4f);
    EXPECT_EQ(lodCopy->glow_channel, (FcChannel{0.2f, 77u}));
    EXPECT_EQ(lodCopy->radius, 3.0f);
    EXPECT_EQ(lodCopy->models_l0.Count(), 2u);
    EXPECT_EQ(lodCopy->models_l0.Capacity(), 2u);
    EXPECT_EQ(lodCopy->models_l0[0], model.Get());
    EXPECT_EQ(lodCopy->models_l0[1], nullptr);
    EXPECT_EQ(lodCopy->models_l1.Count(), 1u);
    EXPECT_EQ(model->GetReferenceCount(), 5);

    // The part alone, or the item alone: the controller stayed behind.
    FiSceneNode* partOnly = CastObject<FiSceneNode>(part->Clone());
    ASSERT_NE(partOnly, nullptr);
    for (FiSceneItem* item = partOnly->p_item; item != nullptr; item = item->p_next) {
        if (const FcLODModelItem* l = CastObject<FcLODModelItem>(item)) {
            EXPECT_EQ(l->p_controller, nullptr);
        }
    }
    FcLODModelItem* itemOnly = CastObject<FcLODModelItem>(lod->Clone());
    ASSERT_NE(itemOnly, nullptr);
    EXPECT_EQ(itemOnly->p_controller, nullptr);
    EXPECT_EQ(itemOnly->p_node, nullptr);
    itemOnly->Destroy();
    partOnly->Destroy();
    copy->Destroy();
    EXPECT_EQ(model->GetReferenceCount(), 3);
    root->Destroy();
    EXPECT_EQ(model->GetReferenceCount(), 1);
}

namespace {

// An archive that answers a model list's reads from a script: the count,
// then one reference per element, and records the reference each element
// held when it was read.
class tModelListScript final : public FcRecordingInputArchive {
public:
    tModelListScript(u32 count, std::vector<FiObject*> references, bool blockPresent = true)
        : m_count(count), m_references(std::move(references)), m_blockPresent(blockPresent)
    {
    }
    bool BeginBlock(const char* typeName) override { return m_blockPresent && std::string(typeName) == "FcArray"; }
    void EndBlock() override {}
    void Object(FiClass* expected, FiObject** reference) override
    {
        held_before.push_back(*reference);
        *reference = m_next < m_references.size() ? m_references[m_next++] : nullptr;
    }
    void Nat32(u32* value) override { *value = m_count; }

    std::vector<FiObject*> held_before;

private:
    u32 m_count;
    std::vector<FiObject*> m_references;
    size_t m_next = 0;
    bool m_blockPresent;
};

} // namespace

TEST(ModelList, ReadingGrowsWithEmptySlotsReplacesModelsAndLetsGoOfDroppedOnes)
{
    FcModelPtr a, b, c, d;
    HeldModel(a);
    HeldModel(b);
    HeldModel(c);
    HeldModel(d);
    FcModelList list;
    list.Add(a.Get());
    ASSERT_EQ(list.Capacity(), 1u);
    // Grows to three: the new slots start empty, the old model is replaced.
    tModelListScript grow(3, {b.Get(), c.Get(), d.Get()});
    Read(grow, list);
    EXPECT_EQ(grow.held_before, (std::vector<FiObject*>{a.Get(), nullptr, nullptr}));
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.Capacity(), 3u);
    EXPECT_EQ(list[0], b.Get());
    EXPECT_EQ(list[2], d.Get());
    EXPECT_EQ(a->GetReferenceCount(), 1);
    EXPECT_EQ(b->GetReferenceCount(), 2);
    // Shrinks to one: the dropped elements are released.
    tModelListScript shrink(1, {b.Get()});
    Read(shrink, list);
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(b->GetReferenceCount(), 2);
    EXPECT_EQ(c->GetReferenceCount(), 1);
    EXPECT_EQ(d->GetReferenceCount(), 1);
    // A missing block leaves the list alone.
    tModelListScript absent(2, {c.Get(), d.Get()}, false);
    Read(absent, list);
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(list[0], b.Get());
    // A reference that is no model reads as none.
    FcSceneNode* notAModel = MakeNode(nullptr);
    tModelListScript wrong(1, {notAModel});
    Read(wrong, list);
    EXPECT_EQ(list[0], nullptr);
    EXPECT_EQ(b->GetReferenceCount(), 1);
    notAModel->Destroy();
}

TEST(ModelList, AnUndoneLoadAbandonsTheModelsItMadeAndReleasesTheOthers)
{
    FcModelPtr shared;
    HeldModel(shared);
    const u32 live = LiveCount<tsRecordingModel>();
    {
        FcObjectLoadScope load;
        tsRecordingModel* made = CastObject<tsRecordingModel>(
            load.CreateObject(tsRecordingModel::GetStaticClass(), FcString()));
        ASSERT_NE(made, nullptr);
        FcLODModelItem* lod = CastObject<FcLODModelItem>(load.CreateObject(FcLODModelItem::GetStaticClass(), FcString()));
        ASSERT_NE(lod, nullptr);
        lod->p_model = made;
        lod->models_l0.Add(made);
        lod->models_l1.Add(shared.Get());
        EXPECT_EQ(shared->GetReferenceCount(), 2);
        // The scope ends without a commit: fields first, then the objects.
    }
    EXPECT_EQ(shared->GetReferenceCount(), 1);
    EXPECT_EQ(LiveCount<tsRecordingModel>(), live);
}

TEST(SceneFilesWithModels, AModelHeldByManyItemsIsTheLoadsOnceAndGoesWithTheLastHolder)
{
    const u32 live = LiveCount<tsRecordingModel>();
    std::vector<u8> bytes;
    {
        FcModelPtr model;
        HeldModel(model, 6.0f);
        FcSceneNode* root = MakeNode(nullptr);
        FcModelItem* item = FcModelItem::Create();
        item->p_model = model.Get();
        FiSceneNode::AddItem(root, item);
        FcLODModelItem* lod = FcLODModelItem::Create();
        lod->models_l0.Add(model.Get());
        lod->models_l1.Add(model.Get());
        lod->models_l1.Add(nullptr);
        FiSceneNode::AddItem(MakeNode(root), lod);
        bytes = WriteBinaryBytes(root);
        root->Destroy();
    }
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(LiveCount<tsRecordingModel>(), live);
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    FcString error;
    FiSceneNode* root = ReadSceneFile(&file, "models.fab", error);
    ASSERT_NE(root, nullptr) << error.GetChars();
    EXPECT_EQ(LiveCount<tsRecordingModel>(), live + 1);
    const FcModelItem* item = CastObject<FcModelItem>(root->p_item);
    ASSERT_NE(item, nullptr);
    const tsRecordingModel* model = CastObject<tsRecordingModel>(item->GetModel());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->radius, 6.0f);
    EXPECT_EQ(model->GetReferenceCount(), 3);
    // Both forms give the same file back.
    EXPECT_EQ(WriteBinaryBytes(root), bytes);
    FiSceneNode* fromText = CastObject<FiSceneNode>(ReadXmlBytes(WriteXmlBytes(root), FiSceneNode::GetStaticClass()));
    ASSERT_NE(fromText, nullptr);
    EXPECT_EQ(WriteBinaryBytes(fromText), bytes);
    fromText->Destroy();
    root->Destroy();
    EXPECT_EQ(LiveCount<tsRecordingModel>(), live);
}

TEST(SceneFilesWithModels, AControllerOutsideTheTreeIsRefusedAndNothingIsLeft)
{
    FcSceneNode* root = MakeNode(nullptr);
    FcLODModelItem* lod = FcLODModelItem::Create();
    FcModelPtr model;
    lod->models_l0.Add(HeldModel(model));
    FiSceneNode::AddItem(root, lod);
    FcLODControlItem* stray = FcLODControlItem::Create();
    lod->p_controller = stray;
    const std::vector<u8> bytes = WriteBinaryBytes(root);
    root->Destroy();
    stray->Destroy();
    model = nullptr;
    const u32 models = LiveCount<tsRecordingModel>();
    const u32 items = LiveCount<FcLODModelItem>() + LiveCount<FcLODControlItem>();
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    FcString error;
    EXPECT_EQ(ReadSceneFile(&file, "stray.fab", error), nullptr);
    EXPECT_NE(std::string(error.GetChars()).find("not part of its scene tree"), std::string::npos)
        << error.GetChars();
    EXPECT_EQ(LiveCount<tsRecordingModel>(), models);
    EXPECT_EQ(LiveCount<FcLODModelItem>() + LiveCount<FcLODControlItem>(), items);
}
