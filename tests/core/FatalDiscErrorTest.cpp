/*
 * Checks how the fatal disc message is split into lines, chosen by language, placed on the display
 * and followed by the end of the process. Wrap drives the line splitter alone with a font of fixed
 * advance. ShowInLanguage runs the whole screen on a recording surface and replaces the
 * end-of-process step with a throw, so that control comes back to the test. The death test leaves
 * that step in place and looks at the exit status and standard error of a child process.
 */
#include "core/fatal/FatalDiscError.h"

#include "platform/kernel/Language.h"
#include "platform/kernel/RecordingFatalSurface.h"
#include "platform/settings/PlatformSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::u16string> Wrap(const char16_t* message, u32 width, u32 advance = 10, u32 maximum = kMaxFatalLines)
{
    platform::FatalFont font;
    font.advance = advance;
    FcFatalLine lines[kMaxFatalLines];
    // Starts as junk so that the wrap has to set it even when it finds no line; a count left alone
    // would send the loop below past the array.
    u32 count = 12345;
    WrapFatalMessageLines(font, message, width, lines, count, maximum);
    std::vector<std::u16string> texts;
    for (u32 i = 0; i < count; ++i)
        texts.emplace_back(lines[i].start, lines[i].length);
    return texts;
}

using Lines = std::vector<std::u16string>;

// Leaves through the replaced end-of-process step, back to the test.
struct ProcessEnded {
    int status;
};

void ThrowInsteadOfEnding(int status)
{
    // The exception unwinds through the display code to the catch in ShowInLanguage, which keeps
    // the status.
    throw ProcessEnded{status};
}

// Shows the screen in a language and gives what was drawn.
std::vector<platform::RecordingFatalSurface::Line> ShowInLanguage(const char* language)
{
    platform::PlatformSettings::Instance().Set("language", language);
    platform::RecordingFatalSurface surface;
    platform::SetEndProcessHook(ThrowInsteadOfEnding);
    int status = 0;
    try {
        ShowFatalDiscErrorInLanguage();
    } catch (const ProcessEnded& ended) {
        status = ended.status;
    }
    // Hook and language belong to the whole process, so both are put back before the checks; the
    // death test needs the real ending.
    platform::SetEndProcessHook(nullptr);
    platform::PlatformSettings::Instance().Unset("language");
    EXPECT_EQ(status, platform::kFatalExitStatus);
    EXPECT_EQ(surface.GetPresentCount(), 1u);
    return surface.GetPresented();
}

} // namespace

TEST(FatalDiscError, WrapsAtLineFeedsAndDropsEmptyLines)
{
    EXPECT_EQ(Wrap(u"ab\ncd", 1000), (Lines{u"ab", u"cd"}));
    // Neither the gap between the two feeds nor the end after the last one gives a line.
    EXPECT_EQ(Wrap(u"ab\n\ncd\n", 1000), (Lines{u"ab", u"cd"}));
    EXPECT_EQ(Wrap(u"\n\n", 1000), Lines{});
    EXPECT_EQ(Wrap(u"", 1000), Lines{});
}

TEST(FatalDiscError, BreaksBeforeTheCharacterThatReachesTheWidth)
{
    // 10 pixels a character: 4 characters reach 40 and break before the 4th.
    EXPECT_EQ(Wrap(u"abcdefgh", 40), (Lines{u"abc", u"def", u"gh"}));
    // One pixel more lets the fourth character in, since it ends at 40; the fifth would reach 50.
    EXPECT_EQ(Wrap(u"abcdefgh", 41), (Lines{u"abcd", u"efgh"}));
    // Lines break at any character, blanks included; a full line followed by
    // a line feed gives no empty line.
    EXPECT_EQ(Wrap(u"ab cd", 30), (Lines{u"ab", u" c", u"d"}));
    EXPECT_EQ(Wrap(u"abc\nd", 40), (Lines{u"abc", u"d"}));
}

TEST(FatalDiscError, WrapIsBounded)
{
    // A character wider than the width still moves the wrap on.
    EXPECT_EQ(Wrap(u"abc", 5), (Lines{u"a", u"b", u"c"}));
    // The maximum passed in ends the wrap after four lines, and "ef" is dropped.
    EXPECT_EQ(Wrap(u"abcdef", 5, 10, 4), (Lines{u"a", u"b", u"c", u"d"}));
    const std::u16string many(300, u'x');
    EXPECT_EQ(Wrap(many.c_str(), 5).size(), kMaxFatalLines);
}

