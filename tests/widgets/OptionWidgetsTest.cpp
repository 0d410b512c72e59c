// The option widgets: the controller configuration stepping through the
// controller's configurations, the camera and HUD choosers, the toggle and
// the level adjusters, with their layouts at rest.
#include "WidgetTestSupport.h"
#include "tests/graphics/PrimitiveCapture.h"

#include "client/input/qcXboxController.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qsLocalPlayer.h"
#include "services/input/FsInputPortRecord.h"
#include "services/input/fcGamepadXbox.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/sound/FiSoundDevice.h"
#include "widgets/WidgetSupport.h"
#include "widgets/options/qcControllerConfigWidget.h"
#include "widgets/options/qcDefaultCameraWidget.h"
#include "widgets/options/qcHUDDetailWidget.h"
#include "widgets/options/qcLevelAdjustWidget.h"
#include "widgets/options/qcToggleWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Calls the option widgets' OnDirection, Update and Render directly, with no GUI loop around them,
// and checks the values, answers and draws that result. The numbers below are the directions
// handed to OnDirection. The media manager and the sound device are program-wide, so scope objects
// install them for one test. Those scopes are declared before the widgets that use them, so the
// widgets are destroyed first. A capture scope opened just before Render collects the draws of
// that call.
constexpr int kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kLeftTrigger = 4, kRightTrigger = 5;

// Pairs Create with Destroy. The destructor also runs when a failed ASSERT leaves the test early,
// which matters for widgets that are counted while they live.
template <class T>
struct tsOwned {
    T* object = T::Create();
    ~tsOwned() { object->Destroy(); }
    T* operator->() const { return object; }
};

// A pad that records the configurations it is asked to select.
class tsCountingPad : public qcXboxController {
public:
    // Records the index and then passes it on, so the pad still changes its configuration as
    // usual.
    void SelectConfiguration(u32 index) override
    {
        selected.push_back(index);
        qcXboxController::SelectConfiguration(index);
    }
    std::vector<u32> selected;
};

// A screen whose GUI was handed four local controller records; pads are
// attached to pad entries on chosen ports.
class tsSessionScreen {
public:
    tsSessionScreen()
    {
        // The GUI works on this array itself, so a controller that Attach puts into a record later
        // is found without handing the records over again.
        gui.SetInputRecords(local_players);
        screen.p_gui = &gui;
    }
    // The screen holds the address of this object's own GUI; in a copy it would still point into
    // the original.
    tsSessionScreen(const tsSessionScreen&) = delete;
    tsSessionScreen& operator=(const tsSessionScreen&) = delete;

    // The slot picks the local record, below kLocalRecords, and the port is the gamepad's number;
    // the two need not match. The returned pad lives as long as the session.
    tsCountingPad& Attach(u32 slot, u32 port)
    {
        // Made on the heap, so the addresses given to the record and to the caller still hold when
        // the vector grows.
        auto entry = std::make_unique<sEntry>(port);
        entry->pad.AttachDevice(&entry->gamepad);
        local_players[slot].controller = &entry->pad;
        entries.push_back(std::move(entry));
        return entries.back()->pad;
    }

    qsLocalPlayer local_players[qcGUI::kLocalRecords];
    qcGUI gui;
    tsScreen screen;

private:
    struct sEntry {
        // The gamepad takes the address of record, so record is declared above it and is built
        // first. The remainder keeps the guid index within 0 to 3.
        explicit sEntry(u32 port)
            : gamepad(&record, FiInputController::kTypeGamepad, FcString("XBox Gamepad"), port,
                      fcGamepadXbox::kInstanceGuids[port % 4], false)
        {
        }
        FsInputPortRecord record;
        fcGamepadXbox gamepad;
        tsCountingPad pad;
    };
    std::vector<std::unique_ptr<sEntry>> entries;
};

