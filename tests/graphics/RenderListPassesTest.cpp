// The render list's culling and keys, and the numbers of its passes: the
// distance bins, the alpha order, projectors, lens-flare visibility, the
// water grid and ripple file, and the order in which one frame runs them.
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "graphics/camera/FcCameraState.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/xbox/device/fsViewRecord.h"
#include "graphics/xbox/renderables/FcTriangle.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderlist/FcAlphaRenderer.h"
#include "graphics/xbox/renderlist/FcLensFlareRenderer.h"
#include "graphics/xbox/renderlist/FcProjectorPass.h"
#include "graphics/xbox/renderlist/FcSceneRenderer.h"
#include "graphics/xbox/renderlist/FcWaterResources.h"
#include "graphics/xbox/renderlist/RenderMarkers.h"
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "tests/sim/ContentVolumeSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// A renderable with a flag word and a box of our choosing.
class tcFlagged : public FiRenderable {
    FC_DECLARE_CLASS(tcFlagged);

public:
    float GetRadius() override { return 1.0f; }
    const FcBoundingBox& GetBoundingBox() override { return box; }
    void Render(FiRenderContext*) override { ++renders; }
    // Tests set the box by hand before submitting, and the unit radius above does not follow it. A
    // case that moves the box to x = 100 therefore changes the box alone.
    FcBoundingBox box;
    int renders = 0;
};
FC_DEFINE_CLASS(tcFlagged, FiRenderable, GetGraphicsModule) {}

// Makes a surface with exactly the given box. The radius stays 1 whatever the box is, although the
// corners of a box from -1 to 1 lie about 1.73 from its centre, so a test that depends on the
// radius has to set its own.
fcSurfaceXbox* BoxSurface(float x0, float y0, float z0, float x1, float y1, float z1)
{
    fcSurfaceXbox* surface = fcSurfaceXbox::Create();
    surface->bounding_box.Set(x0, y0, z0, x1, y1, z1);
    surface->radius = 1.0f;
    return surface;
}

// A plain single-pass shader of one colour.
fcShaderXbox* PlainShader(float red)
{
    fcShaderXbox* shader = fcShaderXbox::Create();
    fcVertexShader* vs = fcVertexShader::Create();
    fcPixelShader* ps = fcPixelShader::Create();
    ps->colour_0 = FcColour{red, 0.5f, 0.5f};
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;
    return shader;
}

// Models are counted: the test holds one reference, the list its own.
struct ModelDeleter {
    void operator()(fcModelXbox* m) const { m->ReleaseReference(); }
};
using tModel = std::unique_ptr<fcModelXbox, ModelDeleter>;

// Takes the test's reference right after creation. The unique_ptr gives it back through
// ReleaseReference rather than delete, so a model that the list still references outlives the
// test's pointer.
tModel NewModel()
{
    fcModelXbox* model = fcModelXbox::Create();
    model->AddReference();
    return tModel(model);
}

// Gives each test a list of its own with a frame already begun. The camera state is global and
// setting the list's camera is expected to change it, so it is saved before the list exists and
// put back after the list is gone.
class RenderListPasses : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = FcCameraState::Global;
        m_list = fcRenderListXbox::Create();
        ASSERT_NE(m_list, nullptr);
        m_list->Init(64, 2048);
        StartFrame();
    }
    void TearDown() override
    {
        m_list->Destroy();
        FcCameraState::Global = m_saved;
    }
    // At the origin looking along +z, near 0.1, far 1000.
    void StartFrame()
    {
        m_list->BeginFrame();
        ASSERT_TRUE(FsCameraFrame::LookAt(m_frame, FcVector{0, 1, 0}, FcVector{0, 0, 0}, FcVector{0, 0, 1}, 1.5f));
        m_list->SetViewport(FsViewport{});
        m_list->SetCamera(m_frame);
    }
    static FcTriangle At(float x, float y, float z)
    {
        FcTriangle t;
        t.transform.translation = FcVector{x, y, z};
        return t;
    }
    // Makes a model of identical unit boxes with no shaders. Its own box matches theirs, and its
    // radius of 2 covers the box corners, which lie about 1.73 from the centre.
    tModel ModelOfBoxes(u32 surfaces)
    {
        tModel model = NewModel();
        for (u32 i = 0; i < surfaces; ++i) {
            model->AddSurface(BoxSurface(-1, -1, -1, 1, 1, 1));
        }
        model->bounding_box.Set(-1, -1, -1, 1, 1, 1);
        model->radius = 2.0f;
        return model;
    }

    fcRenderListXbox* m_list = nullptr;
    FsCameraFrame m_frame;
    FcCameraState m_saved;
};

TEST_F(RenderListPasses, CullingDisabledKeepsEverySurfaceAsKindFourWithZeroKeys)
{
    tModel model = ModelOfBoxes(3);
    // Fifty units behind the camera, where a box reaching from z = -51 to -49 cannot touch the
    // view. Entries that appear for it show that the test against the view was skipped.
    FcTriangle behind = At(0, 0, -50);
    m_list->DisableCulling();
    m_list->SubmitModel(model.get(), &behind);
    ASSERT_EQ(m_list->GetInstanceCount(), 3u);
    for (u32 i = 0; i < 3; ++i) {
        const FsRenderEntry& e = m_list->GetInstance(i);
        EXPECT_EQ(e.renderable, model->surfaces[i]);
        EXPECT_EQ(e.model, model.get());
        EXPECT_EQ(e.kind, kEntryUnculled);
        // Both keys are zero because no depth is taken for an unculled entry; a computed far key
        // would otherwise place it among the distance-sorted ones.
        EXPECT_EQ(e.near_key, 0u);
        EXPECT_EQ(e.far_key, 0u);
    }
    // Culled again, the model behind the camera is gone.
    m_list->EnableCulling();
    m_list->SubmitModel(model.get(), &behind);
    // The three entries are those of the first submission, since nothing clears the list between
    // the two calls. A model that passed the test by mistake would raise the count to 6.
    EXPECT_EQ(m_list->GetInstanceCount(), 3u);
}

