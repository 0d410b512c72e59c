#pragma once

// The console's input device over scripted pads, with the generated
// content, its English texts and the game fonts: what the tests of the
// menus and of the pause stand on.
#include "HudTestSupport.h"

#include "client/menus/qcInRaceMenus.h"
#include "client/session/qcClient.h"
#include "gui/qcOverlayMenu.h"
#include "gui/qsGameFonts.h"
#include "platform/input/ScriptedPadCalls.h"
#include "services/device/TcDeviceHolder.h"
#include "services/input/FiInputDevice.h"
#include "tests/sim/ContentVolumeSupport.h"

#include <memory>
#include <vector>

// A control pressed this frame.
inline FsInputControlState PressedControl()
{
    FsInputControlState press;
    press.changed = 1;
    press.pressed = 1;
    press.value = 1.0f;
    return press;
}

// The ids of a menu's items in their order (none without a menu).
inline std::vector<s32> MenuItemIds(const qcOverlayMenu* menu)
{
    std::vector<s32> ids;
    if (menu != nullptr) {
        for (const qsOverlayMenuItem& item : menu->items) {
            ids.push_back(item.id);
        }
    }
    return ids;
}

class tcScriptedPadsBase {
protected:
    // The content, texts and fonts, then the device with pads plugged into
    // ports 0 and 1; false when the device does not start.
    bool PlugPads()
    {
        m_content = std::make_unique<ScopedContentVolume>(GeneratedContentFolder());
        m_texts = std::make_unique<tHudTexts>("text/english.csv");
        LoadGameFonts(GetGameFonts());
        platform::SetPadCalls(&m_pads);
        if (!m_device.Create("FInputDeviceXbox") || !m_device->Init(nullptr)) {
            return false;
        }
        SetInputDevice(m_device.Get());
        m_pads.Insert(0, 0);
        m_pads.Insert(0, 1);
        return true;
    }
    // A client session over the server connection for the application,
    // connected as console 0, with its in-race menus and the pads bound to
    // its first two slots.
    qcClient* StartMenuClient(qiServerConnection* server, qiClientApplication* app)
    {
        qcClient* made = qcClient::Create();
        made->server = server;
        made->app = app;
        made->Start(nullptr);
        made->ConnectToServer(0);
        made->menus = new qcInRaceMenus();
        m_device->Update();
        made->HandleControllerChanges();
        return made;
    }
    void UnplugPads()
    {
        SetInputDevice(nullptr);
        if (m_device.Get() != nullptr) {
            m_device->Shutdown();
            m_device.Destroy();
        }
        platform::SetPadCalls(nullptr);
        ReleaseGameFonts(GetGameFonts());
        m_texts.reset();
        m_content.reset();
    }

    std::unique_ptr<ScopedContentVolume> m_content;
    std::unique_ptr<tHudTexts> m_texts;
    platform::ScriptedPadCalls m_pads;
    TcDeviceHolder<FiInputDevice> m_device;
};
