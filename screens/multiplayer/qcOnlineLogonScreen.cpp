/*
 * Runs the screen on which up to four controller ports each pick an online account and then sign
 * in together. Presses move each port through its own state in port_states, while logon_state
 * holds the phase of the whole screen. The press handlers start requests and Update collects the
 * answers: it polls the logon, the pass-code checks and the sign-out question, follows controllers
 * that come and go, and refreshes the account lists. Pass-code answers are taken up only in the
 * choosing phase, so an open box holds them back. StartLogon leaves the host's port in
 * qsScreenHandOver, from which the screen also takes an automatic first press and a pending
 * invitation.
 */
#include "screens/multiplayer/qcOnlineLogonScreen.h"

#include "client/app/qcClientApp.h"
#include "client/menus/SignOutMenu.h"
#include "client/session/qcClient.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qcMessageWidget.h"
#include "gui/qcOverlayMenu.h"
#include "gui/qsLocalPlayer.h"
#include "screens/base/qsScreenHandOver.h"
#include "screens/multiplayer/qcNetworkWiring.h"
#include "screens/multiplayer/qcOnlineMenuScreen.h"
#include "server/race/qiClientOnlineManager.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/entry/qcPasscodeWidget.h"
#include "widgets/menus/qcLogonListMenuWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <algorithm>
#include <cstring>
#include <string>

FC_DEFINE_CLASS(qcOnlineLogonScreen, qcScreenBase, GetGameModule) {}

float qcOnlineLogonScreen::s_blinkTime = 0.0f;

namespace {

constexpr u32 kBoxStyle = 15;

const FcArray<qsOnlinePlayerInfo>* LoggedOnPlayers(const qiClientOnlineManager* online)
{
    return online != nullptr ? online->GetLoggedOnPlayers() : nullptr;
}

// Without an online manager, or without a silent sign-in state from it, the answer is false, so
// callers need no null check of their own.
bool AllowsAutomaticSignIn(const qiClientOnlineManager* online)
{
    const qsOnlinePlayerInfo* silent = online != nullptr ? online->GetSilentSignInState() : nullptr;
    return silent != nullptr && silent->sign_in_allowed != 0;
}

// The locked account's text with the wait put in for "%u".
FcString LockedText(u32 waitSeconds)
{
    // Only the first "%u" is replaced, and a text without one is returned unchanged. The wait is
    // raised to at least 1, so an answer of 0 seconds reads as 1 and 45 stays 45.
    std::string text = qcNetworkWiring::Text("online_logon_passcode_locked").GetChars();
    const std::size_t at = text.find("%u");
    if (at != std::string::npos) {
        text.replace(at, 2, std::to_string(std::max(waitSeconds, 1u)));
    }
    return FcString(text.c_str());
}

// An entered pass code leaves no copy on the stack.
void Wipe(u8 (&presses)[qcPasscodeWidget::kLength])
{
    // The writes go through a volatile pointer because the array is not read again afterwards; the
    // compiler could otherwise drop plain stores as having no effect.
    volatile u8* bytes = presses;
    for (u32 i = 0; i < qcPasscodeWidget::kLength; ++i) {
        bytes[i] = 0;
    }
}

}  // namespace

// Makes only the title and the tape. Either may be null when its Create fails, which is why later
// uses test the pointers. The account lists are built on entry and a pass-code panel only when an
// account asks for one.
qcOnlineLogonScreen::qcOnlineLogonScreen()
{
    title_widget = qcTitleWidget::Create();
    if (title_widget != nullptr) {
        title_widget->p_screen = this;
        title_widget->SetText(FcString("online_logon_title"));
    }
    tape_widget = qcTapeMenuWidget::Create();
    if (tape_widget != nullptr) {
        tape_widget->p_screen = this;
        tape_widget->always_accept_hint = true;
    }
}

