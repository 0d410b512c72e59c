// The three controller classes: their control tables, the named
// configurations and what selecting one does to the bindings, the pedal
// flag and the device's dead zone.
#include "client/input/qcPS2Controller.h"
#include "client/input/qcXboxController.h"
#include "client/input/qcXboxWheelController.h"
#include "sim/controls/qcYoke.h"
#include "tests/client/InputTestSupport.h"

#include <gtest/gtest.h>

using platform::kPadLeftX;
using platform::kPadLeftY;
using platform::kPadRightX;

namespace {

// Creates the object and destroys it at the end of the scope. Declare it after the pad entry it
// attaches to: locals are destroyed in reverse order, so the controller goes first and its device
// pointer does not outlive the pad.
template <typename T>
struct Owned {
    T* object = T::Create();
    ~Owned() { object->Destroy(); }
    T* operator->() const { return object; }
};

// The bindings of an entry, by control name.
std::vector<std::string> NamesFor(const qiInputController& c, u32 target)
{
    // Names come back in binding order, and the list is empty when nothing drives the target.
    // Comparing with a one-name list therefore also proves that there is no second binding.
    std::vector<std::string> names;
    for (const qsControlBinding& b : c.bindings) {
        if (b.target == target) {
            names.emplace_back(b.control_name.GetChars());
        }
    }
    return names;
}

// A binding whose name was not found on the device keeps a null control, so a result equal to
// bindings.count means that every name resolved.
u32 Resolved(const qiInputController& c)
{
    u32 n = 0;
    for (const qsControlBinding& b : c.bindings) {
        n += b.control != nullptr ? 1 : 0;
    }
    return n;
}

} // namespace

