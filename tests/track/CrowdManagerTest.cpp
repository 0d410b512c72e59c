/*
 * Checks how a crowd manager turns scene markers into crowds and draws them by distance, without
 * loading content. CrowdScene builds the markers and an empty resource set by hand; a test fills
 * the resources, calls Initialise and then runs frames of UpdateVisibility, Update and Submit.
 * UpdateVisibility chooses each crowd's level and hands out flag slots from a shared pool, Update
 * takes them back from crowds that are no longer near, and Submit draws by level. The order of
 * these calls therefore decides who holds a slot. Recording models, quads and render lists keep
 * what they are given for the checks.
 */
#include "core/random/FcRandom.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiCustomRenderable.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "scene/items/lights/FcLensFlareItem.h"
#include "scene/nodes/FcAnimationNode.h"
#include "scene/nodes/FcSceneNode.h"
#include "tests/graphics/PrimitiveCapture.h"
#include "tests/support/tsRecordingModel.h"
#include "tests/support/tsRecordingRenderList.h"
#include "track/crowds/qcCrowdEffectsData.h"
#include "track/crowds/qcCrowdItem.h"
#include "track/crowds/qcCrowdManager.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace {

// One marker to build. The size ends up as the node's scaling, so a negative width makes a
// mirrored marker, and pitch is in radians.
struct MarkerSpec {
    FcVector position;
    float width;
    float height;
    float pitch = 0.0f; // about the marker's x axis
};

// Makes a model whose box is w by d and centred on the origin. The manager compares w with a
// marker's width and d with its height. A w of 0 gives the flat model that is never chosen.
tsRecordingModel* ModelOfFootprint(float w, float d)
{
    tsRecordingModel* model = tsRecordingModel::Create();
    FcBoundingBox box;
    box.xmin = -w * 0.5f;
    box.xmax = w * 0.5f;
    box.zmin = -d * 0.5f;
    box.zmax = d * 0.5f;
    box.ymax = 1.0f;
    box.valid = true;
    model->SetBox(box);
    return model;
}

// A scene with one node and marker per spec under a plain root, and the
// crowd resources the test fills before Initialise.
class CrowdScene {
public:
    // Nodes and markers are made in the order of the specs, so crowd record i belongs to spec i.
    // The resource set starts empty, and a test fills it before it calls Initialise.
    explicit CrowdScene(const std::vector<MarkerSpec>& specs)
    {
        FcRandom seed;
        root = FcSceneNode::Create();
        for (const MarkerSpec& spec : specs) {
            FiSceneNode* node = FcSceneNode::Create();
            node->transform.translation = spec.position;
            node->transform.scaling = {spec.width, spec.height, 1.0f};
            node->transform.rotation.SetRotationX(spec.pitch);
            FiSceneNode::AddChild(root, node);
            qcCrowdItem* marker = qcCrowdItem::Create();
            FiSceneNode::AddItem(node, marker);
            markers.Add(marker);
        }
        data = qcCrowdEffectsData::Create();
        manager = qcCrowdManager::Create();
    }
    // The manager goes before the scene because its records can keep pointers to scene nodes, as
    // they do for an animated crowd.
    ~CrowdScene()
    {
        manager->Destroy();
        root->Destroy();
    }
    // The arguments are the number of flash slots, the number of flag slots and the reference
    // crowd count that sets how many flags a unit of area gets. The manager empties the marker
    // list, so a test reads what it needs from it beforehand.
    void Initialise(u32 flashes = 100, u32 flags = 30, u32 reference = 12)
    {
        manager->Initialise(markers, data, flashes, flags, reference);
        // While this is false, visibility, update and submit do nothing.
        manager->enabled = true;
    }
    // Hangs the item on a child of the flare scene's root. Its type decides whether the manager
    // gets flashes at all, and it has to be there before Initialise.
    void AddFlareScene(FiSceneItem* first)
    {
        data->p_flare_scene = FcSceneNode::Create();
        FiSceneNode* child = FcSceneNode::Create();
        FiSceneNode::AddChild(data->p_flare_scene, child);
        FiSceneNode::AddItem(child, first);
    }
    static FsCameraFrame CameraAt(const FcVector& p)
    {
        FsCameraFrame camera;
        camera.position = p;
        return camera;
    }

