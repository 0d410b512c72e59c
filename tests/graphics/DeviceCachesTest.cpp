// The device's shared state: vertex-program memory, depth keys, light
// constants and the texture-stage and stream caches.
#include "GraphicsTestSupport.h"

#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/FsViewCullConstants.h"
#include "graphics/xbox/renderer/LightConstants.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcStreamCache.h"
#include "graphics/xbox/renderer/fcTextureStageCache.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"
#include "graphics/xbox/resources/fsVertices.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A compiled program of n instructions (its words are never run here).
std::vector<u32> Program(u32 n)
{
    // One header word, then four words for each instruction: a program of 60 takes 241 words.
    std::vector<u32> words(1 + 4 * n, 0u);
    // The shift binds tighter than the or, so the count lands in the upper half-word beside the
    // type; 60 instructions add 0x3C0000.
    words[0] = platform::kVertexProgramType | n << 16;
    return words;
}

// Constants are numbered with a sign, down to -76 here; adding the bias gives the index the
// recording device keeps them under.
constexpr s32 kBias = platform::kVertexConstantBias;

// Opens a recording device for each test, so that a test can drive one of the shared caches and
// then read back both the calls that reached the device and the state they left.
class DeviceCaches : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        device = OpenDevice("recording");
        ASSERT_NE(device, nullptr);
        rec = Recording(device);
        ASSERT_NE(rec, nullptr);
        // The cache is one object behind Get() and outlives a test, so it has to be emptied or
        // programs of an earlier test would still take up slots.
        fcVertexProgramCache::Get().Reset();
        // Comes last, so that the calls made while opening and resetting are not counted by a
        // test.
        rec->ClearCalls();
    }
    fcGraphicsDeviceXbox* device = nullptr;
    platform::RecordingDevice* rec = nullptr;
};

} // namespace

