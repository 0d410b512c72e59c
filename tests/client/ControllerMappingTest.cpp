// The per-frame mapping of a controller's bindings into a qcYoke: the look
// dead zone, gestures, the shared pedal axis, key repeat of held stick
// directions, bindings that share a control, name resolution, removal and
// binding to a device entry by name.
#include "client/input/qcXboxController.h"
#include "client/input/qcXboxWheelController.h"
#include "services/input/fcGamepadControlXbox.h"
#include "sim/controls/qcYoke.h"
#include "tests/client/InputTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using platform::kPadA;
using platform::kPadBlack;
using platform::kPadLeftX;
using platform::kPadLeftY;
using platform::kPadRightX;
using platform::kPadWhite;

namespace {

// Creates the object and destroys it when the scope or the fixture ends, without a null check.
template <typename T>
struct Owned {
    T* object = T::Create();
    ~Owned() { object->Destroy(); }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
};

// A pad entry, a controller on it and a record, advanced frame by frame.
class MappingTest : public ::testing::Test {
protected:
    // The order matters: the clock moves first so that Update sees the new time, and ApplyRepeat
    // works on the record Update has just filled, marking a held direction as changed again when
    // its time is up. Tests that call Update themselves get no repeats.
    void Frame(u32 ms = 50)
    {
        m_clock.Advance(ms);
        m_controller->Update(m_yoke);
        m_controller->ApplyRepeat(m_yoke);
    }

    // Members are destroyed in reverse order, so the controller goes before the pad entry it may
    // be attached to. The record is kept between frames, which is what lets a press be told from a
    // hold.
    tsClock m_clock;
    tsPadEntry m_pad;
    Owned<tsBindingController> m_controller;
    qcYoke m_yoke;
};

} // namespace

TEST(LookDeadZone, ReadingsInsideAreZeroAndTheRestStretches)
{
    // Readings up to 0.2 either way give 0; beyond that the result is (|x| - 0.2) / 0.8 with the
    // sign kept. So -0.4 gives -0.25, and 1.0 still gives 1.0. The stretch starts from 0 at the
    // edge, which avoids a jump there.
    const struct {
        float in;
        float out;
    } cases[] = {
        {0.1f, 0.0f}, {0.6f, 0.5f}, {0.2f, 0.0f}, {-1.0f, -1.0f}, {1.0f, 1.0f},
        {-0.6f, -0.5f}, {-0.19f, 0.0f}, {0.0f, 0.0f}, {-0.4f, -0.25f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(qiInputController::LookDeadZone(c.in), c.out, 1e-6f) << c.in;
    }
}

TEST_F(MappingTest, GestureComesFromTheGlanceButtonsElseTheLookStick)
{
    // The device comes before Bind because names are looked up on the attached device.
    m_controller->AttachDevice(&m_pad.pad);
    m_controller->Bind({{"right-x", qcYoke::kLookX},
                        {"white", qcYoke::kGlanceLeft},
                        {"black", qcYoke::kGlanceRight}});
    // Gesture 1 is left and 2 is right. From the stick, a stretched reading of 0.5 counts and 0.25
    // does not; -0.8 becomes -0.75 and gives 1. In the last row 0.1 lies inside the dead zone, so
    // two held buttons give no gesture.
    const struct {
        float stick;
        bool left;
        bool right;
        u32 gesture;
    } cases[] = {
        {0.6f, false, false, 2},  // 0.5 after the dead zone
        {-0.4f, false, false, 0}, // -0.25 after the dead zone
        {-0.8f, false, false, 1},
        {0.9f, true, false, 1},   // the button alone, whatever the stick
        {-0.9f, false, true, 2},
        {-0.9f, true, true, 1},   // both: back to the stick
        {0.1f, true, true, 0},
    };
    // All rows run on one record, so a gesture left over from the row before would show up as a
    // failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stick << " " << c.left << " " << c.right);
        m_pad.Stick(kPadRightX, c.stick);
        m_pad.Analog(kPadWhite, c.left ? 255 : 0);
        m_pad.Analog(kPadBlack, c.right ? 255 : 0);
        Frame();
        EXPECT_EQ(m_yoke.gesture, c.gesture);
    }
}