// A copy shares the widget pointers with its source and does not own them: m_ownsWidgets is false,
// so its destructor leaves them alone. The copy must therefore not use them after the owning
// screen has destroyed them.
qcOnlineLogonScreen::qcOnlineLogonScreen(const qcOnlineLogonScreen& other)
    : qcScreenBase(other),
      logon_state(other.logon_state),
      title_widget(other.title_widget),
      tape_widget(other.tape_widget),
      logon_entries(other.logon_entries),
      account_refresh_ms(other.account_refresh_ms),
      accounts(other.accounts),
      silent_account_name(other.silent_account_name),
      sign_out_menu(other.sign_out_menu),
      m_ownsWidgets(false)
{
    for (u32 port = 0; port < kPorts; ++port) {
        port_states[port] = other.port_states[port];
        passcode_widgets[port] = other.passcode_widgets[port];
        passcode_checking[port] = other.passcode_checking[port];
        account_lists[port] = other.account_lists[port];
    }
}

qcOnlineLogonScreen::~qcOnlineLogonScreen()
{
    // The drawing list is emptied first, in an owner and in a copy alike, so that it holds no
    // pointer to a widget destroyed below.
    widgets = FcArray<qiWidget*>();
    if (!m_ownsWidgets) {
        return;
    }
    for (u32 port = 0; port < kPorts; ++port) {
        for (qiWidget* widget : {static_cast<qiWidget*>(passcode_widgets[port]),
                                 static_cast<qiWidget*>(account_lists[port])}) {
            if (widget != nullptr) {
                widget->Destroy();
            }
        }
        passcode_widgets[port] = nullptr;
        account_lists[port] = nullptr;
    }
    if (title_widget != nullptr) {
        title_widget->Destroy();
        title_widget = nullptr;
    }
    if (tape_widget != nullptr) {
        tape_widget->Destroy();
        tape_widget = nullptr;
    }
    DestroyPopupMenu(sign_out_menu);
}

qsLocalPlayer* qcOnlineLogonScreen::InputRecords() const
{
    return p_gui != nullptr ? p_gui->GetInputRecord(0) : nullptr;
}

s32 qcOnlineLogonScreen::PortOfController(int controller) const
{
    // A negative index is refused before the cast, since -1 would turn into 4294967295 as an
    // unsigned record index.
    if (p_gui == nullptr || controller < 0) {
        return -1;
    }
    return qcNetworkWiring::RecordPort(p_gui->GetInputRecord(static_cast<u32>(controller)));
}

// An empty label stands for an invalid port, a port without a list and a selection past the last
// row, which includes a list with no rows at all.
FcString qcOnlineLogonScreen::SelectedLabel(s32 port) const
{
    const qcLogonListMenuWidget* list = IsValidPort(port) ? account_lists[port] : nullptr;
    if (list == nullptr || list->selected >= list->rows.count) {
        return FcString();
    }
    return list->rows[list->selected].label;
}

// ---------------------------------------------------------------------------
// Entering and leaving

void qcOnlineLogonScreen::OnEnter(qcGUIVideoQueue* videos)
{
    if (videos != nullptr) {
        videos->Enqueue(true, FcString("videos/multiplay"), 1, 1);
        videos->Stop();
    }
    logon_state = kPhaseChoosing;
    if (title_widget != nullptr) {
        title_widget->SetText(FcString("online_logon_title"));
    }
    if (p_gui != nullptr) {
        p_gui->race_settings.online = 1;
        p_gui->system_link = false;
    }
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online != nullptr) {
        online->ClearRecentPlayers();
    }
    if (tape_widget != nullptr) {
        tape_widget->sub_text = FcUnicodeString::FromString(FcString("online_logon_selecting"));
        tape_widget->hint_accept = FcString("online_logon_a_help");
        tape_widget->hint_back = FcString("gui_back");
        tape_widget->hint_extra = FcString();
    }
    // Every port starts as if it had no controller, so no choice from an earlier visit survives.
    // PreparePortStates runs at the end, once the lists exist and the accounts have been fetched.
    for (s32& state : port_states) {
        state = kPortNoController;
    }
    // Panels a former visit left open are not shown again.
    for (u32 port = 0; port < kPorts; ++port) {
        DropPassCodePanel(static_cast<s32>(port));
    }
    // The drawing list is built anew on each entry. Dropping the old panels comes before this, and
    // the title and tape go in ahead of what BuildAccountList sets up for the ports.
    widgets = FcArray<qiWidget*>();
    if (title_widget != nullptr) {
        widgets.Add(title_widget);
    }
    if (tape_widget != nullptr) {
        widgets.Add(tape_widget);
    }
    for (u32 port = 0; port < kPorts; ++port) {
        BuildAccountList(static_cast<s32>(port));
    }
    RefreshAccounts(true);
    PreparePortStates();
}

