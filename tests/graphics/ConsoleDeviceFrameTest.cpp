// The console device's open, frame, targets and viewports, on the recording
// backend (no pixels needed).
#include "GraphicsTestSupport.h"

#include "core/memory/FcPhysicalHeap.h"
#include "core/time/FcFrameClock.h"
#include "graphics/camera/FcCameraState.h"
#include "graphics/interfaces/FiCustomRenderable.h"
#include "graphics/interfaces/FiParticleRenderable.h"
#include "graphics/interfaces/FiRenderList.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"
#include "services/resource/FiResource.h"

#include <algorithm>

using ConsoleDeviceFrame = ConsoleDeviceTest;

namespace {

// Engine constant 11 sits at the console's register -70.
constexpr u32 kTimeRegister = 96 - 70;

// Sets only the rectangle and the aspect; near and far stay as FsViewport itself initialises them.
FsViewport Viewport(s32 x, s32 y, s32 w, s32 h, float aspect)
{
    FsViewport v;
    v.x = x;
    v.y = y;
    v.width = w;
    v.height = h;
    v.aspect = aspect;
    return v;
}

} // namespace

TEST_F(ConsoleDeviceFrame, OpenMakesTheTargetsAndASecondOpenNothing)
{
    fcGraphicsDeviceXbox* device = OpenDevice("recording");
    ASSERT_NE(device, nullptr);
    platform::RecordingDevice* rec = Recording(device);
    ASSERT_NE(rec, nullptr);
    const platform::PresentParameters& p = rec->GetParameters();
    EXPECT_EQ(p.back_buffer_format, platform::PixelFormat::LinearA8R8G8B8);
    EXPECT_EQ(p.depth_stencil_format, platform::PixelFormat::D24S8);
    EXPECT_TRUE(p.auto_depth_stencil);
    EXPECT_EQ(p.presentation_interval, 0x80000001u);
    // The chosen mode is widescreen and progressive.
    EXPECT_EQ(p.flags, 0x100u | 0x40u | 0x10u);
    // Comparing the whole list, not one entry, proves that the call was made exactly once as well
    // as with these arguments.
    EXPECT_EQ(rec->CallsNamed("SetCommandBuffer"), std::vector<std::string>{"SetCommandBuffer 0x100000 0x20000"});
    EXPECT_EQ(rec->CallsNamed("SetShaderConstantMode"), std::vector<std::string>{"SetShaderConstantMode 0x11"});

    // The half view; four atlases (two of colour, two of luminance) whose
    // rectangles are the quarter-size post targets (six colour, three
    // luminance) with a spare of each format, the reduction targets and the
    // readback; the default texture and the tv texture.
    const std::vector<std::string> made = rec->CallsNamed("CreateTexture");
    // rfind with a start position of 0 can only match at the beginning of the line, so this counts
    // the calls that start with the prefix.
    auto count = [&](const std::string& prefix) {
        return std::count_if(made.begin(), made.end(),
                             [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count("CreateTexture 320x240 format 18"), 1);
    EXPECT_EQ(count("CreateTexture 256x512 format 18"), 2);
    EXPECT_EQ(count("CreateTexture 256x256 format 19"), 2);
    EXPECT_EQ(count("CreateTexture 1x1 format 6"), 1);
    EXPECT_EQ(count("CreateTexture 128x128 format 5"), 1);
    // The counts above add up to this total (1 + 2 + 2 + 1 + 1 = 7), so a texture of any other
    // size or format would show here.
    EXPECT_EQ(made.size(), 7u);
    const std::vector<std::string> regions = rec->CallsNamed("CreateTextureRegion");
    // The leading space keeps a size from matching the tail of a longer number: "20x15" must not
    // be found in "320x15". Lines that contain " -> 0" are left out of the count.
    auto sized = [&](const std::string& size) {
        return std::count_if(regions.begin(), regions.end(), [&](const std::string& line) {
            return line.find(" " + size + " -> ") != std::string::npos && line.find(" -> 0") == std::string::npos;
        });
    };
    EXPECT_EQ(sized("160x120"), 7 + 4);
    EXPECT_EQ(sized("80x60"), 1);
    EXPECT_EQ(sized("40x30"), 1);
    EXPECT_EQ(sized("20x15"), 2);
    // 11 + 1 + 1 + 2 = 15, so the four sizes above account for every region that was made.
    EXPECT_EQ(regions.size(), 15u);
    EXPECT_EQ(device->luminance_pitch, 20u);
    ASSERT_NE(device->luminance_copy, nullptr);
    // The copy holds 20 * 15 = 300 bytes, one row per luminance_pitch of 20, and starts out filled
    // with 127 before any frame has run.
    EXPECT_TRUE(std::all_of(device->luminance_copy, device->luminance_copy + 20 * 15, [](u8 b) { return b == 127; }));
    EXPECT_EQ(rec->GetScreenSpaceOffset()[0], -0.5f);
    EXPECT_EQ(rec->GetScreenSpaceOffset()[1], -0.5f);
    // Each view record starts 128 slots after the one before it: record 0 at 0, record 1 at 128,
    // record 2 at 256.
    for (u32 i = 0; i < fcGraphicsDeviceXbox::kViewRecords; ++i) {
        EXPECT_EQ(device->view_states[i].base_slot, 128 * i);
        EXPECT_NE(device->view_states[i].slots, nullptr);
    }
    // The in-game screens' texture is found by its name.
    FiObject* tv = fcTextureXbox::GetStaticClass()->FindInstance(FcString("textures/tv.fab"));
    EXPECT_EQ(tv, device->tv_texture.Get());
    // The comparison above would also hold if both pointers were null, so this check is what
    // proves that the texture exists. It also has to come before the cast and call below.
    ASSERT_NE(tv, nullptr);
    EXPECT_EQ(static_cast<FiTextureImage*>(tv)->GetWidth(), 128u);

    // With the first open's calls cleared, an empty list afterwards shows that the second Open
    // succeeded without touching the platform device.
    rec->ClearCalls();
    EXPECT_TRUE(device->Open());
    EXPECT_TRUE(rec->GetCalls().empty());
    EXPECT_EQ(device->GetPlatformDevice(), rec);
}

// The first BeginFrame is checked call by call and value by value; a second one then shows how
// consecutive frames are tied together by the fence.
TEST_F(ConsoleDeviceFrame, BeginFramePresentsClearsAndSetsTheFrameConstants)
{
    fcGraphicsDeviceXbox* device = OpenDevice("recording");
    ASSERT_NE(device, nullptr);
    platform::RecordingDevice* rec = Recording(device);
    FcFrameClock& clock = FcFrameClock::Global();
    // The clock is one global object shared with other tests, so its values are copied here and
    // written back on the test's last line.
    const FcFrameClock saved = clock;
    // The totals are whole numbers that arrive in the shader constant divided by 1000 (12345
    // becomes 12.345), while the two frame times are already in seconds and pass through
    // unchanged.
    clock.application_total = 12345;
    clock.application_frame_seconds = 0.016f;
    clock.game_frame_seconds = 0.02f;
    clock.game_total = 6789;

    // Opening the device records calls too. They are cleared so that index 0 below is the first
    // call of BeginFrame itself.
    rec->ClearCalls();
    EXPECT_EQ(device->frame_count, 0u);
    ASSERT_TRUE(device->BeginFrame());
    EXPECT_EQ(device->frame_count, 1u);
    const std::vector<std::string>& calls = rec->GetCalls();
    // Guards the fixed indexes read below; a shorter list ends the test here instead of reading
    // past its end.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "Present");
    EXPECT_EQ(calls[1], "InsertFence 1");
    EXPECT_EQ(calls[2], "KickOff");
    EXPECT_EQ(rec->GetFlickerFilter(), 2u);
    // Depth to 1.0 and stencil to 0 on the display; post target 5 to zero.
    const std::vector<std::string> clears = rec->CallsNamed("Clear");
    ASSERT_EQ(clears.size(), 2u);
    EXPECT_EQ(clears[0].rfind("Clear 0x6 0x00000000 1 0 target", 0), 0u) << clears[0];
    EXPECT_EQ(clears[1].rfind("Clear 0x1 0x00000000 1 0 target", 0), 0u) << clears[1];
    EXPECT_NE(clears[0], clears[1]);
    // kTimeRegister works out to 26. Its four floats are, in order, application total, application
    // frame time, game frame time and game total.
    const float* time = rec->GetVertexConstant(kTimeRegister);
    EXPECT_FLOAT_EQ(time[0], 12.345f);
    EXPECT_FLOAT_EQ(time[1], 0.016f);
    EXPECT_FLOAT_EQ(time[2], 0.02f);
    EXPECT_FLOAT_EQ(time[3], 6.789f);
    // The programs every frame uses are resident.
    for (u32 program : {4u, 2u, 7u, 6u, 18u, 19u}) {
        EXPECT_TRUE(fcVertexProgramCache::Get().IsBuiltInResident(program)) << program;
    }
    // The whole display, depth 0 to 1.
    EXPECT_EQ(device->GetViewport().width, 640);
    EXPECT_EQ(device->GetViewport().height, 480);
    EXPECT_EQ(device->GetViewport().near, 0.0f);
    EXPECT_EQ(device->GetViewport().far, 1.0f);

    rec->ClearCalls();
    ASSERT_TRUE(device->BeginFrame());
    // The fence the second frame waits for is number 1, the one the first frame inserted after its
    // Present, so the order of the two frames matters here.
    EXPECT_EQ(rec->CallsNamed("BlockOnFence"), std::vector<std::string>{"BlockOnFence 1"});
    EXPECT_EQ(device->frame_count, 2u);
    EXPECT_TRUE(device->EndFrame());
    // Only BeginFrame counts frames: the number stays at 2 across EndFrame.
    EXPECT_EQ(device->frame_count, 2u);
    clock = saved;
}

// The mode has to be chosen between MakeDevice and Open, because Open turns it into the
// presentation flags checked below.
TEST_F(ConsoleDeviceFrame, FieldRenderedModesFollowTheDisplayedField)
{
    fcGraphicsDeviceXbox* device = MakeDevice("recording");
    ASSERT_NE(device, nullptr);
    const qsDisplayMode* field = nullptr;
    for (const qsDisplayMode& mode : device->adapters[0].modes) {
        if (mode.flags & qsDisplayMode::kFieldRendered) {
            // The loop has no break, so the last field-rendered mode in the list is the one used.
            // The pointer refers into the adapter's own list and is not a copy.
            field = &mode;
        }
    }
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(device->SetDisplayMode(*field));
    ASSERT_TRUE(device->Open());
    EXPECT_EQ(Recording(device)->GetParameters().flags, 0x100u | 0x20u | 0x80u);
    platform::RecordingDevice* rec = Recording(device);
    // Both entries start at 1.0, a value the offset never takes here. If the four frames showed
    // only one of the two fields, the other entry would still be 1.0 and fail at the end.
    float seen[2] = {1.0f, 1.0f};
    for (int frame = 0; frame < 4; ++frame) {
        ASSERT_TRUE(device->BeginFrame());
        const bool even = rec->IsEvenField();
        EXPECT_EQ(rec->GetScreenSpaceOffset()[0], -0.5f);
        // Only the vertical offset depends on the field: 0 on an even field and -0.5 on an odd
        // one. The horizontal offset is -0.5 on both.
        EXPECT_EQ(rec->GetScreenSpaceOffset()[1], even ? 0.0f : -0.5f);
        seen[even ? 0 : 1] = rec->GetScreenSpaceOffset()[1];
    }
    EXPECT_EQ(seen[0], 0.0f);
    EXPECT_EQ(seen[1], -0.5f);
}

TEST_F(ConsoleDeviceFrame, RenderTargetsChangeTheSizeAndBack)
{
    fcGraphicsDeviceXbox* device = OpenDevice("recording");
    ASSERT_NE(device, nullptr);
    FiTextureImage* texture = device->CreateTexture(128, 128);
    ASSERT_NE(texture, nullptr);
    FcResourcePtr hold;
    // The test keeps its own hold on the texture while the device takes it as target and lets go
    // of it again, and releases it last.
    hold = texture;
    device->SetRenderTarget(texture);
    EXPECT_EQ(device->GetWidth(), 128u);
    EXPECT_EQ(device->GetHeight(), 128u);
    EXPECT_EQ(device->render_target.Get(), texture);
    // Setting the target that is already set must leave the size alone.
    device->SetRenderTarget(texture);
    EXPECT_EQ(device->GetWidth(), 128u);
    // A null target means the display, so width and height return to 640 by 480.
    device->SetRenderTarget(nullptr);
    EXPECT_EQ(device->GetWidth(), 640u);
    EXPECT_EQ(device->GetHeight(), 480u);
    EXPECT_EQ(device->render_target.Get(), nullptr);
    hold.Release();
}

// The expected values are the rectangle's width over height, divided by 1.1, and multiplied by 4/3
// again in a widescreen mode. For 640x480 that is 1.3333 / 1.1 = 1.2121, or 1.6162 in widescreen;
// halving the width to 320 halves the latter to 0.8081. The device is never opened, so SetViewport
// has to work without a platform device.
TEST_F(ConsoleDeviceFrame, SetViewportWorksOutTheAspect)
{
    struct Case {
        bool widescreen;
        s32 width, height;
        float aspect;
    };
    const Case cases[] = {
        {false, 640, 480, 1.2121212f}, {false, 320, 240, 1.2121212f}, {true, 640, 480, 1.6161617f},
        {true, 320, 480, 0.80808085f}, {false, 640, 240, 2.4242425f},
    };
    fcGraphicsDeviceXbox* device = MakeDevice("recording");
    ASSERT_NE(device, nullptr);
    for (const Case& c : cases) {
        for (const qsDisplayMode& mode : device->adapters[0].modes) {
            // The flag test is turned into a bool first, since the masked value is a bit and not
            // necessarily 1. The first mode that matches is taken.
            if (((mode.flags & qsDisplayMode::kWidescreen) != 0) == c.widescreen) {
                ASSERT_TRUE(device->SetDisplayMode(mode));
                break;
            }
        }
        // The aspect of 7.0 is deliberately far from every expected result, which shows that the
        // caller's value is replaced. With x at 10 a width of 640 reaches past 640, and the width
        // is still kept as given.
        device->SetViewport(Viewport(10, 20, c.width, c.height, 7.0f));
        EXPECT_FLOAT_EQ(device->GetViewport().aspect, c.aspect) << c.width << "x" << c.height;
        EXPECT_EQ(device->GetViewport().x, 10);
        EXPECT_EQ(device->GetViewport().width, c.width);
        // SetViewport also writes the aspect to the global camera state, so the two must agree
        // after each call.
        EXPECT_FLOAT_EQ(FcCameraState::Global.viewport.aspect, c.aspect);
    }
}

TEST_F(ConsoleDeviceFrame, FactoriesMakeCountedObjectsWithTheirTags)
{
    fcGraphicsDeviceXbox* device = OpenDevice("recording");
    ASSERT_NE(device, nullptr);
    FiRenderList* list = device->CreateRenderList();
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->GetClass()->GetName().GetChars(), "fcRenderListXbox");
    list->Destroy();
    FiCustomRenderable* custom = device->CreateCustomRenderable();
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->type_tag, 0x402u);
    custom->Destroy();
    struct Factory {
        // A pointer to member lets one loop run the same checks on every factory; the call through
        // it is written (device->*f.make)().
        FiParticleRenderable* (fcGraphicsDeviceXbox::*make)();
        const char* name;
        u32 tag;
    };
    const Factory factories[] = {
        {&fcGraphicsDeviceXbox::CreateBillboardRenderable, "fcParticleBillboardRenderableXbox", 0x1002},
        {&fcGraphicsDeviceXbox::CreateStreakRenderable, "fcStreakRenderableXbox", 0x1002},
        {&fcGraphicsDeviceXbox::CreateTrailRenderable, "fcParticleTrailRenderableXbox", 0x1004},
        {&fcGraphicsDeviceXbox::CreateFlatTrailRenderable, "fcParticleFlatTrailRenderableXbox", 0x1004},
        {&fcGraphicsDeviceXbox::CreateCornflakeRenderable, "fcParticleCornflakeRenderableXbox", 0x1002},
    };
    for (const Factory& f : factories) {
        FiParticleRenderable* r = (device->*f.make)();
        ASSERT_NE(r, nullptr) << f.name;
        EXPECT_STREQ(r->GetClass()->GetName().GetChars(), f.name);
        EXPECT_EQ(r->type_tag, f.tag) << f.name;
        EXPECT_EQ(r->GetRadius(), 1.0f);
        const u32 live = r->GetClass()->GetLiveInstances();
        // The class is fetched before Destroy because r may not be used after it. The live count
        // was read with r still alive, so it must drop by exactly one.
        FiClass* c = r->GetClass();
        r->Destroy();
        EXPECT_EQ(c->GetLiveInstances(), live - 1);
    }
    // These two factories make nothing and return null, so a caller has to check the result.
    EXPECT_EQ(device->CreateAppearance1Renderable(), nullptr);
    EXPECT_EQ(device->CreateUnnamed32(), nullptr);

    FsFrameStatistics frame;
    // A value other than zero goes in first, so that the check below shows the call clearing the
    // words.
    frame.words[4] = 9;
    EXPECT_EQ(device->GetFrameStatistics(frame), 0u);
    EXPECT_TRUE(std::all_of(std::begin(frame.words), std::end(frame.words), [](u32 w) { return w == 0; }));
    FsMemoryStatistics memory;
    // All three words start at 5. The call clears the second and third, leaves the first as it
    // was, and returns a reference to the same object it was given.
    memory.words[0] = memory.words[1] = memory.words[2] = 5;
    EXPECT_EQ(&device->GetMemoryStatistics(memory), &memory);
    EXPECT_EQ(memory.words[0], 5u);
    EXPECT_EQ(memory.words[1], 0u);
    EXPECT_EQ(memory.words[2], 0u);
    EXPECT_TRUE(device->Activate());
    EXPECT_TRUE(device->Deactivate());
    // Deactivate reports success but does not change the state: the device still counts as active.
    EXPECT_TRUE(device->IsActive());
}