    FiSceneNode* root = nullptr;
    FcPOD32Array<qcCrowdItem*> markers;
    qcCrowdEffectsData* data = nullptr;
    qcCrowdManager* manager = nullptr;
};

// A custom renderable that keeps what it is given, in call order.
class KeptQuad : public FiCustomRenderable {
public:
    FiObject* Clone() const override { return nullptr; }
    float GetRadius() override { return 0.0f; }
    const FcBoundingBox& GetBoundingBox() override { return box; }
    void Render(FiRenderContext*) override {}
    void SetCapacity(u32 v, u32 i) override { calls.push_back("capacity"); }
    void SetShader(FiShader* s) override
    {
        calls.push_back("shader");
        shader = s;
    }
    void SetIndices(const u16* data, u32 count) override
    {
        calls.push_back("indices");
        // Copied, so the checks do not depend on the caller's array outliving the call.
        indices.assign(data, data + count);
    }
    u32 SetVertices(const float* data, u32 count) override
    {
        calls.push_back("vertices");
        // A vertex is nine floats, with the position in the first three and the texture
        // coordinates in the last two.
        vertices.assign(data, data + count * 9);
        return 0;
    }
    void SetPrimitiveCount(u32 triangles) override
    {
        calls.push_back("primitives");
        primitives = triangles;
    }
    void SetBoundingBox(const FcBoundingBox& b) override
    {
        calls.push_back("box");
        box = b;
    }
    // Objects of this class come from new in QuadDevice, so they free themselves.
    void Destroy() override { delete this; }

    std::vector<std::string> calls;
    FiShader* shader = nullptr;
    std::vector<u16> indices;
    std::vector<float> vertices;
    u32 primitives = 0;
    FcBoundingBox box;
};

// Makes each custom renderable a KeptQuad, which is what allows the cast in the quad test.
class QuadDevice : public tcPrimitiveCapture {
public:
    FiCustomRenderable* CreateCustomRenderable() override { return new (std::nothrow) KeptQuad; }
};

} // namespace

