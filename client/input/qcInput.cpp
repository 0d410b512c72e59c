/*
 * Keeps a list of controllers in step with the entries of the input device. ScanDevices makes,
 * attaches and configures a controller for each entry that it can serve and that has none yet, so
 * it can be called repeatedly. A set read from a file first goes through PostLoad and
 * ScanAfterLoad, which drop the controllers without a device before scanning. The list owns its
 * pointers, so a controller taken out of it has to be destroyed or handed to the running load.
 */
#include "client/input/qcInput.h"

#include "client/input/qcPS2Controller.h"
#include "client/input/qcXboxController.h"
#include "client/input/qcXboxWheelController.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "server/race/qiProgressDatabase.h"
#include "services/input/FiInputController.h"
#include "services/input/FiInputDevice.h"
#include "services/network/FsGuid.h"
#include "services/resource/FiResource.h"

#include <string>

FC_DEFINE_CLASS(qcInput, FiObject, GetGameModule)
{
    FC_FIELD(controllers);
}

const FsGuid qcInput::kPadGuid = {0x67972169, 0x2491, 0x4D4A, {0xB0, 0x5F, 0xD5, 0xD9, 0xF6, 0x52, 0xAD, 0x71}};
const FsGuid qcInput::kAdapterGuid = {0x76FF8CEC, 0x5865, 0x4177, {0x82, 0x36, 0x4F, 0x9D, 0xCB, 0xE2, 0x0D, 0x94}};

namespace {

qiInputController* MakePad()
{
    return qcXboxController::Create();
}

qiInputController* MakeWheel()
{
    return qcXboxWheelController::Create();
}

qiInputController* MakeAdapterPad()
{
    return qcPS2Controller::Create();
}

// The configuration saved for the player of a place in the device's list.
u32 SavedConfiguration(u32 place)
{
    const qiProgressDatabase* database = GetProgressDatabase();
    // Without a progress database, configuration 0 is used.
    return database != nullptr ? database->GetControllerConfiguration(place) : 0;
}

} // namespace

// A constructor cannot return failure, so a controller that could not be cloned or added clears
// m_copiedWhole, and the caller has to ask CopiedWhole. Null places are skipped without counting
// as a failure, and loaded_controllers starts at 0 in the copy.
qcInput::qcInput(const qcInput& other) : FiObject(other)
{
    for (const qiInputController* controller : other.controllers) {
        if (controller == nullptr) {
            continue;
        }
        FiObject* copy = controller->Clone();
        qiInputController* typed = CastObject<qiInputController>(copy);
        if (typed == nullptr || controllers.Add(typed) == nullptr) {
            // Destroyed through copy, since typed is null when the clone has the wrong class.
            if (copy != nullptr) {
                copy->Destroy();
            }
            m_copiedWhole = false;
        }
    }
}

qcInput::~qcInput()
{
    for (qiInputController* controller : controllers) {
        if (controller != nullptr) {
            controller->Destroy();
        }
    }
}

// Type and product decide together: kPadGuid gives a pad for a gamepad but a wheel for a wheel,
// while kAdapterGuid is matched for gamepads alone. ScanDevices skips an entry that gets null
// here.
qcInput::ControllerFactory qcInput::ClassFor(u32 type, const FsGuid& product)
{
    if (type == FiInputController::kTypeGamepad && GuidEquals(product, kPadGuid)) {
        return &MakePad;
    }
    if (type == FiInputController::kTypeGamepad && GuidEquals(product, kAdapterGuid)) {
        return &MakeAdapterPad;
    }
    if (type == FiInputController::kTypeWheel && GuidEquals(product, kPadGuid)) {
        return &MakeWheel;
    }
    return nullptr;
}

// Compares instance identifiers, not products, so two pads of the same product each get their own
// controller.
bool qcInput::IsServed(const FiInputController& entry) const
{
    for (const qiInputController* controller : controllers) {
        if (controller != nullptr && controller->device != nullptr &&
            GuidEquals(controller->device->GetInstanceGuid(), entry.GetInstanceGuid())) {
            return true;
        }
    }
    return false;
}