// The front-end GUI textures as the program's media manager for a test.
class tsMediaScope {
public:
    tsMediaScope()
    {
        // The front-end set is asked for before the manager is installed, so a widget that looks
        // the manager up finds it prepared.
        media.SwitchResources(nullptr, qcGUIMediaManager::kFrontEnd);
        SetGUIMediaManager(&media);
    }
    ~tsMediaScope()
    {
        // Taken down in the opposite order, so the manager can no longer be looked up while its
        // resources are switched. Afterwards no manager is installed, whatever was there before
        // the scope.
        SetGUIMediaManager(nullptr);
        media.SwitchResources(nullptr, qcGUIMediaManager::kRace);
    }
    tsMediaScope(const tsMediaScope&) = delete;
    tsMediaScope& operator=(const tsMediaScope&) = delete;

    qcGUIMediaManager media;
};

// Meant for draws whose first vertex is the upper left corner, with vertex 3 at the lower right.
// The arrows are measured over their whole vertex list instead.
float Top(const tcPrimitiveCapture::sDraw& d)
{
    return d.vertices[0].y;
}

} // namespace

TEST(ControllerConfig, LeftAndRightWrapAndSelectOnce)
{
    tsSessionScreen session;
    // Slot 1 but port 2: the widget has to match the port, not the slot.
    tsCountingPad& pad = session.Attach(1, 2);
    tsOwned<qcControllerConfigWidget> w;
    w->p_screen = &session.screen;
    w->port = 2;
    ASSERT_EQ(w->FindController(), &pad);
    // Configurations 0 to 2 wrap at both ends. A stored 7 becomes 2 first, so right leads to 0 and
    // left to 1; -3 becomes 0, so left leads to 2.
    const struct {
        s32 from;
        int direction;
        s32 to;
    } cases[] = {{2, kRight, 0}, {0, kLeft, 2}, {0, kRight, 1}, {1, kRight, 2}, {2, kLeft, 1},
                 // A damaged stored value is clamped to the table's rows first.
                 {7, kRight, 0}, {7, kLeft, 1}, {-3, kLeft, 2}};
    for (const auto& c : cases) {
        w->configuration = c.from;
        // Emptied before each press, so the comparison below also fails if the pad is told twice.
        pad.selected.clear();
        EXPECT_TRUE(w->OnDirection(c.direction, 0, nullptr));
        EXPECT_EQ(w->configuration, c.to) << c.from << " dir " << c.direction;
        EXPECT_EQ(pad.selected, std::vector<u32>{static_cast<u32>(c.to)}) << c.from << " dir " << c.direction;
    }
    // 9 is none of the six directions and is refused like the others, without touching the pad.
    for (int d : {kUp, kDown, kLeftTrigger, kRightTrigger, 9}) {
        pad.selected.clear();
        w->configuration = 1;
        EXPECT_FALSE(w->OnDirection(d, 0, nullptr)) << d;
        EXPECT_EQ(w->configuration, 1);
        EXPECT_TRUE(pad.selected.empty());
    }
    // No controller on the port: refused.
    w->port = 3;
    EXPECT_EQ(w->FindController(), nullptr);
    EXPECT_FALSE(w->OnDirection(kRight, 0, nullptr));
    EXPECT_EQ(w->configuration, 1);
}

TEST(ControllerConfig, TheFirstLocalPlayerOnThePortIsUsed)
{
    tsSessionScreen session;
    // Slot 0 is on another port and slot 1 has no controller, so the search must pass both before
    // it meets slot 2. Slot 3 shares the port but comes later.
    session.Attach(0, 1);
    tsCountingPad& second = session.Attach(2, 3);
    tsCountingPad& third = session.Attach(3, 3);
    tsOwned<qcControllerConfigWidget> w;
    w->p_screen = &session.screen;
    w->port = 3;
    EXPECT_EQ(w->FindController(), &second);
    EXPECT_NE(w->FindController(), &third);
    // Without a screen there is no controller.
    w->p_screen = nullptr;
    EXPECT_EQ(w->FindController(), nullptr);
}

