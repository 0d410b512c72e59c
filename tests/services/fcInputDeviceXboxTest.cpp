// The input device over scripted pads: controllers for pads plugged in and
// out, the twenty named controls, dead zone and circle-to-square sticks,
// press and release thresholds, rumble, and what a removed pad's controller
// reads afterwards.
#include "services/input/fcInputDeviceXbox.h"

#include "platform/input/ScriptedPadCalls.h"
#include "services/input/fcGamepadControlXbox.h"
#include "services/input/fcGamepadXbox.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::PadState;
using platform::ScriptedPadCalls;

namespace {

// The scripted pads in force and a device made by module name on them.
class InputDeviceTest : public ::testing::Test {
protected:
    // Only creates the device; Init waits for the first RunUntil, so a test can script its pads
    // before the device sees any of them.
    void SetUp() override
    {
        platform::SetPadCalls(&m_pads);
        ASSERT_TRUE(m_device.Create("FInputDeviceXbox"));
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there may be no device. A
        // test that has already called Shutdown gets false here, which is ignored.
        if (m_device.Get() != nullptr) {
            m_device->Shutdown();
        }
        // The device goes before the pad calls are withdrawn, so nothing it does while being
        // destroyed finds them gone.
        m_device.Destroy();
        platform::SetPadCalls(nullptr);
    }

    // The cast is unchecked. It holds because SetUp creates the device by the module name of this
    // very class, and a test body does not run when that creation fails.
    fcInputDeviceXbox& Device() { return *static_cast<fcInputDeviceXbox*>(m_device.Get()); }
    // The index is a place in the controller list, not a port. The two can differ: a pad on port 2
    // may be Pad(0), and removals reorder the list.
    fcGamepadXbox* Pad(u32 index) { return static_cast<fcGamepadXbox*>(Device().GetControllers()[index]); }

    // Starts the device and runs updates until the scripted update given
    // has been played.
    void RunUntil(u32 update)
    {
        // Init runs once, on the first call. A failed ASSERT here leaves only this helper, not the
        // test that called it.
        if (!Device().IsInitialised()) {
            ASSERT_TRUE(Device().Init(nullptr));
        }
        // m_updates is the number of the next update to play, counted from 0. RunUntil(0)
        // therefore runs one update, RunUntil(4) after RunUntil(2) runs updates 3 and 4, and a
        // number already played runs nothing.
        while (m_updates <= update) {
            Device().Update();
            ++m_updates;
        }
    }

    static PadState StickState(s16 lx, s16 ly = 0)
    {
        PadState state;
        state.sticks[platform::kPadLeftX] = lx;
        state.sticks[platform::kPadLeftY] = ly;
        return state;
    }

    // The raw value whose normalised value (dead zone 0.24) is about v.
    static s16 RawFor(float v)
    {
        // Undoes the two steps of normalising in reverse order: first the stretch of 0.24..1 onto
        // 0..1, then the scale with its half-step offset. For v = 0.3 this is 0.24 + 0.228 =
        // 0.468, then 15334.69, rounded to 15335.
        const float before = 0.24f + std::fabs(v) * 0.76f;
        const long raw = std::lround(before * 32767.5f - 0.5f);
        // Raw values are mirrored about -0.5, not 0, so the opposite of 15335 is -15336. For v = 0
        // the result is 7864, a hair outside the dead zone, which is why callers compare with a
        // tolerance.
        return static_cast<s16>(v < 0.0f ? -raw - 1 : raw);
    }

    // Declared before the device, so it is destroyed after it.
    ScriptedPadCalls m_pads;
    TcDeviceHolder<FiInputDevice> m_device;
    u32 m_updates = 0;
};

} // namespace

// The module name must match whole and in exact case: neither the lower-case form nor a mere
// beginning of it makes a device. The class reports a different name from the one it is created
// by.
TEST_F(InputDeviceTest, IsMadeByItsExactModuleName)
{
    EXPECT_STREQ(Device().GetClass()->GetName().GetChars(), "fcInputDeviceXbox");
    EXPECT_EQ(CreateInputDevice("finputdevicexbox"), nullptr);
    EXPECT_EQ(CreateInputDevice("FInput"), nullptr);
}

