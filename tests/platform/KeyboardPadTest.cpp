// The keyboard as a pad of the SDL backend: key and focus events pushed onto
// SDL's queue (dummy video driver, hidden window) plug it in on a free port
// while the window has focus, arrive as the pad's buttons, triggers and
// sticks, and pull it out again when the focus goes.
#include "platform/devices/KeyboardPad.h"
#include "platform/devices/SdlPadCalls.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace {

// SDL's video on the dummy driver with one hidden window, for the test's
// lifetime; events pushed are dropped from the queue afterwards.
class KeyboardPadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        m_window = SDL_CreateWindow("keys", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_window, nullptr) << SDL_GetError();
    }
    void TearDown() override
    {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (m_window != nullptr) {
            SDL_DestroyWindow(m_window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    void Key(SDL_Scancode key, bool down)
    {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(m_window);
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = key;
        event.key.keysym.sym = SDL_GetKeyFromScancode(key);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    void Focus(bool gained)
    {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(m_window);
        event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    SDL_Window* m_window = nullptr;
};

} // namespace

TEST_F(KeyboardPadTest, KeysArriveAsThePadsControls)
{
    const struct {
        SDL_Scancode key;
        std::uint16_t buttons;
        int analog; // -1: none
        int stick;  // -1: none
        int value;
    } cases[] = {
        {SDL_SCANCODE_RETURN, 0, platform::kPadA, -1, 0},
        {SDL_SCANCODE_BACKSPACE, 0, platform::kPadB, -1, 0},
        {SDL_SCANCODE_SPACE, 0, platform::kPadRightTrigger, -1, 0},
        {SDL_SCANCODE_LSHIFT, 0, platform::kPadLeftTrigger, -1, 0},
        {SDL_SCANCODE_C, 0, platform::kPadBlack, -1, 0},
        {SDL_SCANCODE_ESCAPE, platform::kPadStart, -1, -1, 0},
        {SDL_SCANCODE_TAB, platform::kPadBack, -1, -1, 0},
        {SDL_SCANCODE_W, platform::kPadDpadUp, -1, -1, 0},
        {SDL_SCANCODE_D, platform::kPadDpadRight, -1, -1, 0},
        {SDL_SCANCODE_LEFT, 0, -1, platform::kPadLeftX, -32767},
        {SDL_SCANCODE_UP, 0, -1, platform::kPadLeftY, 32767},
        {SDL_SCANCODE_K, 0, -1, platform::kPadRightY, -32767},
    };
    platform::SdlPadCalls pads;
    ASSERT_TRUE(pads.Init());
    std::uint32_t inserted = 0;
    std::uint32_t removed = 0;
    pads.GetChanges(inserted, removed);
    const std::uint32_t before = pads.GetAttached();

    // Without focus the keyboard is no pad.
    Key(SDL_SCANCODE_RETURN, true);
    pads.GetChanges(inserted, removed);
    EXPECT_EQ(inserted, 0u);
    Key(SDL_SCANCODE_RETURN, false);

    Focus(true);
    pads.GetChanges(inserted, removed);
    ASSERT_EQ(std::popcount(inserted), 1);
    EXPECT_EQ(inserted & before, 0u);
    const std::uint32_t port = static_cast<std::uint32_t>(std::countr_zero(inserted));
    const platform::PadHandle handle = pads.Open(port);
    ASSERT_NE(handle, 0u);
    platform::PadCapabilities capabilities;
    ASSERT_TRUE(pads.GetCapabilities(handle, capabilities));
    EXPECT_EQ(capabilities.sub_type, platform::kPadSubTypeGamepad);
    EXPECT_EQ(capabilities.family, platform::kPadFamilyConsole);

    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        Key(c.key, true);
        platform::PadState state;
        ASSERT_TRUE(pads.GetState(handle, state));
        EXPECT_EQ(state.buttons, c.buttons);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(state.analog[i], i == c.analog ? 255 : 0) << i;
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(state.sticks[i], i == c.stick ? c.value : 0) << i;
        }
        Key(c.key, false);
        ASSERT_TRUE(pads.GetState(handle, state));
        EXPECT_EQ(state.buttons, 0);
        EXPECT_EQ(state.analog[platform::kPadA], 0);
    }

    // Opposite arrows cancel; keys held when the focus goes are let go.
    Key(SDL_SCANCODE_LEFT, true);
    Key(SDL_SCANCODE_RIGHT, true);
    platform::PadState state;
    ASSERT_TRUE(pads.GetState(handle, state));
    EXPECT_EQ(state.sticks[platform::kPadLeftX], 0);
    Focus(false);
    pads.GetChanges(inserted, removed);
    EXPECT_EQ(removed, 1u << port);
    EXPECT_FALSE(pads.GetState(handle, state));
    Focus(true);
    pads.GetChanges(inserted, removed);
    EXPECT_EQ(inserted, 1u << port);
    const platform::PadHandle again = pads.Open(port);
    EXPECT_NE(again, handle);
    ASSERT_TRUE(pads.GetState(again, state));
    EXPECT_EQ(state.sticks[platform::kPadLeftX], 0);
    EXPECT_FALSE(pads.GetState(handle, state));
    pads.Shutdown();
}

TEST_F(KeyboardPadTest, StopsFollowingEventsWhenStopped)
{
    platform::KeyboardPad keyboard;
    keyboard.Start();
    Focus(true);
    Key(SDL_SCANCODE_X, true);
    EXPECT_TRUE(keyboard.HasFocus());
    EXPECT_EQ(keyboard.GetState().analog[platform::kPadX], 255);
    keyboard.Stop();
    EXPECT_FALSE(keyboard.HasFocus());
    Focus(true);
    Key(SDL_SCANCODE_X, true);
    EXPECT_FALSE(keyboard.HasFocus());
    EXPECT_EQ(keyboard.GetState().analog[platform::kPadX], 0);
}

TEST_F(KeyboardPadTest, SplitInHalvesTheKeyboardIsTwoPadsEachDeafToTheOthersKeys)
{
    const struct {
        SDL_Scancode key;
        int pad; // 0 the right half, 1 the left half
        std::uint16_t buttons;
        int analog; // -1: none
        int stick;  // -1: none
        int value;
    } cases[] = {
        {SDL_SCANCODE_LEFT, 0, 0, -1, platform::kPadLeftX, -32767},
        {SDL_SCANCODE_UP, 0, 0, -1, platform::kPadLeftY, 32767},
        {SDL_SCANCODE_RCTRL, 0, 0, platform::kPadRightTrigger, -1, 0},
        {SDL_SCANCODE_RSHIFT, 0, 0, platform::kPadLeftTrigger, -1, 0},
        {SDL_SCANCODE_RETURN, 0, 0, platform::kPadA, -1, 0},
        {SDL_SCANCODE_BACKSPACE, 0, 0, platform::kPadB, -1, 0},
        {SDL_SCANCODE_P, 0, 0, platform::kPadX, -1, 0},
        {SDL_SCANCODE_O, 0, 0, platform::kPadY, -1, 0},
        {SDL_SCANCODE_L, 0, 0, platform::kPadBlack, -1, 0},
        {SDL_SCANCODE_K, 0, 0, platform::kPadWhite, -1, 0},
        {SDL_SCANCODE_ESCAPE, 0, platform::kPadStart, -1, -1, 0},
        {SDL_SCANCODE_DELETE, 0, platform::kPadBack, -1, -1, 0},
        {SDL_SCANCODE_A, 1, 0, -1, platform::kPadLeftX, -32767},
        {SDL_SCANCODE_D, 1, 0, -1, platform::kPadLeftX, 32767},
        {SDL_SCANCODE_W, 1, 0, -1, platform::kPadLeftY, 32767},
        {SDL_SCANCODE_S, 1, 0, -1, platform::kPadLeftY, -32767},
        {SDL_SCANCODE_LSHIFT, 1, 0, platform::kPadRightTrigger, -1, 0},
        {SDL_SCANCODE_LCTRL, 1, 0, platform::kPadLeftTrigger, -1, 0},
        {SDL_SCANCODE_SPACE, 1, 0, platform::kPadA, -1, 0},
        {SDL_SCANCODE_Z, 1, 0, platform::kPadB, -1, 0},
        {SDL_SCANCODE_Q, 1, 0, platform::kPadX, -1, 0},
        {SDL_SCANCODE_E, 1, 0, platform::kPadY, -1, 0},
        {SDL_SCANCODE_R, 1, 0, platform::kPadBlack, -1, 0},
        {SDL_SCANCODE_F, 1, 0, platform::kPadWhite, -1, 0},
        {SDL_SCANCODE_TAB, 1, platform::kPadStart, -1, -1, 0},
        {SDL_SCANCODE_GRAVE, 1, platform::kPadBack, -1, -1, 0},
        // Keys of the whole keyboard's layout that neither half has.
        {SDL_SCANCODE_I, -1, 0, -1, -1, 0},
        {SDL_SCANCODE_C, -1, 0, -1, -1, 0},
    };
    platform::SdlPadCalls pads(2);
    ASSERT_TRUE(pads.Init());
    std::uint32_t inserted = 0;
    std::uint32_t removed = 0;
    pads.GetChanges(inserted, removed);
    const std::uint32_t before = pads.GetAttached();
    Focus(true);
    pads.GetChanges(inserted, removed);
    // Two pads, the right half on the lower port.
    ASSERT_EQ(std::popcount(inserted), 2);
    EXPECT_EQ(inserted & before, 0u);
    const std::uint32_t ports[2] = {static_cast<std::uint32_t>(std::countr_zero(inserted)),
                                    static_cast<std::uint32_t>(31 - std::countl_zero(inserted))};
    const platform::PadHandle handles[2] = {pads.Open(ports[0]), pads.Open(ports[1])};
    ASSERT_NE(handles[0], 0u);
    ASSERT_NE(handles[1], 0u);

    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        Key(c.key, true);
        for (int pad = 0; pad < 2; ++pad) {
            SCOPED_TRACE(pad);
            const bool mine = pad == c.pad;
            platform::PadState state;
            ASSERT_TRUE(pads.GetState(handles[pad], state));
            EXPECT_EQ(state.buttons, mine ? c.buttons : 0);
            for (int i = 0; i < 8; ++i) {
                EXPECT_EQ(state.analog[i], mine && i == c.analog ? 255 : 0) << i;
            }
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(state.sticks[i], mine && i == c.stick ? c.value : 0) << i;
            }
        }
        Key(c.key, false);
    }

    // Both players steer at once; both halves go with the focus.
    Key(SDL_SCANCODE_RIGHT, true);
    Key(SDL_SCANCODE_A, true);
    platform::PadState right;
    platform::PadState left;
    ASSERT_TRUE(pads.GetState(handles[0], right));
    ASSERT_TRUE(pads.GetState(handles[1], left));
    EXPECT_EQ(right.sticks[platform::kPadLeftX], 32767);
    EXPECT_EQ(left.sticks[platform::kPadLeftX], -32767);
    Focus(false);
    pads.GetChanges(inserted, removed);
    EXPECT_EQ(removed, (1u << ports[0]) | (1u << ports[1]));
    pads.Shutdown();
}

