// Surfaces, vertex data, push buffers and models of the console device:
// what a surface draws, how its memory is placed, shared and released, what
// a soft model binds for its morph targets and bones, and what a file may
// not hold.
#include "GraphicsTestSupport.h"
#include "ParticleTestSupport.h"

#include "core/memory/FcPhysicalHeap.h"
#include "core/text/CrcOfName.h"
#include "graphics/interfaces/FiRenderContext.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/fcStreamCache.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSoftModelXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "tests/support/BinaryTestObjects.h"

#include <algorithm>
#include <vector>

namespace {

// Turns a signed register number into an index of the recorded constants: register -52 is read at
// kBias - 52.
constexpr u32 kBias = platform::kVertexConstantBias;

class tContext : public FiRenderContext {
public:
    const FcTransform& GetTransform() override { return transform; }
    FcTransform transform;
};

// A quad of four vertices (stride 32, program 6's layout) drawn as a strip,
// with a chain of passes shaders long.
fcSurfaceXbox* MakeSurface(u32 passes = 1, u16 vertexCount = 4)
{
    fcSurfaceXbox* surface = fcSurfaceXbox::Create();
    EXPECT_TRUE(surface->vertices.Resize(vertexCount, 32));
    // The low bit of i gives x and the bits above it give y, so four vertices lie at (0,0), (1,0),
    // (0,1) and (1,1), the order in which a strip makes a quad. The position fills the first 12 of
    // a vertex's 32 bytes; the other 20 stay as Resize left them.
    for (u16 i = 0; i < vertexCount; ++i) {
        const float position[3] = {static_cast<float>(i & 1), static_cast<float>(i >> 1), 0.0f};
        std::memcpy(surface->vertices.bytes + 32 * i, position, sizeof position);
    }
    // The strip names four vertices whatever vertexCount is. With three vertices index 3 points
    // past the end and the surface is still built, which the test of refused files depends on.
    const u16 strip[4] = {0, 1, 2, 3};
    EXPECT_TRUE(surface->indices.Build(4, strip));
    fiShaderXbox* first = nullptr;
    // Each new shader goes in front of the one before, so the chain grows from its end and first
    // is its head. With three passes the links run from the third made to the second, the first
    // and null; with none, first stays null.
    for (u32 p = 0; p < passes; ++p) {
        fcShaderXbox* shader = fcShaderXbox::Create();
        fcVertexShader* vs = fcVertexShader::Create();
        vs->program = 6;
        vs->alpha = 1.0f;
        shader->p_vertex_shader = vs;
        shader->p_next_shader = first;
        first = shader;
    }
    surface->SetShader(first);
    surface->bounding_box = FcBoundingBox{};
    surface->radius = 1.0f;
    return surface;
}

// Builds a model of one surface with one morph target per weight, named target_0, target_1 and so
// on. An empty list gives a model without targets. The caller owns the result. The bone count goes
// in unchecked, so a test can ask for more than a loaded model may keep.
fcSoftModelXbox* MakeSoftModel(const std::vector<float>& targetWeights, u8 bones = 24)
{
    fcSoftModelXbox* model = fcSoftModelXbox::Create();
    model->bone_count = bones;
    model->AddSurface(MakeSurface());
    FcArray<fsMorphTarget> targets;
    for (u32 i = 0; i < targetWeights.size(); ++i) {
        const std::string name = "target_" + std::to_string(i);
        model->morph_target_crcs.Add(CrcOfName(name.c_str()));
        // As many vertices as MakeSurface makes, of 8 bytes each. The index is the target's place
        // in morph_target_crcs, filled in the same pass of the loop.
        fsMorphTarget target;
        target.vertices.Resize(4, 8);
        target.morph_index = i;
        targets.Add(target);
    }
    // One entry per surface: morph_targets[0] belongs to surfaces[0]. A second surface would need
    // a second entry.
    model->morph_targets.Add(targets);
    model->PostLoad();
    // Set through SetMorphWeight and not written into the array, so these weights are matched by
    // name and clamped like those a test sets later.
    for (u32 i = 0; i < targetWeights.size(); ++i) {
        const std::string name = "target_" + std::to_string(i);
        model->SetMorphWeight(CrcOfName(name.c_str()), targetWeights[i]);
    }
    return model;
}

class ResourceModels : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        device = OpenDevice("recording");
        ASSERT_NE(device, nullptr);
        rec = Recording(device);
    }
    fcGraphicsDeviceXbox* device = nullptr;
    platform::RecordingDevice* rec = nullptr;
    tContext context;
};

} // namespace