TEST_F(DeviceCaches, ProgramsFillMemoryBackToBackAndStepBackWhenFull)
{
    // Each row: the instruction counts selected in turn (each a new
    // program), and the slot each is loaded at and the programs then
    // resident. 60 + 60 + 16 fills the 136 slots exactly; a 20 after
    // 60 + 60 would run past them, so it steps back over the second.
    struct Case {
        std::vector<u32> sizes;
        std::vector<u32> slots;
        std::vector<u32> resident;
    };
    // First row, traced: the second 16 would end at 136 + 16 = 152, so it replaces the first one
    // at 120. The 70 would end at 206, and at 190 once the 16 is dropped, so it steps back over
    // the second 60 as well and loads at 60, ending at 130 with two programs resident.
    const Case cases[] = {
        {{60, 60, 16, 16, 70}, {0, 60, 120, 120, 60}, {1, 2, 3, 3, 2}},
        {{60, 60, 20}, {0, 60, 60}, {1, 2, 2}},
        {{136, 3}, {0, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        fcVertexProgramCache& cache = fcVertexProgramCache::Get();
        cache.Reset();
        // Holds every program of the row until the row is done. The cache tells programs apart by
        // address, not by content: the two 16s have the same words, yet each must be loaded.
        std::vector<std::vector<u32>> programs;
        for (u32 n : c.sizes) {
            programs.push_back(Program(n));
        }
        for (size_t i = 0; i < programs.size(); ++i) {
            // Cleared before each selection, so the single load expected below belongs to this
            // program alone.
            rec->ClearCalls();
            ASSERT_TRUE(cache.Select(programs[i].data(), c.sizes[i], nullptr));
            const std::vector<std::string> loads = rec->CallsNamed("LoadVertexProgram");
            ASSERT_EQ(loads.size(), 1u);
            EXPECT_EQ(loads[0], "LoadVertexProgram " + std::to_string(c.slots[i]) + " " + std::to_string(c.sizes[i]));
            EXPECT_EQ(cache.GetResidentCount(), c.resident[i]) << "program " << i;
            EXPECT_LE(cache.GetEndSlot(), fcVertexProgramCache::kSlots);
            EXPECT_EQ(rec->GetVertexProgramSlot(), c.slots[i]);
        }
    }
}

TEST_F(DeviceCaches, ProgramsSteppedOverAreDiscarded)
{
    fcVertexProgramCache& cache = fcVertexProgramCache::Get();
    const std::vector<u32> a = Program(60), b = Program(60), c = Program(16), d = Program(70);
    // The count is read back from the upper half of the header word, where Program() put it.
    for (const std::vector<u32>* p : {&a, &b, &c, &d}) {
        ASSERT_TRUE(cache.Select(p->data(), (*p)[0] >> 16, nullptr));
    }
    // The first three fill 0 to 136. The 70 fits only from slot 60, so b and c go while a, which
    // lies below that slot, stays.
    EXPECT_TRUE(cache.IsResident(a.data()));
    EXPECT_FALSE(cache.IsResident(b.data()));
    EXPECT_FALSE(cache.IsResident(c.data()));
    EXPECT_TRUE(cache.IsResident(d.data()));
    // Entry 1 was b's; it now describes d, which begins at the same slot.
    EXPECT_EQ(cache.GetStartSlot(1), 60u);
    // A resident program is made current without loading.
    rec->ClearCalls();
    ASSERT_TRUE(cache.Select(a.data(), 60, nullptr));
    // Comparing the whole list also proves that no load was recorded.
    EXPECT_EQ(rec->GetCalls(), std::vector<std::string>{"SelectVertexProgram 0 same"});
}

TEST_F(DeviceCaches, SelectionsReachTheProcessorOnlyWhenTheyChange)
{
    fcVertexProgramCache& cache = fcVertexProgramCache::Get();
    const D3DVERTEXATTRIBUTEFORMAT* f4 = cache.GetBuiltInFormat(4);
    const D3DVERTEXATTRIBUTEFORMAT* f6 = cache.GetBuiltInFormat(6);
    const u32* p4 = cache.GetBuiltInProgram(4);
    // 12 is the instruction count of built-in program 4, as the counts table further down shows.
    ASSERT_TRUE(cache.Select(p4, 12, f4));
    rec->ClearCalls();
    ASSERT_TRUE(cache.Select(p4, 12, f4));
    EXPECT_TRUE(rec->GetCalls().empty());
    // Same program, other format: the slot stays 0 and only the format is reported as changed.
    ASSERT_TRUE(cache.Select(p4, 12, f6));
    EXPECT_EQ(rec->GetCalls(), std::vector<std::string>{"SelectVertexProgram 0 format"});
    // The layout of another program keeps its own program.
    rec->ClearCalls();
    // Program 17 runs with the vertex layout of program 2, so the two checks on input 4 look at
    // layout 2, not at 17's own.
    ASSERT_TRUE(cache.SelectBuiltInWithLayout(17, 2));
    EXPECT_EQ(rec->GetVertexProgram(), 17u);
    EXPECT_EQ(rec->GetVertexFormat().inputs[4].type, static_cast<u32>(platform::AttributeFloat2));
    EXPECT_EQ(rec->GetVertexFormat().inputs[4].offset, 12u);
}

TEST_F(DeviceCaches, ProgramsTheMemoryCannotHoldAreRefused)
{
    fcVertexProgramCache& cache = fcVertexProgramCache::Get();
    // One instruction more than the 136 slots, so stepping back over everything would still not
    // make room.
    const std::vector<u32> tooLong = Program(137);
    std::vector<u32> wrongType = Program(4);
    // Keeps the count of 4 but leaves out the type bits, so the header alone must cause the
    // refusal.
    wrongType[0] = 4u << 16;
    EXPECT_FALSE(cache.Select(tooLong.data(), 137, nullptr));
    EXPECT_FALSE(cache.Select(wrongType.data(), 4, nullptr));
    EXPECT_FALSE(cache.Select(nullptr, 4, nullptr));
    // The built-in programs are numbered 0 to 20, so 21 is the first index out of range.
    EXPECT_FALSE(cache.SelectBuiltIn(21));
    // A refusal has to come before anything is sent or recorded as resident; otherwise the cache
    // and the processor would disagree about what is loaded.
    EXPECT_TRUE(rec->GetCalls().empty());
    EXPECT_EQ(cache.GetResidentCount(), 0u);
}

TEST_F(DeviceCaches, ThirtyFourEntriesHoldAtMostThirtyThreePrograms)
{
    fcVertexProgramCache& cache = fcVertexProgramCache::Get();
    // Forty copies with equal words but separate storage, hence forty different programs to the
    // cache. Together they need 120 slots, which would fit in 136, so it is the number of entries
    // that sets the limit here.
    std::vector<std::vector<u32>> programs(40, Program(3));
    for (std::vector<u32>& p : programs) {
        ASSERT_TRUE(cache.Select(p.data(), 3, nullptr));
        EXPECT_LE(cache.GetResidentCount(), fcVertexProgramCache::kEntries - 1);
    }
    EXPECT_EQ(cache.GetResidentCount(), 33u);
    EXPECT_TRUE(cache.IsResident(programs.back().data()));
    // 33 programs of 3 instructions end at slot 99. The seven that come after the table is full
    // replace others and do not move the end.
    EXPECT_EQ(cache.GetEndSlot(), 99u);
}

TEST_F(DeviceCaches, BuiltInProgramsCarryTheirCountsAndLayouts)
{
    fcVertexProgramCache& cache = fcVertexProgramCache::Get();
    // Indexed by built-in program number. The same count must also stand in the upper half of each
    // program's header word.
    const u32 counts[] = {7, 9, 8, 19, 12, 54, 28, 19, 7, 6, 34, 8, 3, 6, 6, 26, 6, 8, 19, 28, 12};
    for (u32 i = 0; i < 21; ++i) {
        EXPECT_EQ(cache.GetBuiltInInstructions(i), counts[i]) << i;
        EXPECT_EQ(cache.GetBuiltInProgram(i)[0], platform::kVertexProgramType | counts[i] << 16) << i;
    }
    // The skinned program reads its morph targets from streams 1 to 3.
    const D3DVERTEXATTRIBUTEFORMAT& f = *cache.GetBuiltInFormat(5);
    // Offsets are in bytes within the stream, packed without padding: in stream 0 the two-byte
    // input at 20 is followed by the input at 22, and its eight bytes lead to 30.
    const struct {
        u32 reg, stream, offset, type;
    } inputs[] = {
        {0, 0, 0, platform::AttributeFloat3},   {1, 0, 12, platform::AttributeNormPacked3},
        {8, 0, 16, platform::AttributeShort2},  {9, 0, 20, platform::AttributePByte2},
        {4, 0, 22, platform::AttributeFloat2},  {5, 0, 30, platform::AttributeFloat2},
        {10, 1, 0, platform::AttributeNormPacked3}, {11, 1, 4, platform::AttributeNormPacked3},
        {14, 3, 0, platform::AttributeNormPacked3}, {15, 3, 4, platform::AttributeNormPacked3},
    };
    for (const auto& in : inputs) {
        EXPECT_EQ(f.Slot[in.reg].StreamIndex, in.stream) << in.reg;
        EXPECT_EQ(f.Slot[in.reg].Offset, in.offset) << in.reg;
        EXPECT_EQ(f.Slot[in.reg].Format, in.type) << in.reg;
    }
    // A register the layout does not feed must be marked as having no input.
    EXPECT_EQ(f.Slot[2].Format, static_cast<u32>(platform::AttributeNone));
}

TEST_F(DeviceCaches, DepthKeysSpanNearToFar)
{
    // DepthKey takes only a depth; the range it maps comes from the global camera, so that has to
    // be set first.
    FcCameraState::Global.viewport.near = 0.1f;
    FcCameraState::Global.viewport.far = 1000.0f;
    // The largest float below the far plane. It is 2^-14 nearer, about 131 key steps, so its key
    // must fall short of the top value but stay within 255 of it.
    const float justInside = std::nextafter(1000.0f, 0.0f);
    EXPECT_EQ(DepthKey(1000.0f), 0x7FFFFFFFu);
    EXPECT_EQ(DepthKey(5000.0f), 0x7FFFFFFFu);
    EXPECT_LT(DepthKey(justInside), 0x7FFFFFFFu);
    EXPECT_GT(DepthKey(justInside), 0x7FFFFF00u);
    // A depth in front of the near plane is held at 0; a negative result turned into an unsigned
    // key would sort as very far.
    EXPECT_EQ(DepthKey(0.1f - 1.0f), 0u);
    EXPECT_EQ(DepthKey(0.1f), 0u);
    // 500.05 is halfway between 0.1 and 1000, so the key is half of 2^31. Neighbouring floats
    // there are about 65 key steps apart, which the tolerance of 256 allows for.
    EXPECT_NEAR(static_cast<double>(DepthKey(500.05f)), 1073741824.0, 256.0);
}

TEST_F(DeviceCaches, LightTermsFollowTheLightAndAreSentOnce)
{
    LightConstants& lights = LightConstants::Get();
    // Forgets what was sent before, so the first call below has to send all its terms.
    lights.Reset();
    FsRenderLight dark;
    dark.colour = FcColour{1.0f, 0.5f, 0.25f};
    dark.second_colour = FcColour{0.0f, 0.0f, 0.0f};
    // Black still counts as 0.4, so a light with a black second colour does not lose its terms.
    EXPECT_FLOAT_EQ(LightConstants::Brightness(dark.second_colour), 0.4f);
    lights.SetLightConstants(&dark);
    const float* term = rec->GetVertexConstant(kBias - 76);
    // Each channel is colour x 0.25 x brightness: red 1 x 0.25 x 0.4 = 0.1, green 0.5 x 0.25 x 0.4
    // = 0.05.
    EXPECT_FLOAT_EQ(term[0], 0.4f * 0.25f);
    EXPECT_FLOAT_EQ(term[1], 0.4f * 0.125f);
    EXPECT_FLOAT_EQ(term[3], 1.0f);
    // The global term: (0.75 G + 0.25 B) × h with G white.
    EXPECT_FLOAT_EQ(rec->GetVertexConstant(kBias - 71)[0], 0.75f * 0.4f);
    rec->ClearCalls();
    lights.SetLightConstants(&dark);
    // Only the light direction goes again.
    EXPECT_EQ(rec->GetCalls(), std::vector<std::string>{"SetVertexConstants " + std::to_string(kBias - 72) + " 1"});
    // The default light gives no global term.
    lights.SetDefaultLightConstants();
    EXPECT_FLOAT_EQ(rec->GetVertexConstant(kBias - 71)[0], 0.0f);
    // The light is a local of this test, so the shared object is made to forget it before it goes
    // away.
    lights.Reset();
}

TEST_F(DeviceCaches, StageTexturesBindOnlyWhatChanged)
{
    fcTextureStageCache& stages = fcTextureStageCache::Get();
    // Puts all four stages into a known state, whatever an earlier test left bound; only then can
    // the repeat below be expected to send nothing.
    for (u32 s = 0; s < 4; ++s) {
        stages.SetStageTexture(nullptr, s);
    }
    rec->ClearCalls();
    stages.SetStageTexture(nullptr, 2);
    EXPECT_TRUE(rec->GetCalls().empty());

    fcTextureXbox* a = fcTextureXbox::Create();
    fcTextureXbox* b = fcTextureXbox::Create();
    fcTextureXbox* linear = fcTextureXbox::Create();
    const u32 texels[16] = {0xFF0000FFu};
    ASSERT_TRUE(a->SetImage(platform::PixelFormat::A8R8G8B8, 4, 4, texels, sizeof texels));
    ASSERT_TRUE(b->SetImage(platform::PixelFormat::A8R8G8B8, 4, 4, texels, sizeof texels));
    // Sides that are not powers of two give an explicit size.
    ASSERT_TRUE(linear->SetImage(platform::PixelFormat::A8R8G8B8, 3, 3, texels, sizeof texels));
    // Clearing the stages may have counted as binds, so the counters start from zero here.
    stages.full_binds = stages.address_binds = 0;
    stages.SetStageTexture(a, 0); // the placeholder's format class: only the address
    stages.SetStageTexture(a, 0);
    stages.SetStageTexture(b, 0);
    stages.SetStageTexture(linear, 0); // bound whole
    stages.SetStageTexture(b, 0);
    // The repeated a sends nothing. The first a, the first b and the return to b change the
    // address only, and the linear texture is the one full bind: 3 + 1 = 4 calls for stage 0.
    EXPECT_EQ(stages.full_binds, 1u);
    EXPECT_EQ(stages.address_binds, 3u);
    EXPECT_EQ(rec->CallsNamed("SetTexture 0").size(), 4u);
    linear->Destroy();
    // Binds b to a second stage as well, so that destroying it has to clean up more than one.
    stages.SetStageTexture(b, 3);
    // A texture destroyed while bound leaves the placeholder behind.
    b->Destroy();
    EXPECT_TRUE(stages.ShowsPlaceholder(0));
    EXPECT_TRUE(stages.ShowsPlaceholder(3));
    EXPECT_EQ(rec->GetTexture(0), RenderStateCache::Instance().GetDefaultTexture());
    a->Destroy();
}

TEST_F(DeviceCaches, StreamsAreBoundOnceAndFreedVerticesLeaveThem)
{
    // Freed vertices still bound wait for the processor to finish reading
    // them, unless the device copied them when it drew (then a wait would
    // only stall the frame).
    const struct {
        bool copies_at_draw;
        size_t waits;
    } cases[] = {{false, 1u}, {true, 0u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copies_at_draw);
        rec->SetCopiesStreamsAtDraw(c.copies_at_draw);
        rec->ClearCalls();
        fcStreamCache& streams = fcStreamCache::Get();
        // Made anew for each case, since the release below ends its use.
        fsVertices v;
        ASSERT_TRUE(v.Resize(4, 12));
        EXPECT_TRUE(streams.Bind(0, &v));
        // False means the stream already had these vertices and no call was made; a different
        // stream is a change of its own.
        EXPECT_FALSE(streams.Bind(0, &v));
        EXPECT_TRUE(streams.Bind(2, &v));
        EXPECT_EQ(rec->CallsNamed("SetStreamSource").size(), 2u);
        rec->ClearCalls();
        v.Release();
        EXPECT_EQ(streams.GetBound(0), nullptr);
        EXPECT_EQ(streams.GetBound(2), nullptr);
        const std::vector<std::string> expected = {"SetStreamSource 0 none", "SetStreamSource 2 none"};
        EXPECT_EQ(rec->CallsNamed("SetStreamSource"), expected);
        // One fence is inserted and waited on for the whole release, not one for each of the two
        // streams.
        EXPECT_EQ(rec->CallsNamed("BlockOnFence").size(), c.waits);
        EXPECT_EQ(rec->CallsNamed("InsertFence").size(), c.waits);
    }
    // Puts the device back to the setting of the first case.
    rec->SetCopiesStreamsAtDraw(false);
}

TEST_F(DeviceCaches, ViewCullConstantsFollowTheCamera)
{
    FsCameraFrame frame;
    // The up vector comes first, then the eye, the target and the full view angle in radians; the
    // slope checked below is therefore tan(1.0 / 2).
    ASSERT_TRUE(FsCameraFrame::LookAt(frame, FcVector{0, 1, 0}, FcVector{0, 2, -10}, FcVector{0, 2, 0}, 1.0f));
    FsViewport viewport;
    viewport.aspect = 2.0f;
    viewport.near = 1.0f;
    // Far minus near is 512, a power of two, so the depth scale 2^31 / 512 = 4194304 is exact in a
    // float.
    viewport.far = 513.0f;
    // BuildViewCullConstants is given only its output and reads the camera from this global state.
    ASSERT_TRUE(FcCameraState::Global.Set(frame, viewport));
    FsViewCullConstants c;
    BuildViewCullConstants(c);
    EXPECT_FLOAT_EQ(c.slope_x[3], std::tan(0.5f));
    EXPECT_FLOAT_EQ(c.inverse_aspect[0], 0.5f);
    EXPECT_FLOAT_EQ(c.near_plane[1], 1.0f);
    EXPECT_FLOAT_EQ(c.far_plane[2], 513.0f);
    EXPECT_FLOAT_EQ(c.depth_scale[0], 2147483648.0f / 512.0f);
    EXPECT_FLOAT_EQ(c.eight[3], 8.0f);
    // The eye goes to the view's origin.
    const float eye[4] = {0, 2, -10, 1};
    float viewed[4] = {};
    for (u32 col = 0; col < 4; ++col) {
        for (u32 row = 0; row < 4; ++row) {
            // The eye is a row vector multiplied from the left, so the matrix keeps its
            // translation in elements 12 to 14, picked up by the w of 1.
            viewed[col] += eye[row] * c.view[row * 4 + col];
        }
    }
    EXPECT_NEAR(viewed[0], 0.0f, 1e-5f);
    EXPECT_NEAR(viewed[1], 0.0f, 1e-5f);
    EXPECT_NEAR(viewed[2], 0.0f, 1e-5f);
}
