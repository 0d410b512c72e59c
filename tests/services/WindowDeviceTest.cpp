// The window device as the program makes it.
#include "platform/window/WindowEvents.h"
#include "services/window/fcWindowDeviceXbox.h"

#include <gtest/gtest.h>

// Makes the window device by name through a holder and checks its open flag, its message pump and
// the global device pointer. Open yields no native handle and Close clears the flag, so one device
// can be opened again. PumpMessages follows the quit request, which is set through the platform
// calls and not on the device.
TEST(WindowDeviceTest, OpenRecordsOnlyThatItIsOpen)
{
    TcDeviceHolder<FiWindowDevice> window;
    ASSERT_TRUE(window.Create("FWindowDeviceXbox"));
    EXPECT_EQ(window->GetClass()->GetName(), "fcWindowDeviceXbox");
    EXPECT_FALSE(window->IsOpen());
    // Windowed or not (the launch argument "fullscreen"), the console runs
    // full screen.
    for (bool windowed : {true, false}) {
        EXPECT_TRUE(window->Open(nullptr, "Quintavale", 640, 480, windowed, 0, 0));
        EXPECT_TRUE(window->IsOpen());
        EXPECT_FALSE(window->IsWindowed());
        EXPECT_EQ(window->GetNativeHandle(), nullptr);
        window->Close();
        EXPECT_FALSE(window->IsOpen());
    }
    EXPECT_EQ(CreateWindowDevice("FWindow"), nullptr);
}

TEST(WindowDeviceTest, ThePumpKeepsRunningUntilTheProgramIsAskedToEnd)
{
    TcDeviceHolder<FiWindowDevice> window;
    ASSERT_TRUE(window.Create("FWindowDeviceXbox"));
    ASSERT_TRUE(window->Open(nullptr, "Quintavale", 640, 480, true, 0, 0));
    EXPECT_TRUE(window->PumpMessages());
    EXPECT_TRUE(window->PumpMessages());
    platform::PostQuitRequest();
    EXPECT_FALSE(window->PumpMessages());
    // A pump does not use the request up: the answer stays false until ClearQuitRequest.
    EXPECT_FALSE(window->PumpMessages());
    platform::ClearQuitRequest();
    EXPECT_TRUE(window->PumpMessages());
    SetWindowDevice(window.Get());
    EXPECT_EQ(GetWindowDevice(), window.Get());
    // Cleared so that the global pointer does not stay set for later tests.
    SetWindowDevice(nullptr);
}
