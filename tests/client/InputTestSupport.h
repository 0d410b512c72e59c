#pragma once

// What the controller-input tests share: pad entries whose readings a test
// sets directly, an input device that lists any entries, a controller whose
// bindings the test chooses, the application clock moved by hand, and a
// progress database with a configuration per port.
#include "client/input/qiInputController.h"
#include "core/time/FcFrameClock.h"
#include "tests/support/tsIdleProgressDatabase.h"
#include "services/input/FiInputDevice.h"
#include "services/input/FsInputPortRecord.h"
#include "services/input/fcGamepadXbox.h"

#include <initializer_list>
#include <memory>

// A pad entry reading a record of its own (no pad behind it): the test
// writes the normalised sticks, buttons and analog bytes.
struct tsPadEntry {
    FsInputPortRecord record;
    fcGamepadXbox pad;

    explicit tsPadEntry(u32 type = FiInputController::kTypeGamepad, bool adapter = false, u32 port = 0,
                        const char* name = "XBox Gamepad0")
        : pad(&record, type, FcString(name), port, fcGamepadXbox::kInstanceGuids[port % 4], adapter)
    {
    }

    void Stick(u32 axis, float value) { record.normalised[axis] = value; }
    void Analog(u32 button, u8 value) { record.analog[button] = value; }
    void Buttons(u16 mask) { record.buttons = mask; }
};

// An input device that lists the entries a test gives it (not owned).
class tsListInputDevice : public FiInputDevice {
    FC_DECLARE_CLASS(tsListInputDevice);

public:
    tsListInputDevice() = default;
    bool Init(void*) override { return true; }
    bool Shutdown() override { return true; }
    FcArray<FiInputController*>& GetControllers() override { return entries; }
    void Update() override {}

    FcArray<FiInputController*> entries;
};

// Installs a device as the program's input device for its lifetime.
class tsInstalledDevice {
public:
    explicit tsInstalledDevice(FiInputDevice* device) : m_before(GetInputDevice()) { SetInputDevice(device); }
    ~tsInstalledDevice() { SetInputDevice(m_before); }
    tsInstalledDevice(const tsInstalledDevice&) = delete;
    tsInstalledDevice& operator=(const tsInstalledDevice&) = delete;

private:
    FiInputDevice* m_before;
};

// A controller with only the bindings a test adds.
class tsBindingController : public qiInputController {
    FC_DECLARE_CLASS(tsBindingController);

public:
    tsBindingController() = default;
    void AttachDevice(FiInputController* entry) override { device = entry; }
    void SelectConfiguration(u32) override {}
    const qsControlBinding& GetConfigurationBinding(u32, u32) const override { return qsControlBinding::GetEmpty(); }
    u32 GetConfigurationCount() const override { return 0; }
    const qsControllerConfiguration& GetConfiguration(u32) const override
    {
        return qsControllerConfiguration::GetEmpty();
    }

    void Bind(std::initializer_list<std::pair<const char*, u32>> rows)
    {
        for (const auto& row : rows) {
            const qsControlBinding binding = qsControlBinding::Template(row.first, row.second);
            AddBindings(1, &binding);
        }
    }
};

// The application clock under the test's hand; put back afterwards.
class tsClock {
public:
    tsClock() : m_saved(FcFrameClock::Global()) {}
    ~tsClock() { FcFrameClock::Global() = m_saved; }
    tsClock(const tsClock&) = delete;
    tsClock& operator=(const tsClock&) = delete;

    // One frame of ms milliseconds.
    void Advance(u32 ms)
    {
        FcFrameClock& clock = FcFrameClock::Global();
        clock.application_total += ms;
        clock.application_frame_ms = ms;
        clock.application_frame_seconds = static_cast<float>(ms) / 1000.0f;
    }

private:
    FcFrameClock m_saved;
};

// Saved controller configurations by port; installed for its lifetime.
class tsProgressDatabase : public tsIdleProgressDatabase {
public:
    explicit tsProgressDatabase(std::initializer_list<u32> configurations) : m_before(GetProgressDatabase())
    {
        u32 port = 0;
        for (u32 c : configurations) {
            if (port < 4) {
                m_configurations[port++] = c;
            }
        }
        SetProgressDatabase(this);
    }
    ~tsProgressDatabase() override { SetProgressDatabase(m_before); }

    u32 GetControllerConfiguration(u32 port) const override { return port < 4 ? m_configurations[port] : 0; }

private:
    qiProgressDatabase* m_before;
    u32 m_configurations[4] = {};
};
