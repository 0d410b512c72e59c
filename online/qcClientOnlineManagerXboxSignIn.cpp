// The manager's sign-in: the account list, the explicit and the automatic
// sign-in, the change of the signed-in set, the stored error and its remedy.
#include "online/qcClientOnlineManagerXbox.h"

#include "online/qcOnlineErrorTable.h"
#include "platform/saves/DashboardLaunch.h"
#include "services/locale/FcLocalisedStringRegistry.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace platform::online;

namespace {

// SignIn and SilentSignIn are given the lengths of these arrays as the literals 3 and 2, which
// have to change along with them.
constexpr u32 kSignInServices[] = {6, 8, 7};
constexpr u32 kSilentServices[] = {6, 7};
constexpr u32 kAutoSignInConfig = 17;
// A bit within the config value, tested as a mask.
constexpr u32 kAutoSignInOff = 4;
// The silent sign-in record's status values.
constexpr u32 kStatusSignedIn = 0;
constexpr u32 kStatusMessage = 1;
constexpr u32 kStatusFailed = 2;
constexpr u32 kStatusManagement = 3;
constexpr u32 kStatusRefused = 4;
constexpr std::size_t kDashboardRecordBytes = 3072;

// An account name may fill its 16 bytes without a terminator, so the comparison is bounded. The
// length check then limits matches to names of at most 15 characters; a 16-character name is
// refused even if all its bytes agree.
bool NameEquals(const FcString& name, const char (&accountName)[16])
{
    return std::strncmp(name.GetChars(), accountName, sizeof(accountName)) == 0 &&
           name.GetLength() < sizeof(accountName);
}

std::string NameOf(const AccountRecord& record)
{
    // strnlen stops at the end of the field when the name has no terminator.
    return std::string(record.name, strnlen(record.name, sizeof(record.name)));
}

void LeaveForDashboard(u32 reason)
{
    // The reason goes into the first four bytes, lowest byte first, and the rest stays zero:
    // reason 7 gives 7, 0, 0, 0.
    std::vector<std::uint8_t> record(kDashboardRecordBytes, 0);
    for (int i = 0; i < 4; ++i) {
        record[i] = static_cast<std::uint8_t>(reason >> (8 * i));
    }
    platform::LaunchDashboard(record.data(), record.size());
    std::fprintf(stderr, "online: accounts are managed with qvaccount (reason %u)\n", reason);
}

} // namespace

// A setting that cannot be read counts as switched off. The library must exist, since it is used
// unchecked.
void qcClientOnlineManagerXbox::ReadAutoSignInSetting(qsOnlinePlayerInfo& record)
{
    u32 value = 0;
    record.sign_in_allowed = m_library->ReadConfigValue(kAutoSignInConfig, &value) && (value & kAutoSignInOff) == 0;
}

// The list is emptied even without a library, so the caller never keeps stale accounts.
void qcClientOnlineManagerXbox::EnumerateAccounts(FcArray<qsOnlinePlayerInfo>& out)
{
    out.count = 0;
    if (!m_library) {
        return;
    }
    AccountRecord records[kMaxAccounts];
    const int count = m_library->ListAccounts(records, kMaxAccounts);
    for (int i = 0; i < count; ++i) {
        qsOnlinePlayerInfo entry;
        entry.name = FcString(NameOf(records[i]).c_str());
        entry.user_id = records[i].user_id;
        entry.requires_pass_code = (records[i].options & kRequiresPassCode) != 0 ? 1 : 0;
        // Here the port word holds the account's place in the list. Logon reads it as the port to
        // sign in on, so the wanted port has to be put in before the entry is passed there.
        entry.port = static_cast<u32>(i);
        entry.voice_allowed = 1;
        out.Add(entry);
    }
}

void qcClientOnlineManagerXbox::StoreFailure(Code code, bool remedy)
{
    // A failed sign-in task answers its code every frame until the error is
    // resolved: traced once.
    const bool stored = last_error == code && error_has_remedy == remedy;
    last_error = code;
    error_has_remedy = remedy;
    if (!stored) {
        Trace("sign-in failed", code);
    }
}

