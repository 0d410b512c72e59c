#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"
#include "server/race/qsLeaderboardRow.h"
#include "server/race/qsOnlinePlayerInfo.h"

class qcClient;
struct qsRecentPlayer;
struct qsRecentPlayerRing;
struct qsSessionSearchRequest;
struct qsSessionSearchResult;
struct qsVoicePacket;

// The online service manager: the one object through which the client, the
// screens, the menus and the race server reach the online service. There is
// one at most, and none while no service is there: every caller copes with
// its absence. An online user id is 8 bytes (u64 here), zero meaning none; a
// port is a controller port 0-3.
//
// The slots keep the order the game's callers know. Those whose behaviour
// this manager does not provide yet answer as a console that is not signed
// in (false, empty, null).
class qiClientOnlineManager : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(qiClientOnlineManager);

public:
    // Lifecycle and the per-frame pump.
    virtual bool Startup() { return false; }
    virtual bool Shutdown() { return false; }
    virtual void* Reserved() { return nullptr; }
    virtual void Update(float seconds) = 0;
    virtual bool IsStarted() const { return false; }

    // Sign-in and accounts.
    virtual bool Logon(const FcArray<qsOnlinePlayerInfo>& accounts) { return false; }
    virtual bool Logoff() { return false; }
    virtual bool BeginSilentSignIn() { return false; }
    // The automatic sign-in record: its status in `flags` (0 signed in, 1
    // with a message waiting, 2 failed, 3 needs management, 4 refused), and
    // whether the console allows automatic sign-in in `sign_in_allowed`.
    virtual const qsOnlinePlayerInfo* GetSilentSignInState() const;
    virtual bool IsLoggedOn() const = 0;
    virtual bool IsSilentlySignedIn() const { return false; }
    virtual bool IsTitleUpdateRequired() const { return false; }
    virtual bool HasErrorRemedy() const { return false; }
    virtual s32 LaunchTitleUpdate() { return 0; }
    virtual void LaunchDashboardNewAccount() {}
    virtual void ResolveLogonError(bool leave) {}
    virtual bool HasAcceptedInvite() const { return false; }
    virtual bool TakeInvitedUser(FcString* name, qsOnlinePlayerInfo* inviter, bool clear) { return false; }
    // The localised text of the stored online error; empty when none.
    virtual FcString GetErrorText() const { return FcString(); }
    // The console's accounts (filled into out, emptied first).
    virtual void EnumerateAccounts(FcArray<qsOnlinePlayerInfo>& out) { out.count = 0; }
    // One entry per signed-in account; the system-link race's local players.
    virtual const FcArray<qsOnlinePlayerInfo>* GetLoggedOnPlayers() const;
    virtual const FcArray<qsOnlinePlayerInfo>* GetOfflinePlayers() const;

    // Session search.
    virtual bool StartSessionSearch(const qsSessionSearchRequest* request) { return false; }
    virtual bool CancelSessionSearch() { return false; }
    virtual bool IsSessionSearchActive() const { return false; }
    virtual const FcArray<qsSessionSearchResult>* GetSessionSearchResults() const { return nullptr; }

    // The race client the manager serves (null: none).
    virtual void SetClient(qcClient* client) {}

    // Voice between consoles.
    virtual void ReceiveVoicePackets(u8 console, const FcArray<qsVoicePacket>* packets) {}
    virtual void RegisterTalkers(u8 console) {}
    virtual void UnregisterTalkers(u8 console) {}
    virtual void SetTalkerRemoteMute(u8 console, u8 remotePort, u8 localPort, bool muted) {}
    virtual void SetTalkerMuted(u8 console, u8 remotePort, u8 localPort, bool muted) {}
    virtual bool IsTalkerAudible(u8 console, u8 remotePort, u8 localPort) { return false; }
    virtual bool IsLocalTalking(u8 port) { return false; }
    virtual bool GetVoicePortState(u8 port) { return false; }
    virtual const FcArray<FcString>* GetVoiceMaskNames() const { return nullptr; }
    virtual bool SetVoiceMask(const FcString& key, u8 port) { return false; }
    virtual const FcString* GetVoiceMaskName(u8 port) const { return nullptr; }
    virtual void ResetVoice(bool full) {}
    virtual void StopVoice() {}
    virtual void AddOfflinePlayer(u32 localPlayer) {}
    virtual bool IsVoiceActive() const { return false; }
    virtual bool IsVoiceThroughSpeakers() const { return false; }
    virtual void SetVoiceThroughSpeakers(u8 mode) {}

    // Mute lists, friends, invitations, feedback, recent players.
    virtual bool MutePlayer(u8 port, const u64* id) { return false; }
    virtual bool UnmutePlayer(u8 port, const u64* id) { return false; }
    virtual bool IsPlayerMuted(u8 port, const u64* id) { return false; }
    virtual bool RefreshMuteList(u8 port) { return false; }
    virtual bool HasFriendRequestNotice(u8 port) { return false; }
    virtual bool HasGameInviteNotice(u8 port) { return false; }
    virtual bool RequestFriend(u8 port, const u64* id) { return false; }
    virtual bool AnswerFriendRequest(u8 port, const u64* id, bool accept, bool block) { return false; }
    virtual bool RemoveFriend(u8 port, const u64* id) { return false; }
    virtual bool SendGameInvite(u8 port, const FcArray<qsOnlinePlayerInfo>& players) { return false; }
    virtual bool RevokeGameInvite(u8 port, const FcArray<qsOnlinePlayerInfo>& players) { return false; }
    virtual bool AnswerGameInvite(u8 port, const u64* id, bool accept, bool block) { return false; }
    virtual bool JoinFriendGame(u8 port, const u64* id, FcUnicodeString* titleName, u64* sessionId) { return false; }
    // A friend request, answer or removal, an invitation, its revocation or
    // answer, and a mute or unmute answer true once sent; the service may
    // still turn one down later. The port's oldest such refusal, taken:
    // which call it was (kRefused...); 0 when none. The player is told, and
    // nothing else changes: the sign-in and the session go on.
    static constexpr u32 kRefusedFriendRequest = 1;
    static constexpr u32 kRefusedFriendAnswer = 2;
    static constexpr u32 kRefusedFriendRemove = 3;
    static constexpr u32 kRefusedInvite = 4;
    static constexpr u32 kRefusedRevoke = 5;
    static constexpr u32 kRefusedInviteAnswer = 6;
    static constexpr u32 kRefusedMute = 7;
    static constexpr u32 kRefusedUnmute = 8;
    virtual u32 TakeRefusedCall(u8 port) { return 0; }
    // Fills out (emptied first) with the port's friends.
    virtual bool GetFriendList(u8 port, FcArray<qsOnlinePlayerInfo>* out)
    {
        out->count = 0;
        return false;
    }
    virtual bool StartFriendUpdates(u8 port) { return false; }
    virtual bool StopFriendUpdates(u8 port) { return false; }
    virtual bool IsAppearingOffline(u8 port) const { return false; }
    virtual void SetAppearOffline(u32 port, bool offline) {}
    virtual bool IsCurrentSessionOf(const qsOnlinePlayerInfo* entry) { return false; }
    // The title a friend is playing; empty when the service has none.
    virtual void GetTitleName(const qsOnlinePlayerInfo* entry, FcUnicodeString* out) { *out = FcUnicodeString(); }
    virtual bool IsThisTitle(u32 titleId) { return false; }
    virtual qsRecentPlayerRing* GetRecentPlayers() { return nullptr; }
    virtual void ClearRecentPlayers() {}
    virtual void AddRecentPlayer(const qsRecentPlayer* entry) {}
    virtual void RemoveRecentPlayer(const u64* id) {}
    virtual s32 SendFeedback(u8 port, const u64* id, u32 kind) { return 0; }
    virtual bool CanSendFeedback() { return false; }

    // Statistics tasks: 0 writes the rows' results to their boards, 1 reads
    // the rows' own results, 2 enumerates a page of a board. The rows list must stay alive until the task's state
    // is no longer 0; a failed read zeroes the results. False when not
    // signed in or when the request is refused.
    static constexpr u32 kWriteTask = 0;
    static constexpr u32 kReadTask = 1;
    static constexpr u32 kEnumerateTask = 2;
    virtual bool WriteStats(FcArray<qsLeaderboardRow>* rows) { return false; }
    virtual bool ReadStats(FcArray<qsLeaderboardRow>* rows) { return false; }
    // Replaces the rows by count rows of the board, around the pivot user
    // when one is given, else from the start rank (from 1).
    virtual bool EnumerateLeaderboard(u32 leaderboard, const u64* pivot, u32 start, u32 count,
                                      FcArray<qsLeaderboardRow>* rows)
    {
        return false;
    }
    virtual bool SendUserStatsRequest(u32 value, const u64* id) { return false; }
    // True (idle) once the task has finished or failed, false while it runs.
    virtual bool GetStatsTaskState(u32 task, u32* progress) { return true; }

    // The advertised online session; the race server updates it.
    virtual bool RegisterSession(const FcUnicodeString& name, u32 publicSlots, u32 privateSlots, u32 ignored)
    {
        return false;
    }
    virtual bool UnregisterSession() { return false; }
    virtual bool IsSessionRegistered() const { return false; }
    virtual bool UpdateSession(u32 maxPlayers, u32 ignored1, u32 players, u32 ignored2, u32 track, u32 skill) = 0;

    // The id of a player without an account: {console number, port}.
    virtual u64 MakeOfflinePlayerId(u8 port, u8 console) const { return MakeOfflineId(port, console); }
    static u64 MakeOfflineId(u8 port, u8 console) { return u64(console) | (u64(port) << 32); }

    static bool IsValidPort(u32 port) { return port <= 3; }

    // The pass-code check of an account before its sign-in: the service
    // alone knows the code. The four presses (the service's button values)
    // are zeroed once sent; a match lets the next Logon sign the account in.
    static constexpr u32 kPassCodePending = 0;
    static constexpr u32 kPassCodeMatch = 1;
    static constexpr u32 kPassCodeWrong = 2;
    static constexpr u32 kPassCodeLocked = 3;
    virtual bool CheckPassCode(u8 port, u64 userId, u8 (&presses)[4])
    {
        presses[0] = presses[1] = presses[2] = presses[3] = 0;
        return false;
    }
    // The port's check: pending, match, wrong or locked (seconds to wait).
    virtual u32 GetPassCodeState(u8 port, u32* waitSeconds) { return kPassCodeWrong; }

    // Whether the client's race is a system-link race: the GUI's flag, which
    // lies above the manager; the application tells (none: never).
    using SystemLinkQuery = bool (*)(const qcClient* client);
    static void SetSystemLinkQuery(SystemLinkQuery query);
    static bool IsSystemLinkRace(const qcClient* client);
};

// The manager, or null when there is none.
qiClientOnlineManager* GetClientOnlineManager();
// Installs the manager (null removes it); the caller keeps ownership.
void SetClientOnlineManager(qiClientOnlineManager* manager);