// Without a number of keyboard pads set, the keyboard is one pad (Space its
// throttle) until players may share it: then its halves are two pads, the
// right half in the whole keyboard's port, the left half plugged into the
// next, each prompt naming its own keys; unshared, the left half is pulled
// out and the whole keyboard is back. A number set for good stays.
TEST_F(KeyboardPadTest, SharedTheKeyboardSplitsIntoItsHalvesAndUnsharedIsWholeAgain)
{
    platform::SdlPadCalls pads;
    ASSERT_TRUE(pads.Init());
    std::uint32_t inserted = 0;
    std::uint32_t removed = 0;
    pads.GetChanges(inserted, removed);
    const std::uint32_t before = pads.GetAttached();
    Focus(true);
    pads.GetChanges(inserted, removed);
    ASSERT_EQ(std::popcount(inserted), 1);
    const std::uint32_t whole = static_cast<std::uint32_t>(std::countr_zero(inserted));
    const platform::PadHandle first = pads.Open(whole);
    EXPECT_EQ(pads.GetButtonLabel(platform::PromptButton::Start), "Escape");
    platform::PadState state;
    Key(SDL_SCANCODE_SPACE, true);
    ASSERT_TRUE(pads.GetState(first, state));
    EXPECT_EQ(state.analog[platform::kPadRightTrigger], 255);
    Key(SDL_SCANCODE_SPACE, false);
    ASSERT_TRUE(pads.GetState(first, state));

    pads.ShareKeyboard(true);
    pads.GetChanges(inserted, removed);
    EXPECT_EQ(removed, 0u);
    ASSERT_EQ(std::popcount(inserted), 1);
    EXPECT_EQ(inserted & (before | (1u << whole)), 0u);
    const std::uint32_t left = static_cast<std::uint32_t>(std::countr_zero(inserted));
    const platform::PadHandle second = pads.Open(left);
    ASSERT_NE(second, 0u);
    // The first pad keeps its port and handle, now the right half's.
    Key(SDL_SCANCODE_SPACE, true);
    Key(SDL_SCANCODE_RCTRL, true);
    ASSERT_TRUE(pads.GetState(first, state));
    EXPECT_EQ(state.analog[platform::kPadRightTrigger], 255);
    EXPECT_EQ(state.analog[platform::kPadA], 0);
    ASSERT_TRUE(pads.GetState(second, state));
    EXPECT_EQ(state.analog[platform::kPadA], 255);
    EXPECT_EQ(state.analog[platform::kPadRightTrigger], 0);
    Key(SDL_SCANCODE_SPACE, false);
    Key(SDL_SCANCODE_RCTRL, false);
    EXPECT_EQ(pads.GetPortButtonLabel(platform::PromptButton::Start, whole), "Escape");
    EXPECT_EQ(pads.GetPortButtonLabel(platform::PromptButton::Start, left), "Tab");
    EXPECT_EQ(pads.GetButtonLabel(platform::PromptButton::A), "Enter / Space");

    pads.ShareKeyboard(false);
    pads.GetChanges(inserted, removed);
    EXPECT_EQ(inserted, 0u);
    EXPECT_EQ(removed, 1u << left);
    EXPECT_FALSE(pads.GetState(second, state));
    ASSERT_TRUE(pads.GetState(first, state));
    Key(SDL_SCANCODE_SPACE, true);
    ASSERT_TRUE(pads.GetState(first, state));
    EXPECT_EQ(state.analog[platform::kPadRightTrigger], 255);
    Key(SDL_SCANCODE_SPACE, false);
    EXPECT_EQ(pads.GetButtonLabel(platform::PromptButton::A), "Enter");
    pads.Shutdown();

    // One pad for good: sharing changes nothing.
    platform::SdlPadCalls one(1);
    ASSERT_TRUE(one.Init());
    Focus(true);
    one.GetChanges(inserted, removed);
    EXPECT_EQ(std::popcount(inserted), 1);
    one.ShareKeyboard(true);
    one.GetChanges(inserted, removed);
    EXPECT_EQ(inserted, 0u);
    EXPECT_EQ(one.GetButtonLabel(platform::PromptButton::A), "Enter");
    one.Shutdown();
}

