#pragma once

#include "platform/input/PadCalls.h"

#include <array>
#include <cstdint>
#include <mutex>

union SDL_Event;

namespace platform {

// The keyboard as one more pad, so that a person without a pad can play.
// It follows the key events SDL sees (those of the window, and those pushed
// onto SDL's queue) through an event watch, so it needs no one to drain the
// queue for it; it counts as plugged in while the window has keyboard focus.
// Keys held when the focus goes are let go. Presses and releases are
// latched between reads: a tap shorter than a frame reads as held once,
// and a key let go and pressed again between two reads reads as let go
// once, so that no press is lost at any frame rate.
//
// Keys (SDL scancodes, so by place on the keyboard):
//   arrows          left stick (up is +y)     I J K L   right stick
//   Enter           a                         Backspace b
//   X               x                         Y         y
//   C               black                     V         white
//   Space           right trigger             Left Shift left trigger
//   Escape          start                     Tab       back
//   W A S D         d-pad up, left, down, right
//   Q               left stick click          E         right stick click
//
// Split in two halves, the keyboard is two pads, one for each of two
// players sharing it:
//   right half                                left half
//   arrows          left stick                W A S D       left stick
//   Right Ctrl      right trigger             Left Shift    right trigger
//   Right Shift     left trigger              Left Ctrl     left trigger
//   Enter           a                         Space         a
//   Backspace       b                         Z             b
//   P               x                         Q             x
//   O               y                         E             y
//   L               black                     R             black
//   K               white                     F             white
//   Escape          start                     Tab           start
//   Delete          back                      Grave (`)     back
enum class KeyboardLayout { Whole, RightHalf, LeftHalf };

class KeyboardPad {
public:
    explicit KeyboardPad(KeyboardLayout layout = KeyboardLayout::Whole) : m_layout(layout) {}
    ~KeyboardPad();
    KeyboardPad(const KeyboardPad&) = delete;
    KeyboardPad& operator=(const KeyboardPad&) = delete;

    // Starts following the key and focus events; the focus starts as SDL
    // has it (none without a video subsystem), or as the other pad that
    // follows the same window has it.
    void Start(const KeyboardPad* sameWindow = nullptr);
    void Stop();

    bool HasFocus() const;
    void SetLayout(KeyboardLayout layout);
    // The pad state of the keys held now and of those pressed since the
    // last read (packet left at 0); each read takes the latched presses.
    PadState GetState();

    // The name of the key a layout binds to a prompt's button ("Enter").
    static const char* KeyName(KeyboardLayout layout, PromptButton button);
    KeyboardLayout GetLayout() const;

    // What the event watch does with one event (tests may call it).
    void OnEvent(const SDL_Event& event);

private:
    static int Watch(void* self, SDL_Event* event);

    KeyboardLayout m_layout;
    mutable std::mutex m_mutex;
    // Each key: held now, pressed or let go since the last read, and what
    // the last read said.
    std::array<bool, 512> m_down = {};
    std::array<bool, 512> m_pressed = {};
    std::array<bool, 512> m_released = {};
    std::array<bool, 512> m_reported = {};
    // Takes one key's value for a read (the latches are cleared).
    bool ReadKey(std::size_t key);
    void ForgetKeys();
    bool m_focus = false;
    bool m_started = false;
};

} // namespace platform