TEST(ControllerConfig, LayoutAtRestAndWithoutAController)
{
    tsMetricsScope metrics;
    qsDisplayMode mode;
    mode.width = 640;
    mode.height = 480;
    mode.SetTitleSafeArea();
    // Done before the widget is made, because its position is checked right after Create: x is
    // half of 640.
    qiWidget::InitScreenMetrics(mode);
    tsGameFontsScope fonts;
    tsMediaScope media;
    tsSessionScreen session;
    session.Attach(0, 0);
    tsOwned<qcControllerConfigWidget> w;
    w->p_screen = &session.screen;
    w->port = 0;
    EXPECT_FLOAT_EQ(w->x, 320.0f);
    // The band checked below is 256 high around this centre: 182 - 128 = 54 and 182 + 128 = 310.
    EXPECT_FLOAT_EQ(w->y, 182.0f);

    for (s32 configuration : {0, 1, 2}) {
        SCOPED_TRACE(configuration);
        w->configuration = configuration;
        w->Update(0.016f, 1, 1.0f);
        tcCaptureScope scope;
        w->Render(0.016f, 1, 1.0f);
        // Stops the test before the fixed indices below could run past the end.
        ASSERT_GE(scope.device.draws.size(), 8u);
        // The band: five pieces from 54 to 310 across the display.
        for (u32 i = 0; i < 5; ++i) {
            EXPECT_FLOAT_EQ(Top(scope.device.draws[i]), 54.0f) << i;
            EXPECT_FLOAT_EQ(scope.device.draws[i].vertices[3].y, 310.0f) << i;
        }
        EXPECT_FLOAT_EQ(scope.device.draws[0].vertices[0].x, 0.0f);
        EXPECT_FLOAT_EQ(scope.device.draws[4].vertices[3].x, 640.0f);
        // The arrows at 271 and the picture with its top at 92 (text the
        // font had to flush is drawn in between).
        const tcPrimitiveCapture::sDraw* picture = nullptr;
        bool arrowsAt271 = false;
        // Starts behind the band's five draws. The picture is found by its texture, since text in
        // between can shift its index.
        for (size_t i = 5; i < scope.device.draws.size(); ++i) {
            const auto& d = scope.device.draws[i];
            // An arrow's first vertex need not be its highest, so the smallest y of the draw is
            // taken.
            float top = 1e9f;
            for (const auto& v : d.vertices) {
                top = std::min(top, v.y);
            }
            arrowsAt271 = arrowsAt271 || (!d.textured && top == 271.0f);
            if (d.image == media.media.GetTexture(187) || d.image == media.media.GetTexture(188)) {
                // Fails when a second controller picture turns up in the same frame.
                EXPECT_EQ(picture, nullptr);
                picture = &d;
            }
        }
        ASSERT_NE(picture, nullptr);
        EXPECT_FLOAT_EQ(Top(*picture), 92.0f);
        // Configurations 0 and 2 share texture 187; 1 has 188.
        EXPECT_EQ(picture->image, media.media.GetTexture(configuration == 1 ? 188 : 187));
        EXPECT_NEAR(picture->vertices[3].x - picture->vertices[0].x, 235.0f, 1.0f);
        EXPECT_TRUE(arrowsAt271);
    }

    // No controller: only the message, nothing drawn on the batch.
    w->port = 1;
    FcFont* font = GetGameFonts().Get(3);
    // Empties the font's queue before the capture starts, so text left over from the loop is
    // neither captured as a draw nor mistaken for the message.
    font->Flush();
    tcCaptureScope scope;
    w->Render(0.016f, 1, 1.0f);
    EXPECT_TRUE(scope.device.draws.empty());
    EXPECT_GT(font->GetQueuedCount(), 0u);
}

TEST(OptionPulse, FocusedPulsesUnfocusedStaysFull)
{
    tsOwned<qcDefaultCameraWidget> w;
    // Without focus the time stays at 0, so the focused steps below start at the beginning of the
    // pulse.
    w->Update(0.3f, 1, 1.0f);
    EXPECT_FLOAT_EQ(w->pulse, 1.0f);
    EXPECT_FLOAT_EQ(w->pulse_time, 0.0f);
    w->focused = true;
    // The steps add up: 0.375 s is the low point, 0.75 s completes the cycle at full, and 0.9375 s
    // is a quarter into the next one, half way down.
    const struct {
        float dt;
        float pulse;
    } steps[] = {{0.375f, 0.0f}, {0.375f, 1.0f}, {0.1875f, 0.5f}};
    for (const auto& s : steps) {
        w->Update(s.dt, 1, 1.0f);
        EXPECT_NEAR(w->pulse, s.pulse, 1e-4f);
    }
}