TEST(ControllerClasses, BindingCountsOfEveryClassAndConfiguration)
{
    // Lambdas without captures convert to plain function pointers, so one table can build three
    // unrelated Create results as FiObject; CastObject then recovers the controller interface.
    const struct {
        const char* what;
        FiObject* (*make)();
        bool adapter;
        u32 table;
        u32 configured[3]; // bindings after selecting 0, 1, 2
        u8 shared[3];
    } cases[] = {
        {"pad", [] { return static_cast<FiObject*>(qcXboxController::Create()); }, false, 30, {30, 30, 30}, {0, 1, 0}},
        {"wheel", [] { return static_cast<FiObject*>(qcXboxWheelController::Create()); }, false, 30, {30, 30, 30},
         {0, 0, 1}},
        {"adapter pad", [] { return static_cast<FiObject*>(qcPS2Controller::Create()); }, true, 17, {29, 27, 29},
         {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tsPadEntry entry(FiInputController::kTypeGamepad, c.adapter);
        qiInputController* controller = CastObject<qiInputController>(c.make());
        ASSERT_NE(controller, nullptr);
        controller->AttachDevice(&entry.pad);
        EXPECT_EQ(controller->device, &entry.pad);
        EXPECT_STREQ(controller->controller_name.GetChars(), "XBox Gamepad0");
        EXPECT_EQ(controller->bindings.count, c.table);
        // Every name of the class's tables is one its own pad has.
        EXPECT_EQ(Resolved(*controller), c.table);
        EXPECT_EQ(controller->GetConfigurationCount(), 3u);
        // The order goes down, up and back to 2, so each selection after the first starts from
        // another one's bindings. The adapter pad runs 17, 29, 29, 27, 29; bindings left over from
        // an earlier selection would make the counts drift.
        for (u32 i : {2u, 0u, 1u, 2u}) {
            controller->SelectConfiguration(i);
            EXPECT_EQ(controller->bindings.count, c.configured[i]) << i;
            EXPECT_EQ(Resolved(*controller), c.configured[i]) << i;
            // The flag must be cleared as well as set: the plain pad has 1 under configuration 1
            // and must return to 0 when 2 follows.
            EXPECT_EQ(controller->shared_pedal_axis, c.shared[i]) << i;
        }
        controller->Destroy();
    }
}

TEST(ControllerClasses, ConfigurationOneThenZeroLeavesTheTableAndTheDefault)
{
    tsPadEntry entry;
    Owned<qcXboxController> pad;
    pad->AttachDevice(&entry.pad);
    // Configuration 1 moves throttle to "left-y" and sets the pedal flag, so selecting 0
    // afterwards has something to undo.
    pad->SelectConfiguration(1);
    pad->SelectConfiguration(0);
    EXPECT_EQ(pad->bindings.count, 30u);
    EXPECT_EQ(pad->shared_pedal_axis, 0);
    EXPECT_EQ(NamesFor(*pad.object, qcYoke::kThrottle), std::vector<std::string>{"right-trigger"});
    EXPECT_EQ(NamesFor(*pad.object, qcYoke::kBrake), std::vector<std::string>{"left-trigger"});
    EXPECT_EQ(NamesFor(*pad.object, qcYoke::kGearDown), std::vector<std::string>{"a"});
    EXPECT_EQ(NamesFor(*pad.object, qcYoke::kPitch), std::vector<std::string>{"left-y"});
    // "a" drives gear down and the menu at once. Selecting a configuration replaces the driving
    // binding and must leave the menu one in place.
    EXPECT_EQ(NamesFor(*pad.object, qcYoke::kMenuA), std::vector<std::string>{"a"});

    // A configuration past the last changes nothing.
    pad->SelectConfiguration(1);
    // There are three configurations, so 3 is the first invalid index. The flag and the "left-y"
    // throttle checked below are those of configuration 1, still in force.
    pad->SelectConfiguration(3);
    EXPECT_EQ(pad->shared_pedal_axis, 1);
    EXPECT_EQ(NamesFor(*pad.object, qcYoke::kThrottle), std::vector<std::string>{"left-y"});
}

TEST(ControllerClasses, UnderConfigurationOneTheLeftStickDrivesThrottleAndPitch)
{
    tsClock clock;
    tsPadEntry entry;
    Owned<qcXboxController> pad;
    pad->AttachDevice(&entry.pad);
    pad->SelectConfiguration(1);
    // Input is set first, then the clock moves, then Update reads both. The positive half of the
    // shared axis goes to throttle and leaves brake at 0, while pitch takes the stick as it is.
    entry.Stick(kPadLeftY, 0.8f);
    clock.Advance(16);
    qcYoke yoke;
    pad->Update(yoke);
    EXPECT_FLOAT_EQ(yoke.throttle.value, 0.8f);
    EXPECT_FLOAT_EQ(yoke.pitch.value, 0.8f);
    EXPECT_EQ(yoke.brake.value, 0.0f);
}

TEST(ControllerClasses, WheelConfigurationTwoSwapsSteeringAndLook)
{
    tsClock clock;
    tsPadEntry entry(FiInputController::kTypeWheel);
    Owned<qcXboxWheelController> wheel;
    wheel->AttachDevice(&entry.pad);
    wheel->SelectConfiguration(2);
    EXPECT_EQ(NamesFor(*wheel.object, qcYoke::kSteer), std::vector<std::string>{"right-x"});
    EXPECT_EQ(NamesFor(*wheel.object, qcYoke::kLookX), std::vector<std::string>{"left-x"});
    // "white" drove repair in the class table only.
    EXPECT_EQ(NamesFor(*wheel.object, qcYoke::kRepair), std::vector<std::string>{"y"});
    entry.Stick(kPadRightX, -0.5f);
    entry.Stick(kPadLeftX, 0.6f);
    clock.Advance(16);
    qcYoke yoke;
    wheel->Update(yoke);
    // Steering has no look dead zone, so -0.5 arrives unchanged. Look does: 0.6 becomes (0.6 -
    // 0.2) / 0.8 = 0.5, with a tolerance for rounding.
    EXPECT_EQ(yoke.steer.value, -0.5f);
    EXPECT_NEAR(yoke.look_x.value, 0.5f, 1e-6f);
}

TEST(ControllerClasses, NamesAndTemplatesPastTheLastAreEmpty)
{
    Owned<qcXboxController> pad;
    EXPECT_STREQ(pad->GetConfiguration(0).name.GetChars(), "options_controller_config_default");
    EXPECT_STREQ(pad->GetConfiguration(1).name.GetChars(), "options_controller_alt_1");
    EXPECT_STREQ(pad->GetConfiguration(2).name.GetChars(), "options_controller_alt_2");
    EXPECT_STREQ(pad->GetConfiguration(3).name.GetChars(), "");
    // Configuration 0 has ten bindings, so 9 is the last index. Index 10, like configuration 3,
    // yields an empty entry with a null control instead of reading past the table.
    EXPECT_STREQ(pad->GetConfigurationBinding(0, 9).control_name.GetChars(), "black");
    EXPECT_EQ(pad->GetConfigurationBinding(0, 9).target, u32(qcYoke::kCycleCamera));
    EXPECT_STREQ(pad->GetConfigurationBinding(0, 10).control_name.GetChars(), "");
    EXPECT_STREQ(pad->GetConfigurationBinding(3, 0).control_name.GetChars(), "");
    EXPECT_EQ(pad->GetConfigurationBinding(0, 10).control, nullptr);
}

TEST(ControllerClasses, OnlyTheAdapterPadSetsTheDeviceDeadZone)
{
    for (u32 i = 0; i < 3; ++i) {
        // Both pads are new in each round, so a dead zone written under one configuration cannot
        // carry over and hide a later one that fails to write it.
        tsPadEntry adapter(FiInputController::kTypeGamepad, true);
        Owned<qcPS2Controller> ps;
        ps->AttachDevice(&adapter.pad);
        // Attaching alone leaves the device at 0.24; it is the selection that writes the
        // configuration's 0.025 into it.
        EXPECT_FLOAT_EQ(adapter.pad.GetDeadZone(), 0.24f);
        ps->SelectConfiguration(i);
        EXPECT_FLOAT_EQ(adapter.pad.GetDeadZone(), 0.025f) << i;
        EXPECT_FLOAT_EQ(ps->GetConfiguration(i).dead_zone, 0.025f);

        tsPadEntry console;
        Owned<qcXboxController> pad;
        pad->AttachDevice(&console.pad);
        pad->SelectConfiguration(i);
        EXPECT_FLOAT_EQ(console.pad.GetDeadZone(), 0.24f) << i;
    }
}

TEST(ControllerClasses, TheAdapterPadOnAConsolePadFindsOnlyTheSharedNames)
{
    tsPadEntry console;
    // The adapter's controller class goes on an entry made without the adapter flag, so names that
    // only the adapter has stay unresolved.
    Owned<qcPS2Controller> ps;
    ps->AttachDevice(&console.pad);
    // The d-pad, the left stick and start (twice): 8 of its 17 bindings
    // name controls the console pad has too.
    EXPECT_EQ(Resolved(*ps.object), 8u);

    // Configuration 0: one button, "l2", holds both glances (looking behind).
    tsClock clock;
    tsPadEntry adapter(FiInputController::kTypeGamepad, true);
    Owned<qcPS2Controller> onAdapter;
    onAdapter->AttachDevice(&adapter.pad);
    onAdapter->SelectConfiguration(0);
    adapter.Analog(platform::kPadLeftTrigger, 255);
    clock.Advance(16);
    qcYoke yoke;
    onAdapter->Update(yoke);
    EXPECT_EQ(yoke.glance_left.pressed, 1);
    EXPECT_EQ(yoke.glance_right.pressed, 1);
    // With both glances held neither button wins and the gesture falls back to the look stick,
    // which is at rest, so the result is 0.
    EXPECT_EQ(yoke.gesture, 0u);
}