// Starts a sign-in, or a change of the signed-in set if someone is already logged on. True means
// only that the request was taken or there was nothing to do; the outcome comes later through
// HandleLogon or HandleLogonChange, which lead to CompleteSignIn.
bool qcClientOnlineManagerXbox::Logon(const FcArray<qsOnlinePlayerInfo>& accounts)
{
    if (!m_library) {
        return false;
    }
    // Voice, friends and mute lists belong to the old set of users. They are closed here and
    // started again by CompleteSignIn.
    if (voice.active) {
        ReleaseVoice();
    }
    friends.Close();
    mute_lists.Close();
    silent_sign_in_task.Close();
    const bool change = IsLoggedOn();
    bool busy = false;
    if (!change) {
        logged_on_players.count = 0;
        // The caller may pass logon_accounts itself, in which case there is nothing to copy.
        if (&accounts != &logon_accounts) {
            logon_accounts = accounts;
        }
        logon_task.Close();
    } else {
        busy = logon_change_task.HasHandle();
    }
    // An empty list is no error: with nobody logged on, the call has then just closed the old
    // task. While a change is still pending, a second one is not started and the pending list is
    // left alone.
    if (accounts.count == 0 || busy) {
        return true;
    }
    AccountRecord consoleAccounts[kMaxAccounts];
    const int listed = m_library->ListAccounts(consoleAccounts, kMaxAccounts);
    // Indexed by port, not by the order of the entries: if two entries name the same port, the
    // later one replaces the earlier.
    AccountRecord request[kPorts];
    m_unmatchedPorts = 0;
    bool any = false;
    for (const qsOnlinePlayerInfo& entry : accounts) {
        // A port out of range or a name that no console account has fails
        // that entry; no other account signs in in its place.
        if (!IsValidPort(entry.port)) {
            continue;
        }
        const AccountRecord* match = nullptr;
        for (int i = 0; i < listed; ++i) {
            if (NameEquals(entry.name, consoleAccounts[i].name)) {
                match = &consoleAccounts[i];
                break;
            }
        }
        if (match == nullptr) {
            // Remembered as a bit so that CompleteSignIn can give this port kInvalidUser: port 2
            // sets the value 4.
            m_unmatchedPorts |= 1u << entry.port;
            continue;
        }
        request[entry.port] = *match;
        request[entry.port].user_result = 0;
        if (entry.guest != 0) {
            // Only the guest bits are replaced; the account's other flags go along unchanged.
            request[entry.port].user_flags = (match->user_flags & ~kGuestBits) | (entry.guest & kGuestBits);
        }
        any = true;
    }
    // With no usable entry the service is not asked at all.
    if (!any) {
        StoreFailure(kInvalidUser, true);
        return false;
    }
    Code code = 0;
    if (change) {
        // For a change the list is stored only now, once no other change is pending and at least
        // one entry has matched, so a rejected call leaves the earlier list as it was.
        if (&accounts != &logon_accounts) {
            logon_accounts = accounts;
        }
        // CompleteSignIn sets this again once the new set has been read and no account needs
        // management.
        logon_task.succeeded = false;
        code = m_library->ChangeSignIn(request, &logon_change_task.handle);
    } else {
        code = m_library->SignIn(request, kSignInServices, 3, &logon_task.handle);
    }
    if (code < 0) {
        // Busy servers and a sign-in elsewhere are stored as errors without a remedy; all other
        // failures here get one.
        StoreFailure(code, code != kServersTooBusy && code != kSignedInElsewhere);
        return false;
    }
    return true;
}

bool qcClientOnlineManagerXbox::Logoff()
{
    if (!IsLoggedOn() && !IsSilentlySignedIn()) {
        return false;
    }
    FullReset();
    return true;
}

void qcClientOnlineManagerXbox::PublishPresence(u32 port, u32 flags)
{
    if (!IsValidPort(port)) {
        return;
    }
    // Only a change goes to the service; each port keeps the session id it
    // published, so that every port learns of a new session.
    const SessionId session = CurrentSessionId();
    // The flag is needed besides the stored values: a player who appears offline, without voice or
    // session, has flags of 0, which equals the cleared published_presence. Without it that first
    // report could be taken for a repeat and never sent.
    if (m_presencePublished[port] && flags == published_presence[port] && session == m_publishedIds[port]) {
        return;
    }
    published_presence[port] = flags;
    published_session_id = session;
    m_publishedIds[port] = session;
    m_presencePublished[port] = true;
    m_library->PublishPresence(port, flags, session);
}

// Appearing offline removes only the online flag; voice and session are still reported. A port out
// of range counts as online.
u32 qcClientOnlineManagerXbox::PresenceFlagsOf(const qsOnlinePlayerInfo& player) const
{
    u32 flags = IsValidPort(player.port) && appear_offline[player.port] ? 0 : kPresenceOnline;
    if (player.communicator != 0) {
        flags |= kPresenceVoice;
    }
    if (CurrentSessionId() != no_session_id) {
        flags |= kPresenceInSession;
    }
    return flags;
}