TEST(OptionChoosers, CycleEveryValueAndNameIt)
{
    tsOwned<qcDefaultCameraWidget> camera;
    tsOwned<qcHUDDetailWidget> hud;
    // Both widgets go through the same checks by way of their shared base; here only the key
    // prefix differs.
    qiPictureChooserWidget* choosers[2] = {camera.object, hud.object};
    const char* prefixes[2] = {"options_camera_", "options_hud_"};
    for (u32 k = 0; k < 2; ++k) {
        qiPictureChooserWidget& w = *choosers[k];
        SCOPED_TRACE(prefixes[k]);
        w.value = 0;
        std::vector<s32> seen;
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(w.OnDirection(kRight, 0, nullptr));
            seen.push_back(w.value);
        }
        // Of four values, the step right from 3 leads to 0. The run ends on 1, which is where the
        // steps left begin.
        EXPECT_EQ(seen, (std::vector<s32>{1, 2, 3, 0, 1}));
        seen.clear();
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(w.OnDirection(kLeft, 0, nullptr));
            seen.push_back(w.value);
        }
        EXPECT_EQ(seen, (std::vector<s32>{0, 3, 2, 1, 0}));
        for (int d : {kUp, kDown, kLeftTrigger, kRightTrigger}) {
            EXPECT_FALSE(w.OnDirection(d, 0, nullptr));
            EXPECT_EQ(w.value, 0);
        }
        // Out of range values step back by one.
        w.value = 5;
        w.OnDirection(kLeft, 0, nullptr);
        // The value is not clamped as in the controller widget: 5 - 1 = 4 is still out of range.
        EXPECT_EQ(w.value, 4);
        for (s32 v = 0; v < 4; ++v) {
            w.value = v;
            EXPECT_EQ(std::string(w.NameKey().GetChars()), prefixes[k] + std::to_string(v));
        }
    }
}

TEST(OptionChoosers, PicturesBySizeAndValue)
{
    tsGameFontsScope fonts;
    tsMediaScope media;
    tsOwned<qcDefaultCameraWidget> camera;
    tsOwned<qcHUDDetailWidget> hud;
    // Textures follow the value from a first one per widget, 183 for the camera and 179 for the
    // HUD: camera value 2 gives 183 + 2 = 185. Both HUD cases have the same size, so the value
    // does not change it.
    const struct {
        qiPictureChooserWidget* w;
        s32 value;
        u32 texture;
        float width, height;
    } cases[] = {{camera.object, 2, 185, 268.8f, 179.2f}, {hud.object, 1, 180, 224.0f, 168.0f},
                 {hud.object, 3, 182, 224.0f, 168.0f}};
    for (const auto& c : cases) {
        c.w->value = c.value;
        c.w->Update(0.0f, 1, 1.0f);
        tcCaptureScope scope;
        c.w->Render(0.0f, 1, 1.0f);
        // The picture is the widget's last draw, so the number of draws before it does not matter.
        const auto& picture = scope.device.draws.back();
        EXPECT_EQ(picture.image, media.media.GetTexture(c.texture)) << c.texture;
        // Top 25 below the widget's top edge (190 - 128); edges floored.
        EXPECT_FLOAT_EQ(Top(picture), 87.0f);
        EXPECT_NEAR(picture.vertices[3].x - picture.vertices[0].x, c.width, 1.0f);
        EXPECT_NEAR(picture.vertices[3].y - picture.vertices[0].y, c.height, 1.0f);
    }
    // A value out of range draws no picture: the band and arrows only.
    hud->value = 4;
    tcCaptureScope scope;
    hud->Render(0.0f, 1, 1.0f);
    for (const auto& d : scope.device.draws) {
        EXPECT_NE(d.image, media.media.GetTexture(179));
        EXPECT_NE(d.image, media.media.GetTexture(180));
    }
}