void qcOnlineLogonScreen::OnLeave(qcGUIVideoQueue* videos)
{
    if (videos != nullptr) {
        videos->Stop();
    }
}

// ---------------------------------------------------------------------------
// Presses

int qcOnlineLogonScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    // Returns 0 when the press moved the port or the screen on, and 1 when it was refused or the
    // pass-code panel still wants more input. Nothing is accepted while the sign-out question is
    // up, outside the choosing phase, or before the GUI has a locked port.
    controller_index = controller;
    const s32 port = qcNetworkWiring::RecordPort(record);
    if (sign_out_menu.value2 != 0 || logon_state != kPhaseChoosing || p_gui == nullptr || p_gui->locked_port < 0 ||
        !IsValidPort(port)) {
        return 1;
    }
    const s32 locked = p_gui->locked_port;
    // The locked port goes first. With port 0 locked and still idle or choosing, a press on port 1
    // is refused; once port 0 is ready or at its pass code, port 1 may start its own choice.
    if (port != locked && IsValidPort(locked) &&
        (port_states[locked] == kPortIdle || port_states[locked] == kPortChoosing)) {
        return 1;
    }
    qcLogonListMenuWidget* list = FindAccountList(port);
    switch (port_states[port]) {
    case kPortIdle:
        port_states[port] = kPortChoosing;
        if (list != nullptr) {
            list->SelectFirstEnabledRow();
        }
        return 0;
    case kPortChoosing: {
        if (list == nullptr || list->selected >= list->rows.count) {
            return 1;
        }
        const qsListMenuRow& row = list->rows[list->selected];
        // A row shown disabled (taken, or a guest with no holder ready)
        // cannot be chosen.
        if (row.disabled || IsAccountTakenByReadyPort(row.label)) {
            return 1;
        }
        // The row is matched to an account by name, and the first match wins. A row that matches
        // no account leaves the pointer null and takes the path without a pass code.
        const qsOnlinePlayerInfo* account = nullptr;
        for (const qsOnlinePlayerInfo& entry : accounts) {
            if (entry.name == row.label) {
                account = &entry;
                break;
            }
        }
        if (account != nullptr && account->requires_pass_code != 0) {
            // A former panel of this port is dropped before a new one is made, so passcode_widgets
            // never loses track of one still in use. When Create fails the port simply stays in
            // the choosing state.
            DropPassCodePanel(port);
            qcPasscodeWidget* panel = qcPasscodeWidget::Create();
            if (panel == nullptr) {
                return 1;
            }
            port_states[port] = kPortPassCode;
            PlacePortWidget(port, *panel);
            // The panel knows whose code it takes, never the code.
            panel->account = *account;
            std::memset(panel->account.pass_code, 0, sizeof(panel->account.pass_code));
            panel->p_screen = this;
            widgets.Add(panel);
            passcode_widgets[port] = panel;
        } else {
            // The port is marked ready before the choice is confirmed, because
            // ConfirmAccountChoice may take it back to choosing and then works out the rows again
            // from the final state.
            port_states[port] = kPortReady;
            ConfirmAccountChoice(*list, port);
        }
        return 0;
    }
    case kPortReady:
        // Any ready port may ask for the logon, not just the locked one. The press only records
        // the request; Update starts the logon, so the handler itself never calls the service for
        // it.
        if (IsReadyToLogon()) {
            logon_state = kPhaseLogonRequested;
            return 0;
        }
        return 1;
    case kPortPassCode: {
        qcPasscodeWidget* panel = passcode_widgets[port];
        if (panel == nullptr || passcode_checking[port]) {
            return 1;
        }
        // The panel handles the press first and sets submitted when the entry is finished. Until
        // then the port stays in the pass-code state and the press counts as not accepted.
        panel->OnAccept(controller, record != nullptr ? &record->yoke.menu_a : nullptr);
        if (!panel->submitted) {
            return 1;
        }
        // The entry goes to the online service, which alone knows the code;
        // the port waits here for its answer.
        u8 presses[qcPasscodeWidget::kLength] = {};
        panel->TakePresses(presses);
        qiClientOnlineManager* online = GetClientOnlineManager();
        const bool sent = online != nullptr &&
                          online->CheckPassCode(static_cast<u8>(port), panel->account.user_id, presses);
        // The local copy is cleared straight after the call, whether or not the request was sent,
        // and before any path that leaves this block.
        Wipe(presses);
        if (sent) {
            passcode_checking[port] = true;
        } else {
            // A check that could not be sent ends like a wrong code: the panel goes, the port
            // returns to its list and the notice opens. Without this the port would have no answer
            // to wait for.
            FinishPassCodeCheck(port, qiClientOnlineManager::kPassCodeWrong, 0);
        }
        return 0;
    }
    default:
        return 1;
    }
}

