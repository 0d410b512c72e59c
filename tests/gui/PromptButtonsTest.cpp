// Prompts name the buttons as the player sees them: the keys bound to them
// while the keyboard is the pad, else the pad's own names.
#include "gui/PromptButtons.h"
#include "platform/devices/KeyboardPad.h"
#include "tests/support/tsPadlessCalls.h"

#include <gtest/gtest.h>

namespace {

// Pad calls with no pads, whose buttons are the keys of a keyboard's layout
// (or the pad's names when keys is false).
class KeyLabels final : public tsPadlessCalls {
public:
    explicit KeyLabels(bool keys) : m_keys(keys) {}
    std::string GetButtonLabel(platform::PromptButton button) override
    {
        if (!m_keys) {
            return PadCalls::GetButtonLabel(button);
        }
        return platform::KeyboardPad::KeyName(platform::KeyboardLayout::Whole, button);
    }

private:
    bool m_keys;
};

} // namespace

TEST(PromptButtons, ButtonWordsReadAsTheKeysWhileTheKeyboardIsThePad)
{
    const struct {
        bool keys;
        const char* text;
        const char* shown;
    } cases[] = {
        {true, "Press A to continue", "Press Enter to continue"},
        {true, "Appuyez sur A pour continuer", "Appuyez sur Enter pour continuer"},
        {true, "press START to continue, BACK to leave", "press Escape to continue, Tab to leave"},
        {true, "B Resume        Select A", "Backspace Resume        Select Enter"},
        // Only whole words in capitals: "Ask", "a" and "AB" stay.
        {true, "Ask a friend: AB, Abc!", "Ask a friend: AB, Abc!"},
        {true, "Press \"A\" to continue, or \"B\" to go back",
         "Press \"Enter\" to continue, or \"Backspace\" to go back"},
        // Button icons become the keys; other markup and "{{" stay.
        {true, "{b} Back        Select {A}", "Backspace Back        Select Enter"},
        {true, "{start} {dpad-left} {{a}", "Escape {dpad-left} {{a}"},
        {false, "Press A to continue", "Press A to continue"},
        {false, "{b} Back        Select {a}", "{b} Back        Select {a}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        KeyLabels labels(c.keys);
        platform::SetPadCalls(&labels);
        EXPECT_STREQ(WithPromptButtons(FcString(c.text)).GetChars(), c.shown);
        EXPECT_STREQ(PromptButtonLabel(platform::PromptButton::B).GetChars(), c.keys ? "Backspace" : "B");
        platform::SetPadCalls(nullptr);
    }
}