TEST(FatalDiscError, MessageByConsoleLanguage)
{
    struct Case {
        u32 language;
        u32 index;
    };
    // The last three codes have no message of their own and fall back to index 0.
    const Case cases[] = {
        {platform::LanguageEnglish, 0}, {platform::LanguageFrench, 1}, {platform::LanguageGerman, 2},
        {platform::LanguageSpanish, 3}, {platform::LanguageItalian, 4}, {2, 0}, {9, 0}, {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FatalMessageIndexForLanguage(c.language), c.index) << c.language;
    // Index 5 has a text, but no code from 0 to 63 selects it; index 6 has none.
    for (u32 language = 0; language < 64; ++language)
        EXPECT_NE(FatalMessageIndexForLanguage(language), 5u);
    EXPECT_NE(GetFatalDiscMessage(5), nullptr);
    EXPECT_EQ(GetFatalDiscMessage(6), nullptr);
}

TEST(FatalDiscError, ShowsTheFrenchMessageCentredAndEnds)
{
    const auto lines = ShowInLanguage("french");
    ASSERT_EQ(lines.size(), 2u);
    // Two lines of 38 pixels on a 640-wide display: (540 - 76) / 2.
    EXPECT_EQ(lines[0].x, 50);
    EXPECT_EQ(lines[0].y, 232);
    EXPECT_EQ(lines[0].text, u"Le disque utilisé présente une anomalie.");
    // Both lines share one left edge although their lengths differ: the text is centred as a block
    // from top to bottom, not line by line.
    EXPECT_EQ(lines[1].x, 50);
    // One line height below the first: 232 + 38 = 270.
    EXPECT_EQ(lines[1].y, 270);
    EXPECT_EQ(lines[1].text, u"Il est peut-être sale ou endommagé.");
}

TEST(FatalDiscError, EveryLanguageShowsItsLinesUnbroken)
{
    struct Case {
        const char* language;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {"english", {u"There's a problem with the disc you're", u"using. It may be dirty or damaged."}},
        {"german",
         {u"Bei der benutzten CD ist ein Problem", u"aufgetreten. Möglicherweise ist sie",
          u"verschmutzt oder beschädigt."}},
        {"spanish", {u"Hay un problema con el disco que se", u"está usando. Puede estar sucio o", u"dañado."}},
        {"italian", {u"Il disco in uso ha qualche problema.", u"Potrebbe essere sporco o danneggiato."}},
        {"7", {u"There's a problem with the disc you're", u"using. It may be dirty or damaged."}},
    };
    for (const Case& c : cases) {
        const auto drawn = ShowInLanguage(c.language);
        std::vector<std::u16string> texts;
        for (const auto& line : drawn)
            texts.push_back(line.text);
        EXPECT_EQ(texts, c.lines) << c.language;
        // Three lines start at (540 - 114) / 2 = 213.
        if (!drawn.empty()) {
            EXPECT_EQ(drawn[0].y, drawn.size() == 3 ? 213 : 232) << c.language;
        }
    }
}

TEST(FatalDiscError, TheDanishLinesFitTooWhenShownDirectly)
{
    platform::RecordingFatalSurface surface;
    // This call only draws and returns, so no end-of-process hook is needed.
    DrawFatalDiscError(surface, GetFatalDiscMessage(5));
    ASSERT_EQ(surface.GetPresented().size(), 2u);
    EXPECT_EQ(surface.GetPresented()[0].text, u"Der er et problem med den disk, du bruger.");
}

TEST(FatalDiscErrorDeathTest, ProgramEndsWithTheMessageOnStandardError)
{
    // The threadsafe style starts the test program afresh for each child and runs this test from
    // its top, so the child sets the language itself before it reaches its statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    platform::PlatformSettings::Instance().Set("language", "german");
    // The pattern need only occur somewhere in the output, so the third German line can be left
    // out.
    EXPECT_EXIT(ShowFatalDiscErrorInLanguage(), ::testing::ExitedWithCode(platform::kFatalExitStatus),
                "Bei der benutzten CD ist ein Problem\naufgetreten. Möglicherweise ist sie\n");
    // 54 characters are wider than the 540 pixels: the line is cut.
    EXPECT_EXIT(ShowFatalDiscError(kFatalCacheCopyMessage), ::testing::ExitedWithCode(platform::kFatalExitStatus),
                "Failed to copy important game blocks to the \nhard disk.\n");
    platform::PlatformSettings::Instance().Unset("language");
}
