// A program built without the device backends (no window, pad or sound
// libraries), or without OpenGL as well: the defaults pick what it has, and a
// backend asked for by name that it lacks fails with a reason, never a crash.
#include "platform/audio/AudioOutput.h"
#include "platform/graphics/GraphicsSystem.h"
#include "platform/input/PadCalls.h"
#include "platform/settings/DeviceBackends.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The table as a program without platform_devices has it (with OpenGL, as a
// plotting tool has it, unless told otherwise), while the object lives; the
// test programs link the devices, so it is put back after.
class WithoutDeviceBackends {
public:
    explicit WithoutDeviceBackends(bool keepOpenGl = true) : m_saved(platform::DeviceBackends::Instance())
    {
        platform::DeviceBackends bare;
        if (keepOpenGl) {
            bare.createGlGraphics = m_saved.createGlGraphics;
        }
        platform::DeviceBackends::Instance() = bare;
    }
    ~WithoutDeviceBackends() { platform::DeviceBackends::Instance() = m_saved; }
    WithoutDeviceBackends(const WithoutDeviceBackends&) = delete;
    WithoutDeviceBackends& operator=(const WithoutDeviceBackends&) = delete;

private:
    platform::DeviceBackends m_saved;
};

} // namespace

TEST(DeviceBackends, TheTestProgramsHaveThem)
{
    const platform::DeviceBackends& backends = platform::DeviceBackends::Instance();
    EXPECT_NE(backends.createGlGraphics, nullptr);
    EXPECT_NE(backends.createWindow, nullptr);
    EXPECT_NE(backends.pumpWindowEvents, nullptr);
    EXPECT_NE(backends.openAudioDevice, nullptr);
    EXPECT_NE(backends.openAudioLoopback, nullptr);
    EXPECT_NE(backends.createPads, nullptr);
}

TEST(DeviceBackends, WithoutThemTheDefaultsPickWhatTheProgramHasAndNamedOnesAreRefused)
{
    WithoutDeviceBackends without;
    std::string error;
    // Even with a display, "auto" draws headless: there is no window to open.
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display != nullptr ? display : "";
    setenv("DISPLAY", ":99", 1);
    std::unique_ptr<platform::GraphicsSystem> automatic = platform::GraphicsSystem::Create("auto", error);
    ASSERT_NE(automatic, nullptr) << error;
    EXPECT_STREQ(automatic->GetBackendName(), "headless");
    error.clear();
    EXPECT_EQ(platform::GraphicsSystem::Create("window", error), nullptr);
    EXPECT_NE(error.find("\"window\" is not part of this program"), std::string::npos) << error;
    if (display != nullptr) {
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }

    struct Case {
        const char* backend;
        const char* reason;
    };
    const Case audio[] = {{"auto", "no sound output"},
                          {"openal", "\"openal\" is not part of this program"},
                          {"loopback", "\"loopback\" is not part of this program"}};
    for (const Case& c : audio) {
        error.clear();
        EXPECT_EQ(platform::CreateAudioOutput(c.backend, error), nullptr) << c.backend;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.backend << ": " << error;
    }
    error.clear();
    EXPECT_NE(platform::CreateAudioOutput("recording", error), nullptr) << error;

    error.clear();
    EXPECT_EQ(platform::CreatePadCalls("sdl", error), nullptr);
    EXPECT_NE(error.find("\"sdl\" is not part of this program"), std::string::npos) << error;
    EXPECT_NE(platform::CreatePadCalls("none", error), nullptr) << error;
}

TEST(DeviceBackends, WithoutOpenGlOnlyTheRecordingGraphicsRemain)
{
    WithoutDeviceBackends without(false);
    for (const char* backend : {"auto", "window", "headless"}) {
        std::string error;
        EXPECT_EQ(platform::GraphicsSystem::Create(backend, error), nullptr) << backend;
        EXPECT_NE(error.find("\"" + std::string(backend) + "\" is not part of this program"), std::string::npos)
            << backend << ": " << error;
    }
    std::string error;
    std::unique_ptr<platform::GraphicsSystem> recording = platform::GraphicsSystem::Create("recording", error);
    ASSERT_NE(recording, nullptr) << error;
    EXPECT_STREQ(recording->GetBackendName(), "recording");
}
