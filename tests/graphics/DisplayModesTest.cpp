// The adapter's modes, their choice and the default mode.
#include "GraphicsTestSupport.h"

#include "platform/kernel/VideoStandard.h"
#include "platform/window/WindowEvents.h"

#include <cmath>

namespace {

// Sets only the fields the choice and the title-safe area are tested on; pixel aspect, video
// standard and safe area keep their defaults.
qsDisplayMode Mode(u32 width, u32 height, u32 hz, u32 flags, u32 bits = 32)
{
    qsDisplayMode mode;
    mode.width = width;
    mode.height = height;
    mode.refresh_rate = hz;
    mode.flags = flags;
    mode.bits_per_pixel = bits;
    return mode;
}

constexpr u32 kWide = qsDisplayMode::kWidescreen;
constexpr u32 kProgressive = qsDisplayMode::kProgressive;
constexpr u32 kField = qsDisplayMode::kFieldRendered;
constexpr u32 kSquare = qsDisplayMode::kSquarePixels;

} // namespace

using DisplayModes = ConsoleDeviceTest;

// The rows agree with a score of one point each for widescreen, progressive and 60 Hz and one
// point less for field rendering, counted only for 32-bit modes 640 wide. Square pixels outrank
// any such total and lift the width rule, but not the colour depth rule.
TEST(DisplayModeChoice, PicksTheFirstModeWithTheHighestScore)
{
    struct Case {
        const char* name;
        std::vector<qsDisplayMode> modes;
        int expected; // index, or -1 for none
    };
    // In the first row the modes score 1, 2, 3 and 1, so index 2 wins. The row with a single
    // field-rendered 50 Hz mode scores -1 and must still be chosen, so a search that starts from a
    // best score of 0 would fail it.
    const Case cases[] = {
        {"widescreen progressive 60 Hz wins",
         {Mode(640, 480, 60, 0), Mode(640, 480, 60, kProgressive), Mode(640, 480, 60, kWide | kProgressive),
          Mode(640, 576, 50, kWide)},
         2},
        {"field rendering costs a point",
         {Mode(640, 480, 60, kWide | kProgressive | kField), Mode(640, 480, 60, kWide | kProgressive)}, 1},
        {"the first of equals", {Mode(640, 576, 50, kWide), Mode(640, 480, 50, kProgressive)}, 0},
        {"60 Hz counts", {Mode(640, 576, 50, 0), Mode(640, 480, 60, 0)}, 1},
        {"other widths and depths do not qualify",
         {Mode(720, 480, 60, kWide | kProgressive), Mode(640, 480, 60, kWide | kProgressive, 16), Mode(640, 576, 50, kField)},
         2},
        {"a score below zero still wins", {Mode(640, 576, 50, kField)}, 0},
        {"nothing qualifies", {Mode(720, 480, 60, 0)}, -1},
        {"the host's picture wins over every console mode, at any width",
         {Mode(640, 480, 60, kWide | kProgressive), Mode(1024, 768, 60, kSquare | kProgressive)}, 1},
        {"the host's picture needs 32-bit colour",
         {Mode(1024, 768, 60, kSquare, 16), Mode(640, 480, 60, kProgressive)}, 1},
        {"no modes", {}, -1},
    };
    for (const Case& c : cases) {
        qsAdapterInfo adapter;
        for (const qsDisplayMode& m : c.modes) {
            // The list order matters, because the earlier of two equal scores wins.
            adapter.modes.Add(m);
        }
        // A mode that no row contains, so it shows whether the output was written.
        qsDisplayMode chosen = Mode(1, 1, 1, 0);
        const bool found = ChooseDisplayMode(adapter, chosen);
        EXPECT_EQ(found, c.expected >= 0) << c.name;
        if (c.expected >= 0) {
            EXPECT_EQ(chosen, c.modes[static_cast<size_t>(c.expected)]) << c.name;
        } else {
            // When nothing qualifies, the caller's mode must be left untouched.
            EXPECT_EQ(chosen, Mode(1, 1, 1, 0)) << c.name;
        }
    }
}