TEST_F(MappingTest, ADpadPressIsAGestureForItsOwnFrameOnly)
{
    m_controller->AttachDevice(&m_pad.pad);
    m_controller->Bind({{"white", qcYoke::kGlanceLeft},
                        {"dpad-up", qcYoke::kDpadUp},
                        {"dpad-down", qcYoke::kDpadDown},
                        {"dpad-left", qcYoke::kDpadLeft},
                        {"dpad-right", qcYoke::kDpadRight}});
    // Up pressed in the frame of a glance, then held.
    m_pad.Analog(kPadWhite, 255);
    m_pad.Buttons(platform::kPadDpadUp);
    Frame();
    // A fresh d-pad press outranks the held glance, giving 5. In the next frame the d-pad is only
    // held, so the glance's 1 returns.
    EXPECT_EQ(m_yoke.gesture, 5u);
    Frame();
    EXPECT_EQ(m_yoke.gesture, 1u);
    // Everything is released and a frame is run, so that the next button arrives as a new press
    // instead of a hold.
    m_pad.Analog(kPadWhite, 0);
    m_pad.Buttons(0);
    Frame();

    const struct {
        u16 button;
        u32 gesture;
    } presses[] = {{platform::kPadDpadDown, 6}, {platform::kPadDpadLeft, 3}, {platform::kPadDpadRight, 4}};
    for (const auto& p : presses) {
        m_pad.Buttons(p.button);
        Frame();
        EXPECT_EQ(m_yoke.gesture, p.gesture);
        Frame();
        EXPECT_EQ(m_yoke.gesture, 0u);
        // Each button needs this released frame before the next press.
        m_pad.Buttons(0);
        Frame();
    }
    // Up before down when both go down together.
    m_pad.Buttons(platform::kPadDpadUp | platform::kPadDpadDown);
    Frame();
    EXPECT_EQ(m_yoke.gesture, 5u);
}

TEST_F(MappingTest, TheSharedPedalAxisPulledBackIsBrakeOnly)
{
    // This test drives its own controller, because the shared axis comes with configuration 1 of
    // this class; the fixture's controller stays unattached and only its pad, clock and record are
    // used.
    Owned<qcXboxController> pad;
    pad->AttachDevice(&m_pad.pad);
    pad->SelectConfiguration(1);
    // The checks below mean nothing without the flag, so the test ends here if it is not set.
    ASSERT_EQ(pad->shared_pedal_axis, 1);

    m_pad.Stick(kPadLeftY, -0.7f);
    m_clock.Advance(50);
    pad->Update(m_yoke);
    // One axis feeds both pedals: at -0.7 the throttle is clamped to 0 and not pressed, and the
    // brake gets the size of the pull, 0.7.
    EXPECT_EQ(m_yoke.throttle.value, 0.0f);
    EXPECT_EQ(m_yoke.throttle.pressed, 0);
    EXPECT_FLOAT_EQ(m_yoke.brake.value, 0.7f);
    EXPECT_EQ(m_yoke.brake.pressed, 1);
    // Pitch reads the same stick, unclamped.
    EXPECT_FLOAT_EQ(m_yoke.pitch.value, -0.7f);

    // Going straight from brake to throttle on the same record shows that the old brake value of
    // 0.7 is cleared.
    m_pad.Stick(kPadLeftY, 0.9f);
    m_clock.Advance(50);
    pad->Update(m_yoke);
    EXPECT_FLOAT_EQ(m_yoke.throttle.value, 0.9f);
    EXPECT_EQ(m_yoke.brake.value, 0.0f);
}

TEST_F(MappingTest, AHeldStickDirectionRepeatsAfter400MsThenEvery150Ms)
{
    m_controller->AttachDevice(&m_pad.pad);
    m_controller->Bind({{"left-x", qcYoke::kMenuStickX}, {"a", qcYoke::kMenuA}});

    // Held one second in 50 ms frames, the press at time 0.
    std::vector<u32> edges;
    m_pad.Stick(kPadLeftX, 1.0f);
    m_pad.Analog(kPadA, 255);
    u32 buttonEdges = 0;
    // Frame advances the clock itself, so t counts from the press, which falls in the first frame.
    // Changes are then due at 0, at 400, and every 150 after that up to 400 + 4 * 150 = 1000, the
    // last frame of the loop. All are multiples of 50, so none is delayed to a later frame.
    for (u32 t = 0; t <= 1000; t += 50) {
        Frame();
        if (m_yoke.menu_stick_x.changed != 0) {
            edges.push_back(t);
        }
        // Summing the flag over all 21 frames counts the presses: the held button must add 1 in
        // the first frame and 0 afterwards.
        buttonEdges += m_yoke.menu_a.changed;
    }
    EXPECT_EQ(edges, (std::vector<u32>{0, 400, 550, 700, 850, 1000}));
    // Buttons never repeat.
    EXPECT_EQ(buttonEdges, 1u);

    // Released (one change), then pressed the other way: the wait starts over.
    m_pad.Stick(kPadLeftX, 0.0f);
    Frame();
    // Letting go also counts as a change, so a reader must look at pressed to tell a release from
    // a press or a repeat.
    EXPECT_EQ(m_yoke.menu_stick_x.changed, 1);
    EXPECT_EQ(m_yoke.menu_stick_x.pressed, 0);
    m_pad.Stick(kPadLeftX, -1.0f);
    edges.clear();
    for (u32 t = 0; t <= 600; t += 50) {
        Frame();
        if (m_yoke.menu_stick_x.changed != 0) {
            edges.push_back(t);
            // pressed carries the direction of the stick, and the cast reads it as a signed number
            // so that the negative side compares as -1.
            EXPECT_EQ(static_cast<s8>(m_yoke.menu_stick_x.pressed), -1);
        }
    }
    // The first repeat again takes the full 400 ms. The one after 550 would be due at 700, past
    // the end of this loop.
    EXPECT_EQ(edges, (std::vector<u32>{0, 400, 550}));
}

