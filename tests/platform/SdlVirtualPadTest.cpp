// Real-pad backend over SDL's virtual joysticks: a pad of the console's
// maker, the other maker's pad (its family, as SDL tells it by the device's
// ids) and a wheel each take a port with the right kind, read through the
// game-controller mapping, and free their ports when unplugged.
#include "platform/devices/SdlPadCalls.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace {

int Attach(SDL_JoystickType type, Uint16 vendor, Uint16 product, const char* name)
{
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = static_cast<Uint16>(type);
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
}

// The device index of a joystick instance now; -1 when it is gone.
int IndexOf(SDL_JoystickID instance)
{
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
            return i;
        }
    }
    return -1;
}

} // namespace

TEST(SdlVirtualPads, EachKindTakesAPortAndReadsThroughItsMapping)
{
    platform::SdlPadCalls pads;
    ASSERT_TRUE(pads.Init());
    std::uint32_t inserted = 0;
    std::uint32_t removed = 0;
    pads.GetChanges(inserted, removed);

    const struct {
        const char* what;
        SDL_JoystickType type;
        Uint16 vendor;
        Uint16 product;
        std::uint8_t sub_type;
        std::uint8_t family;
    } cases[] = {
        {"console pad", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x045E, 0x028E, platform::kPadSubTypeGamepad,
         platform::kPadFamilyConsole},
        {"other maker's pad", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x054C, 0x05C4, platform::kPadSubTypeGamepad,
         platform::kPadFamilyAdapter},
        {"wheel", SDL_JOYSTICK_TYPE_WHEEL, 0x046D, 0xC24F, platform::kPadSubTypeWheel, platform::kPadFamilyConsole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int index = Attach(c.type, c.vendor, c.product, c.what);
        ASSERT_GE(index, 0) << SDL_GetError();
        const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
        if (!SDL_IsGameController(index)) {
            // A wheel needs a mapping of its own to be read as a pad.
            char guid[64];
            SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
            const std::string mapping = std::string(guid) +
                                        ",wheel,a:b0,b:b1,x:b2,y:b3,back:b4,start:b6,leftx:a0,lefty:a1,rightx:a2,"
                                        "righty:a3,lefttrigger:a4,righttrigger:a5,dpup:b11,dpdown:b12,dpleft:b13,"
                                        "dpright:b14";
            ASSERT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
        }
        pads.GetChanges(inserted, removed);
        ASSERT_EQ(std::popcount(inserted), 1);
        const std::uint32_t port = static_cast<std::uint32_t>(std::countr_zero(inserted));
        const platform::PadHandle handle = pads.Open(port);
        platform::PadCapabilities capabilities;
        ASSERT_TRUE(pads.GetCapabilities(handle, capabilities));
        EXPECT_EQ(capabilities.sub_type, c.sub_type);
        EXPECT_EQ(capabilities.family, c.family);

        SDL_Joystick* joystick = SDL_JoystickFromInstanceID(instance);
        ASSERT_NE(joystick, nullptr);
        SDL_JoystickSetVirtualButton(joystick, 0, 1);
        SDL_JoystickSetVirtualAxis(joystick, 0, 20000);
        SDL_JoystickSetVirtualAxis(joystick, 1, 20000);
        pads.GetChanges(inserted, removed);
        platform::PadState state;
        ASSERT_TRUE(pads.GetState(handle, state));
        EXPECT_EQ(state.analog[platform::kPadA], 255);
        EXPECT_EQ(state.sticks[platform::kPadLeftX], 20000);
        // y grows upward on the pad, downward in SDL.
        EXPECT_EQ(state.sticks[platform::kPadLeftY], -20001);

        ASSERT_EQ(SDL_JoystickDetachVirtual(IndexOf(instance)), 0) << SDL_GetError();
        pads.GetChanges(inserted, removed);
        EXPECT_EQ(removed, 1u << port);
        EXPECT_FALSE(pads.GetState(handle, state));
        pads.Close(handle);
    }
    pads.Shutdown();
}
