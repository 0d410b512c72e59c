/*
 * Carries the signed-in players' social calls: friends, invitations, mutes, feedback and recent
 * players. Calls about an existing friend first find that friend's record in the friends object
 * and hand it to the library, whose negative codes become false. A call that was accepted can
 * still be refused later; ReadRefusals collects those refusals per port and TakeRefusedCall hands
 * them out. Friend entries carry the session id in their pass-code and guest words and the title
 * id in the port word, and IsCurrentSessionOf and GetTitleName rely on that layout.
 */
#include "online/qcClientOnlineManagerXbox.h"

#include "server/remote/qsNetworkDevices.h"
#include "services/network/FcNetworkSessionInfo.h"
#include "services/network/FiNetworkDeviceClient.h"

#include <algorithm>
#include <cstring>

using namespace platform::online;

namespace {

// Answer codes of friend requests and invitations.
constexpr u32 kDecline = 0;
constexpr u32 kAccept = 1;
constexpr u32 kBlock = 2;

// The friend-entry flags kept from a friend's state.
constexpr u32 kKeptFriendFlags = 0x1u | 0x2u | 0x8u | 0x10u | 0xFC000000u;

// Feedback kinds 0-6 as the service's codes.
constexpr u32 kFeedbackCodes[7] = {5, 6, 1, 2, 3, 4, 0};

constexpr int kTitleNameChars = 100;

// The library's social calls are the interface's refused calls, number for
// number.
static_assert(static_cast<u32>(eSocialCall::kFriendRequest) == qiClientOnlineManager::kRefusedFriendRequest);
static_assert(static_cast<u32>(eSocialCall::kInvite) == qiClientOnlineManager::kRefusedInvite);
static_assert(static_cast<u32>(eSocialCall::kMuteRemove) == qiClientOnlineManager::kRefusedUnmute);

// Block outweighs accept: with both set the answer is 2, with neither it is 0.
u32 AnswerCode(bool accept, bool block)
{
    return block ? kBlock : accept ? kAccept : kDecline;
}

// Copies the first eight bytes in memory order, without needing the id to be aligned for a u64.
u64 SessionWord(const SessionId& id)
{
    u64 value = 0;
    std::memcpy(&value, id.data(), sizeof(value));
    return value;
}

FcUnicodeString TitleText(Library& library, u32 titleId)
{
    // One unit more than the longest name, so that a name of 100 units keeps its terminator.
    char16_t text[kTitleNameChars + 1] = {};
    if (!library.TitleName(titleId, library.ConsoleLanguage(), text, kTitleNameChars + 1)) {
        return FcUnicodeString();
    }
    return FcUnicodeString(text);
}

} // namespace

// Reads the signed-in users for the friends and mute-list services. The library must exist, since
// it is used unchecked.
void qcClientOnlineManagerXbox::ReadUsers(AccountRecord (&users)[kPorts])
{
    for (AccountRecord& user : users) {
        user = AccountRecord();
    }
    if (!m_library->ReadSignedInUsers(users)) {
        // Cleared once more, so that a read that failed halfway leaves no partial users behind.
        for (AccountRecord& user : users) {
            user = AccountRecord();
        }
        return;
    }
    // A port whose sign-in failed has no lists.
    for (AccountRecord& user : users) {
        // A waiting message is no failed sign-in, so that user keeps the lists.
        if (user.user_result != 0 && user.user_result != kMessageWaiting) {
            user = AccountRecord();
        }
    }
}

// A session hosted here comes first, while it is advertised or being updated; next comes the
// session the network device is connected to. Without either the answer is no_session_id, which
// callers compare against.
SessionId qcClientOnlineManagerXbox::CurrentSessionId() const
{
    if (host.state == qcOnlineSessionHost::kAdvertised || host.state == qcOnlineSessionHost::kUpdating) {
        return host.session_id;
    }
    FiNetworkDeviceClient* device = GetNetworkDevices().client;
    if (device != nullptr && device->IsConnected()) {
        if (const FcNetworkSessionInfo* info = device->GetHostAddress()) {
            SessionId id;
            std::memcpy(id.data(), info->key_id, id.size());
            return id;
        }
    }
    return no_session_id;
}

// Null stands for a bad port, a missing id or someone not in the port's list. The calls that
// answer or remove a friend depend on this, as the library needs the whole record and not just the
// id.
const FriendRecord* qcClientOnlineManagerXbox::FindFriend(u8 port, const u64* id) const
{
    if (!IsValidPort(port) || id == nullptr) {
        return nullptr;
    }
    return friends.Find(port, *id);
}