// On a host (a window, or headless), the picture's pixels are square: the
// mode chosen is the size asked for, widescreen only when it is wide, and
// the 3D view's aspect is the picture's own.
TEST_F(DisplayModes, TheHostsPictureIsChosenWithSquarePixels)
{
    // A request of 0 x 0 stands for no request and gives 640 x 480. Of the others only 1280 x 720
    // is wider than 4:3 and gets the widescreen flag.
    const struct {
        unsigned width, height;
        bool wide;
    } cases[] = {{0, 0, false}, {1024, 768, false}, {1280, 720, true}, {800, 600, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        platform::RequestWindowSize(c.width, c.height);
        fcGraphicsDeviceXbox* device = OpenDevice("headless");
        // The request is global, so it is withdrawn as soon as the device has opened, before a
        // failed assertion can leave the test and pass the size on to others.
        platform::RequestWindowSize(0, 0);
        ASSERT_NE(device, nullptr);
        const qsDisplayMode& mode = device->display_mode;
        EXPECT_EQ(mode.width, c.width != 0 ? c.width : 640u);
        EXPECT_EQ(mode.height, c.height != 0 ? c.height : 480u);
        EXPECT_NE(mode.flags & kSquare, 0u);
        EXPECT_EQ((mode.flags & kWide) != 0, c.wide);
        EXPECT_EQ(mode.pixel_aspect, 1.0f);
        EXPECT_EQ(device->GetWidth(), mode.width);
        EXPECT_EQ(device->GetHeight(), mode.height);
        FsViewport view;
        view.width = static_cast<s32>(mode.width);
        view.height = static_cast<s32>(mode.height);
        device->SetViewport(view);
        // With square pixels no correction applies: 1280 x 720 gives 1.778, 800 x 600 gives 1.333.
        EXPECT_FLOAT_EQ(FcCameraState::Global.viewport.aspect, static_cast<float>(mode.width) / mode.height);
        device->Close();
        device->Shutdown();
        DestroyDevice(device, kModule);
        // The device is destroyed inside the loop, so the fixture must not keep a pointer to it.
        m_device = nullptr;
    }
}

TEST(DisplayModeChoice, TitleSafeRectanglesOfTheThreeModes)
{
    struct Case {
        u32 width, height, flags;
        s32 left, right, top, bottom;
    };
    // The right and bottom edges mirror the left and top ones. Progressive 640 x 480 leaves out 5%
    // on each side: 32 and 640 - 32 = 608, 24 and 480 - 24 = 456. Without the flag, 576 lines give
    // 0.15 x 576 x 0.5 = 43.2, cut to 43, and 576 - 43 = 533.
    const Case cases[] = {
        {640, 480, kProgressive, 32, 608, 24, 456},
        {640, 480, 0, 22, 618, 35, 445}, // (1 - 0.85f) x 480 x 0.5 falls just below 36
        {640, 576, 0, 22, 618, 43, 533},
    };
    for (const Case& c : cases) {
        qsDisplayMode mode = Mode(c.width, c.height, 60, c.flags);
        mode.SetTitleSafeArea();
        EXPECT_EQ(mode.safe_left, c.left) << c.height << " " << c.flags;
        EXPECT_EQ(mode.safe_right, c.right) << c.height << " " << c.flags;
        EXPECT_EQ(mode.safe_top, c.top) << c.height << " " << c.flags;
        EXPECT_EQ(mode.safe_bottom, c.bottom) << c.height << " " << c.flags;
    }
}

TEST_F(DisplayModes, InitListsThe640WideModesOf32BitColour)
{
    // The device is initialised but not opened: listing the modes does not need an open display.
    fcGraphicsDeviceXbox* device = MakeDevice("recording");
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->GetAdapterInfo().count, 1u);
    const qsAdapterInfo& adapter = device->GetAdapterInfo()[0];
    EXPECT_STREQ(adapter.name.GetChars(), "recording device");
    ASSERT_GT(adapter.modes.count, 0u);
    u32 seen480 = 0;
    u32 seen576 = 0;
    for (const qsDisplayMode& mode : adapter.modes) {
        EXPECT_EQ(mode.width, 640u);
        EXPECT_EQ(mode.bits_per_pixel, 32u);
        const bool wide = (mode.flags & kWide) != 0;
        // The two values differ by 4/3, the ratio of a 16:9 to a 4:3 picture: 10/11 x 4/3 = 40/33.
        // They are compared exactly, so the listed modes must hold these very quotients.
        EXPECT_EQ(mode.pixel_aspect, wide ? 40.0f / 33.0f : 10.0f / 11.0f);
        // Only the lowest three flag bits may be set on these modes.
        EXPECT_EQ(mode.flags & ~7u, 0u);
        // Computing the area again on a copy must change nothing, which shows that Init has
        // already filled it in for each listed mode.
        qsDisplayMode safe = mode;
        safe.SetTitleSafeArea();
        EXPECT_EQ(safe, mode);
        // The conditional covers the whole test, so each matching mode adds one and the others add
        // nothing.
        seen480 += mode.height == 480 && mode.refresh_rate == 60 ? 1 : 0;
        seen576 += mode.height == 576 && mode.refresh_rate == 50 ? 1 : 0;
    }
    EXPECT_GT(seen480, 0u);
    EXPECT_GT(seen576, 0u);

    // A second Init adds nothing.
    const u32 modes = adapter.modes.count;
    EXPECT_TRUE(device->Init(nullptr));
    ASSERT_EQ(device->GetAdapterInfo().count, 1u);
    EXPECT_EQ(device->GetAdapterInfo()[0].modes.count, modes);
    // The reference taken before the second Init is used again, which relies on that call leaving
    // the adapter list in place.
    EXPECT_TRUE(device->SelectAdapter(adapter));
    EXPECT_EQ(device->Unnamed14(), 0u);
    EXPECT_TRUE(device->Unnamed21());
}