// The two services start independently, and a failure is only traced, so the sign-in stands even
// without friends or mute lists. ReadUsers has already blanked the ports whose sign-in failed.
void qcClientOnlineManagerXbox::StartFriendsAndMutes()
{
    AccountRecord users[kPorts];
    ReadUsers(users);
    const Code friendsCode = friends.Start(users);
    if (friendsCode < 0) {
        Trace("friends service", friendsCode);
    }
    const Code mutesCode = mute_lists.Start(users);
    if (mutesCode < 0) {
        Trace("mute-list service", mutesCode);
    }
}

// All ports are cleared first, so that a port whose player has gone loses its voice right.
void qcClientOnlineManagerXbox::RecomputeVoiceAllowed()
{
    for (bool& allowed : voice_allowed) {
        allowed = false;
    }
    for (const qsOnlinePlayerInfo& player : logged_on_players) {
        if (player.guest == 0 && player.voice_allowed != 0 && IsValidPort(player.port)) {
            voice_allowed[player.port] = true;
        }
    }
}

// Acts on the logon task's answer, where 0 means there is nothing to do yet. kConnected may come
// again and again, so its branch has to bear repetition: CompleteSignIn runs only while nobody is
// logged on, and PublishPresence drops what has not changed.
void qcClientOnlineManagerXbox::HandleLogon(Code code)
{
    if (code == 0) {
        return;
    }
    if (code == kConnected) {
        // A pending change completes the sign-in itself, through HandleLogonChange. An error with
        // a remedy holds completion back until ResolveLogonError clears it.
        if (!IsLoggedOn() && !logon_change_task.HasHandle() && !error_has_remedy) {
            CompleteSignIn();
        }
        if (IsLoggedOn()) {
            for (bool& allowed : voice_allowed) {
                allowed = false;
            }
            for (const qsOnlinePlayerInfo& player : logged_on_players) {
                if (player.voice_allowed != 0 && IsValidPort(player.port)) {
                    voice_allowed[player.port] = true;
                }
                if (player.guest == 0) {
                    // Repeated on every kConnected, which is how a new session, a headset or a
                    // changed appear_offline setting reaches the service. Guests publish no
                    // presence of their own.
                    PublishPresence(player.port, PresenceFlagsOf(player));
                }
            }
        }
        return;
    }
    // Other positive answers are kept as errors with a remedy, and the friends and mute lists stay
    // open.
    if (code > 0) {
        error_has_remedy = true;
        last_error = code;
        return;
    }
    StoreFailure(code, qcOnlineErrorTable::LogonFailureHasRemedy(code));
    // This flag outlasts last_error: it also steers GetErrorKey, and makes ResolveLogonError
    // launch the update instead of the dashboard.
    if (code == kUpdateRequired) {
        title_update_required = true;
    }
    friends.Close();
    mute_lists.Close();
}

void qcClientOnlineManagerXbox::HandleLogonChange(Code code)
{
    if (code == kChangeAnswered) {
        return;
    }
    if (code == kChangeDone) {
        // Closed before completing, because HandleLogon leaves completion alone as long as the
        // change has a handle.
        logon_change_task.Close();
        CompleteSignIn();
        return;
    }
    if (code == kPerUserResults) {
        Code results[kPorts] = {};
        m_library->ReadChangeResults(results);
        error_has_remedy = true;
        last_error = 0;
        // Reduces the results to one code. The last port with a non-zero result wins, except that
        // kAccountManagement stays once found: whether it comes before or after a kInvalidUser on
        // another port, it is the code that remains.
        for (int p = 0; p < kPorts; ++p) {
            if (results[p] != 0 && (p == 0 || last_error != kAccountManagement)) {
                last_error = results[p];
            }
        }
        Trace("sign-in change per user", last_error);
        return;
    }
    // Seven consecutive codes, both ends included. Only the four named ones get a remedy; codes
    // outside the range are stored below without one and without a trace.
    if (code <= kConnectionLost + 6 && code >= kConnectionLost) {
        const bool remedy = code == kConnectionLost || code == kCannotReachService || code == kLinkLost ||
                            code == kInvalidUser;
        StoreFailure(code, remedy);
        return;
    }
    last_error = code;
    error_has_remedy = false;
}