TEST(CrowdManager, QuadsRepeatTheTextureOverTheMarker)
{
    QuadDevice device;
    FiGraphicsDevice* previous = GetApplicationGraphicsDevice();
    // Initialise makes its quads through the application's device, so the recording device is
    // current only for that step. The earlier one is back before any check can end the test.
    SetApplicationGraphicsDevice(&device);
    CrowdScene scene({{{0, 0, 0}, 50.0f, 10.0f}, {{0, 0, 100}, -2.0f, 10.0f}});
    scene.data->p_shader = fcShaderXbox::Create();
    scene.Initialise();
    SetApplicationGraphicsDevice(previous);

    auto* quad = static_cast<KeptQuad*>(scene.manager->crowd_records[0].quad);
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->shader, scene.data->p_shader);
    // Pins the whole sequence of calls, so a reordered, repeated or missing call fails here.
    const std::vector<std::string> order = {"capacity", "indices", "primitives", "vertices", "box", "shader"};
    EXPECT_EQ(quad->calls, order);
    ASSERT_EQ(quad->vertices.size(), 36u);
    // The texture repeats 0.06 times per unit of length, so a 50 by 10 marker gets 50 x 0.06 = 3
    // repeats across and 10 x 0.06 = 0.6 down. Wider stands show more repeats, not a stretched
    // image.
    const float u = 50.0f * 0.06f;
    const float v = 10.0f * 0.06f;
    // The corners stay on a unit quad, because the placement carries the marker's size. They run
    // top left, bottom left, bottom right, top right, with v growing downwards.
    const float expected[4][5] = {{-0.5f, 0.5f, 0, 0, 0}, {-0.5f, -0.5f, 0, 0, v}, {0.5f, -0.5f, 0, u, v},
                                  {0.5f, 0.5f, 0, u, 0}};
    for (u32 i = 0; i < 4; ++i) {
        const float* vertex = quad->vertices.data() + i * 9;
        const float got[5] = {vertex[0], vertex[1], vertex[2], vertex[7], vertex[8]};
        for (u32 k = 0; k < 5; ++k) {
            EXPECT_FLOAT_EQ(got[k], expected[i][k]) << "vertex " << i << " value " << k;
        }
        EXPECT_FLOAT_EQ(vertex[3], 0.6f);
        EXPECT_FLOAT_EQ(vertex[6], 1.0f);
    }
    const u16 indices[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(quad->primitives, 2u);
    ASSERT_EQ(quad->indices.size(), 6u);
    for (u32 i = 0; i < 6; ++i) {
        EXPECT_EQ(quad->indices[i], indices[i]);
    }
    const FcBoundingBox& box = quad->GetBoundingBox();
    EXPECT_TRUE(box.valid);
    // Unlike the vertices, the box is in full size: 50 / 2 = 25 and -10 / 2 = -5.
    EXPECT_FLOAT_EQ(box.xmax, 25.0f);
    EXPECT_FLOAT_EQ(box.ymin, -5.0f);
    // A mirrored marker has no valid box.
    ASSERT_NE(scene.manager->crowd_records[1].quad, nullptr);
    EXPECT_FALSE(scene.manager->crowd_records[1].quad->GetBoundingBox().valid);

    // Both seen from behind, at level 1: the quads and nothing else.
    tsRecordingRenderList list;
    scene.manager->UpdateVisibility(CrowdScene::CameraAt({0, 0, -10}));
    scene.manager->Submit(&list);
    ASSERT_EQ(list.submissions.size(), 2u);
    EXPECT_EQ(list.submissions[0].renderable, quad);
    // The context is the address of the placement inside the crowd's record, not a copy, so the
    // record has to stay in place while the list is in use.
    EXPECT_EQ(list.submissions[0].context, &scene.manager->crowd_records[0].quad_placement);
}

TEST(CrowdManager, DetailLevelByDistanceAndSide)
{
    // Width 10, height 4: radius 5, facing +z.
    CrowdScene scene({{{0, 0, 0}, 10.0f, 4.0f}});
    scene.Initialise();
    // Size on screen is radius / (pi/2 x distance) and has to exceed 0.02 for level 2. With radius
    // 5 that gives 0.318 at 10 units and 0.0016 at 2000, with the change at about 159 units. From
    // behind, the level stops at 1 however near the camera is.
    struct Case {
        FcVector camera;
        s32 level;
    } cases[] = {
        {{0, 0, 2000.0f}, 1},   // at the far limit, small on screen
        {{0, 0, 2000.5f}, 0},   // just beyond it
        {{0, 0, 10.0f}, 2},     // near, in front
        {{0, 0, -10.0f}, 1},    // near, from behind
        {{0, 0, -2000.5f}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scene.manager->ComputeDetailLevel(0, CrowdScene::CameraAt(c.camera)), c.level)
            << c.camera.x << "," << c.camera.y << "," << c.camera.z;
    }
    // Large enough to be near at 2000: radius 100 gives s = 100 / (pi/2 * 2000) > 0.02.
    CrowdScene big({{{0, 0, 0}, 200.0f, 4.0f}});
    big.Initialise();
    // Compared with the first case only the width differs, so at the same distance it is the size
    // that lifts the level from 1 to 2.
    EXPECT_EQ(big.manager->ComputeDetailLevel(0, CrowdScene::CameraAt({0, 0, 2000.0f})), 2);
}