TEST_F(ResourceModels, PushBuffersUpTo2540BytesStayInEngineMemory)
{
    // The compiler's size: 16 bytes of begin and end, the indices two to a
    // word, a method word per 2,047 words.
    const struct {
        u32 indices, size;
        bool physical;
    } cases[] = {{4, 28, false}, {1259, 2540, false}, {1260, 2540, false}, {1261, 2544, true}, {8190, 16408, true}};
    // Worked through: 4 indices fill 2 words, 16 + 8 + 4 = 28. Both 1259 and 1260 need 630 words,
    // since an odd last index takes a word of its own: 16 + 2520 + 4 = 2540. 1261 needs 631 and
    // reaches 2544, past the limit. 8190 needs 4095 words, one more than two method words cover,
    // so it takes three: 16 + 16380 + 12 = 16408.
    for (const auto& c : cases) {
        EXPECT_EQ(fsPushBuffer::CommandSize(c.indices), c.size) << c.indices;
        std::vector<u16> strip(c.indices, 0);
        fsPushBuffer buffer;
        ASSERT_TRUE(buffer.Build(c.indices, strip.data()));
        EXPECT_EQ(buffer.GetCommandSize(), c.size);
        EXPECT_EQ(buffer.InPhysicalMemory(), c.physical) << c.indices;
    }
    // Command sizes are multiples of four, so no strip comes to 2541 bytes. Asking directly fixes
    // the edge: 2540 itself is still engine memory.
    EXPECT_FALSE(fsPushBuffer::TakesPhysicalMemory(2540));
    EXPECT_TRUE(fsPushBuffer::TakesPhysicalMemory(2541));
    // A strip's first triangle takes three indices, so two are refused.
    fsPushBuffer tooShort;
    const u16 two[2] = {0, 1};
    EXPECT_FALSE(tooShort.Build(2, two));
}

TEST_F(ResourceModels, ReadingVerticesOfTheSameSizeKeepsTheirMemory)
{
    fsVertices v;
    // The size in bytes decides, not the shape: 10 * 12 and 12 * 10 are both 120, so the block
    // stays while count and stride change. 12 * 12 is 144; the pointer is not compared after that,
    // because a larger block may land anywhere.
    ASSERT_TRUE(v.Resize(10, 12));
    const u8* memory = v.bytes;
    ASSERT_TRUE(v.Resize(12, 10));
    EXPECT_EQ(v.bytes, memory);
    EXPECT_EQ(v.count, 12u);
    ASSERT_TRUE(v.Resize(12, 12));
    EXPECT_EQ(v.GetSize(), 144u);
}

TEST_F(ResourceModels, EachPassDrawsThePushBufferWithOneStreamBind)
{
    tOwned<fcSurfaceXbox> surface(MakeSurface(3));
    rec->ClearCalls();
    surface->Render(&context);
    // The three passes run one push buffer, and the stream cache finds the vertices already on
    // stream 0 after the first, so a single bind is sent: stream 0, 4 vertices, stride 32.
    EXPECT_EQ(rec->CallsNamed("RunPushBuffer"), std::vector<std::string>(3, "RunPushBuffer 4"));
    EXPECT_EQ(rec->CallsNamed("SetStreamSource"), std::vector<std::string>{"SetStreamSource 0 4 32"});
    // A surface without a shader draws nothing.
    surface->SetShader(nullptr);
    rec->ClearCalls();
    surface->Render(&context);
    EXPECT_TRUE(rec->CallsNamed("RunPushBuffer").empty());
}

TEST_F(ResourceModels, DestroyingASurfaceUnbindsItsStreams)
{
    fcSurfaceXbox* surface = MakeSurface();
    // Stream 1 is left out on purpose of the check: the expected list then shows that destruction
    // unbinds the streams that hold these vertices and sends nothing for the others. A stream left
    // bound would point at freed memory.
    fcStreamCache::Get().Bind(0, &surface->vertices);
    fcStreamCache::Get().Bind(2, &surface->vertices);
    rec->ClearCalls();
    surface->Destroy();
    const std::vector<std::string> expected = {"SetStreamSource 0 none", "SetStreamSource 2 none"};
    EXPECT_EQ(rec->CallsNamed("SetStreamSource"), expected);
    EXPECT_EQ(fcStreamCache::Get().GetBound(0), nullptr);
}