TEST_F(ConsoleDeviceFrame, CloseReleasesWhatOpenMadeAndKeepsTheTvTexture)
{
    fcGraphicsDeviceXbox* device = OpenDevice("recording");
    ASSERT_NE(device, nullptr);
    platform::RecordingDevice* rec = Recording(device);
    // Device-made objects: the display's three, the headers, the targets,
    // the default texture and the tv texture.
    EXPECT_GT(rec->GetLiveObjects(), 3u);
    // Checked before the close as well, so that the null found afterwards is known to be the work
    // of Close.
    EXPECT_EQ(RenderStateCache::Instance().GetDevice(), rec);
    // rec is not used beyond this point, because the device gives up its platform device in Close.
    EXPECT_TRUE(device->Close());
    EXPECT_FALSE(device->IsOpen());
    EXPECT_EQ(device->GetPlatformDevice(), nullptr);
    EXPECT_EQ(RenderStateCache::Instance().GetDevice(), nullptr);
    EXPECT_EQ(device->luminance_copy, nullptr);
    EXPECT_NE(device->tv_texture.Get(), nullptr);
    // Closing a device that is already closed succeeds and is not an error.
    EXPECT_TRUE(device->Close());
    // Open again after a close.
    EXPECT_TRUE(device->Open()) << device->GetLastError();
    EXPECT_TRUE(device->IsOpen());
}

