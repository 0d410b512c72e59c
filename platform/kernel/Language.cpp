#include "platform/kernel/Language.h"

#include "platform/settings/PlatformSettings.h"

#include <iterator>
#include <string>

namespace platform {

namespace {

constexpr SettingName kLanguageNames[] = {
    {"english", LanguageEnglish}, {"german", LanguageGerman},   {"french", LanguageFrench},
    {"spanish", LanguageSpanish}, {"italian", LanguageItalian}, {"unset", LanguageUnset},
};

} // namespace

void RegisterKernelSettings()
{
    PlatformSettings::Instance().Register(
        "language", "console language: english, german, french, spanish, italian, unset or a language code",
        "NAME");
    PlatformSettings::Instance().Register(
        "video-standard", "console video standard: ntsc-m, ntsc-j, pal or a code", "NAME");
}

bool ParseLanguage(std::string_view text, std::uint32_t& language)
{
    return ParseNameOrCode(text, kLanguageNames, std::size(kLanguageNames), language);
}

std::uint32_t GetLanguage()
{
    std::uint32_t language = LanguageEnglish;
    if (!ParseLanguage(PlatformSettings::Instance().Get("language", "english"), language))
        return LanguageEnglish;
    return language;
}

} // namespace platform