// Builds logged_on_players by pairing each entry of logon_accounts with the service's record for
// the same port. If the users cannot be read, nothing has been changed yet, and the next
// kConnected in HandleLogon tries again.
void qcClientOnlineManagerXbox::CompleteSignIn()
{
    if (IsLoggedOn()) {
        return;
    }
    AccountRecord users[kPorts];
    if (!m_library->ReadSignedInUsers(users)) {
        return;
    }
    std::uint32_t microphones = 0;
    std::uint32_t headphones = 0;
    m_library->ReadPeripheralPorts(&microphones, &headphones);
    logged_on_players.count = 0;
    // The marks of the previous users are dropped, so that each new player's presence is sent even
    // if it equals the old one.
    for (u32& flags : published_presence) {
        flags = 0;
    }
    for (bool& published : m_presencePublished) {
        published = false;
    }
    bool needsManagement = false;
    for (const qsOnlinePlayerInfo& account : logon_accounts) {
        if (!IsValidPort(account.port)) {
            continue;
        }
        const AccountRecord& record = users[account.port];
        // An entry whose name matched no console account fails by itself.
        const Code result = (m_unmatchedPorts & (1u << account.port)) != 0 ? kInvalidUser : record.user_result;
        qsOnlinePlayerInfo entry = account;
        // An account that needs management is left out, while the others are still added. It also
        // keeps the sign-in from counting as succeeded, so voice, friends and mute lists do not
        // start.
        if (result == kAccountManagement) {
            needsManagement = true;
            error_has_remedy = true;
            last_error = kAccountManagement;
            continue;
        }
        if (result == 0) {
            entry.flags = 0;
        } else if (result == kMessageWaiting) {
            // A waiting message does not prevent the sign-in: the player is added, and the error
            // is set only so that the message can be offered.
            entry.flags = 1;
            error_has_remedy = true;
            last_error = kMessageWaiting;
        } else {
            if (result == kInvalidUser) {
                StoreFailure(kInvalidUser, true);
            }
            continue;
        }
        entry.guest = record.user_flags & kGuestBits;
        entry.voice_allowed = (record.user_flags & kVoiceBarredBit) == 0 ? 1 : 0;
        const u32 bit = 1u << account.port;
        // A communicator counts only with both halves present and voice not barred. The masks hold
        // one bit per port: port 1 needs the value 2 in both.
        entry.communicator = entry.voice_allowed != 0 && (microphones & bit) != 0 && (headphones & bit) != 0;
        entry.user_id = record.user_id;
        // The pass code has served its purpose and is wiped from the entry that stays in the list.
        entry.pass_code[0] = entry.pass_code[1] = entry.pass_code[2] = entry.pass_code[3] = 0;
        logged_on_players.Add(entry);
        if (entry.guest == 0) {
            PublishPresence(account.port, PresenceFlagsOf(entry));
        }
    }
    // The request is used up. The unmatched bits belong to it and are cleared along with it.
    logon_accounts.count = 0;
    m_unmatchedPorts = 0;
    RecomputeVoiceAllowed();
    if (!needsManagement) {
        logon_task.succeeded = true;
        StartVoice();
        StartFriendsAndMutes();
        // A new sign-in starts out visible. The presence sent above may still reflect the old
        // setting; the next kConnected in HandleLogon sends the difference.
        for (bool& offline : appear_offline) {
            offline = false;
        }
    }
    Trace(needsManagement ? "sign-in incomplete" : "signed in", 0);
}

// Tries to sign in without asking the player. It starts from a full reset, so an existing sign-in
// is given up even if the setting then forbids the attempt. The outcome is kept in silent_sign_in.
bool qcClientOnlineManagerXbox::BeginSilentSignIn()
{
    if (!m_library) {
        return false;
    }
    FullReset();
    silent_sign_in = qsOnlinePlayerInfo();
    silent_sign_in.voice_allowed = 1;
    ReadAutoSignInSetting(silent_sign_in);
    if (silent_sign_in.sign_in_allowed == 0) {
        return false;
    }
    const Code code = m_library->SilentSignIn(kSilentServices, 2, &silent_sign_in_task.handle);
    // Any code but 0 ends the attempt at once, and the record's flags tell a refusal from other
    // failures.
    if (code != 0) {
        silent_sign_in_task.Close();
        silent_sign_in.flags = code == kSilentRefused ? kStatusRefused : kStatusFailed;
    }
    return code >= 0;
}

