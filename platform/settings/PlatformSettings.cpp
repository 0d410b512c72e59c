#include "platform/settings/PlatformSettings.h"

#include <cctype>
#include <cstdlib>

namespace platform {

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

void PlatformSettings::Register(std::string_view name, std::string_view help, std::string_view placeholder)
{
    m_registered[std::string(name)] = sRegistered{std::string(help), std::string(placeholder)};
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