// The new-account row is not an account to sign in with, so choosing it opens the question and
// puts the port back to choosing. The rows are refreshed in both cases, as a port that became
// ready affects what the others may pick.
void qcOnlineLogonScreen::ConfirmAccountChoice(qcLogonListMenuWidget& list, s32 port)
{
    if (list.selected < list.rows.count && list.rows[list.selected].label == NewAccountRowLabel()) {
        ShowNewAccountQuestion();
        port_states[port] = kPortChoosing;
    }
    RefreshRowAvailability();
}

void qcOnlineLogonScreen::PollPassCodeChecks()
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    for (u32 port = 0; port < kPorts; ++port) {
        // The phase is tested for every port because finishing one can change it. If ports 0 and 2
        // both have wrong codes, port 0 opens the notice and port 2 keeps its checking flag until
        // the box is closed and the phase is choosing again.
        if (!passcode_checking[port] || logon_state != kPhaseChoosing) {
            continue;
        }
        if (online == nullptr) {
            FinishPassCodeCheck(static_cast<s32>(port), qiClientOnlineManager::kPassCodeWrong, 0);
            continue;
        }
        u32 wait = 0;
        const u32 answer = online->GetPassCodeState(static_cast<u8>(port), &wait);
        if (answer != qiClientOnlineManager::kPassCodePending) {
            FinishPassCodeCheck(static_cast<s32>(port), answer, wait);
        }
    }
}

// Needs a valid port, as it indexes the lists without a test. A matching code makes the port ready
// only if no ready port took the same account in the meantime; otherwise the port falls back to
// its list without a notice.
void qcOnlineLogonScreen::FinishPassCodeCheck(s32 port, u32 answer, u32 waitSeconds)
{
    DropPassCodePanel(port);
    qcLogonListMenuWidget* list = account_lists[port];
    // Set before the account is tested, so that this port is not itself counted among the ready
    // ones, and so that every path that does not succeed ends in the choosing state.
    port_states[port] = kPortChoosing;
    if (answer != qiClientOnlineManager::kPassCodeMatch) {
        ShowBadPassCodeNotice(answer == qiClientOnlineManager::kPassCodeLocked, waitSeconds);
    } else if (list != nullptr && !IsAccountTakenByReadyPort(SelectedLabel(port))) {
        port_states[port] = kPortReady;
        ConfirmAccountChoice(*list, port);
    }
}

