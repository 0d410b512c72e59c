#pragma once

// Settings that let the client application start in a test process: the
// recording graphics, audio and no pads, the generated content as the disc
// and scratch folders as the cache and save drives. Put back afterwards.
#include "platform/settings/PlatformSettings.h"
#include "platform/window/WindowEvents.h"
#include "tests/sim/ContentVolumeSupport.h"

#include <map>
#include <string>

class ScopedAppSettings {
public:
    explicit ScopedAppSettings(const std::string& scratch, const std::string& graphics = "recording")
    {
        Set("graphics", graphics);
        Set("audio", "recording");
        Set("pads", "none");
        Set("content-dir", GeneratedContentFolder());
        Set("cache-dir", scratch + "/z");
        Set("save-dir", scratch + "/u");
        Set("temp-dir", scratch + "/t");
        Set("language", "english");
        Set("region", "world");
        platform::ClearQuitRequest();
    }
    ~ScopedAppSettings()
    {
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        for (const auto& [name, value] : m_previous) {
            if (value.first) {
                settings.Set(name, value.second);
            } else {
                settings.Unset(name);
            }
        }
    }
    ScopedAppSettings(const ScopedAppSettings&) = delete;
    ScopedAppSettings& operator=(const ScopedAppSettings&) = delete;

    void Set(const std::string& name, const std::string& value)
    {
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        if (m_previous.find(name) == m_previous.end()) {
            const bool had = settings.Has(name);
            m_previous[name] = {had, had ? settings.Get(name, "") : std::string()};
        }
        settings.Set(name, value);
    }

private:
    std::map<std::string, std::pair<bool, std::string>> m_previous;
};
