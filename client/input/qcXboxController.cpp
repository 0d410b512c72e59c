/*
 * Describes one pad type to the shared controller code as constant rows of control name and yoke
 * entry. GetTables turns them into one set of tables for the instances, and the overrides pass
 * that set to the helpers of qiInputController. The control table already holds race rows, so
 * steering, looking and pedals are bound as soon as a device is attached. Selecting a
 * configuration replaces those rows by target and leaves the menu rows and kPitch in place.
 */
#include "client/input/qcXboxController.h"

#include "client/input/qsControllerTables.h"
#include "services/input/FiInputController.h"
#include "sim/controls/qcYoke.h"

#include <iterator>

FC_DEFINE_CLASS(qcXboxController, qiInputController, GetGameModule)
{
}

namespace {

// The menu entries and the fixed race entries.
constexpr qsControllerTables::sRow kControlTable[] = {
    {"right-x", qcYoke::kLookX},
    {"right-y", qcYoke::kLookY},
    {"right-x", qcYoke::kMenuRightStickX},
    {"right-y", qcYoke::kMenuRightStickY},
    {"left-x", qcYoke::kSteer},
    {"left-y", qcYoke::kPitch},
    {"left-x", qcYoke::kMenuStickX},
    {"left-y", qcYoke::kMenuStickY},
    {"right-trigger", qcYoke::kThrottle},
    {"left-trigger", qcYoke::kBrake},
    {"left-trigger", qcYoke::kMenuLeftTrigger},
    {"right-trigger", qcYoke::kMenuRightTrigger},
    {"dpad-left", qcYoke::kDpadLeft},
    {"dpad-right", qcYoke::kDpadRight},
    {"dpad-up", qcYoke::kDpadUp},
    {"dpad-down", qcYoke::kDpadDown},
    {"start", qcYoke::kPause},
    {"start", qcYoke::kMenuStart},
    {"back", qcYoke::kMenuBack},
    {"a", qcYoke::kMenuA},
    {"b", qcYoke::kMenuB},
    {"a", qcYoke::kGearDown},
    {"b", qcYoke::kGearUp},
    {"x", qcYoke::kMenuX},
    {"y", qcYoke::kMenuY},
    {"x", qcYoke::kPower},
    {"white", qcYoke::kMenuWhite},
    {"black", qcYoke::kMenuBlack},
    {"y", qcYoke::kRepair},
    {"black", qcYoke::kCycleCamera},
};

// The named configurations, 0 to 2.
constexpr qsControllerTables::sRow kConfiguration0[] = {
    {"right-x", qcYoke::kLookX},
    {"right-y", qcYoke::kLookY},
    {"left-x", qcYoke::kSteer},
    {"right-trigger", qcYoke::kThrottle},
    {"left-trigger", qcYoke::kBrake},
    {"a", qcYoke::kGearDown},
    {"b", qcYoke::kGearUp},
    {"x", qcYoke::kPower},
    {"y", qcYoke::kRepair},
    {"black", qcYoke::kCycleCamera},
};
// left-y feeds throttle and brake, so this is the set marked as a shared pedal axis in GetTables.
// The control table's kPitch row is not configurable and stays, so left-y remains bound to pitch
// as well.
constexpr qsControllerTables::sRow kConfiguration1[] = {
    {"right-x", qcYoke::kLookX},
    {"right-y", qcYoke::kLookY},
    {"left-x", qcYoke::kSteer},
    {"left-y", qcYoke::kThrottle},
    {"left-y", qcYoke::kBrake},
    {"left-trigger", qcYoke::kGearDown},
    {"right-trigger", qcYoke::kGearUp},
    {"a", qcYoke::kPower},
    {"y", qcYoke::kRepair},
    {"black", qcYoke::kCycleCamera},
};
constexpr qsControllerTables::sRow kConfiguration2[] = {
    {"right-x", qcYoke::kLookX},
    {"right-y", qcYoke::kLookY},
    {"left-x", qcYoke::kSteer},
    {"left-trigger", qcYoke::kGearDown},
    {"right-trigger", qcYoke::kGearUp},
    {"b", qcYoke::kBrake},
    {"a", qcYoke::kThrottle},
    {"x", qcYoke::kPower},
    {"y", qcYoke::kRepair},
    {"black", qcYoke::kCycleCamera},
};

} // namespace

// The control table's 30 rows fill kMaxBindings exactly. Selecting a configuration removes ten of
// them and adds ten, which brings the list back to 30. One more row in either place would be
// dropped by AddBindings.
const qsControllerTables& qcXboxController::GetTables()
{
    static qsControllerTables tables;
    const qsControllerTables::sConfigurationRows configurations[qsControllerTables::kConfigurationCount] = {
        {false, kConfiguration0, std::size(kConfiguration0)},
        {true, kConfiguration1, std::size(kConfiguration1)},
        {false, kConfiguration2, std::size(kConfiguration2)},
    };
    // No dead zone is passed, so each configuration gets kNoDeadZone and selecting one leaves the
    // device's own setting alone.
    tables.Build(kControlTable, std::size(kControlTable), configurations);
    return tables;
}

qcXboxController::qcXboxController()
{
    GetTables();
}

void qcXboxController::AttachDevice(FiInputController* entry)
{
    AttachWith(entry, GetTables());
}

void qcXboxController::SelectConfiguration(u32 index)
{
    // The result can be ignored: for an index past the last SelectWith has changed nothing, and
    // there is no dead zone to hand on.
    SelectWith(index, GetTables());
}

const qsControlBinding& qcXboxController::GetConfigurationBinding(u32 configuration, u32 binding) const
{
    return ConfigurationBindingOf(GetTables(), configuration, binding);
}

u32 qcXboxController::GetConfigurationCount() const
{
    return qsControllerTables::kConfigurationCount;
}

const qsControllerConfiguration& qcXboxController::GetConfiguration(u32 index) const
{
    return ConfigurationOf(GetTables(), index);
}
