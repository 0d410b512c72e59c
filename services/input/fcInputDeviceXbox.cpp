/*
 * Keeps one controller object per plugged-in pad and polls them all once per update. Update first
 * handles removals, then insertions, then polls, so a new pad has readings in the update that
 * finds it. Controllers of removed pads move to m_retired, reading an idle record, and live until
 * Shutdown, so pointers to them held elsewhere normally stay valid after the pad is gone.
 */
#include "services/input/fcInputDeviceXbox.h"

#include "services/input/fcGamepadXbox.h"

#include <new>
#include <string>

FC_DEFINE_MODULE(GetInputDeviceModule, "FInputDeviceXbox")

FC_DEFINE_CLASS(fcInputDeviceXbox, FiInputDevice, GetInputDeviceModule)
{
}

fcInputDeviceXbox::~fcInputDeviceXbox()
{
    // Harmless after an explicit Shutdown, which clears m_initialised and makes a second call
    // return at once.
    Shutdown();
}

bool fcInputDeviceXbox::Init(void* window)
{
    for (FsInputPortRecord& record : m_ports) {
        record.Clear();
    }
    platform::PadCalls& calls = platform::GetPadCalls();
    // Without the library (no pads, no display) the device still works:
    // it never sees a pad.
    calls.Init();
    // Pads already attached are reported as insertions by the first update.
    calls.GetAttached();
    m_initialised = true;
    return true;
}

bool fcInputDeviceXbox::Shutdown()
{
    if (!m_initialised) {
        return false;
    }
    // The controllers go before the pad library shuts down, because their destructors close open
    // pads through it.
    for (FiInputController* controller : m_controllers) {
        delete controller;
    }
    for (FiInputController* controller : m_retired) {
        delete controller;
    }
    m_controllers = FcArray<FiInputController*>();
    m_retired = FcArray<FiInputController*>();
    platform::GetPadCalls().Shutdown();
    m_initialised = false;
    return true;
}

void fcInputDeviceXbox::Retire(u32 port)
{
    for (u32 i = 0; i < m_controllers.count; ++i) {
        FiInputController* controller = m_controllers[i];
        if (controller->GetPort() != port) {
            continue;
        }
        // The last entry fills the gap, so removal does not keep the controllers in order.
        m_controllers[i] = m_controllers[m_controllers.count - 1];
        --m_controllers.count;
        static_cast<fcGamepadXbox*>(controller)->SetRecord(&m_idle);
        if (m_retired.Add(controller) == nullptr) {
            // No room to keep it: it goes now rather than dangle.
            delete controller;
        }
        return;
    }
}

void fcInputDeviceXbox::Update()
{
    if (!m_initialised) {
        return;
    }
    platform::PadCalls& calls = platform::GetPadCalls();
    u32 inserted = 0;
    u32 removed = 0;
    // Both results are bit masks by port: inserted = 5 means pads arrived on ports 0 and 2.
    calls.GetChanges(inserted, removed);
    for (u32 port = 0; port < platform::kPadPorts; ++port) {
        // A port reported plugged in while its pad is open counts as
        // pulled out first.
        const bool replaced = (inserted & (1u << port)) != 0 && m_ports[port].handle != 0;
        if ((removed & (1u << port)) == 0 && !replaced) {
            continue;
        }
        // The pad is closed before Clear, which zeroes the handle and would lose it.
        if (m_ports[port].handle != 0) {
            calls.Close(m_ports[port].handle);
        }
        m_ports[port].Clear();
        Retire(port);
    }
    // Runs after all removals, so a replaced pad finds its record cleared and its old controller
    // retired.
    for (u32 port = 0; port < platform::kPadPorts; ++port) {
        FsInputPortRecord& record = m_ports[port];
        record.inserted = (inserted >> port) & 1;
        if (record.inserted == 0) {
            continue;
        }
        record.handle = calls.Open(port);
        calls.GetCapabilities(record.handle, record.capabilities);
        const u32 type = record.capabilities.sub_type == platform::kPadSubTypeWheel ? FiInputController::kTypeWheel
                                                                                    : FiInputController::kTypeGamepad;
        const FcString name = FcString("XBox Gamepad") + FcString(std::to_string(port).c_str());
        fcGamepadXbox* controller = new (std::nothrow)
            fcGamepadXbox(&record, type, name, port, fcGamepadXbox::kInstanceGuids[port],
                          record.capabilities.family == platform::kPadFamilyAdapter);
        // If the list cannot grow, deleting the controller also closes the pad just opened and
        // zeroes the record's handle.
        if (controller != nullptr && m_controllers.Add(controller) == nullptr) {
            delete controller;
        }
    }
    for (FiInputController* controller : m_controllers) {
        static_cast<fcGamepadXbox*>(controller)->Poll();
    }
}
