/*
 * Turns SDL key and focus events into pad states. While the pad is started, SDL calls Watch with
 * its events, and OnEvent records key changes in per-scancode flags; GetState later walks the
 * current layout's table, takes each listed key's value through ReadKey and builds the buttons,
 * analog values and sticks. Events may arrive on another thread than the reader's, so m_mutex
 * guards the flags, the layout and the focus. ReadKey and ForgetKeys do not lock and need it held
 * already.
 */
#include "platform/devices/KeyboardPad.h"

#include <SDL.h>

#include <iterator>

namespace platform {

namespace {

enum class Target { Button, Analog, StickPlus, StickMinus };

struct sKey {
    SDL_Scancode key;
    Target target;
    std::uint32_t index; // the button mask, the analog button or the stick
};

// A scancode may stand only once in a table: ReadKey uses up the latches, so a second entry would
// miss a short tap. Two keys may share a target, as Enter and keypad Enter do. Scancodes must stay
// below 512, because ReadKey does not check its index.
constexpr sKey kKeys[] = {
    {SDL_SCANCODE_LEFT, Target::StickMinus, kPadLeftX},
    {SDL_SCANCODE_RIGHT, Target::StickPlus, kPadLeftX},
    {SDL_SCANCODE_UP, Target::StickPlus, kPadLeftY},
    {SDL_SCANCODE_DOWN, Target::StickMinus, kPadLeftY},
    {SDL_SCANCODE_J, Target::StickMinus, kPadRightX},
    {SDL_SCANCODE_L, Target::StickPlus, kPadRightX},
    {SDL_SCANCODE_I, Target::StickPlus, kPadRightY},
    {SDL_SCANCODE_K, Target::StickMinus, kPadRightY},
    {SDL_SCANCODE_RETURN, Target::Analog, kPadA},
    {SDL_SCANCODE_KP_ENTER, Target::Analog, kPadA},
    {SDL_SCANCODE_BACKSPACE, Target::Analog, kPadB},
    {SDL_SCANCODE_X, Target::Analog, kPadX},
    {SDL_SCANCODE_Y, Target::Analog, kPadY},
    {SDL_SCANCODE_C, Target::Analog, kPadBlack},
    {SDL_SCANCODE_V, Target::Analog, kPadWhite},
    {SDL_SCANCODE_LSHIFT, Target::Analog, kPadLeftTrigger},
    {SDL_SCANCODE_SPACE, Target::Analog, kPadRightTrigger},
    {SDL_SCANCODE_ESCAPE, Target::Button, kPadStart},
    {SDL_SCANCODE_TAB, Target::Button, kPadBack},
    {SDL_SCANCODE_W, Target::Button, kPadDpadUp},
    {SDL_SCANCODE_A, Target::Button, kPadDpadLeft},
    {SDL_SCANCODE_S, Target::Button, kPadDpadDown},
    {SDL_SCANCODE_D, Target::Button, kPadDpadRight},
    {SDL_SCANCODE_Q, Target::Button, kPadLeftThumb},
    {SDL_SCANCODE_E, Target::Button, kPadRightThumb},
};

// Shares no key with the left half's table, so two pads following the same events do not both
// react to one press. Neither half has keys for the right stick, the d-pad or the stick clicks.
constexpr sKey kRightHalfKeys[] = {
    {SDL_SCANCODE_LEFT, Target::StickMinus, kPadLeftX},
    {SDL_SCANCODE_RIGHT, Target::StickPlus, kPadLeftX},
    {SDL_SCANCODE_UP, Target::StickPlus, kPadLeftY},
    {SDL_SCANCODE_DOWN, Target::StickMinus, kPadLeftY},
    {SDL_SCANCODE_RCTRL, Target::Analog, kPadRightTrigger},
    {SDL_SCANCODE_RSHIFT, Target::Analog, kPadLeftTrigger},
    {SDL_SCANCODE_RETURN, Target::Analog, kPadA},
    {SDL_SCANCODE_KP_ENTER, Target::Analog, kPadA},
    {SDL_SCANCODE_BACKSPACE, Target::Analog, kPadB},
    {SDL_SCANCODE_P, Target::Analog, kPadX},
    {SDL_SCANCODE_O, Target::Analog, kPadY},
    {SDL_SCANCODE_L, Target::Analog, kPadBlack},
    {SDL_SCANCODE_K, Target::Analog, kPadWhite},
    {SDL_SCANCODE_ESCAPE, Target::Button, kPadStart},
    {SDL_SCANCODE_DELETE, Target::Button, kPadBack},
};

constexpr sKey kLeftHalfKeys[] = {
    {SDL_SCANCODE_A, Target::StickMinus, kPadLeftX},
    {SDL_SCANCODE_D, Target::StickPlus, kPadLeftX},
    {SDL_SCANCODE_W, Target::StickPlus, kPadLeftY},
    {SDL_SCANCODE_S, Target::StickMinus, kPadLeftY},
    {SDL_SCANCODE_LSHIFT, Target::Analog, kPadRightTrigger},
    {SDL_SCANCODE_LCTRL, Target::Analog, kPadLeftTrigger},
    {SDL_SCANCODE_SPACE, Target::Analog, kPadA},
    {SDL_SCANCODE_Z, Target::Analog, kPadB},
    {SDL_SCANCODE_Q, Target::Analog, kPadX},
    {SDL_SCANCODE_E, Target::Analog, kPadY},
    {SDL_SCANCODE_R, Target::Analog, kPadBlack},
    {SDL_SCANCODE_F, Target::Analog, kPadWhite},
    {SDL_SCANCODE_TAB, Target::Button, kPadStart},
    {SDL_SCANCODE_GRAVE, Target::Button, kPadBack},
};

struct sKeyTable {
    const sKey* keys;
    std::size_t count;
};

sKeyTable KeysOf(KeyboardLayout layout)
{
    switch (layout) {
    case KeyboardLayout::RightHalf:
        return {kRightHalfKeys, std::size(kRightHalfKeys)};
    case KeyboardLayout::LeftHalf:
        return {kLeftHalfKeys, std::size(kLeftHalfKeys)};
    case KeyboardLayout::Whole:
        break;
    }
    return {kKeys, std::size(kKeys)};
}

constexpr int kStickFull = 32767;

} // namespace

// SDL keeps a bare pointer to this object for the watch, so the watch must go before the object
// does.
KeyboardPad::~KeyboardPad()
{
    Stop();
}

// The focus is found before m_mutex is taken, so this never holds both pads' mutexes at once. The
// flags are cleared before the watch is added; the other way round, a key event arriving in
// between would be wiped. A second call while started changes nothing.
void KeyboardPad::Start(const KeyboardPad* sameWindow)
{
    if (m_started) {
        return;
    }
    const bool focus = sameWindow != nullptr ? sameWindow->HasFocus()
                                             : SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetKeyboardFocus() != nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ForgetKeys();
        m_focus = focus;
    }
    SDL_AddEventWatch(&KeyboardPad::Watch, this);
    m_started = true;
}

