/*
 * Presents SDL game controllers and the keyboard as pads on numbered ports. After Init, GetChanges
 * does the moving: it updates SDL, frees the ports of pads that are gone, seats new ones and
 * reports both as bit masks. Open turns an occupied port into a handle made of the port and its
 * generation, and the calls that take a handle resolve it through PortOf, which rejects it once
 * the port is closed, emptied or given to another pad. GetState does not update SDL itself, so
 * GetChanges has to be called regularly for fresh controller input.
 */
#include "platform/devices/SdlPadCalls.h"

#include "platform/settings/PlatformSettings.h"

#include <SDL.h>

#include <cstdio>

namespace platform {

namespace {

constexpr std::uint32_t kRumbleMilliseconds = 250;

std::uint8_t Pressed(SDL_GameController* controller, SDL_GameControllerButton button)
{
    return SDL_GameControllerGetButton(controller, button) != 0 ? 255 : 0;
}

std::uint8_t Trigger(SDL_GameController* controller, SDL_GameControllerAxis axis)
{
    // Scales 0 to 32767 down to 0 to 255, rounding down: 16384 gives 127 and 32767 gives 255.
    // Values below zero count as released.
    const int value = SDL_GameControllerGetAxis(controller, axis);
    return static_cast<std::uint8_t>(value <= 0 ? 0 : value * 255 / 32767);
}

} // namespace

// Any number but 2 counts as 1, so the count is never 0 here and Init does not read the setting.
SdlPadCalls::SdlPadCalls(std::uint32_t keyboardPads) : m_keyboardPads(keyboardPads == 2 ? 2 : 1) {}

static std::uint32_t KeyboardPadsSetting(std::uint32_t unset)
{
    const std::string value = PlatformSettings::Instance().Get("keyboard-pads", "");
    // Only the exact texts "1" and "2" count; anything else leaves the choice to the caller's
    // value.
    return value == "2" ? 2 : value == "1" ? 1 : unset;
}

SdlPadCalls::~SdlPadCalls()
{
    Shutdown();
}

bool SdlPadCalls::Init()
{
    // A second start would be counted by SDL, while Shutdown gives back only one.
    if (m_started) {
        return true;
    }
    // Pads are read while the window is in the background too.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "no pads: SDL could not start its game controllers: %s\n", SDL_GetError());
        return false;
    }
    // The state is polled: nothing of the pads needs to wait in the queue.
    for (Uint32 type = SDL_JOYAXISMOTION; type <= SDL_CONTROLLERSENSORUPDATE; ++type) {
        SDL_EventState(type, SDL_IGNORE);
    }
    // Zero means undecided. It is replaced here once, so an Init after a Shutdown keeps the
    // earlier choice.
    if (m_keyboardPads == 0) {
        m_keyboardPads = KeyboardPadsSetting(kFollowShare);
    }
    // Must be set before SetSplit, which starts the second keyboard pad only when m_started is
    // true. With kFollowShare, m_split may already hold a request that ShareKeyboard stored before
    // Init.
    m_started = true;
    m_keyboards[0].Start();
    SetSplit(m_keyboardPads == 2 || (m_keyboardPads == kFollowShare && m_split));
    return true;
}

void SdlPadCalls::SetSplit(bool split)
{
    m_split = split;
    // Split, the first pad is the right half only; the second follows the
    // keys from the split on (a key held or pressed before it is none of
    // its own).
    m_keyboards[0].SetLayout(split ? KeyboardLayout::RightHalf : KeyboardLayout::Whole);
    if (split && m_started) {
        m_keyboards[1].Start(&m_keyboards[0]);
    } else {
        m_keyboards[1].Stop();
    }
}

// Before Init an undecided count lets the request through, and SetSplit then merely records it for
// Init. A request that changes nothing is dropped, so the second pad is not started afresh while
// its keys are in use.
void SdlPadCalls::ShareKeyboard(bool shared)
{
    // A number of keyboard pads given for good stays.
    if ((m_keyboardPads == kFollowShare || (!m_started && m_keyboardPads == 0)) && shared != m_split) {
        SetSplit(shared);
    }
}

void SdlPadCalls::Release(Port& port)
{
    if (port.controller != nullptr) {
        SDL_GameControllerClose(port.controller);
    }
    // The generation outlives the reset. If it began again at zero, a handle from an earlier pad
    // could match a later one on the same port.
    const std::uint32_t generation = port.generation;
    port = Port();
    port.generation = generation;
}

