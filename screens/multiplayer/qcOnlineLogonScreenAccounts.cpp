/*
 * Keeps an account list for each port of the sign-in screen and decides which rows a port may
 * pick. RefreshAccounts fetches and sorts the console's accounts, MergeAccountsIntoLists carries
 * them into the rows, ValidateSelections sends a port back to choosing when its pick no longer
 * holds, and RefreshRowAvailability sets the disabled flags. They share port_states, account_lists
 * and accounts, and each later step reads what the earlier ones left. On entry the lists must
 * exist before PreparePortStates, which selects rows in them.
 */
#include "screens/multiplayer/qcOnlineLogonScreen.h"

#include "core/time/FcFrameClock.h"
#include "gui/qcGUI.h"
#include "gui/qsScreenMetrics.h"
#include "screens/base/qsScreenHandOver.h"
#include "screens/multiplayer/qcNetworkWiring.h"
#include "server/race/qiClientOnlineManager.h"
#include "widgets/entry/qcPasscodeWidget.h"
#include "widgets/menus/qcLogonListMenuWidget.h"
#include "widgets/qiMenuAction.h"

#include <algorithm>
#include <cstring>

// The sign-in screen's account lists: one per port, their rows kept in step
// with the console's accounts, which rows are open to whom, and the ports
// made ready again on entry.

namespace {

// Account rows choose, they do not act: accepting one is the screen's work.
class tcNoAction : public qiMenuAction {
public:
    bool Invoke(qiScreen*) override { return false; }
};
tcNoAction s_noAction;

}  // namespace

const FcString& qcOnlineLogonScreen::GuestRowLabel()
{
    static const FcString row(kGuestRow);
    return row;
}

const FcString& qcOnlineLogonScreen::NewAccountRowLabel()
{
    static const FcString row(kNewAccountRow);
    return row;
}

// ---------------------------------------------------------------------------
// Lists and panels

qcLogonListMenuWidget* qcOnlineLogonScreen::FindAccountList(s32 port) const
{
    for (qiWidget* widget : widgets) {
        auto* list = CastObject<qcLogonListMenuWidget>(widget);
        if (list != nullptr && static_cast<s32>(list->controller) == port) {
            return list;
        }
    }
    return nullptr;
}

// Puts ports 0 and 1 on the top row and 2 and 3 on the bottom, with even ports on the left. With
// safe_left 32 and safe_top 24, port 0 lands at (172, 124) and port 2 at (172, 234).
void qcOnlineLogonScreen::PlacePortWidget(s32 port, qiWidget& widget) const
{
    const qsDisplayMode& mode = qsScreenMetrics::Get().display_mode;
    const bool left = port == 0 || port == 2;
    const bool top = port == 0 || port == 1;
    const s32 x = left ? mode.safe_left + 140 : mode.safe_right - 140;
    const s32 y = mode.safe_top + (top ? 100 : 210);
    widget.x = static_cast<float>(x);
    widget.y = static_cast<float>(y);
    widget.start[0] = widget.end[0] = static_cast<u32>(std::max(x, 0));
    widget.start[1] = widget.end[1] = static_cast<u32>(std::max(y, 0));
    widget.width = 220;
    widget.height = 50;
    widget.alpha = 1.0f;
}

// Makes the port's list on first use and refills the same widget afterwards. A failed allocation
// leaves the slot null, so users of account_lists must test it. Each full run appends the list to
// widgets without looking for it there, so widgets must not already hold it.
void qcOnlineLogonScreen::BuildAccountList(s32 port)
{
    if (!IsValidPort(port)) {
        return;
    }
    qcLogonListMenuWidget*& list = account_lists[port];
    if (list == nullptr) {
        list = FcCountNewObject(new (std::nothrow) qcLogonListMenuWidget());
        if (list == nullptr) {
            return;
        }
    }
    list->controller = static_cast<u32>(port);
    list->rows = FcArray<qsListMenuRow>();
    list->selected = 0;
    PlacePortWidget(port, *list);
    FcArray<qsOnlinePlayerInfo> listed;
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        online->EnumerateAccounts(listed);
    }
    for (const qsOnlinePlayerInfo& account : listed) {
        list->AddRow(account.name, &s_noAction, false);
    }
    list->AddRow(NewAccountRowLabel(), &s_noAction, false);
    list->AddRow(GuestRowLabel(), &s_noAction, false);
    list->p_screen = this;
    widgets.Add(list);
}