// The watch is removed before the lock is taken: a callback under way may be waiting for m_mutex,
// and holding it while SDL waits for that callback could deadlock. Clearing afterwards means no
// later event can set the flags again.
void KeyboardPad::Stop()
{
    if (!m_started) {
        return;
    }
    SDL_DelEventWatch(&KeyboardPad::Watch, this);
    m_started = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    ForgetKeys();
    m_focus = false;
}

void KeyboardPad::ForgetKeys()
{
    m_down = {};
    m_pressed = {};
    m_released = {};
    m_reported = {};
}

int KeyboardPad::Watch(void* self, SDL_Event* event)
{
    if (event != nullptr) {
        static_cast<KeyboardPad*>(self)->OnEvent(*event);
    }
    // SDL ignores what an event watch returns; the event still goes to the queue.
    return 0;
}

void KeyboardPad::OnEvent(const SDL_Event& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        const int key = event.key.keysym.scancode;
        // A held key's repeats are not presses.
        if (key >= 0 && static_cast<std::size_t>(key) < m_down.size() && event.key.repeat == 0) {
            const std::size_t k = static_cast<std::size_t>(key);
            const bool down = event.type == SDL_KEYDOWN;
            m_down[k] = down;
            (down ? m_pressed : m_released)[k] = true;
        }
    } else if (event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            m_focus = true;
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // No key-up comes for keys let go elsewhere.
            m_focus = false;
            ForgetKeys();
        }
    }
}