TEST_F(InputDeviceTest, APadOnPortTwoIsNamedAfterItAndOffersTwentyControls)
{
    m_pads.Insert(0, 2);
    m_pads.Insert(0, 3, platform::kPadSubTypeWheel);
    RunUntil(0);
    ASSERT_EQ(Device().GetControllers().count, 2u);
    fcGamepadXbox* pad = Pad(0);
    EXPECT_EQ(pad->GetName(), "XBox Gamepad2");
    EXPECT_EQ(pad->GetPort(), 2u);
    EXPECT_EQ(pad->GetType(), FiInputController::kTypeGamepad);
    EXPECT_TRUE(pad->IsConnected());
    EXPECT_TRUE(GuidEquals(pad->GetInstanceGuid(), FsGuid{0x2B19FD01, 0x2400, 0x4F85, {0xA1, 0x12, 0x13, 0xF8, 0x91, 0xD0, 0x44, 0x57}}));
    EXPECT_TRUE(GuidEquals(pad->GetProductGuid(), FsGuid{0x67972169, 0x2491, 0x4D4A, {0xB0, 0x5F, 0xD5, 0xD9, 0xF6, 0x52, 0xAD, 0x71}}));
    // A wheel shares the ordinary pad's product identifier; only GetType tells the two apart.
    EXPECT_TRUE(GuidEquals(Pad(1)->GetProductGuid(), pad->GetProductGuid()));
    EXPECT_EQ(Pad(1)->GetType(), FiInputController::kTypeWheel);
    EXPECT_EQ(Pad(1)->GetName(), "XBox Gamepad3");
    EXPECT_EQ(Device().GetPortRecord(2).inserted, 1u);
    EXPECT_FLOAT_EQ(pad->GetDeadZone(), 0.24f);

    const char* const names[] = {"left-x", "left-y", "right-x", "right-y", "dpad-up", "dpad-down", "dpad-left",
                                 "dpad-right", "start", "back", "left-thumb", "right-thumb", "a", "b", "x", "y",
                                 "black", "white", "left-trigger", "right-trigger"};
    ASSERT_EQ(pad->GetControlCount(), 20u);
    for (u32 id = 0; id < 20; ++id) {
        // 99 lies outside the ids 0 to 19, so a lookup that reports success without writing the id
        // is caught.
        u32 found = 99;
        ASSERT_TRUE(pad->FindControlId(names[id], found)) << names[id];
        EXPECT_EQ(found, id);
        const auto* control = static_cast<const fcGamepadControlXbox*>(pad->FindControl(names[id]));
        // The id alone decides the kind: 0 to 3 are stick axes (3), 4 to 11 digital buttons (2),
        // 12 to 19 analog buttons and triggers (1).
        EXPECT_EQ(control->GetKind(), id < 4 ? 3u : (id < 12 ? 2u : 1u)) << names[id];
        // Only digital buttons have a mask, one bit each in id order. "start" is id 8, so its word
        // is 1 << 4 = 0x10; "back" is id 9 and gets 0x20.
        EXPECT_EQ(pad->GetControlWord(id), (id >= 4 && id < 12) ? 1u << (id - 4) : 0u) << names[id];
    }
    // Control names are matched with regard to case.
    EXPECT_EQ(pad->FindControl("Start"), nullptr);
    // The flag of an insertion lasts one update.
    RunUntil(1);
    EXPECT_EQ(Device().GetPortRecord(2).inserted, 0u);
}