TEST_F(RenderListPasses, BoxTestKeysAndRejections)
{
    // Each box is 2 wide and 2 high and is submitted at the origin, so its z values are already
    // depths. A box that crosses the near plane has to keep a near key of exactly 0: with z from
    // -1 to 5 the near key is 0 and the far key is DepthKey(5).
    struct Case {
        float z0, z1;
        float x0;
        bool kept;
        bool zeroNear;
    } cases[] = {
        {-1.0f, 5.0f, -1.0f, true, true},     // across the near plane
        {10.0f, 12.0f, -1.0f, true, false},   // ahead
        {-12.0f, -10.0f, -1.0f, false, false}, // all behind
        {1100.0f, 1200.0f, -1.0f, false, false}, // all beyond far
        {10.0f, 12.0f, 100.0f, false, false},  // all right of the view
    };
    for (const Case& c : cases) {
        // A new frame for each case keeps the count at 0 or 1, so entry 0 is the one just
        // submitted.
        StartFrame();
        tcFlagged* flagged = tcFlagged::Create();
        flagged->type_tag = kRenderSurface | kRenderOpaque;
        flagged->box.Set(c.x0, -1.0f, c.z0, c.x0 + 2.0f, 1.0f, c.z1);
        FcTriangle origin = At(0, 0, 0);
        m_list->SubmitModel(flagged, &origin);
        ASSERT_EQ(m_list->GetInstanceCount(), c.kept ? 1u : 0u) << c.z0;
        if (c.kept) {
            const FsRenderEntry& e = m_list->GetInstance(0);
            EXPECT_EQ(e.near_key == 0, c.zeroNear) << c.z0;
            // The expected key is computed with DepthKey under the same global camera the list has
            // set, so this checks which depth was chosen, the box's far side, and not the key
            // formula itself.
            EXPECT_EQ(e.far_key, DepthKey(c.z1)) << c.z0;
        }
        flagged->Destroy();
    }
}

TEST_F(RenderListPasses, TheFourNearestProjectorsStay)
{
    FsProjector p;
    // The 0.001 keeps the second vector from being exactly opposite the first. Two parallel
    // vectors leave no unique perpendicular from which to build a frame.
    FsProjector::Set(p, FcVector{0, 1, 0}, FcVector{0, -1, 0.001f}, FcVector{0, 0, 1}, 2, 2, 1, 2);
    p.radius = 0.25f;
    // The first four fill the list. Then 0.5 is nearer than the farthest one held, 4, and takes
    // its slot, while 5 is farther than all that remain and is refused.
    const float depths[] = {1.0f, 2.0f, 3.0f, 4.0f, 0.5f, 5.0f};
    for (float d : depths) {
        p.position = FcVector{0, 0, d};
        m_list->AddProjector(p);
    }
    ASSERT_EQ(m_list->GetProjectorCount(), 4u);
    // The replacement happens in place, so 0.5 stands last and the list is not sorted by depth.
    // The depth is that of the projector's position, without its radius of 0.25 taken off.
    const float kept[] = {1.0f, 2.0f, 3.0f, 0.5f};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(m_list->GetProjectorDepth(i), kept[i]) << i;
        EXPECT_FLOAT_EQ(m_list->GetProjector(i).position.z, kept[i]) << i;
    }
}

TEST_F(RenderListPasses, StaticInstancesShareContextsAndShadersAndCullByBits)
{
    // Two models whose surfaces have equal shaders, three placements: the
    // identity, one rotation word off it, and a translation.
    tModel a = NewModel();
    tModel b = NewModel();
    fcSurfaceXbox* sa = BoxSurface(-1, -1, -1, 1, 1, 1);
    fcSurfaceXbox* sb = BoxSurface(-1, -1, -1, 1, 1, 1);
    sa->SetShader(PlainShader(0.25f));
    sb->SetShader(PlainShader(0.25f));
    a->AddSurface(sa);
    b->AddSurface(sb);
    FcTriangle identity;
    FcTriangle turned;
    // This difference is far too small to see, yet the instance has to get a context of its own
    // and the kind kEntryStatic, not kEntryStaticIdentity.
    turned.transform.rotation.m01 = 1e-7f;
    FcTriangle moved = At(0, 0, 20);
    const FcVector ahead{0, 0, 20};
    m_list->AddStaticInstance(a.get(), &identity, ahead, 30.0f);
    m_list->AddStaticInstance(b.get(), &turned, ahead, 30.0f);
    m_list->AddStaticInstance(a.get(), &moved, ahead, 30.0f);
    m_list->AddStaticInstance(b.get(), &moved, ahead, 30.0f);
    // Four instances make three contexts: the two placed with the moved transform share one,
    // although they belong to different models.
    EXPECT_EQ(m_list->GetStaticContextCount(), 3u);
    EXPECT_NE(sa->p_shader, sb->p_shader);
    // Equal shaders are merged here and not when an instance is added, as the pointer checks on
    // either side show. Both surfaces point at one shader afterwards, so drawing them in turn need
    // not change shader.
    m_list->PrepareStaticInstances();
    EXPECT_EQ(sa->p_shader, sb->p_shader);

    // Bit i stands for the instance added i-th, counting from 0. For example 0xA is binary 1010:
    // it keeps instances 1 and 3, the turned one and the second moved one, and both are of kind
    // kEntryStatic.
    struct Case {
        u32 bits;
        std::vector<u32> kinds;
    } cases[] = {
        {0xF, {kEntryStaticIdentity, kEntryStatic, kEntryStatic, kEntryStatic}},
        {0x1, {kEntryStaticIdentity}},
        {0xA, {kEntryStatic, kEntryStatic}},
        {0x0, {}},
    };
    for (const Case& c : cases) {
        StartFrame();
        m_list->CullStaticInstances(&c.bits);
        ASSERT_EQ(m_list->GetInstanceCount(), c.kinds.size()) << c.bits;
        for (u32 i = 0; i < c.kinds.size(); ++i) {
            EXPECT_EQ(m_list->GetInstance(i).kind, c.kinds[i]) << c.bits << " entry " << i;
        }
    }
    // Empties the list while the models and the placements on this stack frame still exist.
    m_list->Reset();
}