TEST(CrowdManager, ResourcesSkipNullModelsAndNeedALensFlareFirst)
{
    CrowdScene scene({{{0, 0, 0}, 10.0f, 4.0f}});
    // The null comes first, so a list that kept it would show a count of 2 and a null at index 0.
    scene.data->crowd_models.Add(nullptr);
    scene.data->crowd_models.Add(ModelOfFootprint(10, 4));
    scene.data->flag_models.Add(nullptr);
    // An item of another type stands where a lens flare is needed, so the flash feature stays off.
    scene.AddFlareScene(qcCrowdItem::Create());
    scene.Initialise();
    EXPECT_EQ(scene.manager->crowd_models.count, 1u);
    EXPECT_EQ(scene.manager->flag_models.count, 0u);
    EXPECT_EQ(scene.manager->features, qcCrowdManager::kFeatureCrowdModels);
    EXPECT_EQ(scene.manager->crowd_records[0].crowd_model, scene.manager->crowd_models[0]);

    CrowdScene flashing({{{0, 0, 0}, 10.0f, 4.0f}});
    flashing.AddFlareScene(FcLensFlareItem::Create());
    flashing.Initialise();
    EXPECT_EQ(flashing.manager->features, qcCrowdManager::kFeatureFlash);
    EXPECT_EQ(flashing.manager->flash_template.intensity.wrap_mode, FcEnvelope::kRepeat);
    // A template without keys: each slot one closing key of value 0, 6..10 s.
    ASSERT_EQ(flashing.manager->flash_slots.count, 100u);
    for (const auto& slot : flashing.manager->flash_slots) {
        ASSERT_EQ(slot.flare.intensity.keyframes.count, 1u);
        EXPECT_EQ(slot.flare.intensity.keyframes[0].value, 0.0f);
        EXPECT_GE(slot.flare.intensity.keyframes[0].time, 6.0f);
        EXPECT_LE(slot.flare.intensity.keyframes[0].time, 10.0f);
        // A crowd of -1 marks a slot that nobody holds.
        EXPECT_EQ(slot.crowd, -1);
    }
}

TEST(CrowdManager, BestFittingModelScaledOntoTheMarker)
{
    // Scores against 12 x 5: |12-10|*|5-4| = 2 for both 10x4 models (the first
    // stays), 6*3 = 18 for 6x2; a flat model is never chosen.
    CrowdScene scene({{{1, 2, 3}, 12.0f, 5.0f}});
    tsRecordingModel* flat = ModelOfFootprint(0, 4);
    tsRecordingModel* small = ModelOfFootprint(6, 2);
    tsRecordingModel* first = ModelOfFootprint(10, 4);
    tsRecordingModel* second = ModelOfFootprint(10, 4);
    for (FiModel* m : {static_cast<FiModel*>(flat), static_cast<FiModel*>(small), static_cast<FiModel*>(first),
                       static_cast<FiModel*>(second)}) {
        scene.data->crowd_models.Add(m);
    }
    scene.Initialise();
    const auto& crowd = scene.manager->crowd_records[0];
    EXPECT_EQ(crowd.crowd_model, first);
    // Each scale is the marker's size over the model's footprint: 12 / 10 = 1.2 across and 5 / 4 =
    // 1.25 in depth, with the model's own height left alone. A flat model would mean a division by
    // zero here.
    EXPECT_FLOAT_EQ(crowd.model_placement.transform.scaling.x, 12.0f / 10.0f);
    EXPECT_FLOAT_EQ(crowd.model_placement.transform.scaling.y, 1.0f);
    EXPECT_FLOAT_EQ(crowd.model_placement.transform.scaling.z, 5.0f / 4.0f);
    EXPECT_EQ(crowd.model_placement.transform.translation, (FcVector{1, 2, 3}));
    EXPECT_FLOAT_EQ(crowd.area, 60.0f);
    // Half the longer side, 12 / 2, not half the diagonal.
    EXPECT_FLOAT_EQ(crowd.radius, 6.0f);
    // A vertical marker: rows (1,0,0), (0,1,0), (0,-1,0).
    const FcMatrix3x3& a = crowd.model_base_rotation;
    // Vectors multiply from the left, so the rows show where the model's axes go. Up stays up,
    // while depth runs down the marker's height. Rows 1 and 2 are opposite, so this is no pure
    // rotation and its transpose is not its inverse.
    const float expected[9] = {1, 0, 0, 0, 1, 0, 0, -1, 0};
    const float got[9] = {a.m00, a.m01, a.m02, a.m10, a.m11, a.m12, a.m20, a.m21, a.m22};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(got[i], expected[i], 1e-6f) << i;
    }
}

