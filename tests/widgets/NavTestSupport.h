#pragma once

// What the navigation widgets' tests share: a screen of the test's own with a
// GUI manager and its video queue, the game fonts from the generated
// content, a scripted online manager, and the shared metrics put back.
#include "tests/sim/ContentVolumeSupport.h"

#include "core/time/FcFrameClock.h"
#include "graphics/twod/FcFont.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qiScreen.h"
#include "gui/qiWidget.h"
#include "gui/qsGameFonts.h"
#include "gui/qsScreenMetrics.h"
#include "server/race/qiClientOnlineManager.h"
#include "services/resource/FiResource.h"
#include "widgets/qiMenuAction.h"

class tcNavScreen : public qiScreen {
public:
    FiObject* Clone() const override { return nullptr; }
};

// Counts its calls and answers as told.
class tcCountingAction : public qiMenuAction {
public:
    explicit tcCountingAction(bool answer = true) : m_answer(answer) {}
    bool Invoke(qiScreen* screen) override
    {
        ++calls;
        last_screen = screen;
        return m_answer;
    }
    int calls = 0;
    qiScreen* last_screen = nullptr;

private:
    bool m_answer;
};

// A screen with a GUI manager whose video queue has no movie device.
class tcScreenWithGui {
public:
    tcScreenWithGui() : queue(nullptr)
    {
        // The GUI's own queue gives way to the test's.
        delete gui.video_queue;
        gui.video_queue = &queue;
        screen.p_gui = &gui;
    }
    ~tcScreenWithGui()
    {
        screen.p_gui = nullptr;
        gui.video_queue = nullptr;
    }
    qcGUIVideoQueue queue;
    qcGUI gui;
    tcNavScreen screen;
};

// Puts the shared metrics back; sets a 640 x 480 mode with its safe area.
class tcNavMetrics {
public:
    tcNavMetrics() : m_saved(qsScreenMetrics::Get())
    {
        qsDisplayMode mode;
        mode.width = 640;
        mode.height = 480;
        mode.SetTitleSafeArea();
        qiWidget::InitScreenMetrics(mode);
    }
    ~tcNavMetrics() { qsScreenMetrics::Get() = m_saved; }

private:
    qsScreenMetrics m_saved;
};

// The game fonts 0-3 from the generated content for the test's lifetime.
class tcNavFonts {
public:
    tcNavFonts() : m_content(GeneratedContentFolder())
    {
        FiResource* font = LoadResource(FcFont::GetStaticClass(), "graphics/fonts/agency_18.fab");
        for (u32 i = 0; i < qsGameFonts::kCount; ++i) {
            m_saved[i] = GetGameFonts().fonts[i];
            GetGameFonts().fonts[i] = font;
        }
    }
    ~tcNavFonts()
    {
        for (u32 i = 0; i < qsGameFonts::kCount; ++i) {
            GetGameFonts().fonts[i] = m_saved[i];
        }
    }
    FcFont* Font() const { return GetGameFonts().Get(2); }

private:
    ScopedContentVolume m_content;
    FcResourcePtr m_saved[qsGameFonts::kCount];
};

// An online manager with a scripted sign-in and players.
class tcScriptedOnline : public qiClientOnlineManager {
public:
    FiObject* Clone() const override { return nullptr; }
    void Update(float) override {}
    bool IsLoggedOn() const override { return signed_in; }
    bool UpdateSession(u32, u32, u32, u32, u32, u32) override { return false; }
    bool IsSilentlySignedIn() const override { return signed_in; }
    const qsOnlinePlayerInfo* GetSilentSignInState() const override { return &state; }
    const FcArray<qsOnlinePlayerInfo>* GetLoggedOnPlayers() const override { return &players; }
    bool GetFriendList(u8, FcArray<qsOnlinePlayerInfo>* out) override
    {
        *out = friends;
        return true;
    }

    bool signed_in = false;
    qsOnlinePlayerInfo state;
    FcArray<qsOnlinePlayerInfo> players;
    FcArray<qsOnlinePlayerInfo> friends;
};

// Installs a manager for the test's lifetime.
class tcOnlineScope {
public:
    explicit tcOnlineScope(qiClientOnlineManager* manager) : m_saved(GetClientOnlineManager())
    {
        SetClientOnlineManager(manager);
    }
    ~tcOnlineScope() { SetClientOnlineManager(m_saved); }

private:
    qiClientOnlineManager* m_saved;
};

// Sets the application clock for the test's lifetime.
class tcClockScope {
public:
    tcClockScope() : m_saved(FcFrameClock::Global().application_total) {}
    ~tcClockScope() { FcFrameClock::Global().application_total = m_saved; }
    void Set(u32 ms) { FcFrameClock::Global().application_total = ms; }

private:
    u32 m_saved;
};
