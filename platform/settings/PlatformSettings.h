#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform {

// A setting's value spelt as a name, for settings that hold a code.
struct SettingName {
    const char* name;
    std::uint32_t code;
};

// The code of the name that the text spells (letter case ignored), else the
// text read as a decimal code of at most nine digits; false for anything else.
bool ParseNameOrCode(std::string_view text, const SettingName* names, std::size_t count, std::uint32_t& code);

// Settings of our stand-in for the console platform (content and save folders,
// language, ports, backends). A value comes from a command-line option, else
// from the environment variable QV_<NAME> (upper case, '-' as '_'), else from
// the caller's default, so a plain run works and tests can run side by side.
class PlatformSettings {
public:
    static PlatformSettings& Instance();

    // Checks a value before an option takes it: false with why (what is
    // wanted) when the value will not do.
    using Check = std::function<bool(const std::string& value, std::string& why)>;

    // A setting that programs take as an option "--name VALUE"
    // (ProgramOptions::AcceptPlatformSettings), with its help line, the
    // word that stands for its value there and, for settings of a fixed
    // form, the check of a value.
    struct sRegistered {
        std::string help;
        std::string placeholder;
        Check check;
    };
    void Register(std::string_view name, std::string_view help, std::string_view placeholder = "VALUE",
                  Check check = nullptr);
    const std::map<std::string, sRegistered, std::less<>>& Registered() const { return m_registered; }

    void Set(std::string_view name, std::string_view value);
    void Unset(std::string_view name);
    std::string Get(std::string_view name, std::string_view defaultValue) const;
    bool Has(std::string_view name) const;

    // Forgets every value set by option (tests).
    void ClearValues() { m_values.clear(); }

    static std::string EnvironmentName(std::string_view name);

private:
    std::map<std::string, std::string, std::less<>> m_values;
    std::map<std::string, sRegistered, std::less<>> m_registered;
};

} // namespace platform