TEST_F(InputDeviceTest, TheOtherMakersPadOnItsAdapterHasItsOwnIdentifierAndNames)
{
    std::string error;
    // The script speaks in the ordinary pad's terms: a, black, lt and bit 0x20 (back) must come
    // out below as cross, r1, l2 and select.
    ASSERT_TRUE(m_pads.Parse("0 insert 1 adapter\n0 state 1 a=255 black=255 lt=200 buttons=0x20\n", error)) << error;
    RunUntil(0);
    ASSERT_EQ(Device().GetControllers().count, 1u);
    fcGamepadXbox* pad = Pad(0);
    EXPECT_EQ(pad->GetType(), FiInputController::kTypeGamepad);
    EXPECT_EQ(pad->GetName(), "XBox Gamepad1");
    EXPECT_TRUE(GuidEquals(pad->GetProductGuid(), FsGuid{0x76FF8CEC, 0x5865, 0x4177, {0x82, 0x36, 0x4F, 0x9D, 0xCB, 0xE2, 0x0D, 0x94}}));
    // The same twenty controls under its own names: the face buttons, the
    // shoulders, the triggers and back.
    const struct {
        const char* name;
        u32 id;
    } names[] = {{"cross", 12}, {"circle", 13}, {"square", 14}, {"triangle", 15}, {"r1", 16}, {"l1", 17},
                 {"l2", 18},    {"r2", 19},     {"select", 9},  {"l3", 10},       {"r3", 11},  {"left-x", 0},
                 {"dpad-up", 4}, {"start", 8}};
    ASSERT_EQ(pad->GetControlCount(), 20u);
    for (const auto& n : names) {
        u32 found = 99;
        EXPECT_TRUE(pad->FindControlId(n.name, found)) << n.name;
        EXPECT_EQ(found, n.id) << n.name;
    }
    // The adapter's names replace the ordinary ones rather than being added to them, so the old
    // names find nothing.
    EXPECT_EQ(pad->FindControl("a"), nullptr);
    EXPECT_EQ(pad->FindControl("back"), nullptr);
    FsInputControlState cross;
    FsInputControlState r1;
    FsInputControlState l2;
    FsInputControlState select;
    pad->FindControl("cross")->ReadValue(cross, 1);
    pad->FindControl("r1")->ReadValue(r1, 1);
    pad->FindControl("l2")->ReadValue(l2, 1);
    pad->FindControl("select")->ReadValue(select, 1);
    EXPECT_EQ(cross.pressed, 1);
    EXPECT_EQ(r1.pressed, 1);
    EXPECT_FLOAT_EQ(l2.value, 200.0f / 255.0f);
    EXPECT_EQ(select.pressed, 1);
}

TEST_F(InputDeviceTest, TheDeadZoneAndTheStickEnds)
{
    struct Case {
        s16 raw;
        float normalised;
    };
    // The half-step offset makes the dead zone's edges differ by one: 7863 gives 7863.5 / 32767.5
    // = 0.23998 and reads 0, while on the negative side -7864 still reads 0 and -7865 is the first
    // to count. Both ends of the raw range reach exactly 1 and -1.
    const Case cases[] = {
        {7863, 0.0f}, {7864, 1.2e-5f}, {32767, 1.0f}, {-32768, -1.0f}, {0, 0.0f}, {-7864, 0.0f}, {-7865, -1.2e-5f},
    };
    for (const Case& c : cases) {
        // The tolerance must stay well below 1.2e-5, or the first step out of the dead zone could
        // no longer be told from 0.
        EXPECT_NEAR(fcGamepadXbox::NormaliseStick(c.raw, 0.24f), c.normalised, 1e-6f) << c.raw;
    }
    // The raw value 0 is just above the middle before the dead zone.
    EXPECT_NEAR((0 + 0.5f) * (1.0f / 32767.5f), 0.0000153f, 1e-7f);
    // Through a pad: the left stick's x alone.
    m_pads.Insert(0, 0);
    u32 update = 0;
    for (const Case& c : cases) {
        // One case for each update, so that case i is what the pad shows after RunUntil(i).
        m_pads.SetState(update, 0, StickState(c.raw));
        update += 1;
    }
    for (u32 i = 0; i < std::size(cases); ++i) {
        RunUntil(i);
        EXPECT_NEAR(Device().GetPortRecord(0).normalised[0], cases[i].normalised, 1e-6f) << cases[i].raw;
        EXPECT_EQ(Device().GetPortRecord(0).sticks[0], cases[i].raw);
    }
}

TEST_F(InputDeviceTest, SticksReachTheEdgeOfTheSquare)
{
    struct Case {
        float x, y, squareX, squareY;
    };
    // Each expected pair is the input scaled by its length over its larger component. For (-0.5,
    // 0.5) that is 0.7071 / 0.5 = 1.414, giving 0.7071 each way. On an axis the factor is 1. The
    // centre has no direction and must come back as 0, not as the result of dividing by 0.
    const Case cases[] = {
        {0.7071f, 0.7071f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 0.0f}, {0.5f, 0.0f, 0.5f, 0.0f},
        {0.0f, 0.0f, 0.0f, 0.0f},       {0.0f, -1.0f, 0.0f, -1.0f}, {-0.5f, 0.5f, -0.7071f, 0.7071f},
    };
    for (const Case& c : cases) {
        // SquareStick changes its arguments in place, so it works on copies and the case stays
        // intact for the messages.
        float x = c.x;
        float y = c.y;
        fcGamepadXbox::SquareStick(x, y);
        EXPECT_NEAR(x, c.squareX, 1e-4f) << c.x << ", " << c.y;
        EXPECT_NEAR(y, c.squareY, 1e-4f) << c.x << ", " << c.y;
    }
}