bool qcClientOnlineManagerXbox::HasFriendRequestNotice(u8 port)
{
    return m_library && IsValidPort(port) && m_library->QueryNotification(port, kFriendRequestNotice) != 0;
}

bool qcClientOnlineManagerXbox::HasGameInviteNotice(u8 port)
{
    // Either notice is enough; the second is asked for only if the first is not there.
    return m_library && IsValidPort(port) &&
           (m_library->QueryNotification(port, kInviteAnswerNotice) != 0 ||
            m_library->QueryNotification(port, kInviteNotice) != 0);
}

// True means only that the library took the request. A refusal that arrives later is reported
// through TakeRefusedCall.
bool qcClientOnlineManagerXbox::RequestFriend(u8 port, const u64* id)
{
    if (!m_library || !IsValidPort(port) || id == nullptr || *id == 0) {
        return false;
    }
    return m_library->RequestFriend(port, *id) >= 0;
}

bool qcClientOnlineManagerXbox::AnswerFriendRequest(u8 port, const u64* id, bool accept, bool block)
{
    const FriendRecord* found = FindFriend(port, id);
    if (found == nullptr) {
        return false;
    }
    return m_library->AnswerFriendRequest(port, *found, AnswerCode(accept, block)) >= 0;
}

bool qcClientOnlineManagerXbox::AnswerGameInvite(u8 port, const u64* id, bool accept, bool block)
{
    const FriendRecord* found = FindFriend(port, id);
    if (found == nullptr) {
        return false;
    }
    return m_library->AnswerInvite(port, *found, AnswerCode(accept, block)) >= 0;
}

bool qcClientOnlineManagerXbox::RemoveFriend(u8 port, const u64* id)
{
    const FriendRecord* found = FindFriend(port, id);
    if (found == nullptr) {
        return false;
    }
    return m_library->RemoveFriend(port, *found) >= 0;
}

// Sends or revokes invitations. Players who are not friends of this port are left out without an
// error: of five players with three friends, three records go out. The callers have already
// checked the library and the port.
Code qcClientOnlineManagerXbox::SendInvites(u8 port, const FcArray<qsOnlinePlayerInfo>& players, bool revoke)
{
    // Each invited id that is a friend fills the next record; the count
    // sent is that of the records filled, never beyond the buffer.
    FriendRecord records[kMaxFriendRecords];
    int filled = 0;
    for (const qsOnlinePlayerInfo& player : players) {
        if (filled >= kMaxFriendRecords) {
            break;
        }
        if (const FriendRecord* found = friends.Find(port, player.user_id)) {
            records[filled++] = *found;
        }
    }
    const SessionId session = CurrentSessionId();
    const u32 invited = static_cast<u32>(filled);
    return revoke ? m_library->RevokeInvite(port, session, invited, records, filled)
                  : m_library->SendInvite(port, session, invited, records, filled);
}

bool qcClientOnlineManagerXbox::SendGameInvite(u8 port, const FcArray<qsOnlinePlayerInfo>& players)
{
    // Asks for the task of the explicit sign-in. A silent sign-in runs on silent_sign_in_task and
    // does not pass this check.
    if (!m_library || !logon_task.HasHandle() || players.count == 0 || !IsValidPort(port)) {
        return false;
    }
    const Code code = SendInvites(port, players, false);
    if (code < 0) {
        last_error = code;
        return false;
    }
    return true;
}

bool qcClientOnlineManagerXbox::RevokeGameInvite(u8 port, const FcArray<qsOnlinePlayerInfo>& players)
{
    if (!m_library || !logon_task.HasHandle() || players.count == 0 || !IsValidPort(port)) {
        return false;
    }
    const Code code = SendInvites(port, players, true);
    if (code < 0) {
        last_error = code;
        return false;
    }
    return true;
}

// True only if the friend plays this title; the caller then joins with the session id. For another
// title the library is told, the title's name is returned and the answer is false. An unknown
// friend gives false too, but leaves both outputs untouched.
bool qcClientOnlineManagerXbox::JoinFriendGame(u8 port, const u64* id, FcUnicodeString* titleName, u64* sessionId)
{
    // A lookup still under way is stopped before the friend is checked, so it ends even if the id
    // turns out to be unknown.
    if (session_lookup.state == qcOnlineMatchSearch::kSearching ||
        session_lookup.state == qcOnlineMatchSearch::kReachability) {
        session_lookup.Stop();
    }
    const FriendRecord* found = FindFriend(port, id);
    if (found == nullptr) {
        return false;
    }
    if (m_library->IsThisTitle(found->title_id)) {
        if (titleName != nullptr) {
            *titleName = FcUnicodeString();
        }
        if (sessionId != nullptr) {
            *sessionId = SessionWord(found->session_id);
        }
        return true;
    }
    m_library->JoinOtherTitle(port, *found);
    if (titleName != nullptr) {
        *titleName = TitleText(*m_library, found->title_id);
    }
    // No error code, yet a remedy: this gives ResolveLogonError something to carry out for the
    // join into another title.
    last_error = 0;
    error_has_remedy = true;
    return false;
}