void SdlPadCalls::Shutdown()
{
    if (!m_started) {
        return;
    }
    // Controllers are closed while their subsystem still runs. The m_started check above also
    // makes the destructor's call do nothing after an explicit Shutdown.
    for (Port& port : m_ports) {
        Release(port);
    }
    for (KeyboardPad& keyboard : m_keyboards) {
        keyboard.Stop();
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    m_started = false;
}

// Reports the ports as the last GetChanges left them, without asking SDL.
std::uint32_t SdlPadCalls::GetAttached()
{
    std::uint32_t mask = 0;
    for (std::uint32_t i = 0; i < kPadPorts; ++i) {
        mask |= Occupied(m_ports[i]) ? 1u << i : 0;
    }
    return mask;
}

void SdlPadCalls::GetChanges(std::uint32_t& inserted, std::uint32_t& removed)
{
    inserted = 0;
    removed = 0;
    if (!m_started) {
        return;
    }
    // Detection and the states of every open controller.
    SDL_GameControllerUpdate();
    // Removals come first, so a freed port can be filled in the same call. If the controller on
    // port 0 is gone and a new one takes its place, bit 0 is set in both masks.
    for (std::uint32_t i = 0; i < kPadPorts; ++i) {
        Port& port = m_ports[i];
        if (port.controller != nullptr && !SDL_GameControllerGetAttached(port.controller)) {
            Release(port);
            removed |= 1u << i;
        }
    }
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        if (!SDL_IsGameController(index)) {
            continue;
        }
        // The index shifts as controllers come and go, while the instance id stays with a
        // controller as long as it is attached, so ports are matched by the id.
        const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
        bool known = false;
        int free = -1;
        for (std::uint32_t i = 0; i < kPadPorts; ++i) {
            known = known || (m_ports[i].controller != nullptr && m_ports[i].instance == instance);
            if (free < 0 && !Occupied(m_ports[i])) {
                free = static_cast<int>(i);
            }
        }
        // With every port taken the controller is passed over, but nothing is recorded against it:
        // a later call seats it once a port is free. The same goes for one that fails to open
        // below.
        if (known || free < 0) {
            continue;
        }
        SDL_GameController* controller = SDL_GameControllerOpen(index);
        if (controller == nullptr) {
            continue;
        }
        Port& port = m_ports[free];
        port.controller = controller;
        port.instance = instance;
        port.wheel = SDL_JoystickGetDeviceType(index) == SDL_JOYSTICK_TYPE_WHEEL;
        const SDL_GameControllerType type = SDL_GameControllerTypeForIndex(index);
        port.adapter = type == SDL_CONTROLLER_TYPE_PS3 || type == SDL_CONTROLLER_TYPE_PS4 || type == SDL_CONTROLLER_TYPE_PS5;
        // Makes handles given out for the port's previous pad stale.
        ++port.generation;
        inserted |= 1u << free;
    }
    // Controllers have already been seated, so they get the lowest free ports before a newly
    // focused keyboard, and its first pad goes before its second. Both calls add to the same
    // masks.
    FollowKeyboard(0, inserted, removed);
    FollowKeyboard(1, inserted, removed);
}

void SdlPadCalls::FollowKeyboard(std::uint32_t pad, std::uint32_t& inserted, std::uint32_t& removed)
{
    int at = -1;
    int free = -1;
    for (std::uint32_t i = 0; i < kPadPorts; ++i) {
        // Ports store the pad's index plus one, since 0 means no keyboard. The pass finds the port
        // this pad holds and the lowest free one, each -1 if there is none.
        at = m_ports[i].keyboard == pad + 1 ? static_cast<int>(i) : at;
        free = free < 0 && !Occupied(m_ports[i]) ? static_cast<int>(i) : free;
    }
    // The second pad is there only while the keyboard is split.
    const bool focus = m_keyboards[pad].HasFocus() && (pad == 0 || m_split);
    // Acts only on a change. A focused pad that finds no free port is tried again at the next
    // call, and ending the split releases the second pad just as losing focus does.
    if (focus && at < 0 && free >= 0) {
        Port& port = m_ports[free];
        port.keyboard = pad + 1;
        ++port.generation;
        inserted |= 1u << free;
    } else if (!focus && at >= 0) {
        Release(m_ports[at]);
        removed |= 1u << at;
    }
}

int SdlPadCalls::PortOf(PadHandle handle) const
{
    if (handle == 0) {
        return -1;
    }
    // Undoes the packing in Open. Port 1 at generation 5 has the handle 5 * 256 + 1 + 1 = 1282;
    // less one, the low eight bits give port 1 and the rest generation 5.
    const std::uint32_t port = (handle - 1) & 0xFF;
    if (port >= kPadPorts) {
        return -1;
    }
    const Port& p = m_ports[port];
    return Occupied(p) && p.open && (p.generation & 0xFFFFFF) == (handle - 1) >> 8
               ? static_cast<int>(port)
               : -1;
}

PadHandle SdlPadCalls::Open(std::uint32_t port)
{
    if (port >= kPadPorts || !Occupied(m_ports[port])) {
        return 0;
    }
    m_ports[port].open = true;
    // The added one keeps 0 free to mean no pad. Opening an open port again gives the same handle,
    // so a single Close ends both.
    return ((m_ports[port].generation & 0xFFFFFF) << 8 | port) + 1;
}