TEST_F(ResourceModels, ClonesShareMemoryThatIsReleasedOnce)
{
    fcSurfaceXbox* surface = MakeSurface(2);
    fcSurfaceXbox* clone = CastObject<fcSurfaceXbox>(surface->Clone());
    ASSERT_NE(clone, nullptr);
    // A cloned surface is a second object over the same vertex and index memory and the same
    // shader chain, hence two references on the head of the chain.
    EXPECT_EQ(clone->vertices.bytes, surface->vertices.bytes);
    EXPECT_EQ(clone->indices.GetIndices(), surface->indices.GetIndices());
    EXPECT_EQ(clone->p_shader->reference_count, 2u);
    surface->Destroy();
    // The clone still draws from the shared memory (the sanitizer build
    // would see a use after free), and its destruction frees it.
    rec->ClearCalls();
    clone->Render(&context);
    EXPECT_EQ(rec->CallsNamed("RunPushBuffer").size(), 2u);
    clone->Destroy();

    fcModelXbox* model = fcModelXbox::Create();
    model->AddSurface(MakeSurface());
    fcModelXbox* copy = CastObject<fcModelXbox>(model->Clone());
    ASSERT_NE(copy, nullptr);
    // A cloned model holds the very same surface object, not a clone of it. model_holders counts
    // the models sharing it: two here, one after the first model is destroyed, so the surface must
    // outlive that model.
    EXPECT_EQ(copy->surfaces[0], model->surfaces[0]);
    model->Destroy();
    EXPECT_EQ(copy->surfaces[0]->model_holders, 1u);
    copy->Destroy();
}

TEST_F(ResourceModels, SurfacesRoundTripThroughAFile)
{
    tOwned<fcModelXbox> model(fcModelXbox::Create());
    model->AddSurface(MakeSurface(2));
    model->radius = 2.0f;
    tbBytes bytes;
    ASSERT_TRUE(WriteObjectFile(model.get(), bytes));
    tOwned<fcModelXbox> read(CastObject<fcModelXbox>(ReadObjectFile(bytes, fcModelXbox::GetStaticClass())));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->surfaces.count, 1u);
    const fcSurfaceXbox* s = read->surfaces[0];
    EXPECT_EQ(s->vertices.count, 4u);
    EXPECT_EQ(s->vertices.stride, 32u);
    // 4 vertices of 32 bytes: the comparison covers the whole block, not just the positions.
    EXPECT_EQ(std::memcmp(s->vertices.bytes, model->surfaces[0]->vertices.bytes, 128), 0);
    ASSERT_EQ(s->indices.GetIndexCount(), 4u);
    EXPECT_EQ(s->indices.GetIndices()[3], 3u);
    ASSERT_NE(s->p_shader, nullptr);
    EXPECT_EQ(s->p_shader->reference_count, 1u);
    EXPECT_NE(s->p_shader->p_next_shader, nullptr);
    EXPECT_EQ(read->GetRadius(), 2.0f);
    // Written again, the same bytes.
    tbBytes again;
    // A stored field that reading dropped or altered would make the second file differ, even if no
    // check above names it.
    ASSERT_TRUE(WriteObjectFile(read.get(), again));
    EXPECT_EQ(again, bytes);
}

