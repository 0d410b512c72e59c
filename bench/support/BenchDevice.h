#pragma once

// The console graphics device of a benchmark, on the backend asked for,
// closed and destroyed with the object. Header only: every source file in
// bench/ is a benchmark program of its own.
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "platform/settings/PlatformSettings.h"
#include "services/device/TcDeviceHolder.h"

#include <string>

class BenchDevice {
public:
    static constexpr const char* kModule = "FGraphicsDeviceXbox";

    // backend: "headless" or "recording". gameMode: the 640 x 480 progressive
    // mode at 60 Hz the game runs in, else the device's first mode.
    explicit BenchDevice(const char* backend, bool gameMode = false)
    {
        platform::PlatformSettings::Instance().Set("graphics", backend);
        m_made = CreateGraphicsDevice(kModule);
        fcGraphicsDeviceXbox* device = CastObject<fcGraphicsDeviceXbox>(m_made);
        if (device == nullptr || !device->Init(nullptr)) {
            return;
        }
        m_initialised = device;
        if (gameMode) {
            for (const qsDisplayMode& mode : device->adapters[0].modes) {
                if (mode.height == 480 && mode.refresh_rate == 60 && mode.flags == qsDisplayMode::kProgressive) {
                    device->SetDisplayMode(mode);
                }
            }
        }
        if (!device->Open()) {
            m_error = "the graphics device did not open: " + device->GetLastError();
            return;
        }
        m_device = device;
    }
    ~BenchDevice()
    {
        if (m_device != nullptr) {
            m_device->Close();
        }
        if (m_initialised != nullptr) {
            m_initialised->Shutdown();
        }
        DestroyDevice(m_made, kModule);
    }
    BenchDevice(const BenchDevice&) = delete;
    BenchDevice& operator=(const BenchDevice&) = delete;

    // The open device; null when it could not be made or opened (Error says
    // why).
    fcGraphicsDeviceXbox* Get() const { return m_device; }
    const char* Error() const { return m_error.c_str(); }

private:
    FiGraphicsDevice* m_made = nullptr;
    fcGraphicsDeviceXbox* m_initialised = nullptr;
    fcGraphicsDeviceXbox* m_device = nullptr;
    std::string m_error = "no graphics device";
};