bool qcInput::ScanDevices()
{
    FiInputDevice* input = GetInputDevice();
    if (input == nullptr) {
        return false;
    }
    const FcArray<FiInputController*>& entries = input->GetControllers();
    for (u32 i = 0; i < entries.count; ++i) {
        FiInputController* entry = entries[i];
        if (entry == nullptr || IsServed(*entry)) {
            continue;
        }
        const ControllerFactory make = ClassFor(entry->GetType(), entry->GetProductGuid());
        qiInputController* controller = make != nullptr ? make() : nullptr;
        if (controller == nullptr) {
            continue;
        }
        // A controller that did not get into the list has no owner, so it is destroyed here,
        // before a device is attached.
        if (controllers.Add(controller) == nullptr) {
            controller->Destroy();
            continue;
        }
        controller->AttachDevice(entry);
        // The place is the entry's index in the device's list, not the controller's in this set:
        // if entry 0 is of an unknown kind, a pad at entry 1 still gets the configuration of place
        // 1.
        controller->SelectConfiguration(SavedConfiguration(i));
    }
    return true;
}

// Destroys nothing, and index must be below the count. Taking index 1 out of A, B, C, D leaves A,
// D, C, so a caller going upwards must look at the same index again.
void qcInput::TakeOut(u32 index)
{
    controllers[index] = controllers[controllers.count - 1];
    --controllers.count;
}

bool qcInput::ScanAfterLoad()
{
    // While a file is being loaded its reader still has PostLoad calls to
    // make on the controllers read with the set: those are handed to the
    // load, which destroys them after its last PostLoad.
    FcObjectLoadScope* load = FcObjectLoadScope::GetInnermost();
    // A file may name one controller twice (a back reference): the set holds
    // it once, so that it goes once.
    for (u32 i = 0; i < controllers.count; ++i) {
        // Running down is what makes TakeOut usable here: the controller moved into place j comes
        // from the end, which has already been compared with i.
        for (u32 j = controllers.count; j-- > i + 1;) {
            if (controllers[j] == controllers[i]) {
                TakeOut(j);
            }
        }
    }
    u32 i = 0;
    while (i < controllers.count) {
        qiInputController* controller = controllers[i];
        if (controller != nullptr && controller->device != nullptr) {
            ++i;
            continue;
        }
        // No step forward after this, because the controller moved into place i has not been
        // looked at yet.
        TakeOut(i);
        // Destroyed at once unless the load holds the controller and accepts it; if Discard
        // refuses, ownership stays here.
        if (controller != nullptr && !(load != nullptr && load->Holds(controller) && load->Discard(controller))) {
            controller->Destroy();
        }
    }
    return ScanDevices();
}

void qcInput::PostLoad()
{
    // Taken before the scan changes the list, with repeats and null places included; LoadSettings
    // checks this number against the limit.
    loaded_controllers = controllers.count;
    ScanAfterLoad();
}

qcInput* qcInput::LoadSettings()
{
    FsXmlLoadReport report;
    FiObject* object = LoadXmlObjectFile(kSettingsFile, GetStaticClass(), report);
    qcInput* set = CastObject<qcInput>(object);
    if (set != nullptr && set->loaded_controllers <= kMaxSavedControllers) {
        return set;
    }
    if (set != nullptr) {
        // The text is put together before Destroy because it reads the count from the set.
        const std::string reason = std::to_string(set->loaded_controllers) + " controllers, at most " +
                                   std::to_string(kMaxSavedControllers) + " wanted";
        set->Destroy();
        WarnContentUnusable(kSettingsFile, "damaged", reason.c_str());
        return Create();
    }
    // No file is the empty set; a file that cannot be read is said before
    // the empty set takes its place.
    if (object != nullptr) {
        object->Destroy();
        WarnContentUnusable(kSettingsFile, "damaged", "it holds no controller set");
    } else if (report.status != FsObjectLoadReport::kNotFound && report.message.IsEmpty()) {
        WarnContentUnusable(kSettingsFile, "damaged", "it holds no controller set");
    } else if (report.status != FsObjectLoadReport::kNotFound) {
        WarnContentUnusable(kSettingsFile, report);
    }
    return Create();
}

bool qcInput::IsDeviceConnected(const qiInputController* controller) const
{
    FiInputDevice* input = GetInputDevice();
    if (input == nullptr || controller == nullptr || controller->device == nullptr) {
        return false;
    }
    // Compares the entry pointers themselves, unlike IsServed, which goes by identifier.
    for (const FiInputController* entry : input->GetControllers()) {
        if (entry == controller->device) {
            return true;
        }
    }
    return false;
}

bool qcInput::RemoveController(qiInputController* controller)
{
    for (u32 i = 0; i < controllers.count; ++i) {
        // The null test makes a null argument return false even if the list has a null place.
        if (controllers[i] == controller && controller != nullptr) {
            // Out of the list before it is destroyed, so the set does not keep a dangling pointer;
            // returning at once also avoids going on through the reordered list.
            TakeOut(i);
            controller->Destroy();
            return true;
        }
    }
    return false;
}