TEST_F(ResourceModels, FilesWithBadCountsOrIndicesAreRefused)
{
    // An index beyond the vertices: the surface's strip names vertex 3 of 3.
    {
        tOwned<fcModelXbox> model(fcModelXbox::Create());
        fcSurfaceXbox* surface = MakeSurface(1, 3);
        model->AddSurface(surface);
        tbBytes bytes;
        // Writing accepts the faulty surface; the refusal comes in reading, which returns null and
        // names the field in the report.
        ASSERT_TRUE(WriteObjectFile(model.get(), bytes));
        FsObjectLoadReport report;
        FiObject* read = ReadObjectFile(bytes.data(), static_cast<u32>(bytes.size()), FiObject::GetStaticClass(), report);
        EXPECT_EQ(read, nullptr);
        EXPECT_NE(std::string(report.message.GetChars()).find("fcSurfaceXbox indices"), std::string::npos)
            << report.message.GetChars();
    }
    // A morph index beyond the names.
    {
        tOwned<fcSoftModelXbox> model(MakeSoftModel({0.5f, 0.5f}));
        // Two names allow the indices 0 and 1. The bad one is put in after MakeSoftModel, so
        // PostLoad and the weights have already been dealt with on valid indices.
        model->morph_targets[0][1].morph_index = 7;
        tbBytes bytes;
        ASSERT_TRUE(WriteObjectFile(model.get(), bytes));
        FsObjectLoadReport report;
        FiObject* read = ReadObjectFile(bytes.data(), static_cast<u32>(bytes.size()), FiObject::GetStaticClass(), report);
        EXPECT_EQ(read, nullptr);
        EXPECT_NE(std::string(report.message.GetChars()).find("morph_index"), std::string::npos) << report.message.GetChars();
    }
    // A bone count beyond the palette is limited to it.
    {
        // Unlike the two cases above this one loads: 60 becomes 48. The loaded model also has a
        // weight for its one name, so it is ready for SetMorphWeight.
        tOwned<fcSoftModelXbox> model(MakeSoftModel({0.5f}, 60));
        tbBytes bytes;
        ASSERT_TRUE(WriteObjectFile(model.get(), bytes));
        tOwned<fcSoftModelXbox> read(CastObject<fcSoftModelXbox>(ReadObjectFile(bytes, FiObject::GetStaticClass())));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->bone_count, 48u);
        EXPECT_EQ(read->type_tag, fcSoftModelXbox::kTypeTag);
        EXPECT_EQ(read->morph_weights.count, 1u);
    }
}

TEST_F(ResourceModels, MorphWeightsAreClampedByName)
{
    tOwned<fcSoftModelXbox> model(MakeSoftModel({0.0f, 0.0f}));
    const struct {
        const char* name;
        float weight;
        float first, second;
    } cases[] = {
        {"target_0", 1.7f, 1.0f, 0.0f},
        {"target_1", -0.2f, 1.0f, 0.0f},
        {"target_1", 0.3f, 1.0f, 0.3f},
        {"not_a_target", 0.9f, 1.0f, 0.3f},
    };
    // The rows run in order on one model, so each expects what the earlier ones left: 1.7 is cut
    // to 1 and stays, -0.2 becomes 0, 0.3 goes in as it is, and an unknown name changes neither
    // weight.
    for (const auto& c : cases) {
        model->SetMorphWeight(CrcOfName(c.name), c.weight);
        EXPECT_FLOAT_EQ(model->morph_weights[0], c.first) << c.name << " " << c.weight;
        EXPECT_FLOAT_EQ(model->morph_weights[1], c.second) << c.name << " " << c.weight;
    }
}

TEST_F(ResourceModels, BoneTransformsTakeTheModelsBoneCount)
{
    tOwned<fcSoftModelXbox> model(MakeSoftModel({}, 24));
    std::vector<FcTransform> bones(30);
    for (u32 i = 0; i < 30; ++i) {
        bones[i].translation = FcVector{static_cast<float>(i), 0.0f, 0.0f};
    }
    // Ten transforms for 24 bones: 0 to 9 are taken and the rest exist with no translation, so
    // bone 10 has x = 0 and not 10. With 30 given, below, the last six are dropped.
    model->SetBoneTransforms(bones.data(), 10);
    EXPECT_EQ(model->bone_transforms.count, 24u);
    EXPECT_EQ(model->bone_transforms[9].translation.x, 9.0f);
    EXPECT_EQ(model->bone_transforms[10].translation.x, 0.0f);
    model->SetBoneTransforms(bones.data(), 30);
    EXPECT_EQ(model->bone_transforms.count, 24u);
    EXPECT_EQ(model->bone_transforms[23].translation.x, 23.0f);
    // Bound with the surface: 24 bones of three registers from slot 15.
    rec->ClearCalls();
    model->BindMorphTargets(model->surfaces[0]);
    // Bone 23 starts 3 * 23 = 69 registers after -48, at 21. The fourth component of its first
    // register is the x translation. The line below checks that the palette went up in one call.
    EXPECT_EQ(rec->GetVertexConstant(kBias - 48 + 3 * 23)[3], 23.0f);
    EXPECT_EQ(rec->CallsNamed("SetVertexConstants " + std::to_string(kBias - 48)).size(), 1u);
}