TEST_F(InputDeviceTest, AnAnalogButtonPressesOnceAndReleasesOnce)
{
    struct Step {
        u8 byte;
        u8 changed;
        u8 pressed;
    };
    // Pressing and releasing use different thresholds. Once 40 has pressed the button, 35 and 32
    // keep it down and 20 lets it go; 36 is then enough to press again. Without that gap a finger
    // resting near one threshold would make the button flicker.
    const Step steps[] = {{0, 0, 0}, {40, 1, 1}, {35, 0, 1}, {32, 0, 1}, {20, 1, 0}, {19, 0, 0}, {36, 1, 1}};
    m_pads.Insert(0, 1);
    for (u32 i = 0; i < std::size(steps); ++i) {
        PadState state;
        state.analog[platform::kPadA] = steps[i].byte;
        m_pads.SetState(i, 1, state);
    }
    FsInputControlState state;
    for (u32 i = 0; i < std::size(steps); ++i) {
        RunUntil(i);
        FiInputControl* a = Pad(0)->FindControl("a");
        // The stamp is new on each step, so each read evaluates the button afresh. The return
        // value says whether pressed changed, not whether the button is down.
        EXPECT_EQ(a->ReadValue(state, i), steps[i].changed) << "byte " << int(steps[i].byte);
        EXPECT_EQ(state.pressed, steps[i].pressed) << "byte " << int(steps[i].byte);
        EXPECT_FLOAT_EQ(state.value, steps[i].byte / 255.0f);
        // Above 30 the record counts it as held; newly at 40 and at 36.
        EXPECT_EQ(Device().GetPortRecord(1).analog_held[0], steps[i].byte > 30 ? 1u : 0u);
        EXPECT_EQ(Device().GetPortRecord(1).analog_pressed[0], (i == 1 || i == 6) ? 1u : 0u);
    }
}

TEST_F(InputDeviceTest, AStickPressesEachWayAndMustComeBackToRelease)
{
    struct Step {
        float value;
        u8 changed;
        u8 pressed;
    };
    // 255 is -1 in a u8, the press in the negative direction. A press needs more than 0.25 (0.29
    // is enough) and survives at 0.2 but not at 0.1. In the fifth step the stick jumps from -0.3
    // to 0.3 without being read near the middle: the old direction stays pressed with no change
    // reported, until 0.0 releases it.
    const Step steps[] = {{0.3f, 1, 1},    {0.2f, 0, 1},    {0.1f, 1, 0},   {-0.3f, 1, 255},
                          {0.3f, 0, 255},  {0.0f, 1, 0},    {-0.25f, 0, 0}, {-0.29f, 1, 255}};
    m_pads.Insert(0, 0);
    for (u32 i = 0; i < std::size(steps); ++i) {
        m_pads.SetState(i, 0, StickState(0, RawFor(steps[i].value)));
    }
    FsInputControlState state;
    for (u32 i = 0; i < std::size(steps); ++i) {
        RunUntil(i);
        FiInputControl* y = Pad(0)->FindControl("left-y");
        EXPECT_EQ(y->ReadValue(state, i), steps[i].changed) << steps[i].value;
        EXPECT_EQ(state.pressed, steps[i].pressed) << steps[i].value;
        // The value follows the stick even while the press is latched: in the fifth step it reads
        // 0.3 although pressed is still 255.
        EXPECT_NEAR(state.value, steps[i].value, 1e-3f);
    }
}