TEST(CrowdManager, MarkersAreConsumedAndFlatMarkersFaceForward)
{
    // Marker 0 lies flat (its +z points up); marker 1 is taller than wide.
    CrowdScene scene({{{0, 0, 0}, 10.0f, 4.0f, -1.5707964f}, {{0, 0, 50}, 2.0f, 8.0f}});
    // Read before Initialise, which empties the list and takes the marker off its node.
    FiSceneNode* keeper = scene.markers[1]->p_node;
    // The extra child is what keeps this node in the scene once its marker is gone.
    FiSceneNode::AddChild(keeper, FcSceneNode::Create());
    scene.Initialise();
    EXPECT_EQ(scene.markers.count, 0u);
    EXPECT_EQ(scene.manager->crowd_items.count, 0u);
    const FcVector& facing = scene.manager->crowd_records[0].facing;
    // A marker whose +z points straight up has no horizontal direction to face, so the manager
    // falls back to +z.
    EXPECT_EQ(facing, (FcVector{0, 0, 1}));
    // Here the height is the longer side, so the radius is 8 / 2 = 4 and not half the width.
    EXPECT_FLOAT_EQ(scene.manager->crowd_records[1].radius, 4.0f);
    // The emptied static node went; the one with a child stayed, without its marker.
    ASSERT_EQ(scene.root->p_first_child, keeper);
    EXPECT_EQ(keeper->p_next_sibling, nullptr);
    EXPECT_EQ(keeper->p_item, nullptr);
}

TEST(CrowdManager, AnimatedCrowdFollowsItsNodeOnlyWhileDrawn)
{
    CrowdScene scene({});
    FcAnimationNode* animated = FcAnimationNode::Create();
    FiSceneNode::AddChild(scene.root, animated);
    FiSceneNode* node = FcSceneNode::Create();
    node->transform.scaling = {10.0f, 4.0f, 1.0f};
    // The marker's node sits below the animation node and is not one itself, so the manager has to
    // look at the ancestors to see that the crowd moves.
    FiSceneNode::AddChild(animated, node);
    qcCrowdItem* marker = qcCrowdItem::Create();
    FiSceneNode::AddItem(node, marker);
    scene.markers.Add(marker);
    scene.Initialise();
    ASSERT_EQ(scene.manager->crowd_records[0].node, node);

    node->transform.translation = {5000, 0, 0};
    // The scene has to be updated before the manager can see the node's new place.
    scene.root->Update(FsSceneUpdateContext{});
    // Far away: not drawn, so the placement stays where it was.
    scene.manager->UpdateVisibility(CrowdScene::CameraAt({0, 0, 10}));
    scene.manager->Update(0.1f);
    EXPECT_EQ(scene.manager->crowd_records[0].quad_placement.transform.translation, (FcVector{0, 0, 0}));
    // Visibility goes by the node's present place and not by the stored placement. The placement
    // still says the origin, 5000 units from this camera and beyond the limit of 2000, so a crowd
    // judged by it could never catch up.
    scene.manager->UpdateVisibility(CrowdScene::CameraAt({5000, 0, 10}));
    scene.manager->Update(0.1f);
    EXPECT_EQ(scene.manager->crowd_records[0].quad_placement.transform.translation, (FcVector{5000, 0, 0}));
}