TEST_F(RenderListPasses, ContextIndicesAreCheckedAgainstTheContexts)
{
    tModel model = ModelOfBoxes(1);
    m_list->AddStaticContext(FcTransform{});
    // With one context added, index 0 is the last valid one. kIdentityContext names no stored
    // context and has to pass the check as well, while 1 is the first index past the end.
    m_list->AddLoadedStaticInstance(model.get(), 0, FcVector{}, 1.0f);
    m_list->AddLoadedStaticInstance(model.get(), fcRenderListXbox::kIdentityContext, FcVector{}, 1.0f);
    EXPECT_TRUE(m_list->AreContextIndicesValid());
    m_list->AddLoadedStaticInstance(model.get(), 1, FcVector{}, 1.0f);
    EXPECT_FALSE(m_list->AreContextIndicesValid());
    // An instance with a bad index draws nothing rather than reading past
    // the contexts.
    m_list->CullStaticInstances(nullptr);
    m_list->Reset();
}

// Keys run from 0 at the near plane to 0x7FFFFFFF at the far plane, in proportion to (depth -
// near) / (far - near). With near 0 and far 50, a depth of 25 is halfway and gives 0x40000000;
// depths outside the range have to stop at its ends.
TEST(DepthKeys, SmallFarPlanesSaturate)
{
    const FcCameraState saved = FcCameraState::Global;
    struct Case {
        float near, far, depth;
        u32 key;
    } cases[] = {
        {0.1f, 100.0f, 99.99f, 2147268638u},
        {0.0f, 50.0f, 25.0f, 0x40000000u},
        {0.0f, 1.0f, 0.9999999f, 2147483392u},
        {0.1f, 100.0f, 150.0f, 0x7FFFFFFFu},
        {0.1f, 100.0f, 0.05f, 0u},
    };
    for (const Case& c : cases) {
        FcCameraState::Global.viewport.near = c.near;
        FcCameraState::Global.viewport.far = c.far;
        const u32 key = DepthKey(c.depth);
        // 0x7FFFFFFF has no exact float and rounds up to 2147483648, so a scaled depth close to 1
        // can pass the largest key unless it is held back.
        EXPECT_LE(key, 0x7FFFFFFFu) << c.depth;
        // The margin of 256 is two steps of a float in this range: between 2^30 and 2^31
        // neighbouring floats are 128 apart. The difference is taken in double, which holds each
        // key exactly.
        EXPECT_NEAR(static_cast<double>(key), static_cast<double>(c.key), 256.0) << c.far << " " << c.depth;
    }
    FcCameraState::Global = saved;
}

// The distance bins at far 1000, and which entries reach the opaque bins,
// the dynamic bin, the background and the water list.
TEST(OpaqueBins, EntriesGoToTheirBins)
{
    u32 bounds[FcSceneRenderer::kDistanceBins];
    // The first bound is a fifth of the key range, depth 200 of 1000 with near at 0, and the next
    // two are exactly two and four times it. Eight times it would pass the key range, so the
    // fourth stops at 0x7FFFFFFE and leaves 0x7FFFFFFF to the bins after it.
    FcSceneRenderer::ComputeBounds(1000.0f, bounds);
    EXPECT_EQ(bounds[0], 429496729u);
    EXPECT_EQ(bounds[1], 858993458u);
    EXPECT_EQ(bounds[2], 1717986916u);
    EXPECT_EQ(bounds[3], 0x7FFFFFFEu);
    EXPECT_EQ(bounds[7], 0x7FFFFFFFu);

    // A bound belongs to its own bin: near key 429496729 goes to bin 0 and 429496730 to bin 1.
    // Dynamic entries go to bin 8 and unculled ones to bin 9 whatever their key. Blended or
    // additive entries get no bin even when they are also marked opaque. Water is listed twice, in
    // its distance bin and in the water list.
    struct Case {
        u32 flags;
        u32 kind;
        u32 near_key;
        int bin; // -1 none
        bool water;
    } cases[] = {
        {kRenderSurface, kEntryStatic, 0, 0, false},
        {kRenderSurface, kEntryStatic, 429496729u, 0, false},
        {kRenderSurface, kEntryStatic, 429496730u, 1, false},
        {kRenderSurface, kEntryStaticIdentity, 0x7FFFFFFFu, 7, false},
        {kRenderSurface, kEntryStatic, 1717986917u, 3, false},
        {kRenderSurface, kEntryDynamic, 5, 8, false},
        {kRenderSurface, kEntryUnculled, 0, 9, false},
        {kRenderSurface | kRenderOpaque | kRenderAdditive, kEntryStatic, 0, -1, false},
        {kRenderSurface | kRenderBlended, kEntryDynamic, 0, -1, false},
        {kRenderSurface | kRenderWater, kEntryStatic, 429496730u, 1, true},
        {kRenderParticle | kRenderBlended, kEntryDynamic, 0, -1, false},
        {kRenderOpaque | kRenderCustom, kEntryDynamic, 0, 8, false},
    };
    std::vector<tcFlagged*> renderables;
    std::vector<FsRenderEntry> entries;
    for (const Case& c : cases) {
        renderables.push_back(tcFlagged::Create());
        renderables.back()->type_tag = c.flags;
        entries.push_back(FsRenderEntry{renderables.back(), nullptr, nullptr, c.near_key, 0, c.kind});
    }
    auto bins = std::make_unique<FcSceneRenderer::Bins>();
    // The bins store pointers into the entry array. The vector has to be complete by now, because
    // a later push_back could move the entries and leave those pointers dangling.
    FcSceneRenderer::Classify(entries.data(), static_cast<u32>(entries.size()), 1000.0f, *bins);
    for (u32 i = 0; i < entries.size(); ++i) {
        int found = -1;
        bool water = false;
        for (u32 b = 0; b < FcSceneRenderer::kBins; ++b) {
            for (u32 k = 0; k < bins->bins[b].count; ++k) {
                if (bins->bins[b].entries[k] == &entries[i]) {
                    if (b == FcSceneRenderer::kWaterList) {
                        water = true;
                    } else {
                        // Apart from the water list an entry may stand in one bin at most, since a
                        // second place would have its surface drawn twice.
                        EXPECT_EQ(found, -1) << "entry " << i << " in two bins";
                        found = static_cast<int>(b);
                    }
                }
            }
        }
        EXPECT_EQ(found, cases[i].bin) << "entry " << i;
        EXPECT_EQ(water, cases[i].water) << "entry " << i;
    }
    for (tcFlagged* r : renderables) {
        r->Destroy();
    }
}

