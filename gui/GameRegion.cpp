/*
 * Turns the "region" setting into one of three codes, and derives the text language from that code
 * and the console's language. Registration and GetGameRegion apply the same test, so a value
 * accepted by the one is understood by the other. Nothing is cached here: each call asks the
 * settings again.
 */
#include "gui/GameRegion.h"

#include "platform/kernel/Language.h"
#include "platform/settings/PlatformSettings.h"

namespace {

const platform::SettingName kRegionNames[] = {
    {"america", kRegionNorthAmerica},
    {"japan", kRegionJapan},
    {"world", kRegionRestOfWorld},
};

}  // namespace

void RegisterGameRegionSetting()
{
    platform::PlatformSettings::Instance().Register(
        "region", "the console's game region: america (1), japan (2) or world (4) (default: world)", "REGION",
        [](const std::string& value, std::string& why) {
            u32 code = 0;
            // The explicit comparison holds the result to 1, 2 or 4, even if the parser yields
            // another number.
            if (platform::ParseNameOrCode(value, kRegionNames, 3, code) &&
                (code == kRegionNorthAmerica || code == kRegionJapan || code == kRegionRestOfWorld)) {
                return true;
            }
            why = "america, japan, world, 1, 2 or 4 is wanted";
            return false;
        });
}

u32 GetGameRegion()
{
    const std::string text = platform::PlatformSettings::Instance().Get("region", "");
    u32 code = 0;
    // An empty or unusable value is not an error here; it falls through to the default.
    if (!text.empty() && platform::ParseNameOrCode(text, kRegionNames, 3, code) &&
        (code == kRegionNorthAmerica || code == kRegionJapan || code == kRegionRestOfWorld)) {
        return code;
    }
    return kRegionRestOfWorld;
}

const char* GetLanguageName()
{
    // A console with no language has no text file: the game asks at start.
    if (platform::GetLanguage() == platform::LanguageUnset) {
        return "unknown";
    }
    const u32 region = GetGameRegion();
    // Region 1 skips the switch, so a German console there still gets "english", as does an
    // unlisted language elsewhere.
    if (region == kRegionJapan || region == kRegionRestOfWorld) {
        switch (platform::GetLanguage()) {
        case platform::LanguageGerman:
            return "german";
        case platform::LanguageFrench:
            return "french";
        case platform::LanguageSpanish:
            return "spanish";
        case platform::LanguageItalian:
            return "italian";
        default:
            break;
        }
    }
    return "english";
}