TEST(CrowdManager, FlagsComeFromTheSharedPool)
{
    // Reference 1: each crowd of area 40 wants trunc(0.75 x 40) = 30 flags,
    // the whole pool.
    CrowdScene scene({{{0, 0, 0}, 10.0f, 4.0f}, {{0, 0, 1000}, 10.0f, 4.0f}, {{0, 0, 3000}, 10.0f, 4.0f}});
    scene.data->flag_models.Add(ModelOfFootprint(1, 1));
    scene.Initialise(100, 30, 1);
    qcCrowdManager& m = *scene.manager;
    // 30 flags / (1 reference crowd x area 40) = 0.75. The area is that of one crowd; the total of
    // 120 would give 0.25.
    EXPECT_FLOAT_EQ(m.flags_per_area, 0.75f);

    // Counts owners in the slots themselves, which checks the free_flags counter against the pool
    // instead of trusting it.
    auto held = [&m](s16 crowd) {
        u32 n = 0;
        for (const auto& slot : m.flag_slots) {
            n += slot.crowd == crowd ? 1u : 0u;
        }
        return n;
    };
    // Frame 1: crowd 0 near.
    m.UpdateVisibility(CrowdScene::CameraAt({0, 0, 10}));
    EXPECT_EQ(held(0), 30u);
    EXPECT_EQ(m.free_flags, 0u);
    m.Update(0.1f);
    // Frame 2: only crowd 1 near (crowd 0 at level 1); crowd 0 still holds
    // the whole pool, so crowd 1 starves.
    m.UpdateVisibility(CrowdScene::CameraAt({0, 0, 1010}));
    EXPECT_EQ(m.view_levels[0], 1);
    EXPECT_EQ(m.view_levels[1], 2);
    EXPECT_EQ(held(0), 30u);
    EXPECT_EQ(held(1), 0u);
    m.Update(0.1f); // crowd 0 left level 2: its slots come back
    EXPECT_EQ(held(0), 0u);
    EXPECT_EQ(m.free_flags, 30u);
    // Frame 3: crowd 1 was at level 2 in the last frame, so it gets nothing
    // until it is newly near; a frame away and back again gives it the pool.
    m.UpdateVisibility(CrowdScene::CameraAt({0, 0, 5000}));
    m.Update(0.1f);
    m.UpdateVisibility(CrowdScene::CameraAt({0, 0, 1010}));
    EXPECT_EQ(held(1), 30u);
    EXPECT_EQ(m.free_flags, 0u);
}

TEST(CrowdManager, FlagFrameIndexAndOrientations)
{
    // One cycle takes 2 seconds at rate 1 and has 100 frames, so the index is phase x rate / 2,
    // wrapped to below 1, times 100 and cut off. Phase 1.99 gives 99.5 and so 99, phase 2.0 wraps
    // to 0, and 3.0 at rate 0.5 gives 0.75 and so 75.
    struct Case {
        float phase;
        float rate;
        u32 frame;
    } cases[] = {{0.0f, 1.0f, 0}, {1.0f, 1.0f, 50}, {1.99f, 1.0f, 99}, {2.0f, 1.0f, 0}, {3.0f, 0.5f, 75}};
    for (const Case& c : cases) {
        EXPECT_EQ(qcCrowdManager::FlagFrameIndex(c.phase, c.rate), c.frame) << c.phase;
    }
    CrowdScene scene({});
    scene.Initialise();
    // The pole (up) of frame i leans along u(a); frame 0 also turns by pi.
    for (u32 i : {0u, 25u, 60u}) {
        // Frame i stands for i hundredths of a full turn, so frame 25 is a quarter turn. There u
        // is (-1.501, 1, 0) before normalising, and the pole's height becomes 1 / 1.804 = 0.554.
        const float a = static_cast<float>(i) * 0.01f * 2.0f * 3.14159265f;
        FcVector u{-1.5f * std::sin(a) - 0.001f, 1.0f, 0.5f * std::sin(2.0f * a)};
        u.Normalise();
        FcMatrix3x3 ry;
        ry.SetRotationY(std::fabs(a - 3.14159265f));
        const FcVector pole = FcVector{0, 1, 0} * scene.manager->flag_frames[i];
        EXPECT_NEAR(pole.y, u.y, 1e-5f) << i;
        // Compares only the length of the horizontal part, which a turn about the vertical axis
        // leaves unchanged.
        EXPECT_NEAR(std::hypot(pole.x, pole.z), std::hypot(u.x, u.z), 1e-5f) << i;
    }
}