TEST(OpaqueBins, ABinHoldsAThousandAndTwentyFour)
{
    tcFlagged* r = tcFlagged::Create();
    r->type_tag = kRenderSurface;
    // All entries share one renderable and have near key 0, so they compete for bin 0.
    std::vector<FsRenderEntry> entries(1100, FsRenderEntry{r, nullptr, nullptr, 0, 0, kEntryStatic});
    auto bins = std::make_unique<FcSceneRenderer::Bins>();
    FcSceneRenderer::Classify(entries.data(), 1100, 1000.0f, *bins);
    EXPECT_EQ(bins->bins[0].count, 1024u);
    // The bin fills in list order and refuses what comes after: entries 0 to 1023 stay and the
    // last 76 are dropped without disturbing them.
    EXPECT_EQ(bins->bins[0].entries[1023], &entries[1023]);
    r->Destroy();
}

TEST(OpaqueBins, ConsecutiveEntriesOfOneContextUploadTheMatrixOnce)
{
    const FcCameraState saved = FcCameraState::Global;
    fcSurfaceXbox* surface = BoxSurface(-1, -1, -1, 1, 1, 1);
    FcTriangle one;
    // Both contexts hold the same default transform. An upload when the bin passes from one to the
    // other shows that contexts are compared by address and not by value.
    FcTriangle two;
    const FsRenderEntry entries[] = {
        {surface, nullptr, &one, 0, 0, kEntryStatic},
        {surface, nullptr, &one, 0, 0, kEntryStatic},
        {surface, nullptr, &two, 0, 0, kEntryStatic},
        {surface, nullptr, &one, 0, 0, kEntryStatic},
    };
    auto bin = std::make_unique<FcSceneRenderer::Bin>();
    for (const FsRenderEntry& e : entries) {
        bin->Add(&e);
    }
    FcSceneRenderer& renderer = FcSceneRenderer::Get();
    // The renderer is shared by the whole program, so its counts have to start from zero here.
    renderer.ResetCounters();
    renderer.RenderBin(*bin, FsLightingSet{}, FsRenderEnvironment{});
    // Uploads happen at the first, third and fourth entry. The fourth returns to a context used
    // before but needs its matrix again, because only the entry just before it is compared.
    EXPECT_EQ(renderer.GetMatrixUploads(), 3u);
    EXPECT_EQ(renderer.GetSurfacesDrawn(), 4u);
    surface->Destroy();
    FcCameraState::Global = saved;
}

// The top byte of the flags is a signed priority, and lower values come first: 0xFF is -1 and
// leads although its far key is only 5. Within priority 0 the keys run 200, 150, 100, farthest
// first so that nearer surfaces blend over farther ones. Priority 1 follows with 950 and 900.
TEST(AlphaPipeline, BlendedEntriesSortByPriorityThenFarthestFirst)
{
    struct Case {
        u32 flags;
        u32 far_key;
        int order; // -1 not collected
    } cases[] = {
        {kRenderSurface | kRenderBlended, 100, 3},
        {kRenderSurface | kRenderBlended, 200, 1},
        {kRenderSurface | kRenderAdditive | 0xFF000000u, 5, 0}, // priority -1 first
        {kRenderSurface | kRenderBlended | 0x01000000u, 900, 5},
        {kRenderParticle | kRenderAdditive, 150, 2},
        {kRenderSurface | kRenderBlended | kRenderWater, 300, -1}, // the water pass's
        {kRenderSurface | kRenderOpaque, 300, -1},
        {kRenderCustom | kRenderBlended | 0x01000000u, 950, 4},
    };
    std::vector<tcFlagged*> renderables;
    std::vector<FsRenderEntry> entries;
    for (const Case& c : cases) {
        renderables.push_back(tcFlagged::Create());
        renderables.back()->type_tag = c.flags;
        entries.push_back(FsRenderEntry{renderables.back(), nullptr, nullptr, 0, c.far_key, kEntryDynamic});
    }
    const FsRenderEntry* sorted[FcAlphaRenderer::kCapacity];
    const u32 n = FcAlphaRenderer::Collect(entries.data(), static_cast<u32>(entries.size()), sorted);
    ASSERT_EQ(n, 6u);
    for (u32 i = 0; i < entries.size(); ++i) {
        if (cases[i].order < 0) {
            for (u32 k = 0; k < n; ++k) {
                EXPECT_NE(sorted[k], &entries[i]) << "entry " << i;
            }
        } else {
            EXPECT_EQ(sorted[cases[i].order], &entries[i]) << "entry " << i;
        }
    }
    for (tcFlagged* r : renderables) {
        r->Destroy();
    }
}

// The limit is applied before the sort. With far keys equal to their index, entries 1024 to 1029
// are the farthest and would come first, yet they are left out because the array was full when
// they were reached.
TEST(AlphaPipeline, AtMostAThousandAndTwentyFourInListOrder)
{
    tcFlagged* r = tcFlagged::Create();
    r->type_tag = kRenderSurface | kRenderBlended;
    std::vector<FsRenderEntry> entries(1030, FsRenderEntry{r, nullptr, nullptr, 0, 0, kEntryDynamic});
    for (u32 i = 0; i < entries.size(); ++i) {
        entries[i].far_key = i;
    }
    const FsRenderEntry* sorted[FcAlphaRenderer::kCapacity];
    ASSERT_EQ(FcAlphaRenderer::Collect(entries.data(), 1030, sorted), 1024u);
    // Farthest first turns the kept entries round: index 1023 has the largest key among them and
    // leads, and index 0 comes last.
    EXPECT_EQ(sorted[0], &entries[1023]);
    EXPECT_EQ(sorted[1023], &entries[0]);
    r->Destroy();
}

