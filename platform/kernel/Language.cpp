/*
 * Turns the text of two console settings into numeric codes. Each setting is registered with a
 * check that runs the same parser its getter uses, so text that passes the check is also text the
 * getter can read. The codes are not stored here: GetLanguage fetches and parses the text on each
 * call.
 */
#include "platform/kernel/Language.h"

#include "platform/kernel/VideoStandard.h"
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
    // Checked as they are read: a misspelt name is a bad argument, not a
    // console that quietly runs in English or NTSC-M.
    PlatformSettings::Instance().Register(
        "language", "console language: english, german, french, spanish, italian, unset or a language code",
        "NAME", [](const std::string& value, std::string& why) {
            // The code is needed only to call the parser and is dropped; the answer is whether the
            // text parses.
            std::uint32_t language = 0;
            if (!ParseLanguage(value, language)) {
                why = "english, german, french, spanish, italian, unset or a language code is wanted";
                return false;
            }
            return true;
        });
    PlatformSettings::Instance().Register(
        "video-standard", "console video standard: ntsc-m, ntsc-j, pal or a code", "NAME",
        [](const std::string& value, std::string& why) {
            std::uint32_t standard = 0;
            if (!ParseVideoStandard(value, standard)) {
                why = "ntsc-m, ntsc-j, pal or a code is wanted";
                return false;
            }
            return true;
        });
}

bool ParseLanguage(std::string_view text, std::uint32_t& language)
{
    return ParseNameOrCode(text, kLanguageNames, std::size(kLanguageNames), language);
}

std::uint32_t GetLanguage()
{
    std::uint32_t language = LanguageEnglish;
    // Returns the constant, not the local, so the result does not depend on what a failed parse
    // left there.
    if (!ParseLanguage(PlatformSettings::Instance().Get("language", "english"), language))
        return LanguageEnglish;
    return language;
}

} // namespace platform