void SdlPadCalls::Close(PadHandle handle)
{
    const int port = PortOf(handle);
    if (port >= 0) {
        if (m_ports[port].controller != nullptr) {
            // Stops the motors at once instead of letting the last request run out. The controller
            // stays open in SDL and keeps its port; only Release lets go of it.
            SDL_GameControllerRumble(m_ports[port].controller, 0, 0, 0);
        }
        m_ports[port].open = false;
    }
}

bool SdlPadCalls::GetCapabilities(PadHandle handle, PadCapabilities& capabilities)
{
    const int port = PortOf(handle);
    if (port < 0) {
        return false;
    }
    // A keyboard pad never has wheel or adapter set, so it reports as a gamepad of the console
    // family.
    capabilities.sub_type = m_ports[port].wheel ? kPadSubTypeWheel : kPadSubTypeGamepad;
    capabilities.family = m_ports[port].adapter ? kPadFamilyAdapter : kPadFamilyConsole;
    return true;
}

std::string SdlPadCalls::GetButtonLabel(PromptButton button)
{
    std::string keys;
    for (const Port& port : m_ports) {
        if (port.controller != nullptr) {
            // A real pad is in play: its buttons are the ones named.
            return PadButtonName(button);
        }
        if (port.keyboard != 0) {
            // Reached only while no controller has been found. Two keyboard pads give both key
            // names in port order with " / " between them, but a controller on a later port still
            // discards them.
            keys += (keys.empty() ? "" : " / ");
            keys += KeyboardPad::KeyName(m_keyboards[port.keyboard - 1].GetLayout(), button);
        }
    }
    return keys.empty() ? std::string(PadButtonName(button)) : keys;
}

std::string SdlPadCalls::GetPortButtonLabel(PromptButton button, std::uint32_t port)
{
    // A port that is out of range or empty gets the general label instead of an empty one.
    if (port >= kPadPorts || !Occupied(m_ports[port])) {
        return GetButtonLabel(button);
    }
    if (m_ports[port].keyboard != 0) {
        return KeyboardPad::KeyName(m_keyboards[m_ports[port].keyboard - 1].GetLayout(), button);
    }
    return PadButtonName(button);
}

bool SdlPadCalls::GetState(PadHandle handle, PadState& state)
{
    const int port = PortOf(handle);
    if (port < 0) {
        return false;
    }
    if (m_ports[port].keyboard != 0) {
        state = m_keyboards[m_ports[port].keyboard - 1].GetState();
        // The port's own counter replaces whatever the keyboard put there. It rises with each
        // successful read, whether or not any input changed.
        state.packet = ++m_ports[port].packet;
        return true;
    }
    // Not null here: PortOf accepts only occupied ports, and the keyboard case has returned.
    SDL_GameController* c = m_ports[port].controller;
    PadState s;
    s.packet = ++m_ports[port].packet;
    const struct {
        SDL_GameControllerButton button;
        std::uint16_t mask;
    } digital[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadDpadUp},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadDpadLeft},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadDpadRight},
        {SDL_CONTROLLER_BUTTON_START, kPadStart},          {SDL_CONTROLLER_BUTTON_BACK, kPadBack},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPadLeftThumb},  {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPadRightThumb},
    };
    for (const auto& d : digital) {
        s.buttons = static_cast<std::uint16_t>(s.buttons | (SDL_GameControllerGetButton(c, d.button) ? d.mask : 0));
    }
    s.analog[kPadA] = Pressed(c, SDL_CONTROLLER_BUTTON_A);
    s.analog[kPadB] = Pressed(c, SDL_CONTROLLER_BUTTON_B);
    s.analog[kPadX] = Pressed(c, SDL_CONTROLLER_BUTTON_X);
    s.analog[kPadY] = Pressed(c, SDL_CONTROLLER_BUTTON_Y);
    s.analog[kPadBlack] = Pressed(c, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    s.analog[kPadWhite] = Pressed(c, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    s.analog[kPadLeftTrigger] = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    s.analog[kPadRightTrigger] = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    // SDL's y grows downward: mirrored, so that -32768 and 32767 swap.
    s.sticks[kPadLeftX] = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    // Plain negation would turn -32768 into 32768, which does not fit in 16 bits; -1 - (-32768) is
    // 32767. A centred stick therefore reads -1 on this axis.
    s.sticks[kPadLeftY] = static_cast<std::int16_t>(-1 - SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    s.sticks[kPadRightX] = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    s.sticks[kPadRightY] = static_cast<std::int16_t>(-1 - SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    state = s;
    return true;
}

bool SdlPadCalls::SendRumble(PadHandle handle, PadRumble& request)
{
    const int port = PortOf(handle);
    if (port < 0) {
        return false;
    }
    // SDL sends at once: the request is never left pending. The left motor
    // is the heavy, low-frequency one.
    request.status = 0;
    // A keyboard has no motors, so the request counts as done.
    if (m_ports[port].keyboard != 0) {
        return true;
    }
    // False when SDL cannot rumble this controller; the status has been set to 0 all the same.
    return SDL_GameControllerRumble(m_ports[port].controller, request.left, request.right, kRumbleMilliseconds) == 0;
}

} // namespace platform
