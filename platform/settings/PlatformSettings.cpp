/*
 * Stores setting values and answers lookups in a fixed order: the stored value, then the
 * environment variable, then the caller's default. Registered descriptions sit in a separate map,
 * so registering sets no value, and Set neither needs a registration nor runs its check.
 */
#include "platform/settings/PlatformSettings.h"

#include <cctype>
#include <cstdlib>
#include <utility>

namespace platform {

bool ParseNameOrCode(std::string_view text, const SettingName* names, std::size_t count, std::uint32_t& code)
{
    for (std::size_t n = 0; n < count; ++n) {
        std::string_view name(names[n].name);
        bool same = name.size() == text.size();
        for (std::size_t i = 0; same && i < text.size(); ++i) {
            // Only the text is lowered, so the table's names must be in lower case to match:
            // "AUTO" finds "auto", but a table name "Auto" is never found.
            same = std::tolower(static_cast<unsigned char>(text[i])) == static_cast<unsigned char>(name[i]);
        }
        if (same) {
            code = names[n].code;
            return true;
        }
    }
    // Nine digits keep the value within 32 bits: 999999999 fits, while ten digits could pass
    // 4294967295.
    if (text.empty() || text.size() > 9)
        return false;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    code = value;
    return true;
}

PlatformSettings& PlatformSettings::Instance()
{
    static PlatformSettings settings;
    return settings;
}

std::string PlatformSettings::EnvironmentName(std::string_view name)
{
    std::string env = "QV_";
    for (char c : name)
        env += (c == '-') ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return env;
}

void PlatformSettings::Register(std::string_view name, std::string_view help, std::string_view placeholder,
                                Check check)
{
    m_registered[std::string(name)] = sRegistered{std::string(help), std::string(placeholder), std::move(check)};
}

void PlatformSettings::Set(std::string_view name, std::string_view value)
{
    m_values[std::string(name)] = std::string(value);
}

void PlatformSettings::Unset(std::string_view name)
{
    auto it = m_values.find(name);
    if (it != m_values.end())
        m_values.erase(it);
}

bool PlatformSettings::Has(std::string_view name) const
{
    // A variable set to an empty string counts as present, and Get then returns that empty text,
    // not the default.
    return m_values.find(name) != m_values.end() || std::getenv(EnvironmentName(name).c_str()) != nullptr;
}

std::string PlatformSettings::Get(std::string_view name, std::string_view defaultValue) const
{
    auto it = m_values.find(name);
    if (it != m_values.end())
        return it->second;
    if (const char* env = std::getenv(EnvironmentName(name).c_str()))
        return env;
    return std::string(defaultValue);
}

} // namespace platform