// A direction goes to the list while choosing and to the panel while a code is entered. An idle or
// ready port, or one whose code is being checked, ignores it, so the selection behind a ready port
// cannot move.
bool qcOnlineLogonScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    const s32 port = qcNetworkWiring::RecordPort(record);
    if (!IsValidPort(port) || sign_out_menu.value2 != 0) {
        return false;
    }
    const FsInputControlState* state = record != nullptr ? &record->yoke.menu_a : nullptr;
    if (port_states[port] == kPortChoosing) {
        qcLogonListMenuWidget* list = FindAccountList(port);
        return list != nullptr && list->OnDirection(direction, controller, state);
    }
    if (port_states[port] == kPortPassCode && passcode_widgets[port] != nullptr && !passcode_checking[port]) {
        return passcode_widgets[port]->OnDirection(direction, controller, state);
    }
    return false;
}

// Gives null unless the controller's port is entering a code right now. A code already sent for
// checking and an open sign-out question both close the panel to further presses.
qcPasscodeWidget* qcOnlineLogonScreen::PanelTakingPresses(int controller) const
{
    const s32 port = PortOfController(controller);
    if (!IsValidPort(port) || port_states[port] != kPortPassCode || passcode_checking[port] ||
        sign_out_menu.value2 != 0) {
        return nullptr;
    }
    return passcode_widgets[port];
}

bool qcOnlineLogonScreen::OnButtonY(int controller, const FsInputControlState* record)
{
    qcPasscodeWidget* panel = PanelTakingPresses(controller);
    return panel != nullptr && panel->OnButtonY(controller, record);
}

bool qcOnlineLogonScreen::OnButtonX(int controller, const FsInputControlState* record)
{
    qcPasscodeWidget* panel = PanelTakingPresses(controller);
    return panel != nullptr && panel->OnButtonX(controller, record);
}