TEST(LensFlares, HistoryShrinksHiddenFlares)
{
    struct Case {
        u8 history[4];
        float size, streak;
    } cases[] = {
        {{64, 64, 0, 0}, 0.8333f, 1.0f},
        {{16, 16, 0, 0}, 0.2083f, 0.4167f},
        {{64, 64, 64, 64}, 1.0f, 1.0f},
        {{0, 0, 0, 0}, 0.0f, 0.0f},
        {{40, 40, 36, 38}, 0.98960f, 1.0f}, // average 38 (integer), below 38.4
    };
    for (const Case& c : cases) {
        float size = 1.0f;
        float streak = 1.0f;
        FcLensFlareRenderer::ApplyHistory(c.history, size, streak);
        EXPECT_NEAR(size, c.size, 1e-3f) << int(c.history[0]) << " " << int(c.history[2]);
        EXPECT_NEAR(streak, c.streak, 1e-3f) << int(c.history[0]) << " " << int(c.history[2]);
    }
    // A count past a byte holds at 255 instead of wrapping to a small one.
    EXPECT_EQ(FcLensFlareRenderer::SaturateCount(64), 64u);
    EXPECT_EQ(FcLensFlareRenderer::SaturateCount(255), 255u);
    EXPECT_EQ(FcLensFlareRenderer::SaturateCount(256), 255u);
    EXPECT_EQ(FcLensFlareRenderer::SaturateCount(100000), 255u);
}

TEST(LensFlares, ProjectionEdgeAndFade)
{
    // An identity view-projection: x and y are the position over its z.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    // A flare is kept while its quad still reaches the screen. With a size of 0.1 the limit is 1 +
    // 0.1, hence 1.099 passes and 1.101 does not, and the same holds vertically. Behind the camera
    // it is dropped. With option bit 3 set the fade distance of 100 also counts: 50 is kept and
    // 150 is dropped.
    struct Case {
        FcVector position;
        u16 options;
        float fade;
        bool kept;
    } cases[] = {
        {{1.099f, 0, 1}, 0, 100, true},
        {{1.101f, 0, 1}, 0, 100, false},
        {{0, -1.099f, 1}, 0, 100, true},
        {{0, 0, -1}, 0, 100, false},
        {{0, 0, 50}, 1u << 3, 100, true},
        {{0, 0, 150}, 1u << 3, 100, false},
    };
    for (const Case& c : cases) {
        FsLensFlare flare;
        flare.intensity.AddKeyframe(0.0f, 1.0f / 12.0f); // size 0.1 after the × 1.2
        flare.nominal_distance = 1.0f;
        flare.options = c.options;
        flare.argb = 0xFF808080u;
        flare.position = c.position;
        FcLensFlareRenderer::Projected out;
        EXPECT_EQ(FcLensFlareRenderer::ProjectFlare(flare, m, c.fade, 0.0f, out), c.kept)
            << c.position.x << " " << c.position.z;
    }
}

TEST(LensFlares, AtMostAHundredAndTwentyEightAFrame)
{
    const FcCameraState saved = FcCameraState::Global;
    FsCameraFrame frame;
    ASSERT_TRUE(FsCameraFrame::LookAt(frame, FcVector{0, 1, 0}, FcVector{0, 0, 0}, FcVector{0, 0, 1}, 1.5f));
    FcCameraState::Global.Set(frame, FsViewport{});
    // The pointers taken below point into this vector, so it gets its full size at once and must
    // not grow afterwards.
    std::vector<FsLensFlare> flares(200);
    std::vector<FsLensFlare*> pointers;
    for (FsLensFlare& f : flares) {
        f.intensity.AddKeyframe(0.0f, 0.1f);
        f.argb = 0xFF808080u;
        f.position = FcVector{0, 0, 10};
        pointers.push_back(&f);
    }
    std::vector<fsViewSlot> slots(FcLensFlareRenderer::kSlots);
    FcLensFlareRenderer& renderer = FcLensFlareRenderer::Get();
    // The source stands in for the device's pixel tests. It reports each result as ready with 64
    // pixels, enough to keep a flare at full size, so that the drawn count is limited by capacity
    // alone.
    renderer.SetVisibilitySource([](u32) { return FcLensFlareRenderer::Visibility{true, 64}; });
    renderer.RenderWithSlots(pointers.data(), 200, slots.data(), 0);
    EXPECT_EQ(renderer.GetProjectedCount(), 128u);
    EXPECT_EQ(renderer.GetDrawnCount(), 128u);
    // The renderer outlives the test, so the source is taken out again before the next test uses
    // it.
    renderer.SetVisibilitySource(nullptr);
    FcCameraState::Global = saved;
}

// A flare behind a wall: every test now finds no pixel, and the flare
// fades over the four frames of its history (64 pixels while it was seen).
TEST(LensFlares, AFlareBehindAWallFadesOverFourFrames)
{
    const FcCameraState saved = FcCameraState::Global;
    FsCameraFrame frame;
    ASSERT_TRUE(FsCameraFrame::LookAt(frame, FcVector{0, 1, 0}, FcVector{0, 0, 0}, FcVector{0, 0, 1}, 1.5f));
    FcCameraState::Global.Set(frame, FsViewport{});
    FsLensFlare flare;
    flare.intensity.AddKeyframe(0.0f, 0.25f);
    flare.argb = 0xFF808080u;
    flare.position = FcVector{0, 0, 10};
    FsLensFlare* list[] = {&flare};
    std::vector<fsViewSlot> slots(FcLensFlareRenderer::kSlots);
    FcLensFlareRenderer& renderer = FcLensFlareRenderer::Get();
    u32 pixels = 64;
    // The lambda holds a reference to a local variable, so a later change of pixels takes effect
    // at once. It has to be replaced before this function returns.
    renderer.SetVisibilitySource([&pixels](u32) { return FcLensFlareRenderer::Visibility{true, pixels}; });
    // Four frames fill the whole history with 64, so the size read next is the unreduced one
    // against which the fade is measured.
    for (u32 f = 0; f < 4; ++f) {
        renderer.RenderWithSlots(list, 1, slots.data(), f);
    }
    const float full = renderer.GetProjected(0).size;
    pixels = 0;
    // Each hidden frame puts one zero in place of a 64. The averages are 48, 32, 16 and 0; divided
    // by 38.4 and held at 1 they give 1, 0.8333, 0.4167 and 0. The first hidden frame therefore
    // shows no change yet.
    const float expected[] = {1.0f, 0.8333f, 0.4167f, 0.0f};
    for (u32 f = 4; f < 8; ++f) {
        renderer.RenderWithSlots(list, 1, slots.data(), f);
        // A hidden flare is still projected, with a size that shrinks to 0. It leaves the drawn
        // count and not this one, so its visibility goes on being followed.
        ASSERT_EQ(renderer.GetProjectedCount(), 1u);
        EXPECT_NEAR(renderer.GetProjected(0).size / full, expected[f - 4], 1e-3f) << "frame " << f;
    }
    EXPECT_EQ(renderer.GetDrawnCount(), 0u);
    // A result not ready reads as the frame before's.
    pixels = 64;
    renderer.SetVisibilitySource([](u32) { return FcLensFlareRenderer::Visibility{false, 0}; });
    renderer.RenderWithSlots(list, 1, slots.data(), 8);
    // The frame before counted 0 pixels, so the flare stays hidden. Taking a missing result as
    // visible would make it flash.
    EXPECT_EQ(renderer.GetDrawnCount(), 0u);
    renderer.SetVisibilitySource(nullptr);
    FcCameraState::Global = saved;
}