// The stamp is the key of a cached evaluation: readers passing the same one get the same state and
// the same changed flag, so the first reader does not use up the change for the others.
TEST_F(InputDeviceTest, ReadsWithOneStampShareOneEvaluation)
{
    PadState pushed;
    pushed.analog[platform::kPadRightTrigger] = 200;
    m_pads.Insert(0, 0);
    m_pads.SetState(0, 0, pushed);
    m_pads.SetState(1, 0, PadState());
    RunUntil(0);
    auto* trigger = static_cast<fcGamepadControlXbox*>(Pad(0)->FindControl("right-trigger"));
    FsInputControlState first;
    EXPECT_EQ(trigger->ReadValue(first, 7), 1);
    EXPECT_TRUE(trigger->IsLatched());
    RunUntil(1); // released on the pad, but the stamp is the same
    FsInputControlState second;
    // A value that no evaluation gives, so the comparison below fails if the cached read leaves
    // the caller's state unwritten.
    second.pressed = 9;
    EXPECT_EQ(trigger->ReadValue(second, 7), 1);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(trigger->IsLatched());
    // A new stamp evaluates again and only now sees the release that update 1 brought.
    EXPECT_EQ(trigger->ReadValue(second, 8), 1);
    EXPECT_EQ(second.pressed, 0);
    EXPECT_FALSE(trigger->IsLatched());
}

TEST_F(InputDeviceTest, DigitalButtonsReportEachChangeOnce)
{
    PadState start;
    start.buttons = platform::kPadStart | platform::kPadDpadLeft;
    PadState leftOnly;
    leftOnly.buttons = platform::kPadDpadLeft;
    m_pads.Insert(0, 0);
    m_pads.SetState(0, 0, start);
    // Update 1 has no state of its own, so the one from update 0 stays in force; that gives the
    // step in which nothing changes.
    m_pads.SetState(2, 0, leftOnly);
    struct Step {
        u8 changed;
        u8 pressed;
        u16 newButtons;
    };
    // newButtons holds only the bits that went down in that update. At update 2 start is released
    // and left is still held, so it is 0 although the start control reports a change.
    const Step steps[] = {{1, 1, platform::kPadStart | platform::kPadDpadLeft}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}};
    FsInputControlState state;
    for (u32 i = 0; i < std::size(steps); ++i) {
        RunUntil(i);
        EXPECT_EQ(Pad(0)->FindControl("start")->ReadValue(state, i), steps[i].changed) << i;
        EXPECT_EQ(state.pressed, steps[i].pressed) << i;
        EXPECT_EQ(state.value, steps[i].pressed ? 1.0f : 0.0f);
        EXPECT_EQ(Device().GetPortRecord(0).new_buttons, steps[i].newButtons) << i;
    }
}

TEST_F(InputDeviceTest, RumbleIsClampedAndWaitsWhileARequestIsPending)
{
    m_pads.Insert(0, 0);
    RunUntil(0);
    fcGamepadXbox* pad = Pad(0);
    // The first argument drives the right motor and the second the left. Both are clamped to 0..1
    // before scaling, so 2.0 becomes 65535 and -1.0 becomes 0.
    pad->SetRumble(2.0f, -1.0f);
    EXPECT_EQ(pad->GetLeftMotor(), 0);
    EXPECT_EQ(pad->GetRightMotor(), 65535);
    pad->SetRumble(0.5f, 0.25f);
    // The scaled value is cut off, not rounded: 0.25 * 65535 = 16383.75 gives 16383, and 0.5 *
    // 65535 = 32767.5 gives 32767.
    EXPECT_EQ(pad->GetLeftMotor(), 16383);
    EXPECT_EQ(pad->GetRightMotor(), 32767);
    pad->SetRumble(2.0f, -1.0f);
    // SetRumble only stores the speeds; an update sends them. Counting from here leaves out
    // whatever update 0 sent.
    const size_t before = m_pads.GetSentRumbles().size();
    RunUntil(1);
    ASSERT_EQ(m_pads.GetSentRumbles().size(), before + 1);
    EXPECT_EQ(m_pads.GetSentRumbles().back().left, 0);
    EXPECT_EQ(m_pads.GetSentRumbles().back().right, 65535);
    // A request still being sent holds the next ones back.
    m_pads.HoldRumble(true);
    RunUntil(2);
    // Update 2 still sent its request, which then stays pending, so updates 3 and 4 send nothing:
    // one more request over three updates. Update 5 sends again although the speeds have not
    // changed.
    RunUntil(4);
    EXPECT_EQ(m_pads.GetSentRumbles().size(), before + 2);
    m_pads.HoldRumble(false);
    RunUntil(5);
    EXPECT_EQ(m_pads.GetSentRumbles().size(), before + 3);
}