// Takes the port's panel out of widgets before destroying it, so no later loop over widgets meets
// a dead pointer. Without a panel it just clears the checking flag.
void qcOnlineLogonScreen::DropPassCodePanel(s32 port)
{
    if (!IsValidPort(port)) {
        return;
    }
    qcPasscodeWidget*& panel = passcode_widgets[port];
    if (panel != nullptr) {
        for (u32 i = 0; i < widgets.count; ++i) {
            if (widgets[i] == panel) {
                for (u32 j = i + 1; j < widgets.count; ++j) {
                    widgets[j - 1] = widgets[j];
                }
                --widgets.count;
                break;
            }
        }
        panel->Clear();
        panel->Destroy();
        panel = nullptr;
    }
    passcode_checking[port] = false;
}

// ---------------------------------------------------------------------------
// Queries

bool qcOnlineLogonScreen::IsControllerOnPort(s32 port) const
{
    if (p_gui == nullptr) {
        return false;
    }
    for (u32 i = 0; i < qcGUI::kLocalRecords; ++i) {
        // The port >= 0 test keeps a negative port from matching a record whose RecordPort is
        // negative too.
        if (qcNetworkWiring::RecordPort(p_gui->GetInputRecord(i)) == port && port >= 0) {
            return true;
        }
    }
    return false;
}

u32 qcOnlineLogonScreen::CountActivePorts() const
{
    u32 active = 0;
    for (const s32 state : port_states) {
        if (state == kPortChoosing || state == kPortReady || state == kPortPassCode) {
            ++active;
        }
    }
    return active;
}

// With at least one active port and none still choosing or entering a code, the active ones must
// all be ready. Ready, idle, idle, no controller gives true; ready and choosing gives false.
bool qcOnlineLogonScreen::IsReadyToLogon() const
{
    if (logon_state != kPhaseChoosing || CountActivePorts() == 0) {
        return false;
    }
    for (const s32 state : port_states) {
        if ((state == kPortChoosing || state == kPortPassCode)) {
            return false;
        }
    }
    return true;
}

// Guests may share a row, so that label is never taken. A port still at its pass code does not
// count here, though RefreshRowAvailability does reserve its account. The row count is tested
// before SelectedLabel is asked for a row.
bool qcOnlineLogonScreen::IsAccountTakenByReadyPort(const FcString& label) const
{
    if (label == GuestRowLabel()) {
        return false;
    }
    for (u32 port = 0; port < kPorts; ++port) {
        const qcLogonListMenuWidget* list = account_lists[port];
        if (port_states[port] == kPortReady && list != nullptr && list->rows.count != 0 &&
            SelectedLabel(static_cast<s32>(port)) == label) {
            return true;
        }
    }
    return false;
}

// Decides whether guests may be ready: they depend on some ready port whose selected row is not
// the guest row.
bool qcOnlineLogonScreen::HasReadyAccountHolder() const
{
    for (u32 port = 0; port < kPorts; ++port) {
        if (port_states[port] == kPortReady && account_lists[port] != nullptr &&
            account_lists[port]->rows.count != 0 && !(SelectedLabel(static_cast<s32>(port)) == GuestRowLabel())) {
            return true;
        }
    }
    return false;
}

// Checks against accounts as RefreshAccounts last stored it. The two fixed rows are known even
// when there are no accounts.
bool qcOnlineLogonScreen::IsKnownAccountRow(const FcString& label) const
{
    if (label == NewAccountRowLabel() || label == GuestRowLabel()) {
        return true;
    }
    for (const qsOnlinePlayerInfo& account : accounts) {
        if (account.name == label) {
            return true;
        }
    }
    return false;
}

