#pragma once

// The running application on the headless device (software renderer,
// 640 x 480) for the front end's benchmarks: booted with no options, its
// files in a scratch folder, stepped frame by frame.
#include "client/app/qcClientApp.h"
#include "core/time/FcFrameClock.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "platform/settings/PlatformSettings.h"

#include <filesystem>
#include <string>

// The settings of a boot with no options, its files in a scratch folder.
inline std::string BootSettings(const char* name)
{
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    const std::string scratch = (std::filesystem::temp_directory_path() / name).string();
    settings.Set("graphics", "headless");
    settings.Set("audio", "recording");
    settings.Set("pads", "none");
    settings.Set("language", "english");
    settings.Set("content-dir", std::string(QV_BINARY_DIR) + "/content");
    settings.Set("cache-dir", scratch + "/z");
    settings.Set("save-dir", scratch + "/u");
    settings.Set("temp-dir", scratch + "/t");
    return scratch;
}

inline void Frame(qcClientApp* app)
{
    if (app->PumpFrame()) {
        app->RunFrame();
    }
}

inline bool FilmPlaying(const qcClientApp* app)
{
    const qcGUI* gui = app->GetGUI();
    return gui != nullptr && gui->video_queue != nullptr && gui->video_queue->movie != nullptr;
}

// Frames until the screen is the current one and a film plays behind it.
inline bool ReachScreen(qcClientApp* app, u32 index)
{
    qcGUI* gui = app->GetGUI();
    gui->PushScreen(index, true);
    for (u32 f = 0; f < 600; ++f) {
        Frame(app);
        if (gui->current_screen == gui->GetScreen(index) && gui->transition == qcGUI::kShown && FilmPlaying(app)) {
            return true;
        }
    }
    return false;
}

// The application started on the boot road, at rest on the screen.
class tsBootApp {
public:
    explicit tsBootApp(const char* name) : scratch(BootSettings(name))
    {
        app = qcClientApp::Create();
        app->arguments = &args;
        ready = app->Init() && app->GetGUI() != nullptr;
        FcFrameClock::Global().StartApplicationClock();
    }
    ~tsBootApp()
    {
        app->Shutdown();
        app->arguments = nullptr;
        app->Destroy();
        std::filesystem::remove_all(scratch);
    }
    tsBootApp(const tsBootApp&) = delete;
    tsBootApp& operator=(const tsBootApp&) = delete;

    const std::string scratch;
    const FcArray<FcString> args;
    qcClientApp* app = nullptr;
    bool ready = false;
};