TEST_F(InputDeviceTest, APadPulledOutKeepsItsControllerIdleUntilShutdown)
{
    PadState held;
    held.buttons = platform::kPadStart;
    held.analog[platform::kPadA] = 255;
    held.sticks[platform::kPadLeftX] = 32767;
    m_pads.Insert(0, 1);
    m_pads.SetState(0, 1, held);
    // A second pad is needed to show what a removal does to the order of the list.
    m_pads.Insert(0, 3);
    // Unplugged and plugged in again between two updates.
    m_pads.Remove(1, 1);
    m_pads.Insert(1, 1);
    RunUntil(0);
    ASSERT_EQ(Device().GetControllers().count, 2u);
    // This pointer outlives the removal because the device retires a removed pad's controller
    // instead of destroying it. It must not be used after Shutdown, which destroys the retired
    // ones too.
    FiInputController* old = Device().GetControllers()[0];
    ASSERT_EQ(old->GetPort(), 1u);
    FsInputControlState state;
    EXPECT_EQ(old->FindControl("start")->ReadValue(state, 0), 1);
    EXPECT_EQ(m_pads.GetOpenCount(), 2u);
    RunUntil(1);
    // The last entry took the old one's place; a new controller came after.
    ASSERT_EQ(Device().GetControllers().count, 2u);
    // The list goes from ports 1, 3 to port 3 alone when the last entry fills the gap, and then to
    // 3, 1 when the new controller is appended.
    EXPECT_EQ(Pad(0)->GetPort(), 3u);
    EXPECT_EQ(Pad(1)->GetPort(), 1u);
    EXPECT_NE(Pad(1), old);
    EXPECT_EQ(Device().GetRetiredCount(), 1u);
    // Still two: the old handle was closed and a new one opened for the same port.
    EXPECT_EQ(m_pads.GetOpenCount(), 2u);
    EXPECT_EQ(Device().GetPortRecord(1).inserted, 1u);
    // The new pad holds the buttons; the old controller reads an idle pad.
    EXPECT_EQ(Pad(1)->FindControl("start")->ReadValue(state, 1), 1);
    EXPECT_EQ(state.pressed, 1);
    // One control of each kind: digital, analog and stick.
    for (const char* name : {"start", "a", "left-x"}) {
        FsInputControlState idle;
        old->FindControl(name)->ReadValue(idle, 1);
        EXPECT_EQ(idle.value, 0.0f) << name;
    }
    old->SetRumble(1.0f, 1.0f);
    const size_t sent = m_pads.GetSentRumbles().size();
    RunUntil(2);
    for (size_t i = sent; i < m_pads.GetSentRumbles().size(); ++i) {
        // The live controllers still send their own speeds of 0, so the number of requests proves
        // nothing. A left speed other than 0 could only come from the old controller, whose left
        // motor was just set to full.
        EXPECT_EQ(m_pads.GetSentRumbles()[i].left, 0); // none from the old controller
    }
    // Pulled out for good: its record is cleared.
    m_pads.Remove(3, 1);
    RunUntil(3);
    EXPECT_EQ(Device().GetControllers().count, 1u);
    EXPECT_EQ(Device().GetPortRecord(1).handle, 0u);
    EXPECT_EQ(Device().GetPortRecord(1).buttons, 0u);
    // Both controllers port 1 has had are now retired; the one left in the list belongs to port 3.
    EXPECT_EQ(Device().GetRetiredCount(), 2u);
    // Shutdown destroys them all and closes the pads.
    EXPECT_TRUE(Device().Shutdown());
    EXPECT_EQ(Device().GetControllers().count, 0u);
    EXPECT_EQ(Device().GetRetiredCount(), 0u);
    EXPECT_EQ(m_pads.GetOpenCount(), 0u);
    EXPECT_FALSE(Device().Shutdown());
}