// Plain byte order, so capitals sort before small letters: "Zed" comes ahead of "adam".
bool qcOnlineLogonScreen::CompareAccountNames(const qsOnlinePlayerInfo& a, const qsOnlinePlayerInfo& b)
{
    return std::strcmp(a.name.GetChars(), b.name.GetChars()) < 0;
}

// ---------------------------------------------------------------------------
// Accounts and availability

bool qcOnlineLogonScreen::RefreshAccounts(bool force)
{
    const u32 now = FcFrameClock::Global().application_total;
    // Exactly kAccountRefreshMs since the last fetch is still too soon. A fetch restarts the wait
    // whether or not it finds a change.
    if (!force && now - account_refresh_ms <= kAccountRefreshMs) {
        return false;
    }
    account_refresh_ms = now;
    FcArray<qsOnlinePlayerInfo> fresh;
    fresh.SetCapacity(20);
    // Without a manager fresh stays empty, which counts as all accounts having gone.
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        online->EnumerateAccounts(fresh);
    }
    // Both lists are in name order, so they can be compared place by place whatever order the
    // manager used.
    std::stable_sort(fresh.begin(), fresh.end(), &CompareAccountNames);
    // Different counts settle it and keep the loop from starting, so the index stays within both
    // arrays. Otherwise the first differing name decides. Other fields are not compared, so a
    // change in them leaves accounts as it was.
    bool changed = fresh.count != accounts.count;
    for (u32 i = 0; !changed && i < fresh.count; ++i) {
        changed = !(fresh[i].name == accounts[i].name);
    }
    if (changed) {
        accounts = fresh;
    }
    return changed;
}

// Rebuilds each list around its selected label, so a player's choice survives accounts coming and
// going. With rows A, B, New, Guest, if B goes and C arrives while a choosing port is on B, the
// result is A, B, New, Guest, C; an idle port ends with A, New, Guest, C.
void qcOnlineLogonScreen::MergeAccountsIntoLists()
{
    for (u32 port = 0; port < kPorts; ++port) {
        qcLogonListMenuWidget* list = account_lists[port];
        if (list == nullptr) {
            continue;
        }
        const bool idle = port_states[port] == kPortNoController || port_states[port] == kPortIdle;
        const FcString keep = idle || list->rows.count == 0 ? NewAccountRowLabel() : SelectedLabel(static_cast<s32>(port));
        const FcArray<qsListMenuRow> old = list->rows;
        list->rows = FcArray<qsListMenuRow>();
        for (const qsListMenuRow& row : old) {
            // The kept row stays even if its account has gone, so that ValidateSelections can see
            // the lost choice and react to it.
            if (row.label == keep || IsKnownAccountRow(row.label)) {
                list->rows.Add(row);
            }
        }
        for (const qsOnlinePlayerInfo& account : accounts) {
            const bool listed = std::any_of(old.begin(), old.end(),
                                            [&](const qsListMenuRow& row) { return row.label == account.name; });
            if (!listed) {
                list->AddRow(account.name, &s_noAction, true);
            }
        }
        list->selected = 0;
        list->SelectRowByLabel(keep);
    }
}