// Empties the library's queue of refusals into the queues per port.
void qcClientOnlineManagerXbox::ReadRefusals()
{
    // Only the newest few wait for a player who never looks.
    constexpr std::size_t kKept = 8;
    SocialRefusal refusal;
    while (m_library->ReadRefusal(&refusal)) {
        // Traced before the filter below, so refusals for a bad port or an unknown call still show
        // up in the trace.
        Trace("social call refused", refusal.code);
        // The cast and the range check rely on both enums having equal numbers, which the static
        // assertions above enforce.
        const u32 call = static_cast<u32>(refusal.call);
        if (!IsValidPort(refusal.port) || call < kRefusedFriendRequest || call > kRefusedUnmute) {
            continue;
        }
        std::deque<u32>& refused = refused_calls[refusal.port];
        // With eight waiting, the ninth pushes out the oldest.
        if (refused.size() >= kKept) {
            refused.pop_front();
        }
        refused.push_back(call);
    }
}

// Hands out the oldest refusal first and removes it; 0 means that none is waiting.
u32 qcClientOnlineManagerXbox::TakeRefusedCall(u8 port)
{
    if (!IsValidPort(port) || refused_calls[port].empty()) {
        return 0;
    }
    const u32 call = refused_calls[port].front();
    refused_calls[port].pop_front();
    return call;
}

// Fills the list only if it has changed or the caller's list is still empty. False therefore means
// either that the caller's list is still good or that it has been emptied because there are no
// friends to show; out->count tells the two apart.
bool qcClientOnlineManagerXbox::GetFriendList(u8 port, FcArray<qsOnlinePlayerInfo>* out)
{
    if (out == nullptr || !IsValidPort(port)) {
        return false;
    }
    qcOnlineFriends::sPort& state = friends.ports[port];
    const bool changed = state.changed;
    // The change is used up by whoever asks first: a second caller with a filled list is told that
    // nothing changed.
    state.changed = false;
    if (!changed && out->count != 0) {
        return false;
    }
    *out = FcArray<qsOnlinePlayerInfo>();
    if (!state.active || !state.buffer || state.count == 0) {
        return false;
    }
    for (u32 i = 0; i < state.count && i < static_cast<u32>(kMaxFriendRecords); ++i) {
        const FriendRecord& record = state.buffer[i];
        qsOnlinePlayerInfo entry;
        // One byte longer than the field, so that a name filling it completely is still
        // terminated.
        char name[sizeof(record.name) + 1] = {};
        std::memcpy(name, record.name, sizeof(record.name));
        entry.name = FcString(name);
        entry.user_id = record.user_id;
        // The session id in the pass-code and guest words, the title in the
        // port word.
        std::memcpy(entry.pass_code, record.session_id.data(), 4);
        std::memcpy(&entry.guest, record.session_id.data() + 4, 4);
        entry.port = record.title_id;
        entry.flags = record.state & kKeptFriendFlags;
        out->Add(entry);
    }
    return true;
}

bool qcClientOnlineManagerXbox::StartFriendUpdates(u8 port)
{
    if (!m_library || !IsSignedInAtAll() || !IsValidPort(port) || !friends.HasHandle()) {
        return false;
    }
    return friends.StartUpdates(port);
}

bool qcClientOnlineManagerXbox::StopFriendUpdates(u8 port)
{
    if (!m_library || !IsSignedInAtAll() || !IsValidPort(port) || !friends.HasHandle()) {
        return false;
    }
    return friends.StopUpdates(port);
}

// Only stores the wish. HandleLogon publishes it on its next kConnected, and a completed explicit
// sign-in sets it back to visible.
void qcClientOnlineManagerXbox::SetAppearOffline(u32 port, bool offline)
{
    if (IsValidPort(port)) {
        appear_offline[port] = offline;
    }
}