TEST_F(InputDeviceTest, WithoutPadsTheDeviceStartsAndStaysEmpty)
{
    for (const char* backend : {"none", "sdl"}) {
        SCOPED_TRACE(backend);
        std::string error;
        std::unique_ptr<platform::PadCalls> calls = platform::CreatePadCalls(backend, error);
        ASSERT_NE(calls, nullptr) << error;
        platform::SetPadCalls(calls.get());
        // Declared after calls, so that even when an assertion leaves the loop early the device is
        // destroyed before the pad calls it was made on.
        TcDeviceHolder<FiInputDevice> device;
        ASSERT_TRUE(device.Create("FInputDeviceXbox"));
        EXPECT_TRUE(device->Init(nullptr));
        for (int i = 0; i < 3; ++i) {
            device->Update();
        }
        // No pad is attached where the tests run.
        EXPECT_EQ(device->GetControllers().count, 0u);
        EXPECT_TRUE(device->Shutdown());
        device.Destroy();
    }
    // The last backend's calls died with the loop, so the scripted pads are put back for TearDown.
    platform::SetPadCalls(&m_pads);
    std::string error;
    EXPECT_EQ(platform::CreatePadCalls("joystick", error), nullptr);
    EXPECT_NE(error.find("joystick"), std::string::npos);
}

TEST(ScriptedPadCallsTest, TheTextFormPlaysItsEvents)
{
    ScriptedPadCalls pads;
    std::string error;
    ASSERT_TRUE(pads.Parse("# a pad, a wheel\n"
                           "0 insert 0\n"
                           "0 insert 2 wheel\n"
                           "0 state 0 buttons=0x10 a=255 lx=-32768\n"
                           "2 state 0 ly=100   # keeps the rest\n"
                           "3 remove 2\n",
                           error))
        << error;
    u32 inserted = 0;
    u32 removed = 0;
    // No device is involved here: each GetChanges call plays one update of the script, starting
    // with update 0. The results are masks with one bit for each port, so ports 0 and 2 give 0x1 |
    // 0x4 = 0x5.
    pads.GetChanges(inserted, removed);
    EXPECT_EQ(inserted, 0x5u);
    EXPECT_EQ(removed, 0u);
    const platform::PadHandle pad = pads.Open(0);
    const platform::PadHandle wheel = pads.Open(2);
    platform::PadCapabilities capabilities;
    ASSERT_TRUE(pads.GetCapabilities(wheel, capabilities));
    EXPECT_EQ(capabilities.sub_type, platform::kPadSubTypeWheel);
    PadState state;
    ASSERT_TRUE(pads.GetState(pad, state));
    EXPECT_EQ(state.buttons, 0x10);
    EXPECT_EQ(state.analog[platform::kPadA], 255);
    EXPECT_EQ(state.sticks[platform::kPadLeftX], -32768);
    pads.GetChanges(inserted, removed);
    // The first of these two calls plays update 1, which is empty, and the second plays update 2
    // with ly=100.
    pads.GetChanges(inserted, removed);
    ASSERT_TRUE(pads.GetState(pad, state));
    EXPECT_EQ(state.sticks[platform::kPadLeftY], 100);
    EXPECT_EQ(state.buttons, 0x10);
    pads.GetChanges(inserted, removed);
    EXPECT_EQ(removed, 0x4u);
    EXPECT_FALSE(pads.GetState(wheel, state)); // its handle is gone with it
    EXPECT_EQ(pads.GetAttached(), 0x1u);

    struct Bad {
        const char* text;
        const char* why;
    };
    // Each text breaks one rule, and the error must contain the second string. Ports end at 3,
    // bytes at 255 and sticks at 32767; update numbers may not go backwards, words must match
    // whole, and nothing may follow a complete event.
    const Bad bad[] = {
        {"x insert 0", "line 1"},       {"0 insert 4", "port"},          {"0 jump 0", "jump"},
        {"0 state 0 a=256", "a=256"},   {"0 state 0 lx=40000", "lx"},    {"0 state 0 q=1", "q=1"},
        {"5 insert 0\n2 remove 0", "line 2"}, {"0 insert 0 tank", "tank"}, {"0 insert 0 adapters", "adapters"}, {"0 remove 0 1", "\"1\""},
    };
    for (const Bad& b : bad) {
        // A new object for each text, so nothing a failed parse leaves behind can affect the next
        // one.
        ScriptedPadCalls fresh;
        std::string why;
        EXPECT_FALSE(fresh.Parse(b.text, why)) << b.text;
        EXPECT_NE(why.find(b.why), std::string::npos) << b.text << ": " << why;
    }
}