TEST(Toggle, FlipsOnLeftOrRightOnly)
{
    tsOwned<qcToggleWidget> w;
    // The presses build on one another, starting from a widget that is off. Left and right do the
    // same: either one flips the value.
    const struct {
        int direction;
        bool taken;
        bool value;
    } presses[] = {{kLeft, true, true},  {kRight, true, false}, {kUp, false, false},
                   {kDown, false, false}, {kRight, true, true},  {kLeftTrigger, false, true}};
    for (const auto& p : presses) {
        EXPECT_EQ(w->OnDirection(p.direction, 0, nullptr), p.taken) << p.direction;
        EXPECT_EQ(w->value, p.value) << p.direction;
    }
}

TEST(Toggle, BoxWidthIsTheWiderWordButAtLeast30)
{
    tsGameFontsScope fonts;
    // The registry outlives this test, so the two texts set here are turned back at the end.
    FcLocalisedStringRegistry& registry = GetLocalisedStringRegistry();
    tsOwned<qcToggleWidget> w;
    // Measured rather than written down, so the expected width follows the font. It has to be
    // above 30, or the minimum would hide it in the cases below.
    const float wide = MeasureWide(GetGameFonts().Get(2), FcUnicodeString::FromString(FcString("WWWWWWW")));
    ASSERT_GT(wide, 30.0f);
    // Two narrow words fall back to the minimum, and the wide word decides whether it stands for
    // on or off.
    const struct {
        const char* on;
        const char* off;
        float box;
    } cases[] = {{"I", "O", 30.0f}, {"WWWWWWW", "I", wide}, {"I", "WWWWWWW", wide}};
    for (const auto& c : cases) {
        registry.Set(FcString("options_on"), FcString(c.on));
        registry.Set(FcString("options_off"), FcString(c.off));
        EXPECT_FLOAT_EQ(w->BoxWidth(), c.box) << c.on << "/" << c.off;
    }
    // The boxes start 15 left of their quarter points: with the box width
    // 30 each frame is centred on its word.
    registry.Set(FcString("options_on"), FcString("I"));
    registry.Set(FcString("options_off"), FcString("O"));
    // With ON chosen its highlight takes draws 18 to 21, so the OFF box begins at draw 22. The
    // indices below count on this.
    w->value = true;
    w->Update(0.0f, 1, 1.0f);
    tcCaptureScope scope;
    w->Render(0.0f, 1, 1.0f);
    // The panel's frame (9), the ON box (9), its highlight (4), the OFF box (9).
    ASSERT_EQ(scope.device.draws.size(), 31u);
    // The ON word is centred on 255. Its box runs from 240 to 270 and the frame reaches 15 further
    // on both sides, from 225 to 285. The OFF word is 130 to the right, so its frame starts at
    // 355.
    const float q1 = 320.0f - 65.0f;
    EXPECT_FLOAT_EQ(scope.device.draws[9].vertices[0].x, q1 - 30.0f);   // outer left of the ON frame
    EXPECT_FLOAT_EQ(scope.device.draws[17].vertices[3].x, q1 + 30.0f);  // outer right
    EXPECT_FLOAT_EQ(scope.device.draws[22].vertices[0].x, q1 + 130.0f - 30.0f);
    // Keys without a text of their own show the key itself again.
    registry.Set(FcString("options_on"), FcString("options_on"));
    registry.Set(FcString("options_off"), FcString("options_off"));
}

namespace {

// A sound device that only counts the samples it is asked to play.
class tsCountingSound : public FiSoundDevice {
public:
    FiObject* Clone() const override { return nullptr; }
    bool Init(void*, const void*) override { return true; }
    void Shutdown() override {}
    bool Deactivate() override { return true; }
    bool Activate() override { return true; }
    bool Update() override { return true; }
    // No lookup finds a sound. Read as a signed number this is -1, the value used below for no
    // cue.
    u32 FindSound(const FcString&, const FcString&) override { return 0xFFFFFFFFu; }
    bool LoadBank(const FcString&) override { return true; }
    void UnloadBank(const FcString&) override {}
    // Keeps the numbers in call order, so a test can check both how many samples were asked for
    // and which.
    void PlaySound(u32 sound) override { played.push_back(sound); }
    FiFixedSound* CreateFixedSound(u32) override { return nullptr; }
    void Play3DSound(u32, const FcVector&) override {}
    Fi3DSound* Create3DSound(u32, const FcVector&, const FcVector&) override { return nullptr; }
    void Play3DSoundFar(u32, const FcVector&) override {}
    FiListener* CreateListener() override { return nullptr; }
    float GetVolume(u32) override { return 1.0f; }
    void SetVolume(u32, float) override {}
    void StopAllSounds() override {}
    void Pause() override {}
    void Resume() override {}
    const FcVector* GetListenerPosition(u32) override { return nullptr; }
    const FcVector* GetListenerVelocity(u32) override { return nullptr; }
    const FcMatrix3x3* GetListenerOrientation(u32) override { return nullptr; }
    void Reserved(u32, u32, u32, u32) override {}
    u32 GetActive3DSoundCount() override { return 0; }
    u32 GetListenerCount() override { return 0; }

