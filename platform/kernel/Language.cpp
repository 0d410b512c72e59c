#include "platform/kernel/Language.h"

#include "platform/settings/PlatformSettings.h"

#include <cctype>
#include <string>

namespace platform {

namespace {

struct LanguageName {
    const char* name;
    std::uint32_t code;
};

constexpr LanguageName kLanguageNames[] = {
    {"english", LanguageEnglish}, {"german", LanguageGerman},   {"french", LanguageFrench},
    {"spanish", LanguageSpanish}, {"italian", LanguageItalian},
};

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

void RegisterKernelSettings()
{
    PlatformSettings::Instance().Register(
        "language", "console language: english, german, french, spanish, italian or a language code",
        "NAME");
}

bool ParseLanguage(std::string_view text, std::uint32_t& language)
{
    for (const LanguageName& entry : kLanguageNames) {
        if (EqualNoCase(text, entry.name)) {
            language = entry.code;
            return true;
        }
    }
    if (text.empty() || text.size() > 9)
        return false;
    std::uint32_t code = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        code = code * 10 + static_cast<std::uint32_t>(c - '0');
    }
    language = code;
    return true;
}

std::uint32_t GetLanguage()
{
    std::uint32_t language = LanguageEnglish;
    if (!ParseLanguage(PlatformSettings::Instance().Get("language", "english"), language))
        return LanguageEnglish;
    return language;
}

} // namespace platform
