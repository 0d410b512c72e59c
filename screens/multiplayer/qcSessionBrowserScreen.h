#pragma once

#include "core/string/FcUnicodeString.h"
#include "gui/qcGUI.h"
#include "screens/base/qcScreenBase.h"
#include "server/race/qsSessionSearchResult.h"
#include "services/network/FcNetworkSessionInfo.h"

class qcTapeMenuWidget;
class FcFont;

// Runs the session search the shared search request asks for, lists the
// sessions found (host, players of maximum, skill) and joins the chosen one;
// with auto join it joins the first found at once and tries the next when a
// join fails. With nothing found it offers to host instead. Serves online
// play and system link alike: the search is the online manager's.
class qcSessionBrowserScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcSessionBrowserScreen);

public:
    static constexpr u32 kScreenIndex = qcGUI::kScreenSessionBrowser;
    static constexpr u32 kMultiplayerSelect = qcGUI::kScreenMultiplayerSelect;
    static constexpr u32 kOnlineMenu = qcGUI::kScreenOnlineMenu;
    // Browser states.
    static constexpr u32 kSearching = 0;
    static constexpr u32 kResults = 1;
    static constexpr u32 kConnecting = 2;
    static constexpr u32 kConnected = 3;
    static constexpr u32 kIdle = 4;
    static constexpr u32 kFailed = 5;
    static constexpr float kRowHeight = 20.0f;
    static constexpr u32 kVisibleRows = 10;
    static constexpr float kListTop = 75.0f;
    // A system-link search and connection attempt give up after these, in
    // seconds of the wall clock: the hosts answer in real time, and a game
    // that steps faster than that (fixed steps, nothing drawn) must not cut
    // them short.
    static constexpr float kSystemLinkSearchLimit = 3.0f;
    static constexpr float kSystemLinkConnectLimit = 2.0f;
    // A host name is drawn with at most this many characters.
    static constexpr u32 kMaxNameChars = 20;
    static constexpr u32 kListArrow = 190;

    qcSessionBrowserScreen();
    qcSessionBrowserScreen(const qcSessionBrowserScreen& other);
    ~qcSessionBrowserScreen() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    bool OnMessageBoxDismiss() override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    void OnLeave(qcGUIVideoQueue* videos) override;

    // The entries' handlers.
    bool JoinSelected();
    bool Refresh();
    bool HostGame();

    void StartSearch();
    // Hands result index to the remote server connection to connect to.
    void JoinSession(u32 index);

    // An attribute of a result read as a signed number of automatic base;
    // 0 when absent (the last of that name counts), when it does not parse
    // whole or when it overflows 32 bits.
    static s32 ReadAttribute(const qsSessionSearchResult& result, const char* name);
    // The host name as the list draws it: at most kMaxNameChars characters
    // and, with a font, no wider than width.
    static FcUnicodeString ListedName(const FcUnicodeString& name, const FcFont* font, float width);
    // The skill's text key (1-3); null for any other value.
    static const char* SkillKey(s32 skill);

    u32 browser_state = kIdle;
    // Seconds in the search or the connection attempt, and the tick
    // (milliseconds) each began.
    float timer = 0.0f;
    u32 timer_start = 0;
    u32 selection = 0;
    u32 selection_row = 0;
    float scroll = kListTop;
    float scroll_target = kListTop;
    float scroll_speed = 0.0f;
    bool searching = false;
    qcTapeMenuWidget* menu = nullptr;

private:
    u32 ResultCount() const;
    bool IsSystemLink() const;
    bool AutoJoins() const;
    void RenderList();
    void StartTimer();
    float SecondsSinceStart() const;
    bool m_ownsWidgets = true;
    // The online session being joined, as the remote connection is handed
    // it (it keeps a pointer while it connects).
    FcNetworkSessionInfo m_joining;
};
