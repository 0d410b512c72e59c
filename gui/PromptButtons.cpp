#include "gui/PromptButtons.h"

#include <string>

FcString PromptButtonLabel(platform::PromptButton button)
{
    return FcString(platform::GetPadCalls().GetButtonLabel(button).c_str());
}

FcString WithPromptButtons(const FcString& text)
{
    using platform::PromptButton;
    const PromptButton buttons[] = {PromptButton::A,     PromptButton::B,    PromptButton::X,
                                    PromptButton::Y,     PromptButton::Start, PromptButton::Back};
    const std::string in = text.GetChars();
    std::string out;
    size_t at = 0;
    while (at < in.size()) {
        // One word: a run of letters.
        size_t end = at;
        while (end < in.size() && ((in[end] >= 'A' && in[end] <= 'Z') || (in[end] >= 'a' && in[end] <= 'z'))) {
            ++end;
        }
        if (end == at) {
            out += in[at++];
            continue;
        }
        const std::string word = in.substr(at, end - at);
        std::string shown = word;
        for (const PromptButton button : buttons) {
            if (word == platform::PadButtonName(button)) {
                shown = platform::GetPadCalls().GetButtonLabel(button);
                break;
            }
        }
        out += shown;
        at = end;
    }
    return FcString(out.c_str());
}