// Codes from 0 up leave the attempt running; kConnected completes it once, since the check for an
// existing silent sign-in stops repeats.
void qcClientOnlineManagerXbox::HandleSilentSignIn(Code code)
{
    if (code >= 0) {
        if (code == kConnected && !IsSilentlySignedIn()) {
            CompleteSilentSignIn();
        }
        return;
    }
    // Only a required update is raised as an error with a remedy. Other failures just mark the
    // silent record, so last_error keeps its value.
    if (code == kUpdateRequired) {
        title_update_required = true;
        last_error = code;
        error_has_remedy = true;
    } else {
        silent_sign_in.flags = kStatusFailed;
    }
    Trace("silent sign-in failed", code);
    friends.Close();
    mute_lists.Close();
    silent_sign_in_task.Close();
}

// Only the user on port 0 is considered. On success the same entry goes into logged_on_players and
// silent_sign_in; otherwise the record's flags hold the reason.
void qcClientOnlineManagerXbox::CompleteSilentSignIn()
{
    AccountRecord users[kPorts];
    if (!m_library->ReadSignedInUsers(users)) {
        return;
    }
    const AccountRecord& record = users[0];
    Code result = record.user_result;
    // An account with a pass code is never signed in without it.
    if ((record.options & kRequiresPassCode) != 0) {
        // This leads to the refusal branch below, where the record ends up with kStatusFailed.
        result = kInvalidUser;
    }
    if (result == 0 || result == kMessageWaiting) {
        qsOnlinePlayerInfo entry;
        entry.name = FcString(NameOf(record).c_str());
        entry.user_id = record.user_id;
        entry.flags = result == kMessageWaiting ? kStatusMessage : kStatusSignedIn;
        entry.voice_allowed = 1;
        logged_on_players.Add(entry);
        silent_sign_in = entry;
        // The assignment has replaced the whole record, so the setting has to be read into it
        // again.
        ReadAutoSignInSetting(silent_sign_in);
        for (bool& published : m_presencePublished) {
            published = false;
        }
        // Only the online flag is sent here, without the voice and session flags that
        // PresenceFlagsOf would add.
        PublishPresence(0, kPresenceOnline);
        silent_sign_in_task.succeeded = true;
        StartFriendUpdates(0);
    } else {
        silent_sign_in.flags = result == kAccountManagement ? kStatusManagement
                               : result == kSilentRefused   ? kStatusRefused
                                                            : kStatusFailed;
        // Name and id are kept on failure too, so the record still tells which account it was.
        silent_sign_in.name = FcString(NameOf(record).c_str());
        silent_sign_in.user_id = record.user_id;
        silent_sign_in_task.Close();
        Trace("silent sign-in refused", result);
    }
    // StartFriendUpdates does nothing while friends has no handle, so the call above may have had
    // no effect. The services are opened here and the updates asked for again.
    if (IsSilentlySignedIn() && !friends.HasHandle()) {
        StartFriendsAndMutes();
        StartFriendUpdates(0);
    }
}

const char* qcClientOnlineManagerXbox::GetErrorKey() const
{
    return qcOnlineErrorTable::TextKey(last_error, title_update_required);
}

