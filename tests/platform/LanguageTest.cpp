/*
 * Checks how text becomes a language number and which source decides the current language. The
 * first test calls ParseLanguage directly; the second calls GetLanguage while changing the
 * settings singleton and QV_LANGUAGE step by step. Both of those belong to the whole process, so
 * the second test clears them at its start and again at its end.
 */
#include "platform/kernel/Language.h"

#include "platform/settings/PlatformSettings.h"
#include "platform/settings/ProgramOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Language, ParsesNamesAndCodes)
{
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t language;
    };
    // Names are tried in lower, upper and mixed case; a number in digits stands for itself, so "9"
    // gives 9.
    const Case cases[] = {
        {"english", true, platform::LanguageEnglish}, {"German", true, platform::LanguageGerman},
        {"FRENCH", true, platform::LanguageFrench},   {"spanish", true, platform::LanguageSpanish},
        {"italian", true, platform::LanguageItalian}, {"2", true, 2},
        {"9", true, 9},                               {"klingon", false, 0},
        {"", false, 0},                               {"12345678901", false, 0},
        {"-1", false, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t language = 0;
        EXPECT_EQ(platform::ParseLanguage(c.text, language), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(language, c.language) << c.text;
        }
    }
}

TEST(Language, FromOptionThenEnvironmentElseEnglish)
{
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    platform::RegisterKernelSettings();
    unsetenv("QV_LANGUAGE");
    settings.Unset("language");
    EXPECT_EQ(platform::GetLanguage(), platform::LanguageEnglish);

    setenv("QV_LANGUAGE", "italian", 1);
    EXPECT_EQ(platform::GetLanguage(), platform::LanguageItalian);

    platform::ProgramOptions options("game", "usage: game", "");
    options.AcceptPlatformSettings();
    ASSERT_TRUE(options.Parse({"--language", "spanish"}));
    EXPECT_EQ(platform::GetLanguage(), platform::LanguageSpanish);

    // QV_LANGUAGE still says italian here, yet English is expected: a setting that can't be parsed
    // gives the default and doesn't fall through to the environment.
    settings.Set("language", "nonsense");
    EXPECT_EQ(platform::GetLanguage(), platform::LanguageEnglish);

    settings.Unset("language");
    unsetenv("QV_LANGUAGE");
}