// Back undoes one step at a time: the sign-out question is hidden first, then a ready port returns
// to its list and a choosing port to idle. A port that went back from ready must enter its pass
// code again.
bool qcOnlineLogonScreen::OnBack(int controller, qsLocalPlayer* record)
{
    if (sign_out_menu.value2 != 0) {
        sign_out_menu.value2 = 0;
        return true;
    }
    // Once the logon is requested, Back is ignored until it fails or another screen takes over.
    if (logon_state == kPhaseLogonRequested || logon_state == kPhaseSigningIn) {
        return false;
    }
    const s32 port = qcNetworkWiring::RecordPort(record);
    // Only the locked port can leave the screen, and only while no port counts as active. When
    // someone is signed in, silently or not, the sign-out question comes up instead of leaving at
    // once.
    if (CountActivePorts() == 0 && p_gui != nullptr && p_gui->locked_port >= 0 && port == p_gui->locked_port) {
        qiClientOnlineManager* online = GetClientOnlineManager();
        if (online != nullptr && (online->IsLoggedOn() || online->IsSilentlySignedIn())) {
            OpenSignOutMenu(controller);
        } else {
            LeaveScreen();
        }
        return true;
    }
    if (!IsValidPort(port)) {
        return false;
    }
    switch (port_states[port]) {
    case kPortChoosing:
        port_states[port] = kPortIdle;
        return true;
    case kPortReady:
        port_states[port] = kPortChoosing;
        return true;
    case kPortPassCode: {
        qcPasscodeWidget* panel = passcode_widgets[port];
        if (passcode_checking[port]) {
            // The service has the entry; its answer decides.
            return false;
        }
        // Read before the panel gets the press. With one entry present, this Back goes to the
        // panel and leaves it open, whatever is left in it; only a Back that finds zero entries
        // closes the panel and returns to the list.
        const bool nothingEntered = panel == nullptr || panel->entered.count == 0;
        if (panel != nullptr) {
            panel->OnBack(controller, record != nullptr ? &record->yoke.menu_b : nullptr);
        }
        if (nothingEntered) {
            DropPassCodePanel(port);
            port_states[port] = kPortChoosing;
        }
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Signing in

bool qcOnlineLogonScreen::StartLogon()
{
    logon_entries = FcArray<qsOnlinePlayerInfo>();
    qsScreenHandOver::sHostPort = -1;
    FcString hostName;
    // Each ready account holder overwrites the one before, so the highest such port becomes the
    // host. With accounts on ports 0 and 2, the host is port 2 and guests sign in under its name.
    for (u32 port = 0; port < kPorts; ++port) {
        if (port_states[port] == kPortReady && !(SelectedLabel(static_cast<s32>(port)) == GuestRowLabel())) {
            hostName = SelectedLabel(static_cast<s32>(port));
            qsScreenHandOver::sHostPort = static_cast<s32>(port);
        }
    }
    for (u32 port = 0; port < kPorts; ++port) {
        if (port_states[port] == kPortReady && !(SelectedLabel(static_cast<s32>(port)) == GuestRowLabel())) {
            qsOnlinePlayerInfo entry;
            entry.name = SelectedLabel(static_cast<s32>(port));
            entry.guest = 0;
            entry.port = port;
            logon_entries.Add(entry);
        }
    }
    // Guests are added after all account holders and numbered from 1 in port order. With accounts
    // on ports 0 and 2 and guests on 1 and 3, the entries are ports 0, 2, 1 and 3, the last two as
    // guests 1 and 2. With no account holder, no guest is entered.
    if (qsScreenHandOver::sHostPort >= 0) {
        u32 guest = 0;
        for (u32 port = 0; port < kPorts; ++port) {
            if (port_states[port] == kPortReady && SelectedLabel(static_cast<s32>(port)) == GuestRowLabel()) {
                qsOnlinePlayerInfo entry;
                entry.name = hostName;
                entry.guest = ++guest;
                entry.port = port;
                logon_entries.Add(entry);
            }
        }
    }
    qiClientOnlineManager* online = GetClientOnlineManager();
    return online != nullptr && online->Logon(logon_entries);
}

void qcOnlineLogonScreen::PollLogon()
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online == nullptr || p_gui == nullptr) {
        return;
    }
    // An error text is looked at first, since with one the player count below might never match.
    // The phase goes back to choosing so that the players can try again when they return.
    if (!online->GetErrorText().IsEmpty()) {
        logon_state = kPhaseChoosing;
        qcNetworkWiring::PushOnce(p_gui, kReboot);
        return;
    }
    const FcArray<qsOnlinePlayerInfo>* players = LoggedOnPlayers(online);
    // The logon counts as complete only when the service lists as many players as were entered,
    // guests included; until then the next frame asks again.
    if (!online->IsLoggedOn() || players == nullptr || players->count != logon_entries.count) {
        return;
    }
    const bool failed = std::any_of(players->begin(), players->end(),
                                    [](const qsOnlinePlayerInfo& player) { return player.flags == 2; });
    // One player with the failed flag sends the whole group to the error screen. The phase stays
    // at signing in on these paths, so later frames may come here again; PushOnce then adds no
    // second screen while the first is on top.
    if (failed) {
        qcNetworkWiring::PushOnce(p_gui, kReboot);
    } else if (qsScreenHandOver::sSearchRequest.join_invitation != 0) {
        qcClientApp* app = GetClientApp();
        qcOnlineMenuScreen::SetupOnlinePlayerSelection(app != nullptr ? app->GetClient() : nullptr);
        qcNetworkWiring::PushOnce(p_gui, kSessionBrowser);
    } else {
        qcNetworkWiring::PushOnce(p_gui, kOnlineMenu);
    }
}

// ---------------------------------------------------------------------------
// Boxes and the sign-out question

void qcOnlineLogonScreen::ShowBox(qcMessageWidget* box, int dialog, s32 phase)
{
    // Without a box the phase is left alone, or the screen would wait for an answer to a question
    // nobody sees. A box that is made passes to the GUI, or is destroyed here when there is none.
    if (box == nullptr) {
        return;
    }
    box->p_screen = this;
    logon_state = phase;
    dialog_state = dialog;
    if (p_gui != nullptr) {
        p_gui->SetMessageBox(box);
    } else {
        box->Destroy();
    }
}

void qcOnlineLogonScreen::ShowNewAccountQuestion()
{
    qcMessageWidget* box = qcMessageWidget::Create();
    if (box != nullptr) {
        box->ShowQuestion(qcNetworkWiring::Text(kNewAccountRow), qcNetworkWiring::Text("live_launch_dashboard"),
                          qcNetworkWiring::Text("gui_select"), qcNetworkWiring::Text("gui_cancel"),
                          qcMessageWidget::kNoPicture, 0, kBoxStyle, false);
    }
    ShowBox(box, kNewAccountDialog, kPhaseNewAccountQuestion);
}

void qcOnlineLogonScreen::ShowBadPassCodeNotice(bool locked, u32 waitSeconds)
{
    qcMessageWidget* box = qcMessageWidget::Create();
    if (box != nullptr) {
        box->ShowNotice(qcNetworkWiring::Text("online_logon_bad_passcode"), locked ? LockedText(waitSeconds) : FcString(),
                        qcNetworkWiring::Text("gui_continue"), qcMessageWidget::kNoPicture, 0, kBoxStyle, false);
    }
    ShowBox(box, kBadPassCodeDialog, kPhaseBadPassCodeNotice);
}

bool qcOnlineLogonScreen::OnMessageBoxConfirm()
{
    // Only the new-account question has an action to confirm. Any other box is left as it is here,
    // and the result is true either way.
    if (logon_state == kPhaseNewAccountQuestion) {
        if (qiClientOnlineManager* online = GetClientOnlineManager()) {
            online->LaunchDashboardNewAccount();
        }
        // Our dashboard stand-in returns: the new account shows in the lists
        // once the next refresh finds it.
        CloseMessageBox();
        logon_state = kPhaseChoosing;
    }
    return true;
}

bool qcOnlineLogonScreen::OnMessageBoxDismiss()
{
    if (p_gui == nullptr || p_gui->message_box == nullptr) {
        return false;
    }
    CloseMessageBox();
    // Closing a box without confirming leads back to choosing, which also lets PollPassCodeChecks
    // take up answers held back while it was open.
    logon_state = kPhaseChoosing;
    return true;
}

void qcOnlineLogonScreen::OpenSignOutMenu(int owner)
{
    BuildSignOutMenu(true, sign_out_menu);
    // The owner is kept within 0 to 3 before it is narrowed to a byte: a controller of -1 becomes
    // 0 rather than 255.
    sign_out_menu.value1 = static_cast<u8>(std::clamp(owner, 0, static_cast<int>(kPorts) - 1));
}

s32 qcOnlineLogonScreen::PollSignOutMenu()
{
    return UpdateSignOutMenu(sign_out_menu, InputRecords());
}

void qcOnlineLogonScreen::LeaveScreen()
{
    // The main menu also leads here: without the multiplayer menu in the
    // history it is the way back.
    if (p_gui == nullptr) {
        return;
    }
    p_gui->BackToScreen(p_gui->IsInHistory(kMultiplayerMenu) ? kMultiplayerMenu : kMainMenu, false);
}

void qcOnlineLogonScreen::CloseSignOutMenu()
{
    sign_out_menu.value2 = 0;
    DestroyPopupMenu(sign_out_menu);
    CloseMessageBox();
}

// ---------------------------------------------------------------------------
// The frame

void qcOnlineLogonScreen::Update(float dt, int state, float fade)
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (sign_out_menu.value2 != 0) {
        const s32 answer = PollSignOutMenu();
        // Just these two answers end the question; any other value leaves it open for the next
        // frame. The logoff comes before the silent sign-in, which is begun only if none is active
        // and the account state allows it.
        if (answer == kSignOutSilent || answer == kSignOutAll) {
            CloseSignOutMenu();
            if (online != nullptr) {
                online->Logoff();
                if (answer == kSignOutSilent && !online->IsSilentlySignedIn() &&
                    AllowsAutomaticSignIn(online)) {
                    online->BeginSilentSignIn();
                    qcTitleWidget::BeginSignInNotice();
                }
            }
            logon_state = kPhaseChoosing;
            LeaveScreen();
        }
    } else if (qsScreenHandOver::sAutoAccept) {
        // The flag is cleared before the search, so the automatic press happens once even if no
        // record sits on the start port. While the sign-out question is open this branch is not
        // reached and the flag waits.
        qsScreenHandOver::sAutoAccept = false;
        for (u32 i = 0; p_gui != nullptr && i < qcGUI::kLocalRecords; ++i) {
            qsLocalPlayer* record = p_gui->GetInputRecord(i);
            if (record != nullptr && qcNetworkWiring::RecordPort(record) == qsScreenHandOver::sStartPort) {
                OnAccept(static_cast<int>(i), record);
                break;
            }
        }
    }

    // The start and the first poll fall in different frames, because a logon started here moves to
    // the signing-in phase only after this chain has been entered.
    if (logon_state == kPhaseLogonRequested) {
        if (StartLogon()) {
            logon_state = kPhaseSigningIn;
        } else {
            // Refused at once (no service, nothing to sign in): the players
            // choose again rather than wait for an answer that never comes.
            logon_state = kPhaseChoosing;
        }
    } else if (logon_state == kPhaseSigningIn) {
        PollLogon();
    }
    PollPassCodeChecks();

    for (u32 port = 0; port < kPorts; ++port) {
        const s32 p = static_cast<s32>(port);
        const bool present = IsControllerOnPort(p);
        // A new controller makes its port idle. Pulling one out ends whatever the port was doing,
        // a ready choice included, and drops its panel. The list receives the state afterwards, so
        // it draws this frame's state and not the last one.
        if (present && port_states[port] == kPortNoController) {
            port_states[port] = kPortIdle;
        } else if (!present && port_states[port] != kPortNoController) {
            DropPassCodePanel(p);
            port_states[port] = kPortNoController;
        }
        if (account_lists[port] != nullptr) {
            account_lists[port]->render_state = static_cast<u32>(port_states[port]);
        }
    }

    // Order matters here: new accounts are merged first, then the selections are checked against
    // the resulting rows, then the rows are enabled or disabled, and only then do the widgets
    // update.
    if (RefreshAccounts(false)) {
        MergeAccountsIntoLists();
    }
    ValidateSelections();
    RefreshRowAvailability();
    qiScreen::Update(dt, state, fade);
}