FcString qcClientOnlineManagerXbox::GetErrorText() const
{
    const char* key = GetErrorKey();
    // An error without a text key gives an empty string, with no lookup in the registry.
    if (*key == 0) {
        return FcString();
    }
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

// Either dismisses the stored error or leaves the game to deal with it. When leaving, a required
// title update comes before the dashboard, whose reason is derived from last_error.
void qcClientOnlineManagerXbox::ResolveLogonError(bool leave)
{
    if (!leave) {
        // With a message waiting the player is signed in, so dismissing the error must not close
        // the tasks behind that sign-in.
        if (last_error != kMessageWaiting) {
            logon_change_task.Close();
            logon_task.Close();
        }
        // HandleLogon completes no sign-in while this is set, so clearing it lets a held one go
        // on.
        error_has_remedy = false;
        last_error = 0;
        return;
    }
    if (title_update_required) {
        LaunchTitleUpdate();
        return;
    }
    LeaveForDashboard(qcOnlineErrorTable::DashboardReason(last_error));
}

s32 qcClientOnlineManagerXbox::LaunchTitleUpdate()
{
    return m_library ? m_library->StartTitleUpdate(0) : kFailure;
}

void qcClientOnlineManagerXbox::LaunchDashboardNewAccount()
{
    LeaveForDashboard(7);
}

// Looks up the console account an accepted invitation was meant for. The invitation stays
// available until a call with clear set, which drops it even if no account matches.
bool qcClientOnlineManagerXbox::TakeInvitedUser(FcString* name, qsOnlinePlayerInfo* inviter, bool clear)
{
    if (!has_accepted_invite || !m_library) {
        return false;
    }
    AccountRecord records[kMaxAccounts];
    const int count = m_library->ListAccounts(records, kMaxAccounts);
    const AccountRecord* found = nullptr;
    for (int i = 0; i < count; ++i) {
        // Both the id and the guest bits have to agree. The loop runs on after a match, so the
        // last matching account is taken.
        if (records[i].user_id == accepted_invite.accepted_user_id &&
            (records[i].user_flags & kGuestBits) == (accepted_invite.accepted_user_flags & kGuestBits)) {
            found = &records[i];
        }
    }
    if (found != nullptr) {
        if (name != nullptr) {
            *name = FcString(NameOf(*found).c_str());
        }
        if (inviter != nullptr) {
            const FriendRecord& from = accepted_invite.inviter;
            *inviter = qsOnlinePlayerInfo();
            inviter->name = FcString(std::string(from.name, strnlen(from.name, sizeof(from.name))).c_str());
            inviter->user_id = from.user_id;
            // The session id in the words of pass code and guest number, the
            // title id in the port word.
            std::memcpy(inviter->pass_code, from.session_id.data(), 4);
            // Bytes 4 to 7, lowest first: 1, 2, 0, 0 give 513. IsCurrentSessionOf puts the session
            // id together again from this word and the pass code.
            inviter->guest = u32(from.session_id[4]) | (u32(from.session_id[5]) << 8) |
                             (u32(from.session_id[6]) << 16) | (u32(from.session_id[7]) << 24);
            inviter->port = from.title_id;
            // The same bits as kKeptFriendFlags in the social calls, so an inviter's entry reads
            // like one from GetFriendList; the two masks have to change together.
            inviter->flags = from.state & (0x1u | 0x2u | 0x8u | 0x10u | 0xFC000000u);
        }
    }
    if (clear) {
        has_accepted_invite = false;
    }
    return found != nullptr;
}

// Starts a check on the port, giving up any earlier one there. The caller's key presses are wiped
// on every path, even if no check starts, so they cannot be used for a second try.
bool qcClientOnlineManagerXbox::CheckPassCode(u8 port, u64 userId, u8 (&presses)[4])
{
    bool started = false;
    if (m_library && IsValidPort(port)) {
        pass_code_checks[port].Close();
        started = m_library->CheckPassCode(userId, presses, &pass_code_checks[port].handle) >= 0 &&
                  pass_code_checks[port].HasHandle();
    }
    presses[0] = presses[1] = presses[2] = presses[3] = 0;
    return started;
}

// Moves the check on and reports its state, so it has to be called until the answer is no longer
// kPassCodePending. That answer is given once: the task is then closed, and a further call finds
// no handle and returns kPassCodeWrong.
u32 qcClientOnlineManagerXbox::GetPassCodeState(u8 port, u32* waitSeconds)
{
    if (waitSeconds != nullptr) {
        *waitSeconds = 0;
    }
    if (!IsValidPort(port) || !pass_code_checks[port].HasHandle()) {
        return kPassCodeWrong;
    }
    qcOnlineTask& task = pass_code_checks[port];
    const Code code = task.Continue();
    if (code == 0) {
        return kPassCodePending;
    }
    std::uint32_t wait = 0;
    // The answer is read through the task's handle and therefore has to be fetched before Close.
    const ePassCodeAnswer answer = code < 0 ? ePassCodeAnswer::kWrong : m_library->ReadPassCodeAnswer(task.handle, &wait);
    task.Close();
    // A check the service never answered is no wrong code: its failure is
    // kept as a sign-in's would be, so that the player is told what it was.
    if (code < 0) {
        StoreFailure(code, qcOnlineErrorTable::LogonFailureHasRemedy(code));
    }
    if (waitSeconds != nullptr) {
        *waitSeconds = wait;
    }
    Trace("pass-code check", code);
    switch (answer) {
    case ePassCodeAnswer::kMatch:
        return kPassCodeMatch;
    case ePassCodeAnswer::kLocked:
        return kPassCodeLocked;
    default:
        return kPassCodeWrong;
    }
}