// Key events come between frames, the pad is read once a frame: a tap that
// begins and ends between two reads is one press, and a key let go and
// pressed again between two reads is a release then a press.
TEST_F(KeyboardPadTest, PressesAndReleasesBetweenReadsAreLatched)
{
    const struct {
        const char* name;
        std::vector<std::vector<bool>> eventsBeforeRead; // key events (down/up) before each read
        std::vector<int> reads;                          // the A button's value at each read
    } cases[] = {
        {"a tap between two reads", {{true, false}, {}}, {255, 0}},
        {"two taps between two reads", {{true, false, true, false}, {}}, {255, 0}},
        {"held, let go and pressed again", {{true}, {false, true}, {}, {false}}, {255, 0, 255, 0}},
        {"held across reads", {{true}, {}, {}, {false}, {}}, {255, 255, 255, 0, 0}},
        {"let go and pressed again twice", {{true}, {false, true, false, true}, {}, {false}}, {255, 0, 255, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::KeyboardPad keyboard;
        keyboard.Start();
        Focus(true);
        for (size_t read = 0; read < c.reads.size(); ++read) {
            for (const bool down : c.eventsBeforeRead[read]) {
                Key(SDL_SCANCODE_RETURN, down);
            }
            EXPECT_EQ(keyboard.GetState().analog[platform::kPadA], c.reads[read]) << "read " << read;
        }
        keyboard.Stop();
    }
}
