// With the keyboard as the only pad, every prompt names its keys: the
// title's "press start", the intro's skip line, the pause and replay menus'
// hint line, a box's answers, the split-screen join prompt of each half;
// with a pad, the pad's own buttons and icons stay.
#include "client/menus/qsPopupMenu.h"
#include "client/session/IntroOverlays.h"
#include "gui/qcMessageWidget.h"
#include "gui/qcOverlayMenu.h"
#include "platform/devices/KeyboardPad.h"
#include "screens/frontend/qcStartScreen.h"
#include "server/race/qiClientConnection.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "tests/support/tsPadlessCalls.h"
#include "widgets/menus/qcPlayerMenuWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Pads with the labels of a keyboard shared by two players (the right half
// in port 0, the left half in port 1), or of real pads when keys is false.
class SharedKeyboardLabels final : public tsPadlessCalls {
public:
    explicit SharedKeyboardLabels(bool keys) : tsPadlessCalls(3), m_keys(keys) {}
    std::string GetButtonLabel(platform::PromptButton button) override
    {
        if (!m_keys) {
            return PadCalls::GetButtonLabel(button);
        }
        return std::string(platform::KeyboardPad::KeyName(platform::KeyboardLayout::RightHalf, button)) + " / " +
               platform::KeyboardPad::KeyName(platform::KeyboardLayout::LeftHalf, button);
    }
    std::string GetPortButtonLabel(platform::PromptButton button, std::uint32_t port) override
    {
        if (!m_keys || port > 1) {
            return PadCalls::GetPortButtonLabel(button, port);
        }
        return platform::KeyboardPad::KeyName(
            port == 0 ? platform::KeyboardLayout::RightHalf : platform::KeyboardLayout::LeftHalf, button);
    }

private:
    bool m_keys;
};

} // namespace

TEST(PromptKeys, EveryPromptNamesTheKeysWhileTheKeyboardIsThePad)
{
    FcLocalisedStringRegistry& registry = GetLocalisedStringRegistry();
    const auto texts = registry.map;
    registry.Set(FcString("gui_press_start"), FcString("Press START"));
    registry.Set(FcString("replay_grid_instructions"), FcString("Press A to skip the grid"));
    registry.Set(FcString("multi_start_join"), FcString("Press START to join"));
    registry.Set(FcString("gui_resume"), FcString("Resume"));
    registry.Set(FcString("gui_select"), FcString("Select"));

    const struct {
        bool keys;
        const char* title;
        const char* intro;
        const char* hint;
        const char* box;
        const char* join[3];
        const char16_t* extra;
    } cases[] = {
        {true,
         "Press Escape / Tab",
         "Press Enter / Space to skip the grid",
         "Backspace / Z Resume        Select Enter / Space",
         "Enter / Space Yes     Backspace / Z No",
         {"Press Escape to join", "Press Tab to join", "Press Escape / Tab to join"},
         u"O / E Sign out"},
        {false,
         "Press START",
         "Press A to skip the grid",
         "{b} Resume        Select {a}",
         "{a} Yes     {b} No",
         {"Press START to join", "Press START to join", "Press START to join"},
         u"{y} Sign out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys ? "keyboard" : "pads");
        SharedKeyboardLabels labels(c.keys);
        platform::SetPadCalls(&labels);
        EXPECT_STREQ(qcStartScreen::PromptText().GetChars(), c.title);
        EXPECT_STREQ(IntroInstructionsText(qiClientConnection::kStateIntro, 0).GetChars(), c.intro);
        // The pause menu's hint, as its menu draws it.
        std::unique_ptr<qcOverlayMenu> pause(NewPopupOverlayMenu(3));
        ASSERT_NE(pause, nullptr);
        pause->subtitle = PopupMenuHint("gui_resume", "gui_select");
        EXPECT_STREQ(pause->ShownSubtitle().GetChars(), c.hint);
        qcMessageWidget* box = qcMessageWidget::Create();
        ASSERT_NE(box, nullptr);
        box->ShowQuestion(FcString("title"), FcString("text"), FcString("Yes"), FcString("No"),
                          qcMessageWidget::kNoPicture, 0, 0, false);
        EXPECT_STREQ(box->PromptText().GetChars(), c.box);
        box->Destroy();
        for (u32 port = 0; port < 3; ++port) {
            EXPECT_STREQ(qcPlayerMenuWidget::JoinPromptText(port).GetChars(), c.join[port]) << port;
        }
        // A tape's middle hint with an icon (the main menu's sign-out).
        qcTapeMenuWidget tape;
        tape.hint_extra = "{y} Sign out";
        EXPECT_TRUE(tape.ShownExtraHint() == FcUnicodeString(c.extra));
        platform::SetPadCalls(nullptr);
    }
    registry.map = texts;
}