TEST(ProjectorPass, IntensityThresholdAndProgram)
{
    const FcCameraState saved = FcCameraState::Global;
    FsCameraFrame frame;
    ASSERT_TRUE(FsCameraFrame::LookAt(frame, FcVector{0, 1, 0}, FcVector{0, 0, 0}, FcVector{0, 0, 1}, 1.5f));
    FcCameraState::Global.Set(frame, FsViewport{});
    // A projector counts when its intensity is above 0.05; exactly 0.05 does not. A faint one is
    // skipped without ending the search, so 0.5, 0.01, 0.5, 0.5 gives 3. The pixel program changes
    // with the number that remain: up to two use program 16 and three use program 37.
    struct Case {
        std::vector<float> intensities;
        u32 visible;
        u32 program;
    } cases[] = {
        {{0.05f}, 0, 16},
        {{0.051f}, 1, 16},
        {{0.5f, 0.5f}, 2, 16},
        {{0.5f, 0.5f, 0.5f}, 3, 37},
        {{0.5f, 0.01f, 0.5f, 0.5f}, 3, 37},
    };
    for (const Case& c : cases) {
        FsProjector projectors[4];
        float depths[4] = {};
        for (u32 i = 0; i < c.intensities.size(); ++i) {
            // All of them stand at the same place ahead of the camera, so that intensity is the
            // one thing in which they differ.
            FsProjector::Set(projectors[i], FcVector{0, 1, 0}, FcVector{0, -1, 0.001f}, FcVector{0, 2, 10}, 2, 2, 1,
                             4);
            projectors[i].radius = 2.0f;
            projectors[i].intensity = c.intensities[i];
        }
        FsLightingSet lighting;
        lighting.projectors = projectors;
        lighting.projector_depths = depths;
        lighting.projector_count = static_cast<u32>(c.intensities.size());
        FcProjectorPass::Visible visible;
        FcProjectorPass::SelectVisible(lighting, visible);
        EXPECT_EQ(visible.count, c.visible) << c.intensities.size();
        EXPECT_EQ(FcProjectorPass::PixelProgramFor(visible.count), c.program) << c.intensities.size();
    }
    FcCameraState::Global = saved;
}

TEST(WaterPass, GridRowsAndStrip)
{
    float vertices[2 * FcWaterResources::kGridVertices];
    u16 indices[FcWaterResources::kGridIndices];
    FcWaterResources::BuildGrid(vertices, indices);
    // 21 rows of 15 vertices make 315, and the 20 strips between them take 32 indices each, 640 in
    // all.
    EXPECT_EQ(FcWaterResources::kGridVertices, 315u);
    EXPECT_EQ(FcWaterResources::kGridIndices, 640u);
    // Rows lie one unit apart at first, from -3, behind the viewer, to 6 at row 9. The steps then
    // grow, so that few rows reach 1041.
    const struct {
        u32 row;
        float z;
    } rows[] = {{0, -3}, {9, 6}, {10, 8}, {15, 44}, {20, 1041}};
    for (const auto& r : rows) {
        EXPECT_FLOAT_EQ(FcWaterResources::GridRowDistance(r.row), r.z) << r.row;
        // A vertex is two floats, x then z, and a row has 15 vertices. Row r thus starts at float
        // 2 * 15 * r, and the 1 picks the z of its first vertex.
        EXPECT_FLOAT_EQ(vertices[2 * 15 * r.row + 1], r.z) << r.row;
    }
    // Row 15's half-width 1.22173 × 44; row 0's the floor 2.792527.
    EXPECT_NEAR(vertices[2 * (15 * 15 + 14)], 1.221730f * 44.0f, 1e-3f);
    EXPECT_NEAR(vertices[0], -2.792527f, 1e-5f);
    // Each row's 32 indices end with the joining pair.
    EXPECT_EQ(indices[0], 0u);
    EXPECT_EQ(indices[1], 15u);
    EXPECT_EQ(indices[30], 14u);
    EXPECT_EQ(indices[31], 15u);
    // Index 639 is place 31 of strip 19, since 19 * 32 + 31 = 639. It names 19 * 15 + 15 = 300,
    // just as place 31 of strip 0 names vertex 15.
    EXPECT_EQ(indices[639], 300u);
    for (u16 i : indices) {
        EXPECT_LT(i, 315u);
    }
}

