#include "gui/PromptButtons.h"

#include <string>

namespace {

using platform::PromptButton;

// The buttons a prompt's words name; its icons name the triggers too ("{l}",
// "{r}"), whose one-letter names would catch ordinary words.
constexpr PromptButton kButtons[] = {PromptButton::A, PromptButton::B,     PromptButton::X,
                                     PromptButton::Y, PromptButton::Start, PromptButton::Back};
constexpr PromptButton kIconButtons[] = {PromptButton::A,    PromptButton::B,           PromptButton::X,
                                         PromptButton::Y,    PromptButton::Start,       PromptButton::Back,
                                         PromptButton::LeftTrigger, PromptButton::RightTrigger};

// The port whose pad names the buttons; any for every pad in play.
constexpr u32 kAnyPort = 0xFFFFFFFFu;

std::string Label(PromptButton button, u32 port)
{
    platform::PadCalls& calls = platform::GetPadCalls();
    return port == kAnyPort ? calls.GetButtonLabel(button) : calls.GetPortButtonLabel(button, port);
}

std::string Lower(std::string text)
{
    for (char& c : text) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return text;
}

// Whether the port's buttons are keys: the keyboard's a is never called
// "A". Its X and Y keys are, so their label alone cannot tell.
bool NamesKeys(u32 port)
{
    return Label(PromptButton::A, port) != platform::PadButtonName(PromptButton::A);
}

bool IsLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The text with its button words (when words is set) and icons named for
// the port's pad. Characters are 16-bit; the 8-bit callers widen theirs.
std::u16string Named(const std::u16string& in, bool words, u32 port)
{
    std::u16string out;
    const bool keys = NamesKeys(port);
    std::size_t at = 0;
    while (at < in.size()) {
        if (in[at] == u'{') {
            // "{{" is a brace of the text, not an icon.
            if (at + 1 < in.size() && in[at + 1] == u'{') {
                out += u"{{";
                at += 2;
                continue;
            }
            const std::size_t close = in.find(u'}', at);
            if (close != std::u16string::npos) {
                std::string name;
                for (std::size_t i = at + 1; i < close && name.size() < 8; ++i) {
                    name += in[i] < 128 ? static_cast<char>(in[i]) : '?';
                }
                name = Lower(name);
                bool named = false;
                for (const PromptButton button : kIconButtons) {
                    if (name != Lower(platform::PadButtonName(button))) {
                        continue;
                    }
                    // A pad's own button keeps its icon.
                    if (keys) {
                        const std::string label = Label(button, port);
                        out.append(label.begin(), label.end());
                        named = true;
                    }
                    break;
                }
                if (named) {
                    at = close + 1;
                    continue;
                }
            }
            out += in[at++];
            continue;
        }
        // One word: a run of letters.
        std::size_t end = at;
        while (end < in.size() && IsLetter(in[end])) {
            ++end;
        }
        if (end == at) {
            out += in[at++];
            continue;
        }
        const std::u16string word = in.substr(at, end - at);
        std::u16string shown = word;
        if (words) {
            for (const PromptButton button : kButtons) {
                const std::string name = platform::PadButtonName(button);
                if (word == std::u16string(name.begin(), name.end())) {
                    const std::string label = Label(button, port);
                    shown.assign(label.begin(), label.end());
                    break;
                }
            }
        }
        out += shown;
        at = end;
    }
    return out;
}

std::u16string Wide(const FcString& text)
{
    std::u16string out;
    for (const char* c = text.GetChars(); c != nullptr && *c != 0; ++c) {
        out += static_cast<char16_t>(static_cast<unsigned char>(*c));
    }
    return out;
}

FcString Narrow(const std::u16string& text)
{
    std::string out;
    for (const char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
    }
    return FcString(out.c_str());
}

} // namespace

FcString PromptButtonLabel(PromptButton button)
{
    return FcString(platform::GetPadCalls().GetButtonLabel(button).c_str());
}

FcString WithPromptButtons(const FcString& text)
{
    return Narrow(Named(Wide(text), true, kAnyPort));
}

FcString WithPortPromptButtons(const FcString& text, u32 port)
{
    return Narrow(Named(Wide(text), true, port));
}

FcString WithPromptButtonIcons(const FcString& text)
{
    return Narrow(Named(Wide(text), false, kAnyPort));
}

FcUnicodeString WithPromptButtonIcons(const FcUnicodeString& text)
{
    std::u16string in;
    for (const u16* c = text.GetChars(); c != nullptr && *c != 0; ++c) {
        in += static_cast<char16_t>(*c);
    }
    const std::u16string out = Named(in, false, kAnyPort);
    return FcUnicodeString(out.c_str());
}
