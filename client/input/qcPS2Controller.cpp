/*
 * Supplies the button layouts of one pad type to the shared code in qiInputController. The
 * constant rows are turned into one qsControllerTables that the instances share. AttachDevice adds
 * the menu rows, and SelectConfiguration then swaps in the race rows and sets the device's dead
 * zone. Attaching has to come first, since bindings look up their controls on the attached device
 * and the dead zone is written to it.
 */
#include "client/input/qcPS2Controller.h"

#include "client/input/qsControllerTables.h"
#include "services/input/FiInputController.h"
#include "sim/controls/qcYoke.h"

#include <iterator>

FC_DEFINE_CLASS(qcPS2Controller, qiInputController, GetGameModule)
{
}

namespace {

// Stick dead zone of every configuration.
constexpr float kDeadZone = 0.025f;

// The menu entries and the fixed race entries.
constexpr qsControllerTables::sRow kControlTable[] = {
    {"dpad-left", qcYoke::kDpadLeft},
    {"dpad-right", qcYoke::kDpadRight},
    {"dpad-up", qcYoke::kDpadUp},
    {"dpad-down", qcYoke::kDpadDown},
    {"left-x", qcYoke::kMenuStickX},
    {"left-y", qcYoke::kMenuStickY},
    {"start", qcYoke::kPause},
    {"start", qcYoke::kMenuStart},
    {"cross", qcYoke::kMenuA},
    {"triangle", qcYoke::kMenuBack},
    {"triangle", qcYoke::kMenuB},
    {"square", qcYoke::kMenuX},
    {"circle", qcYoke::kMenuY},
    {"l1", qcYoke::kMenuLeftTrigger},
    {"r1", qcYoke::kMenuRightTrigger},
    {"l2", qcYoke::kMenuLeftTrigger},
    {"r2", qcYoke::kMenuRightTrigger},
};

// The named configurations, 0 to 2.
constexpr qsControllerTables::sRow kConfiguration0[] = {
    {"left-x", qcYoke::kSteer},
    {"right-x", qcYoke::kLookX},
    {"right-y", qcYoke::kLookY},
    {"l2", qcYoke::kGlanceLeft},
    {"l2", qcYoke::kGlanceRight},
    {"cross", qcYoke::kThrottle},
    {"square", qcYoke::kBrake},
    {"l1", qcYoke::kGearDown},
    {"r1", qcYoke::kGearUp},
    {"triangle", qcYoke::kCycleCamera},
    {"r2", qcYoke::kPower},
    {"circle", qcYoke::kRepair},
};
constexpr qsControllerTables::sRow kConfiguration1[] = {
    {"left-x", qcYoke::kSteer},
    {"right-x", qcYoke::kLookX},
    {"right-y", qcYoke::kLookY},
    {"r2", qcYoke::kThrottle},
    {"l2", qcYoke::kBrake},
    {"cross", qcYoke::kGearDown},
    {"circle", qcYoke::kGearUp},
    {"l1", qcYoke::kCycleCamera},
    {"square", qcYoke::kPower},
    {"triangle", qcYoke::kRepair},
};
// The right stick's y feeds both throttle and brake, which is why GetTables marks this set as a
// shared pedal axis. It has no look rows; l1 and r1 fill the glance entries that Update turns into
// gestures.
constexpr qsControllerTables::sRow kConfiguration2[] = {
    {"left-x", qcYoke::kSteer},
    {"l1", qcYoke::kGlanceLeft},
    {"r1", qcYoke::kGlanceRight},
    {"cross", qcYoke::kThrottle},
    {"square", qcYoke::kBrake},
    {"right-y", qcYoke::kThrottle},
    {"right-y", qcYoke::kBrake},
    {"l2", qcYoke::kGearDown},
    {"r2", qcYoke::kGearUp},
    {"l3", qcYoke::kCycleCamera},
    {"circle", qcYoke::kPower},
    {"triangle", qcYoke::kRepair},
};

} // namespace

const qsControllerTables& qcPS2Controller::GetTables()
{
    static qsControllerTables tables;
    const qsControllerTables::sConfigurationRows configurations[qsControllerTables::kConfigurationCount] = {
        {false, kConfiguration0, std::size(kConfiguration0)},
        {false, kConfiguration1, std::size(kConfiguration1)},
        {true, kConfiguration2, std::size(kConfiguration2)},
    };
    // Runs on every call, but Build fills only empty lists, so later calls change nothing and
    // references handed out earlier still hold.
    tables.Build(kControlTable, std::size(kControlTable), configurations, kDeadZone);
    return tables;
}

qcPS2Controller::qcPS2Controller()
{
    // Called for its effect: the first instance builds the tables.
    GetTables();
}

void qcPS2Controller::AttachDevice(FiInputController* entry)
{
    AttachWith(entry, GetTables());
}

void qcPS2Controller::SelectConfiguration(u32 index)
{
    // SelectWith is tested first because it rejects an index past the last, so
    // configurations[index] is read only for a valid one. Without a device the bindings are still
    // swapped, but the dead zone is not set, and attaching later does not make up for it.
    if (SelectWith(index, GetTables()) && device != nullptr) {
        device->SetDeadZone(GetTables().configurations[index].dead_zone);
    }
}

const qsControlBinding& qcPS2Controller::GetConfigurationBinding(u32 configuration, u32 binding) const
{
    return ConfigurationBindingOf(GetTables(), configuration, binding);
}

u32 qcPS2Controller::GetConfigurationCount() const
{
    return qsControllerTables::kConfigurationCount;
}

const qsControllerConfiguration& qcPS2Controller::GetConfiguration(u32 index) const
{
    return ConfigurationOf(GetTables(), index);
}
