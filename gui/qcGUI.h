#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/string/FcUnicodeString.h"
#include "gui/GuiDrawing.h"
#include "server/race/qsRaceSettings.h"

class qcClientApp;
class qcGUIVideoQueue;
class qcRaceReplay;
class qiScreen;
struct FsInputControlState;

// The GUI manager: the front end's screens, their history and fades, and
// what the screens share (the race settings of the next event, the replay
// to save). The client application makes one after start-up, updates it
// and draws it in the front end. This is its least form: the screen
// history and the shared records; the screens, fades and message boxes
// come with the GUI framework.
class qcGUI : public FiObject {
    FC_DECLARE_CLASS(qcGUI);

public:
    // Transition states.
    static constexpr u32 kFadingIn = 0;
    static constexpr u32 kShown = 1;
    static constexpr u32 kFadingOut = 2;
    // Screens the application names.
    static constexpr u32 kScreenMainMenu = 1;
    static constexpr u32 kScreenMultiplayer = 10;
    static constexpr u32 kScreenOnlineError = 14;
    static constexpr u32 kScreenDisconnected = 16;

    qcGUI() = default;
    qcGUI(const qcGUI&) = default;
    qcGUI& operator=(const qcGUI&) = delete;
    ~qcGUI() override = default;

    void Update(float dt);
    void Render(float dt);
    // Nothing when the index is on top of the history already; otherwise it
    // is pushed and entered at once or after the current screen fades out.
    void PushScreen(u32 screen, bool immediate);
    // Null when the index is not in the history; otherwise the entries above
    // it are popped and its entry is returned.
    const u32* BackToScreen(u32 screen, bool immediate);
    // Finds the locked menu controller's input record again (false when no
    // port is locked or its controller is gone).
    bool FindLockedController();
    // A network game that is not system link.
    bool IsOnlineGame() const { return race_settings.online != 0 && !system_link; }
    // The screen on top of the history; -1 when the history is empty.
    s32 GetTopScreen() const { return history.count != 0 ? static_cast<s32>(history[history.count - 1]) : -1; }

    qcClientApp* app = nullptr;  // the owner
    qiScreen* current_screen = nullptr;
    u32 transition = kShown;
    float fade[3] = {};
    qcGUIVideoQueue* video_queue = nullptr;
    // Screen indices, oldest first.
    FcArray<u32> history;
    qsRaceSettings race_settings;
    qcRaceReplay* pending_replay_save = nullptr;
    FcUnicodeString replay_to_overwrite;
    bool system_link = false;
    bool local_names = false;
    bool menu_open = false;
    // The locked menu controller: its port (-1 none) and its input record.
    s32 locked_port = -1;
    const FsInputControlState* locked_controller = nullptr;
    // Seconds the GUI has been updated and drawn (for the screens' timing).
    float update_time = 0.0f;
    u32 render_count = 0;
};

