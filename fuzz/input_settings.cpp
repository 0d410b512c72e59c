// "input.ini" is read from the content volumes as an object file. Whatever
// it holds, the controller set that comes out serves only entries the input
// device has, each once, every controller it lists is bound, and nothing of
// the file (the controllers it named included) outlives the set.
#include "client/input/qcInput.h"
#include "client/input/qcPS2Controller.h"
#include "client/input/qcXboxController.h"
#include "client/input/qcXboxWheelController.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "platform/input/ScriptedPadCalls.h"
#include "services/input/FiInputController.h"
#include "services/input/FiInputDevice.h"
#include "sim/controls/qcYoke.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A pad on port 0, a wheel on port 1, the other maker's pad on port 3.
FiInputDevice* Device()
{
    static platform::ScriptedPadCalls pads;
    static FiInputDevice* device = nullptr;
    if (device == nullptr) {
        pads.Insert(0, 0);
        pads.Insert(0, 1, platform::kPadSubTypeWheel);
        pads.Insert(0, 3, platform::kPadSubTypeGamepad, platform::kPadFamilyAdapter);
        platform::SetPadCalls(&pads);
        device = CreateInputDevice("FInputDeviceXbox");
        if (device == nullptr || !device->Init(nullptr)) {
            std::abort();
        }
        device->Update();
        SetInputDevice(device);
    }
    return device;
}

u32 LiveControllers()
{
    return qcXboxController::GetStaticClass()->GetLiveInstances() +
           qcXboxWheelController::GetStaticClass()->GetLiveInstances() +
           qcPS2Controller::GetStaticClass()->GetLiveInstances();
}

void Check(qcInput& set, const FcArray<FiInputController*>& entries)
{
    if (set.controllers.count > entries.count) {
        std::abort();
    }
    for (u32 i = 0; i < set.controllers.count; ++i) {
        qiInputController* controller = set.controllers[i];
        if (controller == nullptr || !set.IsDeviceConnected(controller) ||
            controller->bindings.count > qiInputController::kMaxBindings) {
            std::abort();
        }
        for (u32 j = 0; j < i; ++j) {
            if (set.controllers[j]->device == controller->device) {
                std::abort();
            }
        }
        qcYoke yoke;
        controller->Update(yoke);
        controller->ApplyRepeat(yoke);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FiInputDevice* device = Device();
    const u32 before = LiveControllers();
    FcMemoryInputFile file(data, static_cast<u32>(size));
    const bool binary = size >= 4 && std::memcmp(data, "FAR4", 4) == 0;
    FiObject* object = binary ? ReadBinaryObject(&file, qcInput::GetStaticClass())
                              : ReadXmlObject(qcInput::GetStaticClass(), &file);
    if (qcInput* set = CastObject<qcInput>(object)) {
        Check(*set, device->GetControllers());
        // A second scan finds every entry served already.
        const u32 count = set->controllers.count;
        set->ScanDevices();
        if (set->controllers.count != count) {
            std::abort();
        }
    }
    if (object != nullptr) {
        object->Destroy();
    }
    if (LiveControllers() != before) {
        std::abort();
    }
    return 0;
}
