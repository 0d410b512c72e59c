#pragma once

#include "client/input/qsControlBinding.h"
#include "client/input/qsControllerConfiguration.h"
#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/string/FcString.h"

class FiInputController;
class qcYoke;
struct qsControllerTables;

// A game controller in use: bound to one entry of the input device, it
// routes the entry's named controls into a player's qcYoke through a list of
// bindings. Once a frame the client calls Update and then ApplyRepeat on the
// player's record. The concrete classes (qcXboxController,
// qcXboxWheelController, qcPS2Controller) bring the control table and the
// named configurations; the controller set (qcInput) makes and discards
// them.
//
// Only controller_name is stored: a controller read from a file binds to the
// entry of that name when loaded (BindToDevice) and has no bindings until it
// is attached and configured.
class qiInputController : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(qiInputController);

public:
    // The most bindings held at once; a class table plus one configuration
    // never needs more, and the repeat timers have this many slots.
    static constexpr u32 kMaxBindings = 30;
    // Look stick: readings inside this are 0, the rest stretched to 0..1.
    static constexpr float kLookDeadZone = 0.2f;
    // Stick or glance past this (either way) is a glance gesture.
    static constexpr float kGlanceGesture = 0.3f;
    // Key repeat of a held stick direction, in milliseconds: the first repeat
    // after kRepeatFirst, then one each kRepeatFirst - kRepeatRestart.
    static constexpr float kRepeatFirst = 400.0f;
    static constexpr float kRepeatRestart = 250.0f;

    // The bound device entry's name, as "XBox Gamepad0".
    FcString controller_name;
    // Set by the selected configuration: throttle and brake share one axis.
    u8 shared_pedal_axis = 0;
    // The bound entry; not owned; null while unbound.
    FiInputController* device = nullptr;
    // Active bindings, in the order added (removals move the last one into
    // the freed place).
    FcArray<qsControlBinding> bindings;
    // Key-repeat timers by binding index.
    float hold_times[kMaxBindings] = {};

    qiInputController() = default;
    qiInputController(const qiInputController&) = default;
    qiInputController& operator=(const qiInputController&) = default;

    // Binds to the device entry named controller_name.
    void PostLoad() override { BindToDevice(); }

    // Fills the record from the bindings: each bound control reads itself
    // into its entry (stamped with the application clock, so two bindings of
    // one control read alike), then the look dead zone, the gesture number
    // and the shared pedal axis.
    virtual void Update(qcYoke& yoke);
    // Key repeat: an axis entry held past its threshold reports a change
    // after 400 ms and every 150 ms after that; each press or release starts
    // the wait anew. Buttons never repeat.
    virtual void ApplyRepeat(qcYoke& yoke);
    // Binds to the entry, takes its name and adds the class's control table.
    virtual void AttachDevice(FiInputController* entry) = 0;
    // Swaps in a named configuration; an index past the last does nothing.
    virtual void SelectConfiguration(u32 index) = 0;
    // A binding template of a configuration; the shared empty binding (empty
    // name) when either index is past the last.
    virtual const qsControlBinding& GetConfigurationBinding(u32 configuration, u32 binding) const = 0;
    virtual u32 GetConfigurationCount() const = 0;
    // A configuration (its name is the text key); the shared empty one when
    // the index is past the last.
    virtual const qsControllerConfiguration& GetConfiguration(u32 index) const = 0;
    // Removes the bindings of the twelve configurable entries.
    virtual void ClearBindings();

    // Appends bindings copied from the templates, each resolved by name
    // (capitals folded) on the bound device; a name the device lacks, or no
    // device, leaves the binding without a control. Stops at kMaxBindings.
    void AddBindings(u32 count, const qsControlBinding* templates);
    // Removes every binding of the entry.
    void RemoveBindings(u32 target);
    // Binds to the input device's entry whose name equals controller_name
    // (the last of equal names); unchanged without a device or a match.
    void BindToDevice();

    // The look stick's dead zone and rescale.
    static float LookDeadZone(float value);

protected:
    // What the concrete classes do with their tables.
    void AttachWith(FiInputController* entry, const qsControllerTables& tables);
    // True when the index names a configuration (and it was selected).
    bool SelectWith(u32 index, const qsControllerTables& tables);
    static const qsControlBinding& ConfigurationBindingOf(const qsControllerTables& tables, u32 configuration,
                                                          u32 binding);
    static const qsControllerConfiguration& ConfigurationOf(const qsControllerTables& tables, u32 index);

private:
    // Advances the repeat timer of a binding; true when a repeat is due.
    bool RepeatStep(u32 index, bool held, u32 frameMs);
};