TEST_F(ResourceModels, TheThreeHeaviestTargetsAreBound)
{
    struct Case {
        std::vector<float> weights;
        std::vector<int> streams; // the target on streams 1-3, -1 none
        float constant[4];
    };
    const Case cases[] = {
        {{0.2f, 0.5f, 0.5f, 0.1f}, {1, 2, 0}, {0.5f, 0.5f, 0.2f, 0.0f}},
        {{0.0f, 0.0f, 0.0f, 0.0f}, {-1, -1, -1}, {0.0f, 0.0f, 0.0f, 0.0f}},
        {{0.0f, 0.7f}, {1, -1, -1}, {0.7f, 0.0f, 0.0f, 0.0f}},
    };
    // In the first row targets 1 and 2 tie at 0.5 and the lower index goes first; 0.2 takes the
    // third stream and 0.1 is left out. In the last row target 0 weighs nothing, so target 1 alone
    // is bound.
    for (const Case& c : cases) {
        tOwned<fcSoftModelXbox> model(MakeSoftModel(c.weights));
        // Something on the streams beforehand.
        fsVertices other;
        other.Resize(4, 8);
        for (u32 s = 1; s <= 3; ++s) {
            fcStreamCache::Get().Bind(s, &other);
        }
        model->BindMorphTargets(model->surfaces[0]);
        for (u32 s = 1; s <= 3; ++s) {
            const int t = c.streams[s - 1];
            // A stream without a target has two outcomes. If no target has weight, the three
            // streams are emptied. If at least one has, the spare streams keep what they held,
            // here other, and their weight of 0 takes them out of the result.
            const fsVertices* expected = t < 0 ? (c.streams[0] < 0 ? nullptr : &other)
                                               : &model->morph_targets[0][static_cast<u32>(t)].vertices;
            EXPECT_EQ(fcStreamCache::Get().GetBound(s), expected) << "stream " << s;
        }
        const float* weights = rec->GetVertexConstant(kBias - 52);
        for (u32 k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(weights[k], c.constant[k]) << k;
        }
        other.Release();
    }
    // A surface of another model binds nothing.
    tOwned<fcSoftModelXbox> model(MakeSoftModel({0.5f}));
    tOwned<fcSurfaceXbox> stranger(MakeSurface());
    // The stranger is not among the model's surfaces, so there are no targets to pair with it,
    // although the model's own surface would put target_0 on stream 1.
    model->BindMorphTargets(stranger.get());
    EXPECT_EQ(fcStreamCache::Get().GetBound(1), nullptr);
}

TEST_F(ResourceModels, RadiusAndFlags)
{
    tOwned<fcSoftModelXbox> soft(fcSoftModelXbox::Create());
    tOwned<fcModelXbox> rigid(fcModelXbox::Create());
    soft->radius = 2.0f;
    rigid->radius = 2.0f;
    // A soft model reports three times its stored radius, 3 * 2.0; a rigid one reports it
    // unchanged.
    EXPECT_FLOAT_EQ(soft->GetRadius(), 6.0f);
    EXPECT_FLOAT_EQ(rigid->GetRadius(), 2.0f);
    EXPECT_EQ(rigid->type_tag, 0x101u);
    // The soft tag contains the rigid tag's bits and adds 0x10000.
    EXPECT_EQ(soft->type_tag, 0x10101u);
    // Asked before a surface is added: an empty model counts as opaque.
    EXPECT_TRUE(rigid->IsOpaque());
    rigid->AddSurface(MakeSurface());
    rigid->AddSurface(MakeSurface());
    FsSurfaceListView view;
    rigid->GetSurfaces(view);
    EXPECT_EQ(view.count, 2u);
    EXPECT_EQ(view.start, 0u);
    EXPECT_EQ(view.end, 2u);
    // The last reference released destroys a model.
    fcModelXbox* counted = fcModelXbox::Create();
    // Taken after Create, so it includes counted, and the release must bring it down by one. The
    // pointer is dead after ReleaseReference.
    const s32 before = static_cast<s32>(fcModelXbox::GetStaticClass()->GetLiveInstances());
    counted->AddReference();
    counted->ReleaseReference();
    EXPECT_EQ(static_cast<s32>(fcModelXbox::GetStaticClass()->GetLiveInstances()), before - 1);
}