// The stride is the file size divided by 17 frames, rounded down. A frame holds three levels of
// 128, 64 and 32 texels square at two bytes each: 32768 + 8192 + 2048 = 43008. So 735000 gives
// 43235 with 227 bytes unused in each frame, and 731135 falls one byte short and gives 0.
TEST(WaterPass, RippleFileFramesAndSpeeds)
{
    const struct {
        u64 size;
        u32 stride;
        u32 ignored;
    } files[] = {
        {731136, 43008, 0},
        {735000, 43235, 227},
        {731135, 0, 0}, // too short for 17 whole frames: not read
        {0, 0, 0},
    };
    for (const auto& f : files) {
        const u32 stride = FcWaterResources::RippleFrameStride(f.size);
        EXPECT_EQ(stride, f.stride) << f.size;
        if (stride != 0) {
            EXPECT_EQ(stride - FcWaterResources::kRippleFrameBytes, f.ignored) << f.size;
            // The end of the smallest level in frame 16 is the last byte a reader touches. For
            // 731136 it is exactly the file size: 16 * 43008 + 40960 + 2048.
            EXPECT_LE(FcWaterResources::RippleLevelOffset(stride, 16, 2) + 2 * 32 * 32, f.size);
        }
    }
    // Level 1 follows the 128 * 128 * 2 = 32768 bytes of level 0, and frames are counted by the
    // stride and not by the bytes they use.
    EXPECT_EQ(FcWaterResources::RippleLevelOffset(43235, 1, 1), 43235u + 32768u);
    // The speed picks a rate and does not multiply the counter: 0.25 advances one frame in eight
    // counts, 0.5 one in four, 2 one in two, 3 one each count and 5 two each count. Fractions are
    // cut, so 7 counts at speed 2 give 3. The result is not wrapped to the 17 frames: speed 5
    // reaches 32.
    const struct {
        float speed;
        u32 frames[4]; // at counters 0, 7, 8, 16
    } speeds[] = {
        {0.25f, {0, 0, 1, 2}},
        {3.0f, {0, 7, 8, 16}},
        {5.0f, {0, 14, 16, 32}},
        {0.5f, {0, 1, 2, 4}},
        {2.0f, {0, 3, 4, 8}},
    };
    const u32 counters[] = {0, 7, 8, 16};
    for (const auto& s : speeds) {
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_EQ(FcWaterResources::RippleFrame(counters[i], s.speed), s.frames[i]) << s.speed;
        }
    }
}