// These names are kept by hand, so a change to a table needs the matching change here. Space, for
// one, is A on the left half but the right trigger on the whole keyboard.
const char* KeyboardPad::KeyName(KeyboardLayout layout, PromptButton button)
{
    // The keys of the tables above, as a keyboard's caps print them.
    const bool left = layout == KeyboardLayout::LeftHalf;
    const bool right = layout == KeyboardLayout::RightHalf;
    switch (button) {
    case PromptButton::A:
        return left ? "Space" : "Enter";
    case PromptButton::B:
        return left ? "Z" : "Backspace";
    case PromptButton::X:
        return left ? "Q" : right ? "P" : "X";
    case PromptButton::Y:
        return left ? "E" : right ? "O" : "Y";
    case PromptButton::Start:
        return left ? "Tab" : "Escape";
    case PromptButton::Back:
        return left ? "`" : right ? "Delete" : "Tab";
    case PromptButton::LeftTrigger:
        return left ? "Left Ctrl" : right ? "Right Shift" : "Left Shift";
    case PromptButton::RightTrigger:
        return left ? "Left Shift" : right ? "Right Ctrl" : "Space";
    }
    return "?";
}

KeyboardLayout KeyboardPad::GetLayout() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_layout;
}

void KeyboardPad::SetLayout(KeyboardLayout layout)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_layout = layout;
}

bool KeyboardPad::HasFocus() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_focus;
}

// A tap between reads leaves m_down false but m_pressed true, so this read says held and, with no
// new press, the next says up. A key reported held, then let go and pressed again, has both
// m_released and m_pressed set: this read says up and the next says held.
bool KeyboardPad::ReadKey(std::size_t key)
{
    bool value;
    if (m_reported[key] && m_released[key]) {
        // Read as held last time and let go since: up for this read, even
        // when pressed again (that press stays latched for the next read).
        value = false;
        m_released[key] = false;
    } else {
        value = m_down[key] || m_pressed[key];
        m_pressed[key] = false;
        m_released[key] = false;
    }
    m_reported[key] = value;
    return value;
}

PadState KeyboardPad::GetState()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    PadState state;
    int sticks[4] = {};
    // Chosen under the lock, so SetLayout cannot switch tables halfway through a read.
    const sKeyTable table = KeysOf(m_layout);
    for (std::size_t i = 0; i < table.count; ++i) {
        const sKey& k = table.keys[i];
        if (!ReadKey(static_cast<std::size_t>(k.key))) {
            continue;
        }
        switch (k.target) {
        case Target::Button:
            state.buttons = static_cast<std::uint16_t>(state.buttons | k.index);
            break;
        case Target::Analog:
            state.analog[k.index] = 255;
            break;
        case Target::StickPlus:
            // Opposite keys cancel: 32767 - 32767 is 0. An axis has at most one plus and one minus
            // key in a table, so the sum stays within 16 bits and the cast below loses nothing.
            sticks[k.index] += kStickFull;
            break;
        case Target::StickMinus:
            sticks[k.index] -= kStickFull;
            break;
        }
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        state.sticks[i] = static_cast<std::int16_t>(sticks[i]);
    }
    return state;
}

} // namespace platform