TEST_F(MappingTest, TwoBindingsOfOneControlReadAlike)
{
    Owned<qcXboxController> pad;
    pad->AttachDevice(&m_pad.pad);
    pad->SelectConfiguration(0);
    // The rows cover a press, an unchanged hold, a light touch with the stick thrown the other
    // way, and rest.
    const struct {
        u8 a;
        float x;
    } frames[] = {{200, 0.5f}, {200, 0.5f}, {10, -0.9f}, {0, 0.0f}};
    for (const auto& f : frames) {
        m_pad.Analog(kPadA, f.a);
        m_pad.Stick(kPadLeftX, f.x);
        m_clock.Advance(16);
        pad->Update(m_yoke);
        // "a": menu accept and gear down; "left-x": steering and menus.
        EXPECT_EQ(m_yoke.menu_a, m_yoke.gear_down);
        EXPECT_EQ(m_yoke.steer, m_yoke.menu_stick_x);
        EXPECT_EQ(m_yoke.pause, m_yoke.menu_start);
    }
}

TEST_F(MappingTest, NamesResolveWithCapitalsFoldedAndUnknownNamesDoNothing)
{
    m_controller->AttachDevice(&m_pad.pad);
    m_controller->Bind({{"Left-X", qcYoke::kSteer}, {"cross", qcYoke::kThrottle}, {"DPAD-UP", qcYoke::kDpadUp}});
    ASSERT_EQ(m_controller->bindings.count, 3u);
    EXPECT_NE(m_controller->bindings[0].control, nullptr);
    // "cross" is not a name this pad has. The binding is still stored and counted, with a null
    // control.
    EXPECT_EQ(m_controller->bindings[1].control, nullptr);
    EXPECT_NE(m_controller->bindings[2].control, nullptr);
    // The stored name keeps its capitals.
    EXPECT_STREQ(m_controller->bindings[0].control_name.GetChars(), "Left-X");

    m_pad.Stick(kPadLeftX, 0.5f);
    Frame();
    EXPECT_EQ(m_yoke.steer.value, 0.5f);
    // An unresolved binding writes nothing, so the throttle is still in its default state after a
    // frame.
    EXPECT_EQ(m_yoke.throttle, FsInputControlState());

    // Without a device nothing resolves.
    Owned<tsBindingController> unbound;
    unbound->Bind({{"left-x", qcYoke::kSteer}});
    ASSERT_EQ(unbound->bindings.count, 1u);
    EXPECT_EQ(unbound->bindings[0].control, nullptr);
}

TEST_F(MappingTest, BindingsStopAtThirty)
{
    m_controller->AttachDevice(&m_pad.pad);
    // Bind adds to what is there and does not merge equal pairs, so forty identical calls fill the
    // list; those past the limit are dropped.
    for (u32 i = 0; i < 40; ++i) {
        m_controller->Bind({{"a", qcYoke::kMenuA}});
    }
    EXPECT_EQ(m_controller->bindings.count, qiInputController::kMaxBindings);
}