bool qcClientOnlineManagerXbox::IsCurrentSessionOf(const qsOnlinePlayerInfo* entry)
{
    if (entry == nullptr) {
        return false;
    }
    const SessionId current = CurrentSessionId();
    // Without this check, a friend who is in no session either could match, as both ids might be
    // no_session_id.
    if (current == no_session_id) {
        return false;
    }
    SessionId theirs;
    // Reverses the packing done by GetFriendList and TakeInvitedUser: four bytes from the pass
    // code, four from the guest word.
    std::memcpy(theirs.data(), entry->pass_code, 4);
    std::memcpy(theirs.data() + 4, &entry->guest, 4);
    return theirs == current;
}

void qcClientOnlineManagerXbox::GetTitleName(const qsOnlinePlayerInfo* entry, FcUnicodeString* out)
{
    // The port word holds the title id here, and 0 stands for no title. In all these cases the
    // caller's text is left as it was.
    if (!m_library || entry == nullptr || out == nullptr || entry->port == 0) {
        return;
    }
    *out = TitleText(*m_library, entry->port);
}

bool qcClientOnlineManagerXbox::IsThisTitle(u32 titleId)
{
    return m_library && m_library->IsThisTitle(titleId);
}

// Over system link the mute is kept in a list of the manager's own; otherwise it goes to the
// service, which needs a signed-in user.
bool qcClientOnlineManagerXbox::MutePlayer(u8 port, const u64* id)
{
    if (!m_library || !IsValidPort(port) || id == nullptr) {
        return false;
    }
    if (IsSystemLinkRace(client)) {
        std::vector<u64>& list = system_link_mutes[port];
        // An id is stored once, so that a single UnmutePlayer lifts the mute however often it was
        // set.
        if (std::find(list.begin(), list.end(), *id) == list.end()) {
            list.push_back(*id);
        }
        return true;
    }
    if (!IsSignedInAtAll()) {
        return false;
    }
    const Code code = m_library->AddMute(port, *id);
    if (code >= 0) {
        // IsPlayerMuted reads the stored list and not the service, so the list is marked to be
        // fetched again.
        mute_lists.ports[port].refresh = true;
    }
    return code >= 0;
}

bool qcClientOnlineManagerXbox::UnmutePlayer(u8 port, const u64* id)
{
    if (!m_library || !IsValidPort(port) || id == nullptr) {
        return false;
    }
    if (IsSystemLinkRace(client)) {
        std::vector<u64>& list = system_link_mutes[port];
        auto found = std::find(list.begin(), list.end(), *id);
        // Over system link, lifting a mute that was never set counts as a failure.
        if (found == list.end()) {
            return false;
        }
        list.erase(found);
        return true;
    }
    if (!IsSignedInAtAll()) {
        return false;
    }
    const Code code = m_library->RemoveMute(port, *id);
    if (code >= 0) {
        mute_lists.ports[port].refresh = true;
    }
    return code >= 0;
}

// Consults the service's list only when signed in and not racing over system link; in every other
// case the local list decides, even without a system link race.
bool qcClientOnlineManagerXbox::IsPlayerMuted(u8 port, const u64* id)
{
    if (!IsValidPort(port) || id == nullptr) {
        return false;
    }
    if (IsSignedInAtAll() && !IsSystemLinkRace(client)) {
        return mute_lists.Holds(port, *id);
    }
    const std::vector<u64>& list = system_link_mutes[port];
    return std::find(list.begin(), list.end(), *id) != list.end();
}

bool qcClientOnlineManagerXbox::RefreshMuteList(u8 port)
{
    if (!m_library || !IsValidPort(port)) {
        return false;
    }
    return mute_lists.Refresh(port);
}

// One report at a time: 1 means that the previous one is still pending, and a negative code that
// this one failed. The limit on kind keeps the table index in range; kind 2, for example, is sent
// as 1.
s32 qcClientOnlineManagerXbox::SendFeedback(u8 port, const u64* id, u32 kind)
{
    if (feedback_task.HasHandle()) {
        return 1;
    }
    if (!m_library || !IsValidPort(port) || id == nullptr || kind > 6) {
        return kFailure;
    }
    const Code code = m_library->SendFeedback(port, *id, kFeedbackCodes[kind], &feedback_task.handle);
    if (code < 0) {
        // A handle left behind by the failed call would make all later reports look pending.
        feedback_task.Close();
    }
    return code;
}

void qcClientOnlineManagerXbox::AddRecentPlayer(const qsRecentPlayer* entry)
{
    // An id of 0 names no account and is not recorded.
    if (entry != nullptr && entry->user_id != 0) {
        recent_players.Add(entry->user_id, entry->name);
    }
}

void qcClientOnlineManagerXbox::RemoveRecentPlayer(const u64* id)
{
    if (id != nullptr) {
        recent_players.Remove(*id);
    }
}
