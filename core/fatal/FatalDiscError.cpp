/*
 * Turns the console language into a table index, the index into a message, wraps that message by
 * measured width, draws a single frame and ends the process. The wrapped lines are pointers into
 * the message rather than copies, so the text must outlive them. They go into a fixed array on the
 * stack, which bounds how many can be drawn.
 */
#include "core/fatal/FatalDiscError.h"

#include "platform/kernel/Language.h"

namespace {

// The order must match the indices that FatalMessageIndexForLanguage returns. The line feeds are
// forced breaks; a narrow surface adds more.
const char16_t* const kDiscMessages[kFatalMessageCount] = {
    u"There's a problem with the disc you're\nusing. It may be dirty or damaged.",
    u"Le disque utilisé présente une anomalie.\nIl est peut-être sale ou endommagé.",
    u"Bei der benutzten CD ist ein Problem\naufgetreten. Möglicherweise ist sie\nverschmutzt oder beschädigt.",
    u"Hay un problema con el disco que se\nestá usando. Puede estar sucio o\ndañado.",
    u"Il disco in uso ha qualche problema.\nPotrebbe essere sporco o danneggiato.",
    u"Der er et problem med den disk, du bruger.\nDen er muligvis snavset eller beskadiget.",
};

} // namespace

const char16_t* const kFatalCacheCopyMessage = u"Failed to copy important game blocks to the hard disk.";

const char16_t* GetFatalDiscMessage(u32 index)
{
    return index < kFatalMessageCount ? kDiscMessages[index] : nullptr;
}

u32 FatalMessageIndexForLanguage(u32 language)
{
    switch (language) {
    case platform::LanguageFrench:
        return 1;
    case platform::LanguageGerman:
        return 2;
    case platform::LanguageSpanish:
        return 3;
    case platform::LanguageItalian:
        return 4;
    default:
        return 0;
    }
}

void WrapFatalMessageLines(const platform::FatalFont& font, const char16_t* message, u32 width, FcFatalLine* lines,
                           u32& count, u32 maximum)
{
    // Set before the null check, so a null message gives no lines and DrawFatalDiscError presents
    // just the cleared surface.
    count = 0;
    if (!message || !lines)
        return;
    const char16_t* start = message;
    for (;;) {
        u32 length = 0;
        const char16_t* next = nullptr; // where the following line starts; null at the end
        for (;;) {
            const char16_t c = start[length];
            if (c == u'\0')
                break;
            if (c == u'\n') {
                // The line feed belongs to neither line. In "ab\n\ncd" the second pass starts on a
                // line feed, ends with length 0 and enters nothing, leaving "ab" and "cd".
                next = start + length + 1;
                break;
            }
            // A character that cannot fit even alone is taken anyway, so the
            // wrap always moves on.
            if (font.MeasureText(start, length + 1) < width || length == 0) {
                ++length;
                continue;
            }
            next = start + length;
            break;
        }
        if (length > 0) {
            if (count >= maximum)
                return;
            lines[count++] = FcFatalLine{start, length};
        }
        if (!next)
            return;
        start = next;
    }
}

void DrawFatalDiscError(platform::FatalSurface& surface, const char16_t* message)
{
    const platform::FatalFont& font = platform::GetFatalFont();
    const s32 width = static_cast<s32>(surface.GetWidth());
    // A surface 640 wide wraps at 540. At 100 or less the width becomes 1, as a negative value
    // would turn huge in the unsigned cast.
    const s32 wrapWidth = width > 100 ? width - 100 : 1;
    const s32 lineHeight = static_cast<s32>(font.LineHeight());

    FcFatalLine lines[kMaxFatalLines];
    u32 count = 0;
    WrapFatalMessageLines(font, message, static_cast<u32>(wrapWidth), lines, count);

    // Centred on the width, not the height, as the console's screen was.
    const s32 top = (wrapWidth - static_cast<s32>(count) * lineHeight) / 2;
    surface.Clear();
    for (u32 i = 0; i < count; ++i)
        surface.DrawText(50, top + static_cast<s32>(i) * lineHeight, lines[i].start, lines[i].length);
    surface.Present();
}

void ShowFatalDiscError(const char16_t* message)
{
    DrawFatalDiscError(platform::OpenFatalSurface(), message);
    platform::EndProcess(platform::kFatalExitStatus);
}

void ShowFatalDiscErrorInLanguage()
{
    ShowFatalDiscError(GetFatalDiscMessage(FatalMessageIndexForLanguage(platform::GetLanguage())));
}