void qcOnlineLogonScreen::Render(float dt, int state, float fade)
{
    if (tape_widget != nullptr) {
        if (logon_state == kPhaseChoosing) {
            tape_widget->sub_text = FcUnicodeString::FromString(FcString("online_logon_selecting"));
            // Worked out each frame, so the accept hint changes from selecting to logging in as
            // soon as the ports are ready, and back when one of them is not.
            tape_widget->hint_accept = FcString(IsReadyToLogon() ? "online_logon_login" : "online_press_select");
            tape_widget->hint_back = FcString("gui_back");
            tape_widget->hint_extra = FcString();
        } else if (logon_state == kPhaseLogonRequested || logon_state == kPhaseSigningIn) {
            tape_widget->hint_accept = FcString();
            tape_widget->hint_back = FcString();
            tape_widget->hint_extra = FcString();
            // One blink lasts 0.9 seconds: the caption is blank from 0.3 to 0.6 and shows the
            // sign-in text from 0.6 to 0.9. Up to 0.3 it keeps what it had, so the text stays on
            // over the restart and is visible for about two thirds of the time.
            s_blinkTime += dt;
            if (s_blinkTime > 0.3f) {
                tape_widget->sub_text = s_blinkTime > 0.6f ? qcNetworkWiring::WideText("online_session_signin")
                                                           : FcUnicodeString();
            }
            if (s_blinkTime > 0.9f) {
                s_blinkTime = 0.0f;
            }
        }
    }
    qiScreen::Render(dt, state, fade);
    // The question is drawn after the base class has drawn the widgets, so that it lies on top.
    // Without a shown menu nothing is darkened.
    if (sign_out_menu.value2 == 0 || sign_out_menu.menu == nullptr) {
        return;
    }
    // The screen behind the question is darkened.
    qcNetworkWiring::DarkenBehindMenu(p_gui);
    sign_out_menu.menu->Draw(1.0f);
}