TEST(CrowdManager, SubmitByLevelAndDisabledDoesNothing)
{
    CrowdScene scene({{{0, 0, 0}, 10.0f, 4.0f}});
    scene.data->crowd_models.Add(ModelOfFootprint(10, 4));
    scene.data->flag_models.Add(ModelOfFootprint(1, 1));
    scene.AddFlareScene(FcLensFlareItem::Create());
    scene.Initialise(100, 30, 12);
    qcCrowdManager& m = *scene.manager;
    tsRecordingRenderList list;

    struct Case {
        FcVector camera;
        size_t models; // crowd model + flags
        size_t flares;
    };
    // Area 40, 12 reference crowds: trunc(30 x 12 / (12 x 40) x 40) = 30 flags, 100 flashes.
    const Case cases[] = {{{0, 0, 10}, 1 + 30, 100}, {{0, 0, -10}, 0, 0}};
    for (const Case& c : cases) {
        // The list keeps adding to what it holds, so each case starts from an empty one.
        list.submissions.clear();
        list.flares.clear();
        m.UpdateVisibility(CrowdScene::CameraAt(c.camera));
        m.Submit(&list);
        EXPECT_EQ(list.submissions.size(), c.models);
        EXPECT_EQ(list.flares.size(), c.flares);
    }
    m.Update(0.1f);
    m.enabled = false;
    list.submissions.clear();
    list.flares.clear();
    // Taken before a near view that would hand out flags if the manager were enabled. The same
    // number afterwards shows that the pool was left alone.
    const u32 freeFlags = m.free_flags;
    m.UpdateVisibility(CrowdScene::CameraAt({0, 0, 10}));
    m.Update(0.1f);
    m.Submit(&list);
    EXPECT_TRUE(list.submissions.empty());
    EXPECT_TRUE(list.flares.empty());
    EXPECT_EQ(m.free_flags, freeFlags);
}

TEST(CrowdManager, NoCrowdsIsFarAway)
{
    CrowdScene scene({});
    scene.Initialise();
    // With no crowd the distance is the largest float, so a caller that checks for a crowd within
    // some reach finds none.
    EXPECT_EQ(scene.manager->GetNearestDistanceSquared({0, 0, 0}), FLT_MAX);
    // Both pools are made at full size even when there is no crowd to use them.
    EXPECT_EQ(scene.manager->flag_slots.count, 30u);
    EXPECT_EQ(scene.manager->flash_slots.count, 100u);
}

TEST(CrowdManager, AtMost512CrowdsAreKept)
{
    // One marker more than the limit, so exactly one is left over.
    std::vector<MarkerSpec> specs(513, MarkerSpec{{0, 0, 0}, 2.0f, 2.0f});
    for (u32 i = 0; i < specs.size(); ++i) {
        specs[i].position.x = static_cast<float>(i) * 3.0f;
    }
    CrowdScene scene(specs);
    // Has to be fetched now, since Initialise empties the list, the ignored marker's entry
    // included.
    qcCrowdItem* last = scene.markers[512];
    // The warning is written during Initialise, so capturing starts before it.
    testing::internal::CaptureStderr();
    scene.Initialise();
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(scene.manager->crowd_count, 512u);
    EXPECT_EQ(scene.markers.count, 0u);
    // The message gives the number of markers found, 513, and not the 512 that were kept.
    EXPECT_NE(warning.find("513 crowd markers"), std::string::npos) << warning;
    // The ignored marker stays in the scene, untouched.
    EXPECT_NE(last->p_node, nullptr);
}