// One frame of a small scene through every pass, as its markers show.
TEST_F(RenderListPasses, GoldenTraceOfOneFrame)
{
    tModel scenery = ModelOfBoxes(2);
    tModel near = ModelOfBoxes(1);
    FcTriangle far = At(0, 0, 600);
    FcTriangle close = At(0, 0, 20);
    m_list->AddStaticInstance(scenery.get(), &far, FcVector{0, 0, 600}, 50.0f);
    m_list->AddStaticInstance(near.get(), &close, FcVector{0, 0, 20}, 30.0f);
    tModel water = ModelOfBoxes(1);
    // The water flag has to be on the surface before the model is added and drawn, since it is
    // what sends the surface to the water list.
    water->surfaces[0]->type_tag |= kRenderWater;
    m_list->AddStaticInstance(water.get(), &close, FcVector{0, 0, 20}, 30.0f);
    StartFrame();
    tModel sky = ModelOfBoxes(1);
    FcTriangle origin;
    // The sky surrounds the camera and goes in unculled, which gives it the background kind.
    // Culling is turned on again before the glass, which would otherwise get that kind too.
    m_list->DisableCulling();
    m_list->SubmitModel(sky.get(), &origin);
    m_list->EnableCulling();
    tcFlagged* glass = tcFlagged::Create();
    glass->type_tag = kRenderSurface | kRenderBlended;
    glass->box.Set(-1, -1, -1, 1, 1, 1);
    FcTriangle glassAt = At(0, 0, 40);
    m_list->SubmitModel(glass, &glassAt);
    FsLensFlare flare;
    flare.intensity.AddKeyframe(0.0f, 0.1f);
    flare.argb = 0xFF808080u;
    flare.position = FcVector{0, 0, 30};
    m_list->AddFlare(&flare);
    FsProjector shadow;
    FsProjector::Set(shadow, FcVector{0, 1, 0}, FcVector{0, -1, 0.001f}, FcVector{0, 2, 20}, 4, 4, 1, 4);
    shadow.radius = 4.0f;
    shadow.intensity = 0.5f;
    m_list->AddProjector(shadow);

    std::vector<std::string> trace;
    // Attached around Render alone, so submissions leave no lines, and detached before the local
    // vector goes away.
    RenderMarkers::Attach(&trace);
    m_list->Render(nullptr);
    RenderMarkers::Attach(nullptr);
    // The glass is blended and so belongs to the alpha pass; a second call would mean that an
    // opaque pass had drawn it as well.
    EXPECT_EQ(glass->renders, 1);
    std::ostringstream text;
    for (const std::string& line : trace) {
        text << line << "\n";
    }
    const std::string path = std::string(QV_SOURCE_DIR) + "/tests/graphics/golden/renderlist_frame.txt";
    // With the variable set, the file is first replaced by the present trace, so the comparison
    // below then reads back what was just written. The temporary stream closes at the end of its
    // statement, before the file is opened for reading. Binary mode keeps the line ends the same
    // on each platform.
    if (std::getenv("QV_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << text.str();
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream golden;
    // A golden file that cannot be opened leaves this text empty, so the test fails rather than
    // passing without a comparison.
    golden << in.rdbuf();
    EXPECT_EQ(text.str(), golden.str());
    m_list->Reset();
    glass->Destroy();
}

} // namespace

namespace {

// Saves a list to memory and returns a copy of the bytes, because the output file and its buffer
// end with this function. EXPECT is used since ASSERT cannot return from a function that has a
// value.
std::vector<u8> WriteList(fcRenderListXbox& list)
{
    FcMemoryOutputFile out;
    EXPECT_TRUE(WriteBinaryObject(&out, &list, fcRenderListXbox::GetStaticClass()));
    return std::vector<u8>(out.GetData(), out.GetData() + out.GetSize());
}

// The stored list keeps its instances, contexts and flares; each model read
// is held by the instance that names it.
TEST(RenderListFile, StaticInstancesContextsAndFlaresRoundTrip)
{
    fcRenderListXbox* list = fcRenderListXbox::Create();
    // No reference is taken for the test, so the list's own are the only ones and the model ends
    // together with the list.
    fcModelXbox* model = fcModelXbox::Create();
    model->AddSurface(BoxSurface(-1, -1, -1, 1, 1, 1));
    FcTriangle a;
    a.transform.translation = FcVector{1, 2, 3};
    FcTriangle b;
    b.transform.scaling = FcVector{2, 2, 2};
    list->AddStaticInstance(model, &a, FcVector{1, 2, 3}, 4.0f);
    list->AddStaticInstance(model, &b, FcVector{0, 0, 0}, 8.0f);
    // Uses the transform of the first instance again with another centre and radius. It has to
    // share context 0 and still stay an instance of its own.
    list->AddStaticInstance(model, &a, FcVector{1, 2, 5}, 2.0f);
    FsLensFlare flare;
    flare.argb = 0x80FF0000u;
    flare.position = FcVector{0, 10, 0};
    list->AddStaticFlare(flare);
    const std::vector<u8> bytes = WriteList(*list);
    list->Destroy(); // and with it the model

    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    FsObjectLoadReport report;
    auto* read = CastObject<fcRenderListXbox>(ReadBinaryObject(&file, fcRenderListXbox::GetStaticClass(), report));
    ASSERT_NE(read, nullptr) << report.message.GetChars();
    ASSERT_EQ(read->GetStaticInstanceCount(), 3u);
    ASSERT_EQ(read->GetStaticContextCount(), 2u);
    const struct {
        s32 context;
        FcVector centroid;
        float radius;
    } expected[] = {{0, {1, 2, 3}, 4.0f}, {1, {0, 0, 0}, 8.0f}, {0, {1, 2, 5}, 2.0f}};
    FiModel* readModel = read->GetStaticInstance(0).model;
    ASSERT_NE(readModel, nullptr);
    for (u32 i = 0; i < 3; ++i) {
        const fsStaticInstance& s = read->GetStaticInstance(i);
        // The model is stored once and all three instances come back with the same pointer, not
        // with three copies.
        EXPECT_EQ(s.model, readModel) << i;
        EXPECT_EQ(s.context_index, expected[i].context) << i;
        EXPECT_EQ(s.centroid, expected[i].centroid) << i;
        EXPECT_EQ(s.radius, expected[i].radius) << i;
    }
    // One reference for each instance and none left over from reading. One too many would leak the
    // model, one too few would free it while still in use.
    EXPECT_EQ(readModel->GetReferenceCount(), 3);
    EXPECT_EQ(read->GetStaticContext(0)->GetTransform()->translation, (FcVector{1, 2, 3}));
    EXPECT_EQ(read->GetStaticContext(1)->GetTransform()->scaling, (FcVector{2, 2, 2}));
    ASSERT_EQ(read->GetStaticFlareCount(), 1u);
    EXPECT_EQ(read->static_flares[0].argb, 0x80FF0000u);
    EXPECT_EQ(read->static_flares[0].position, (FcVector{0, 10, 0}));
    // Saved again, byte for byte.
    EXPECT_EQ(WriteList(*read), bytes);
    read->Destroy();
}

// An instance naming a context the file does not hold fails the read
// rather than placing scenery by memory past the contexts.
TEST(RenderListFile, AContextIndexBeyondTheContextsFailsTheRead)
{
    // The list holds contexts 0 and 1, so 2 is the first index past them, -2 tests the negative
    // side and 1000000 a distant one. Writing does not check the index, which lets the test
    // produce such files.
    for (s32 bad : {2, -2, 1000000}) {
        fcRenderListXbox* list = fcRenderListXbox::Create();
        fcModelXbox* model = fcModelXbox::Create();
        model->AddReference();
        list->AddStaticContext(FcTransform{});
        list->AddStaticContext(FcTransform{});
        // The first instance is valid, so the model has been read and is in use when the bad index
        // is met. The failure then has something to clean up.
        list->AddLoadedStaticInstance(model, 1, FcVector{}, 1.0f);
        list->AddLoadedStaticInstance(model, bad, FcVector{}, 1.0f);
        const std::vector<u8> bytes = WriteList(*list);
        list->Destroy();
        model->ReleaseReference();
        // Counted after the test's own model is gone. An equal count after the failed read shows
        // that the model created along the way was freed.
        const u32 live = fcModelXbox::GetStaticClass()->GetLiveInstances();

        FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
        FsObjectLoadReport report;
        FiObject* read = ReadBinaryObject(&file, fcRenderListXbox::GetStaticClass(), report);
        EXPECT_EQ(read, nullptr) << bad;
        EXPECT_EQ(report.status, FsObjectLoadReport::kFailed) << bad;
        EXPECT_NE(std::string(report.message.GetChars()).find("render context"), std::string::npos)
            << report.message.GetChars();
        EXPECT_EQ(fcModelXbox::GetStaticClass()->GetLiveInstances(), live) << bad;
    }
}

} // namespace

namespace {

// The generated ripple file holds 17 whole frames with nothing over, each
// level a slope field that changes from frame to frame.
TEST(WaterPass, TheGeneratedRippleFile)
{
    std::ifstream in(GeneratedContentFolder() + "/" + FcWaterResources::kRippleFileName, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing file leaves no bytes and stops the test here, before the offsets below are used to
    // index them.
    ASSERT_EQ(bytes.size(), 731136u);
    const u32 stride = FcWaterResources::RippleFrameStride(bytes.size());
    ASSERT_EQ(stride, FcWaterResources::kRippleFrameBytes);
    // Ends one frame early because each frame is compared with the one after it; the last frame
    // has no successor in the file.
    for (u32 frame = 0; frame + 1 < FcWaterResources::kRippleFrames; ++frame) {
        for (u32 level = 0; level < 3; ++level) {
            const u64 at = FcWaterResources::RippleLevelOffset(stride, frame, level);
            const u64 next = FcWaterResources::RippleLevelOffset(stride, frame + 1, level);
            // The first 64 bytes are 32 texels, a whole row of the smallest level, so the
            // comparison stays inside each of the three levels.
            EXPECT_NE(std::memcmp(&bytes[at], &bytes[next], 64), 0) << frame << " " << level;
        }
    }
}

} // namespace
