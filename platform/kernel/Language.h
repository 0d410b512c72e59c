#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The console's language setting. The codes are the console's own; any other
// code (a language the game has no text for) may also be set, as a number.
enum Language : std::uint32_t {
    // A console whose language was never set ("unset"): the game asks.
    LanguageUnset = 0,
    LanguageEnglish = 1,
    LanguageGerman = 3,
    LanguageFrench = 4,
    LanguageSpanish = 5,
    LanguageItalian = 6,
};

// Registers the kernel's settings ("language") with the platform settings.
void RegisterKernelSettings();

// The platform setting "language" (option --language=, environment
// QV_LANGUAGE): a name (english, german, french, spanish, italian; any case),
// "unset" (a console with no language) or a code in decimal. No setting or an
// invalid one gives English.
std::uint32_t GetLanguage();

// False when the text is neither a known name nor a decimal code.
bool ParseLanguage(std::string_view text, std::uint32_t& language);

} // namespace platform
