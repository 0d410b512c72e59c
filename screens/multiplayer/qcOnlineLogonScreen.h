#pragma once

#include "client/menus/qsPopupMenu.h"
#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "screens/base/qcScreenBase.h"
#include "server/race/qsOnlinePlayerInfo.h"

class qcLogonListMenuWidget;
class qcMessageWidget;
class qcPasscodeWidget;
class qcTapeMenuWidget;
class qcTitleWidget;
class qiWidget;

// Where the players who go online choose, each on their own controller, the
// console account they sign in with (a pass code where the account has one,
// guests beside an account holder), and then sign in together. Every port
// has a panel: a prompt while idle, the account list while choosing, the
// pass-code panel while its code is entered and checked by the online
// service. Success leads to the online menu (or to the session browser for
// an accepted invitation), a failure to the online error screen.
class qcOnlineLogonScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcOnlineLogonScreen);

public:
    static constexpr u32 kScreenIndex = 0;
    static constexpr u32 kMainMenu = 1;
    static constexpr u32 kMultiplayerMenu = 10;
    static constexpr u32 kOnlineMenu = 12;
    static constexpr u32 kReboot = 14;
    static constexpr u32 kSessionBrowser = 15;
    static constexpr u32 kPorts = 4;

    // logon_state: the screen's phase.
    static constexpr s32 kPhaseChoosing = 0;
    static constexpr s32 kPhaseLogonRequested = 1;
    static constexpr s32 kPhaseSigningIn = 2;
    static constexpr s32 kPhaseNewAccountQuestion = 3;
    static constexpr s32 kPhaseBadPassCodeNotice = 4;

    // port_states: one per controller port.
    static constexpr s32 kPortNoController = 0;
    static constexpr s32 kPortIdle = 1;
    static constexpr s32 kPortChoosing = 2;
    static constexpr s32 kPortReady = 3;
    static constexpr s32 kPortPassCode = 4;

    static constexpr int kNewAccountDialog = 12;
    static constexpr int kBadPassCodeDialog = 4;
    static constexpr u32 kAccountRefreshMs = 900;
    static constexpr const char* kNewAccountRow = "online_logon_new_account";
    static constexpr const char* kGuestRow = "online_logon_guest";

    qcOnlineLogonScreen();
    qcOnlineLogonScreen(const qcOnlineLogonScreen& other);
    ~qcOnlineLogonScreen() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    // X and Y go to the pass-code panel of the pressing controller's port
    // only: one player's presses never enter another's code.
    bool OnButtonY(int controller, const FsInputControlState* record) override;
    bool OnButtonX(int controller, const FsInputControlState* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    void OnLeave(qcGUIVideoQueue* videos) override;
    bool OnMessageBoxDismiss() override;
    bool OnMessageBoxConfirm() override;

    qcLogonListMenuWidget* FindAccountList(s32 port) const;
    void BuildAccountList(s32 port);
    void PlacePortWidget(s32 port, qiWidget& widget) const;
    bool IsControllerOnPort(s32 port) const;
    u32 CountActivePorts() const;
    bool IsReadyToLogon() const;
    bool IsAccountTakenByReadyPort(const FcString& label) const;
    bool HasReadyAccountHolder() const;
    bool IsKnownAccountRow(const FcString& label) const;
    bool RefreshAccounts(bool force);
    void MergeAccountsIntoLists();
    void RefreshRowAvailability();
    void ValidateSelections();
    void PreparePortStates();
    bool StartLogon();
    void PollLogon();
    void ShowNewAccountQuestion();
    void ConfirmAccountChoice(qcLogonListMenuWidget& list, s32 port);
    void OpenSignOutMenu(int owner);
    // Reads the answer of each port's pass-code check that the service has
    // finished (only while no box is open: a wrong code opens one).
    void PollPassCodeChecks();
    // The label of the port's selected row; empty without one.
    FcString SelectedLabel(s32 port) const;

    static bool CompareAccountNames(const qsOnlinePlayerInfo& a, const qsOnlinePlayerInfo& b);
    static bool IsValidPort(s32 port) { return port >= 0 && port < static_cast<s32>(kPorts); }
    static const FcString& GuestRowLabel();
    static const FcString& NewAccountRowLabel();

    s32 logon_state = kPhaseChoosing;
    s32 port_states[kPorts] = {};
    qcPasscodeWidget* passcode_widgets[kPorts] = {};
    // A port whose entered code is with the service, waiting for its answer.
    bool passcode_checking[kPorts] = {};
    qcLogonListMenuWidget* account_lists[kPorts] = {};
    qcTitleWidget* title_widget = nullptr;
    qcTapeMenuWidget* tape_widget = nullptr;
    FcArray<qsOnlinePlayerInfo> logon_entries;
    u32 account_refresh_ms = 0;
    FcArray<qsOnlinePlayerInfo> accounts;
    FcString silent_account_name;
    // value1: the owning controller record's index; value2: shown.
    qsPopupMenu sign_out_menu;

    // The caption's blink while signing in, shared by every copy.
    static float s_blinkTime;

private:
    void DropPassCodePanel(s32 port);
    void FinishPassCodeCheck(s32 port, u32 answer, u32 waitSeconds);
    void ShowBadPassCodeNotice(bool locked, u32 waitSeconds);
    void ShowBox(qcMessageWidget* box, int dialog, s32 phase);
    void CloseSignOutMenu();
    // Back to the multiplayer menu, or to the main menu without it.
    void LeaveScreen();
    s32 PollSignOutMenu();
    s32 PortOfController(int controller) const;
    qcPasscodeWidget* PanelTakingPresses(int controller) const;
    qsLocalPlayer* InputRecords() const;

    bool m_ownsWidgets = true;
};