TEST(ControllerBindings, ClearingRemovesEveryBindingOfTheConfigurableEntries)
{
    tsPadEntry entry(FiInputController::kTypeWheel);
    Owned<qcXboxWheelController> wheel;
    wheel->AttachDevice(&entry.pad);
    ASSERT_EQ(wheel->bindings.count, 30u);
    u32 repairs = 0;
    for (const qsControlBinding& b : wheel->bindings) {
        repairs += b.target == qcYoke::kRepair ? 1 : 0;
    }
    // Two repair bindings make sure that clearing removes every match for an entry, not just the
    // first.
    ASSERT_EQ(repairs, 2u);

    wheel->ClearBindings();
    const u32 configurable[] = {qcYoke::kLookX, qcYoke::kGlanceLeft, qcYoke::kGlanceRight, qcYoke::kLookY,
                                qcYoke::kSteer, qcYoke::kThrottle,   qcYoke::kBrake,       qcYoke::kGearUp,
                                qcYoke::kGearDown, qcYoke::kCycleCamera, qcYoke::kPower,    qcYoke::kRepair};
    // Pitch is not among the configurable entries, so its "left-y" binding has to survive the
    // clearing.
    bool pitch = false;
    for (const qsControlBinding& b : wheel->bindings) {
        for (u32 target : configurable) {
            EXPECT_NE(b.target, target) << b.control_name.GetChars();
        }
        pitch = pitch || (b.target == qcYoke::kPitch && b.control_name == FcString("left-y"));
    }
    EXPECT_TRUE(pitch);
    // Ten of the thirty bindings go, the two repairs among them; the rest belong to entries a
    // configuration does not replace.
    EXPECT_EQ(wheel->bindings.count, 20u);
}

TEST(ControllerBindings, BindToDeviceTakesTheLastEntryOfTheName)
{
    // Two entries share the wanted name, with another between them. The last entry in the list
    // differs only in its capitals, so choosing it would show that names were compared without
    // regard to case.
    tsPadEntry first(FiInputController::kTypeGamepad, false, 0, "XBox Gamepad2");
    tsPadEntry other(FiInputController::kTypeGamepad, false, 1, "XBox Gamepad1");
    tsPadEntry second(FiInputController::kTypeGamepad, false, 2, "XBox Gamepad2");
    tsPadEntry cased(FiInputController::kTypeGamepad, false, 3, "xbox gamepad2");
    Owned<tsListInputDevice> device;
    device->entries.Add(&first.pad);
    device->entries.Add(&other.pad);
    device->entries.Add(&second.pad);
    device->entries.Add(&cased.pad);

    Owned<qcXboxController> controller;
    controller->controller_name = FcString("XBox Gamepad2");
    controller->BindToDevice();
    // Without an installed input device there is no list to search, and the call leaves the
    // controller unattached.
    EXPECT_EQ(controller->device, nullptr) << "no input device installed";
    {
        tsInstalledDevice installed(device.object);
        controller->BindToDevice();
        EXPECT_EQ(controller->device, &second.pad);
        // Binding by name sets only the device. The class table that AttachDevice brings is not
        // loaded, so the list is still empty.
        EXPECT_EQ(controller->bindings.count, 0u);

        Owned<qcXboxController> stranger;
        stranger->controller_name = FcString("XBox Gamepad7");
        stranger->BindToDevice();
        // A name that no entry has leaves the device null.
        EXPECT_EQ(stranger->device, nullptr);
    }
}

TEST(ControllerBindings, ACopyHasItsOwnBindingsAndTimers)
{
    tsPadEntry entry;
    Owned<qcXboxController> pad;
    pad->AttachDevice(&entry.pad);
    pad->SelectConfiguration(1);
    // A value other than the starting one, so the check on the twin proves that the timers were
    // copied.
    pad->hold_times[3] = 120.0f;
    FiObject* copy = pad->Clone();
    ASSERT_NE(copy, nullptr);
    auto* twin = CastObject<qcXboxController>(copy);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->controller_name, pad->controller_name);
    // The device is shared, not duplicated, and so the resolved controls below are the same
    // pointers in both. The binding array itself must differ, or rebinding one controller would
    // change the other.
    EXPECT_EQ(twin->device, pad->device);
    EXPECT_EQ(twin->shared_pedal_axis, 1);
    EXPECT_EQ(twin->hold_times[3], 120.0f);
    ASSERT_EQ(twin->bindings.count, pad->bindings.count);
    EXPECT_NE(twin->bindings.items, pad->bindings.items);
    for (u32 i = 0; i < twin->bindings.count; ++i) {
        EXPECT_EQ(twin->bindings[i].control, pad->bindings[i].control);
        EXPECT_EQ(twin->bindings[i].target, pad->bindings[i].target);
    }
    // copy and twin are the same object, so it is destroyed once, through either pointer.
    copy->Destroy();
}