TEST_F(DisplayModes, VideoStandardSettingGivesTheModesStandard)
{
    struct Case {
        const char* setting;
        u32 code;
    };
    // Names are accepted in lower and in upper case, and the value "9" gives the same code as
    // "ntsc-m".
    const Case cases[] = {{"ntsc-m", qsDisplayMode::kVideoNtscM},
                          {"NTSC-J", qsDisplayMode::kVideoNtscJ},
                          {"pal", qsDisplayMode::kVideoPal},
                          {"9", qsDisplayMode::kVideoNtscM}};
    // Whether the setting existed is kept apart from its value, since an absent setting has to be
    // removed again afterwards, not set to an empty string.
    const bool had = platform::PlatformSettings::Instance().Has("video-standard");
    const std::string previous = platform::PlatformSettings::Instance().Get("video-standard", "");
    UseBackend("recording");
    for (const Case& c : cases) {
        // Has to come before Init, which builds the mode list; that is also why each case makes a
        // new device.
        platform::PlatformSettings::Instance().Set("video-standard", c.setting);
        FiGraphicsDevice* made = CreateGraphicsDevice(kModule);
        fcGraphicsDeviceXbox* device = CastObject<fcGraphicsDeviceXbox>(made);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->Init(nullptr));
        for (const qsDisplayMode& mode : device->adapters[0].modes) {
            EXPECT_EQ(mode.video_standard, c.code) << c.setting;
        }
        DestroyDevice(made, kModule);
    }
    if (had) {
        platform::PlatformSettings::Instance().Set("video-standard", previous);
    } else {
        platform::PlatformSettings::Instance().Unset("video-standard");
    }
}

TEST_F(DisplayModes, SetDisplayModeTakesOnlyListedModes)
{
    fcGraphicsDeviceXbox* device = MakeDevice("recording");
    ASSERT_NE(device, nullptr);
    // A copy, not a reference: Shutdown empties the adapter list, and this mode is still needed
    // after it.
    const qsDisplayMode listed = device->adapters[0].modes[0];
    EXPECT_TRUE(device->SetDisplayMode(listed));
    EXPECT_EQ(device->display_mode, listed);

    // Differing only in the pixel aspect: another mode.
    qsDisplayMode other = device->adapters[0].modes[1];
    // Swaps one valid pixel aspect for the other, so the mode looks plausible but matches no entry
    // with the same remaining fields.
    other.pixel_aspect = other.pixel_aspect == 10.0f / 11.0f ? 40.0f / 33.0f : 10.0f / 11.0f;
    EXPECT_NE(other, device->adapters[0].modes[1]);
    EXPECT_FALSE(device->SetDisplayMode(other));
    // A refused mode leaves the earlier choice in force.
    EXPECT_EQ(device->display_mode, listed);

    device->Shutdown();
    EXPECT_FALSE(device->IsInitialised());
    EXPECT_EQ(device->adapters.count, 0u);
    // The mode that was accepted before is refused now, because the list it was checked against is
    // empty.
    EXPECT_FALSE(device->SetDisplayMode(listed));
}

TEST_F(DisplayModes, OpenWithoutAModeTakesTheDefault)
{
    fcGraphicsDeviceXbox* device = MakeDevice("recording");
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->HasDisplayMode());
    // No mode was set, so Open has to choose one itself, and it takes 640 x 480 at 60 Hz.
    ASSERT_TRUE(device->Open()) << device->GetLastError();
    EXPECT_EQ(device->display_mode.width, 640u);
    EXPECT_EQ(device->display_mode.height, 480u);
    EXPECT_EQ(device->display_mode.refresh_rate, 60u);
    EXPECT_EQ(device->GetWidth(), 640u);
    EXPECT_EQ(device->GetHeight(), 480u);
    // It is the first such mode listed.
    for (const qsDisplayMode& mode : device->adapters[0].modes) {
        if (mode.height == 480 && mode.refresh_rate == 60) {
            EXPECT_EQ(device->display_mode, mode);
            // Stops at the first match: a later mode of the same size and rate may differ in its
            // flags, and the default need not equal that one.
            break;
        }
    }
    // Checks that the chosen size also reached the backend, not just the device object.
    EXPECT_EQ(Recording(device)->GetParameters().width, 640u);
}

TEST_F(DisplayModes, InitAndOpenReportWhatFailed)
{
    UseBackend("no-such-backend");
    // Creating the device succeeds even with an unknown backend name; the failure appears in Init,
    // whose error text must contain the name.
    FiGraphicsDevice* made = CreateGraphicsDevice(kModule);
    fcGraphicsDeviceXbox* device = CastObject<fcGraphicsDeviceXbox>(made);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->Init(nullptr));
    EXPECT_NE(device->GetLastError().find("no-such-backend"), std::string::npos) << device->GetLastError();
    EXPECT_FALSE(device->IsInitialised());
    EXPECT_FALSE(device->Open());
    // Open fails for a reason of its own and replaces the text left by Init, so the last error
    // describes the latest failure.
    EXPECT_NE(device->GetLastError().find("not initialised"), std::string::npos) << device->GetLastError();
    EXPECT_FALSE(device->IsOpen());
    // This device was created directly, so the test destroys it itself.
    DestroyDevice(made, kModule);
}