    std::vector<u32> played;
};

// Puts back the device that was installed before. The destructor's body runs before the member
// sound is destroyed, so the program is not left pointing at a device that is gone.
class tsSoundScope {
public:
    tsSoundScope() : m_before(GetSoundDevice()) { SetSoundDevice(&sound); }
    ~tsSoundScope() { SetSoundDevice(m_before); }
    tsSoundScope(const tsSoundScope&) = delete;
    tsSoundScope& operator=(const tsSoundScope&) = delete;
    tsCountingSound sound;

private:
    FiSoundDevice* m_before;
};

} // namespace

TEST(LevelAdjust, PercentagesOfTheLevel)
{
    tsOwned<qcLevelAdjustWidget> w;
    // Twenty steps of 5 percent: level 7 shows 7 * 5 = 35.
    const struct {
        s32 level;
        const char* shown;
    } cases[] = {{0, "0%"}, {1, "5%"}, {7, "35%"}, {13, "65%"}, {19, "95%"}, {20, "100%"}};
    for (const auto& c : cases) {
        w->level = c.level;
        w->Update(0.016f, 1, 1.0f);
        EXPECT_EQ(std::string(w->PercentText().GetChars()), c.shown) << c.level;
    }
}

TEST(LevelAdjust, StepsWithinTheRangeAndHoldsTheSampleBack)
{
    tsSoundScope scope;
    tsOwned<qcLevelAdjustWidget> w;
    w->cue = 42;
    // Time is counted from the last sample played, and a press that is held back does not restart
    // it. The two waits of 0.3 s therefore add up to 0.6 s, which is past 0.4 s, and the third
    // press plays.
    w->cue_interval = 0.4f;
    w->level = 10;
    // dt before the press; the press; the level after; taken; samples so far.
    const struct {
        float dt;
        int direction;
        s32 level;
        bool taken;
        size_t samples;
    } presses[] = {
        {0.5f, kRight, 11, true, 1},  // past the interval: plays
        {0.3f, kRight, 12, true, 1},  // 0.3 s later: held back, level still moves
        {0.3f, kLeft, 11, true, 2},   // 0.6 s since the last sample
        {0.0f, kUp, 11, false, 2},
        {0.0f, kDown, 11, false, 2},
    };
    for (const auto& p : presses) {
        w->Update(p.dt, 1, 1.0f);
        EXPECT_EQ(w->OnDirection(p.direction, 0, nullptr), p.taken) << p.level;
        EXPECT_EQ(w->level, p.level);
        EXPECT_EQ(scope.sound.played.size(), p.samples) << p.level;
    }
    EXPECT_EQ(scope.sound.played[0], 42u);

    // At the limits the level stays, the answer is false, the sample plays.
    const struct {
        s32 level;
        int direction;
    } limits[] = {{0, kLeft}, {20, kRight}};
    for (const auto& l : limits) {
        w->level = l.level;
        const size_t before = scope.sound.played.size();
        // A full second puts the press past the interval, so the sample is due even though the
        // level cannot move.
        w->Update(1.0f, 1, 1.0f);
        EXPECT_FALSE(w->OnDirection(l.direction, 0, nullptr));
        EXPECT_EQ(w->level, l.level);
        EXPECT_EQ(scope.sound.played.size(), before + 1);
    }
    // No cue: nothing plays, the clock restarts all the same.
    w->cue = -1;
    // Time enough for a sample, so the silence comes from the missing cue and not from the
    // interval.
    w->Update(1.0f, 1, 1.0f);
    const size_t before = scope.sound.played.size();
    // The level is still 20 from the last limit, so left can move it and the answer is true.
    EXPECT_TRUE(w->OnDirection(kLeft, 0, nullptr));
    EXPECT_EQ(scope.sound.played.size(), before);
}