TEST_F(ConsoleDeviceFrame, AnOpenThatFailsSaysWhyAndReleasesWhatItMade)
{
    // A physical heap too small for the in-game screens' texture, made
    // before the device (so the device keeps it). What earlier tests left
    // cached by name has its texels in the heap that goes.
    FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
    // The order matters: cached resources are purged while their heap still exists, then the heap
    // is replaced, and only then is the device made.
    FcPhysicalHeap::DestroyInstance();
    ASSERT_NE(FcPhysicalHeap::CreateInstance(4096, 1), nullptr);
    fcGraphicsDeviceXbox* device = MakeDevice("recording");
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->Open());
    // Only a fragment of the message is looked for, enough to tell that the failure came from this
    // texture and not from an earlier step of Open.
    EXPECT_NE(device->GetLastError().find("in-game screens"), std::string::npos) << device->GetLastError();
    EXPECT_FALSE(device->IsOpen());
    EXPECT_EQ(device->GetPlatformDevice(), nullptr);
    EXPECT_EQ(RenderStateCache::Instance().GetDevice(), nullptr);
    EXPECT_EQ(device->luminance_copy, nullptr);
    // A handle of 0 stands for no texture, so these checks show that the failed open left no stale
    // handles behind.
    EXPECT_EQ(device->back_buffer_texture, 0u);
    EXPECT_EQ(device->post_targets[0], 0u);
    EXPECT_EQ(device->tv_texture.Get(), nullptr);
    // The heap was there before the device, so a failed Open must not take it down.
    EXPECT_NE(FcPhysicalHeap::GetInstance(), nullptr);

    // Without a heap the device makes one, and keeps it once open.
    FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
    FcPhysicalHeap::DestroyInstance();
    // The same device is opened again after its failure, so a failed Open has to leave it fit for
    // another try.
    EXPECT_TRUE(device->Open()) << device->GetLastError();
    EXPECT_TRUE(device->Close());
    EXPECT_NE(FcPhysicalHeap::GetInstance(), nullptr);
}
