#pragma once

#include "platform/devices/KeyboardPad.h"
#include "platform/input/PadCalls.h"

struct _SDL_GameController;

namespace platform {

// Real pads through SDL2's game-controller interface. Each update asks SDL
// which controllers are attached (SDL's own detection, no events needed):
// a new one takes the lowest free port, one that is gone frees its port.
// Only the game-controller subsystem is started (SDL counts each start, so
// a window's video subsystem beside it is not disturbed), and no controller
// events are queued: the state is read when a pad is polled.
//
// Mapping: the d-pad, start, back and the stick clicks are the digital
// buttons; A, B, X, Y are analog buttons at 0 or 255, the right and left
// shoulders are black and white, the triggers 0 to 255; stick y grows
// upward. Rumble lasts until the next request (or a quarter second). A wheel
// (SDL's joystick type) is a wheel; the other maker's pads, as SDL names
// their type, are its family on the adapter.
//
// The keyboard (KeyboardPad) is one more pad: while the window has keyboard
// focus it takes the lowest free port, and it is pulled out when the focus
// goes. Shared (ShareKeyboard, or the setting "keyboard-pads" at 2) the
// keyboard is two pads, its right half and then its left half, each taking
// the lowest free port; the right half keeps the whole keyboard's port.
class SdlPadCalls final : public PadCalls {
public:
    SdlPadCalls() = default;
    // The number of keyboard pads, 1 or 2, for good; without it the
    // setting's, and without a setting one until the keyboard is shared.
    explicit SdlPadCalls(std::uint32_t keyboardPads);
    ~SdlPadCalls() override;
    SdlPadCalls(const SdlPadCalls&) = delete;
    SdlPadCalls& operator=(const SdlPadCalls&) = delete;

    bool Init() override;
    void Shutdown() override;
    std::uint32_t GetAttached() override;
    void GetChanges(std::uint32_t& inserted, std::uint32_t& removed) override;
    PadHandle Open(std::uint32_t port) override;
    void Close(PadHandle handle) override;
    bool GetCapabilities(PadHandle handle, PadCapabilities& capabilities) override;
    bool GetState(PadHandle handle, PadState& state) override;
    bool SendRumble(PadHandle handle, PadRumble& request) override;
    // The keys when only keyboard pads are plugged in.
    std::string GetButtonLabel(PromptButton button) override;
    std::string GetPortButtonLabel(PromptButton button, std::uint32_t port) override;
    void ShareKeyboard(bool shared) override;

private:
    struct Port {
        _SDL_GameController* controller = nullptr;
        std::int32_t instance = -1;
        std::uint32_t generation = 0;
        bool open = false;
        bool wheel = false;
        bool adapter = false;
        // The keyboard pad it holds: 0 none, else 1 + its index.
        std::uint32_t keyboard = 0;
        std::uint32_t packet = 0;
    };
    int PortOf(PadHandle handle) const;
    void Release(Port& port);
    static bool Occupied(const Port& port) { return port.controller != nullptr || port.keyboard != 0; }
    // Each keyboard pad's port follows the window's focus.
    void FollowKeyboard(std::uint32_t pad, std::uint32_t& inserted, std::uint32_t& removed);

    void SetSplit(bool split);

    Port m_ports[kPadPorts];
    bool m_started = false;
    // 1 or 2 for good; 0: the setting's, read at Init; kFollowShare: as
    // ShareKeyboard asks.
    static constexpr std::uint32_t kFollowShare = 3;
    std::uint32_t m_keyboardPads = 0;
    // Whether the keyboard is two pads now.
    bool m_split = false;
    KeyboardPad m_keyboards[2] = {KeyboardPad(KeyboardLayout::Whole), KeyboardPad(KeyboardLayout::LeftHalf)};
};

} // namespace platform
