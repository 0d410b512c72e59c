#pragma once

#include "graphics/camera/FcCameraState.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "platform/graphics/PngImage.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/settings/PlatformSettings.h"
#include "services/device/TcDeviceHolder.h"
#include "tests/support/PlacedModelsPicture.h"

#include <gtest/gtest.h>

#include <string>

// Makes the console device by its module name with the graphics backend set
// for the test ("recording" or "headless"), and puts the setting, the device
// and the global camera state (which the device's viewports change) back
// afterwards.
class ConsoleDeviceTest : public ::testing::Test {
protected:
    static constexpr const char* kModule = "FGraphicsDeviceXbox";

    void UseBackend(const char* backend)
    {
        if (m_settingKept) {
            platform::PlatformSettings::Instance().Set("graphics", backend);
            return;
        }
        m_settingKept = true;
        m_hadSetting = platform::PlatformSettings::Instance().Has("graphics");
        m_previous = platform::PlatformSettings::Instance().Get("graphics", "");
        platform::PlatformSettings::Instance().Set("graphics", backend);
    }

    // Created and initialised; nullptr (with a test failure) otherwise.
    // A test may make several devices in turn: each replaces the one before.
    fcGraphicsDeviceXbox* MakeDevice(const char* backend)
    {
        ReleaseDevice();
        UseBackend(backend);
        m_device = CreateGraphicsDevice(kModule);
        fcGraphicsDeviceXbox* device = CastObject<fcGraphicsDeviceXbox>(m_device);
        EXPECT_NE(device, nullptr);
        if (device != nullptr) {
            EXPECT_TRUE(device->Init(nullptr)) << device->GetLastError();
        }
        return device;
    }

    // Made, a mode chosen as the game does, and open.
    fcGraphicsDeviceXbox* OpenDevice(const char* backend)
    {
        fcGraphicsDeviceXbox* device = MakeDevice(backend);
        if (device == nullptr) {
            return nullptr;
        }
        qsDisplayMode mode;
        if (device->adapters.count > 0 && ChooseDisplayMode(device->adapters[0], mode)) {
            EXPECT_TRUE(device->SetDisplayMode(mode));
        }
        EXPECT_TRUE(device->Open()) << device->GetLastError();
        return device->IsOpen() ? device : nullptr;
    }

    platform::RecordingDevice* Recording(fcGraphicsDeviceXbox* device)
    {
        return dynamic_cast<platform::RecordingDevice*>(device->GetPlatformDevice());
    }

    void ReleaseDevice()
    {
        if (m_device != nullptr) {
            m_device->Close();
            m_device->Shutdown();
            DestroyDevice(m_device, kModule);
            m_device = nullptr;
        }
    }

    void TearDown() override
    {
        ReleaseDevice();
        FcCameraState::Global = m_camera;
        if (m_hadSetting) {
            platform::PlatformSettings::Instance().Set("graphics", m_previous);
        } else {
            platform::PlatformSettings::Instance().Unset("graphics");
        }
    }

    FiGraphicsDevice* m_device = nullptr;

private:
    FcCameraState m_camera = FcCameraState::Global;
    bool m_settingKept = false;
    bool m_hadSetting = false;
    std::string m_previous;
};
