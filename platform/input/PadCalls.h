#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The console's controller library as the engine's input device uses it:
// four ports, pads plugged in and pulled out at any time, each pad's state
// read by polling, rumble requests sent to its two motors.
//
// Backends: SdlPadCalls (real pads through SDL2's game-controller
// interface), ScriptedPadCalls (a table of insertions, removals and pad
// states, for tests and demos). The setting "pads" chooses one for the
// program: "sdl" (the default in programs that link the real pads),
// "scripted" (the table in the file that "pad-script" names) or "none". A
// test puts its own in force with SetPadCalls.

constexpr std::uint32_t kPadPorts = 4;
// The capability sub-type of a wheel; pads have others.
constexpr std::uint8_t kPadSubTypeGamepad = 0x01;
constexpr std::uint8_t kPadSubTypeWheel = 0x10;
// Who made a pad: the console's maker, or the other maker (a pad of its own
// family on an adapter, with its own names for the buttons).
constexpr std::uint8_t kPadFamilyConsole = 0;
constexpr std::uint8_t kPadFamilyAdapter = 1;
// The status of a rumble request that is still being sent.
constexpr std::uint32_t kPadRumblePending = 997;

// Digital buttons of PadState::buttons.
constexpr std::uint16_t kPadDpadUp = 0x01;
constexpr std::uint16_t kPadDpadDown = 0x02;
constexpr std::uint16_t kPadDpadLeft = 0x04;
constexpr std::uint16_t kPadDpadRight = 0x08;
constexpr std::uint16_t kPadStart = 0x10;
constexpr std::uint16_t kPadBack = 0x20;
constexpr std::uint16_t kPadLeftThumb = 0x40;
constexpr std::uint16_t kPadRightThumb = 0x80;

// Analog buttons, in PadState::analog order.
enum PadAnalog : std::uint32_t { kPadA, kPadB, kPadX, kPadY, kPadBlack, kPadWhite, kPadLeftTrigger, kPadRightTrigger };
// Sticks, in PadState::sticks order; y is positive up.
enum PadStick : std::uint32_t { kPadLeftX, kPadLeftY, kPadRightX, kPadRightY };

struct PadState {
    std::uint32_t packet = 0; // changes whenever the state does
    std::uint16_t buttons = 0;
    std::uint8_t analog[8] = {};
    std::int16_t sticks[4] = {};
};

struct PadCapabilities {
    std::uint8_t sub_type = kPadSubTypeGamepad;
    std::uint8_t family = kPadFamilyConsole;
};

// A request for both motors: 0 (still) to 65535 (full). The backend sets
// status to kPadRumblePending while it is being sent, then to 0.
struct PadRumble {
    std::uint32_t status = 0;
    std::uint16_t left = 0;
    std::uint16_t right = 0;
};

// An open pad; 0 is none.
using PadHandle = std::uint32_t;

// The buttons that prompts name (the triggers only as icons, "{l}" and "{r}").
enum class PromptButton { A, B, X, Y, Start, Back, LeftTrigger, RightTrigger };

class PadCalls {
public:
    virtual ~PadCalls();

    // Starts the library; false when it cannot (the pads then stay away).
    virtual bool Init() = 0;
    // Stops the library; open pads are closed.
    virtual void Shutdown() = 0;
    // The ports that hold a pad, one bit each.
    virtual std::uint32_t GetAttached() = 0;
    // The ports whose pads were plugged in and pulled out since the last call.
    virtual void GetChanges(std::uint32_t& inserted, std::uint32_t& removed) = 0;
    // Opens the pad of a port; 0 when there is none.
    virtual PadHandle Open(std::uint32_t port) = 0;
    virtual void Close(PadHandle handle) = 0;
    virtual bool GetCapabilities(PadHandle handle, PadCapabilities& capabilities) = 0;
    virtual bool GetState(PadHandle handle, PadState& state) = 0;
    // The request must live until its status is no longer pending.
    virtual bool SendRumble(PadHandle handle, PadRumble& request) = 0;
    // What a prompt calls the button: the key bound to it when the pads
    // plugged in are the keyboard's ("Enter"; "Enter / Space" for its two
    // halves), else the pad's own name ("A", "START").
    virtual std::string GetButtonLabel(PromptButton button);
    // What a prompt for the pad of one port calls the button: the key of
    // the keyboard pad there, else as GetButtonLabel has it.
    virtual std::string GetPortButtonLabel(PromptButton button, std::uint32_t port);
    // Whether players may share the keyboard: shared, it is two pads, its
    // right and left halves (where the keyboard is a pad at all and its
    // number of pads was not set for good).
    virtual void ShareKeyboard(bool shared);
    // Whether a pad can ever be there to answer a question: false only for
    // pads that never come (no backend, or a script that plugs none in),
    // so a start-up that would wait on a player can say why it cannot.
    virtual bool MayHaveInput();
};

// The pad's own name of a button ("A", "B", "X", "Y", "START", "BACK", "L", "R").
const char* PadButtonName(PromptButton button);

// The calls in force: those SetPadCalls put in place, else the backend that
// the setting "pads" names (made on first use, kept for the program).
PadCalls& GetPadCalls();
// The caller keeps ownership; null brings back the setting's backend.
void SetPadCalls(PadCalls* calls);

// The backend of a name ("sdl", "scripted", "none"); null, with why, for an
// unknown name or a script that cannot be read.
std::unique_ptr<PadCalls> CreatePadCalls(const std::string& backend, std::string& error);

// Registers "pads" and "pad-script" so programs accept them.
void RegisterInputSettings();

} // namespace platform
