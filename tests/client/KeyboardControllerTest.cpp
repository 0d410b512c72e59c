// A person without a pad: key events on SDL's queue reach a controller of
// the controller set through the input device as the pad's named controls.
#include "client/input/qcInput.h"
#include "platform/devices/SdlPadCalls.h"
#include "services/device/TcDeviceHolder.h"
#include "sim/controls/qcYoke.h"
#include "tests/client/InputTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// Only the fields for the event's own type are filled. Key events carry a scancode and a state but
// no key symbol, so whatever reads them has to go by scancode. SDL copies the event when it is
// pushed, so a local is enough.
void Push(Uint32 type, SDL_Scancode key = SDL_SCANCODE_UNKNOWN, Uint8 windowEvent = 0)
{
    SDL_Event event = {};
    event.type = type;
    if (type == SDL_WINDOWEVENT) {
        event.window.event = windowEvent;
    } else {
        event.key.keysym.scancode = key;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    SDL_PushEvent(&event);
}

} // namespace

TEST(KeyboardController, KeysDriveTheMenusAndTheBlade)
{
    // The dummy driver lets the video subsystem start without a display; the hint has to be set
    // before the subsystem is initialised.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    {
        // The inner block makes the clock and the installed device restore themselves before SDL
        // is shut down below.
        tsClock clock;
        platform::SdlPadCalls sdl;
        platform::SetPadCalls(&sdl);
        TcDeviceHolder<FiInputDevice> device;
        ASSERT_TRUE(device.Create("FInputDeviceXbox"));
        ASSERT_TRUE(device->Init(nullptr));
        tsInstalledDevice installed(device.Get());
        qcInput* set = qcInput::Create();
        qcYoke yoke;
        const auto frame = [&] {
            clock.Advance(16);
            device->Update();
            set->ScanDevices();
            // The index stays put after a removal, so the entry that moves into the freed place is
            // checked too.
            for (u32 i = 0; i < set->controllers.count;) {
                if (!set->IsDeviceConnected(set->controllers[i])) {
                    set->RemoveController(set->controllers[i]);
                } else {
                    ++i;
                }
            }
            // Pads on the machine come first in port order; the keyboard is
            // the entry that appeared last.
            if (set->controllers.count != 0) {
                set->controllers[set->controllers.count - 1]->Update(yoke);
            }
        };
        // A first frame without focus counts the pads really attached, so the later checks hold on
        // a machine with any number of them.
        frame();
        const u32 pads = set->controllers.count;

        Push(SDL_WINDOWEVENT, SDL_SCANCODE_UNKNOWN, SDL_WINDOWEVENT_FOCUS_GAINED);
        frame();
        ASSERT_EQ(set->controllers.count, pads + 1);
        EXPECT_STREQ(set->controllers[pads]->GetClass()->GetName().GetChars(), "qcXboxController");

        // All three presses are queued before one frame, so a single update has to take them
        // together.
        Push(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
        Push(SDL_KEYDOWN, SDL_SCANCODE_RIGHT);
        Push(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
        frame();
        EXPECT_TRUE(qcYoke::IsPositivePressEdge(yoke.menu_a));
        EXPECT_TRUE(qcYoke::IsPositivePressEdge(yoke.gear_down));
        EXPECT_GT(yoke.steer.value, 0.99f);
        EXPECT_EQ(yoke.throttle.value, 1.0f);
        // No key-up was sent for Return, so it is still held: menu_a reports no change, while
        // Escape gives pause a fresh press.
        Push(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
        frame();
        EXPECT_EQ(yoke.menu_a.changed, 0);
        EXPECT_TRUE(qcYoke::IsPositivePressEdge(yoke.pause));

        // Focus goes while keys are still down; the frame's removal loop must then drop the
        // keyboard's entry.
        Push(SDL_WINDOWEVENT, SDL_SCANCODE_UNKNOWN, SDL_WINDOWEVENT_FOCUS_LOST);
        frame();
        EXPECT_EQ(set->controllers.count, pads);

        set->Destroy();
        device->Shutdown();
        device.Destroy();
        platform::SetPadCalls(nullptr);
    }
    // Events left on the queue would otherwise reach a later test in the same process.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}