void qcOnlineLogonScreen::RefreshRowAvailability()
{
    FcArray<FcString> taken;
    for (u32 port = 0; port < kPorts; ++port) {
        if ((port_states[port] == kPortReady || port_states[port] == kPortPassCode) && account_lists[port] != nullptr &&
            account_lists[port]->rows.count != 0) {
            const FcString label = SelectedLabel(static_cast<s32>(port));
            if (!(label == GuestRowLabel())) {
                taken.Add(label);
            }
        }
    }
    // Guest rows are closed by treating their label as taken until an account holder is ready.
    if (!HasReadyAccountHolder()) {
        taken.Add(GuestRowLabel());
    }
    for (u32 port = 0; port < kPorts; ++port) {
        qcLogonListMenuWidget* list = account_lists[port];
        const s32 state = port_states[port];
        // Ready and pass-code ports are skipped: their own labels are in taken, so marking them
        // would disable the very row they hold.
        if (list == nullptr || !(state == kPortNoController || state == kPortIdle || state == kPortChoosing)) {
            continue;
        }
        for (qsListMenuRow& row : list->rows) {
            const bool isTaken =
                std::any_of(taken.begin(), taken.end(), [&](const FcString& label) { return label == row.label; });
            row.disabled = isTaken || !IsKnownAccountRow(row.label);
        }
    }
}

void qcOnlineLogonScreen::ValidateSelections()
{
    for (u32 port = 0; port < kPorts; ++port) {
        qcLogonListMenuWidget* list = account_lists[port];
        if (list == nullptr || list->rows.count == 0) {
            continue;
        }
        const s32 p = static_cast<s32>(port);
        const FcString label = SelectedLabel(p);
        // A guest cannot stay ready once no account holder is. The question is asked anew for each
        // port, so a port sent back earlier in this loop already counts.
        if (!HasReadyAccountHolder() && port_states[port] == kPortReady && label == GuestRowLabel()) {
            port_states[port] = kPortChoosing;
        }
        const s32 state = port_states[port];
        const bool chosen = state == kPortChoosing || state == kPortReady || state == kPortPassCode;
        if (chosen && !IsKnownAccountRow(label)) {
            // The account went (its memory unit was taken out): its row goes
            // too, and the player chooses again.
            if (state == kPortPassCode) {
                DropPassCodePanel(p);
            }
            FcArray<qsListMenuRow> kept;
            for (const qsListMenuRow& row : list->rows) {
                if (IsKnownAccountRow(row.label)) {
                    kept.Add(row);
                }
            }
            list->rows = kept;
            list->selected = 0;
            list->SelectFirstEnabledRow();
            port_states[port] = kPortChoosing;
        }
    }
}

// Resets each port from its controller, then marks ready the ports the manager reports as signed
// in. The lists must be built first, since a port becomes ready just when its row can be selected.
void qcOnlineLogonScreen::PreparePortStates()
{
    for (u32 port = 0; port < kPorts; ++port) {
        const s32 p = static_cast<s32>(port);
        DropPassCodePanel(p);
        port_states[port] = IsControllerOnPort(p) ? kPortIdle : kPortNoController;
    }
    qiClientOnlineManager* online = GetClientOnlineManager();
    const FcArray<qsOnlinePlayerInfo>* players = online != nullptr ? online->GetLoggedOnPlayers() : nullptr;
    if (online != nullptr && online->IsSilentlySignedIn()) {
        silent_account_name = FcString();
        if (players != nullptr) {
            for (const qsOnlinePlayerInfo& player : *players) {
                if (player.flags != 2) {
                    silent_account_name = player.name;
                    break;
                }
            }
        }
        const s32 start = qsScreenHandOver::sStartPort;
        if (IsValidPort(start) && IsControllerOnPort(start) && account_lists[start] != nullptr &&
            account_lists[start]->SelectRowByLabel(silent_account_name)) {
            port_states[start] = kPortReady;
        }
    } else if (players != nullptr) {
        // Players who signed in on an earlier visit are ready again (an
        // entry whose account is no longer listed stays unchosen).
        for (const qsOnlinePlayerInfo& player : *players) {
            const s32 port = static_cast<s32>(player.port);
            if (player.flags == 2 || !IsValidPort(port) || account_lists[port] == nullptr) {
                continue;
            }
            const FcString row = player.guest != 0 ? GuestRowLabel() : player.name;
            if (account_lists[port]->SelectRowByLabel(row)) {
                port_states[port] = kPortReady;
            }
        }
    }
    // Must come last, as it reads the final port states and selected rows.
    RefreshRowAvailability();
}