TEST(LevelAdjust, WidgetsStackInTheOrderTheyAreMade)
{
    // The count is shared by the whole class and decides where a new widget stands: 92 + 42 *
    // count. A widget left over from another test would shift the heights below.
    ASSERT_EQ(qcLevelAdjustWidget::live_count, 0u);
    std::vector<qcLevelAdjustWidget*> made;
    for (float y : {92.0f, 134.0f, 176.0f}) {
        made.push_back(qcLevelAdjustWidget::Create());
        EXPECT_FLOAT_EQ(made.back()->y, y);
        EXPECT_EQ(made.back()->start[1], static_cast<u32>(y));
    }
    // A copy counts like a made widget and keeps its original's place.
    FiObject* copy = made[1]->Clone();
    EXPECT_EQ(qcLevelAdjustWidget::live_count, 4u);
    EXPECT_FLOAT_EQ(static_cast<qcLevelAdjustWidget*>(copy)->y, 134.0f);
    copy->Destroy();
    made[2]->Destroy();
    made.pop_back();
    // Two widgets are left, so the new one takes the third place again: 92 + 2 * 42 = 176.
    qcLevelAdjustWidget* again = qcLevelAdjustWidget::Create();
    EXPECT_FLOAT_EQ(again->y, 176.0f);
    again->Destroy();
    for (qcLevelAdjustWidget* w : made) {
        w->Destroy();
    }
    EXPECT_EQ(qcLevelAdjustWidget::live_count, 0u);
    // With the count back at 0, the stack starts again from its top.
    tsOwned<qcLevelAdjustWidget> fresh;
    EXPECT_FLOAT_EQ(fresh->y, 92.0f);
}

TEST(LevelAdjust, NotchesLitUpToTheLevel)
{
    tsGameFontsScope fonts;
    tsOwned<qcLevelAdjustWidget> w;
    w->SetText(FcString("options_adjust_audio_effects"));
    for (s32 level : {0, 7, 20}) {
        w->level = level;
        w->Update(0.0f, 1, 0.6f);
        // Opened anew for each level, so the notches of one level are not counted with the next.
        tcCaptureScope scope;
        w->Render(0.0f, 1, 0.6f);
        // The bar's three pieces, then 20 notches (and any text the font
        // flushed on the way).
        std::vector<const tcPrimitiveCapture::sDraw*> notches;
        for (const auto& d : scope.device.draws) {
            // Picks the notches out as untextured draws with four corners. The bar's pieces and
            // the text must not pass this test, or the count would be above 20.
            if (!d.textured && d.vertices.size() == 4) {
                notches.push_back(&d);
            }
        }
        ASSERT_EQ(notches.size(), 20u);
        u32 lit = 0;
        for (u32 i = 0; i < 20; ++i) {
            const auto& notch = *notches[i];
            // Notches start 9 apart and are 7 wide, which leaves gaps of 2. The last one starts
            // 171 past notch_start.
            EXPECT_FLOAT_EQ(notch.vertices[0].x, qcLevelAdjustWidget::notch_start + 9.0f * static_cast<float>(i));
            EXPECT_FLOAT_EQ(notch.vertices[3].x - notch.vertices[0].x, 7.0f);
            EXPECT_FLOAT_EQ(notch.vertices[3].y - notch.vertices[0].y, 13.0f);
            // The notches take their alpha from the last argument of Render.
            EXPECT_FLOAT_EQ(notch.vertices[0].a, 0.6f);
            // A lit notch is told by its full red.
            lit += notch.vertices[0].r == 1.0f ? 1 : 0;
        }
        // One notch for each step: level 7 lights 7 of the 20, and level 0 lights none.
        EXPECT_EQ(lit, static_cast<u32>(level));
    }
}
