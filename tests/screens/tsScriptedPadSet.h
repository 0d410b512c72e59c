#pragma once

#include "client/input/qcInput.h"
#include "platform/input/ScriptedPadCalls.h"
#include "services/device/TcDeviceHolder.h"
#include "services/input/FiInputDevice.h"

#include <string>

// Pads that follow a script (see ScriptedPadCalls) as the game reads them:
// the pad calls, the input device over them and the set of controllers.
class tsScriptedPadSet {
public:
    tsScriptedPadSet() = default;
    tsScriptedPadSet(const tsScriptedPadSet&) = delete;
    tsScriptedPadSet& operator=(const tsScriptedPadSet&) = delete;
    ~tsScriptedPadSet() { Close(); }

    // False, with the reason, when the script does not read or the device
    // does not start.
    bool Open(const char* script, std::string& error)
    {
        if (!m_pads.Parse(script, error)) {
            return false;
        }
        platform::SetPadCalls(&m_pads);
        if (!m_input.Create("FInputDeviceXbox") || !m_input->Init(nullptr)) {
            error = "the input device does not start";
            return false;
        }
        SetInputDevice(m_input.Get());
        m_set = qcInput::Create();
        return true;
    }
    // The pads read and the set's controllers looked for.
    void Poll()
    {
        m_input->Update();
        m_set->ScanDevices();
    }
    // Null until opened.
    qcInput* Controllers() const { return m_set; }
    void Close()
    {
        if (m_set != nullptr) {
            m_set->Destroy();
            m_set = nullptr;
        }
        if (m_input.Get() != nullptr) {
            SetInputDevice(nullptr);
            m_input.Destroy();
            platform::SetPadCalls(nullptr);
        }
    }

private:
    platform::ScriptedPadCalls m_pads;
    TcDeviceHolder<FiInputDevice> m_input;
    qcInput* m_set = nullptr;
};
