/*
 * Joins sign-in, friends, statistics, session search, voice and hosting in one manager that owns
 * the online library and the objects that carry its requests. The library is set or created before
 * anything is started; from then on Update, called every frame, moves the requests on, and their
 * results gather in members which the getters read or hand out by pointer. The members are shared
 * state: started decides whether the service work runs at all, client whether a race counts as
 * system link, and search_by_id which search object is in use. Many of the four-entry arrays hold
 * one entry per local port.
 */
#pragma once

#include "online/qcOnlineFriends.h"
#include "online/qcOnlineMatchSearch.h"
#include "online/qcOnlineSessionLookup.h"
#include "online/qcOnlineMuteLists.h"
#include "online/qcOnlineSessionHost.h"
#include "online/qcOnlineStats.h"
#include "online/qcOnlineTask.h"
#include "online/qcOnlineVoice.h"
#include "platform/online/OnlineLibrary.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qsRecentPlayerRing.h"
#include "server/race/qsSessionSearchResult.h"
#include "server/race/qsVoicePacketList.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class qiVoiceSession;

// The online service manager over the platform's online library: sign-in
// and accounts, the advertised session, and the per-frame pump of every
// running request.
class qcClientOnlineManagerXbox : public qiClientOnlineManager, public platform::voice::Callback {
    FC_DECLARE_CLASS(qcClientOnlineManagerXbox);

public:
    static constexpr u32 kStatsTasks = 6;

    qcClientOnlineManagerXbox();
    ~qcClientOnlineManagerXbox() override;

    // The library to use (before Startup; tests hand in a scripted one).
    // Without one, Startup makes the backend the platform settings name.
    void SetLibrary(std::unique_ptr<platform::online::Library> library);
    // The manager keeps ownership, and the pointer is null until a library is set or Startup
    // creates one. It must not be kept across a SetLibrary call, which replaces the object.
    platform::online::Library* GetLibrary() const { return m_library.get(); }

    bool Startup() override;
    bool Shutdown() override;
    void Update(float seconds) override;
    bool IsStarted() const override { return started; }

    bool Logon(const FcArray<qsOnlinePlayerInfo>& accounts) override;
    bool Logoff() override;
    bool BeginSilentSignIn() override;
    // Points at a member, so it is not null even when nobody has signed in; IsSilentlySignedIn
    // tells whether the sign-in succeeded.
    const qsOnlinePlayerInfo* GetSilentSignInState() const override { return &silent_sign_in; }
    // Reads the task's own flag, so there is no second copy of the state here to keep in step.
    bool IsLoggedOn() const override { return logon_task.succeeded; }
    bool IsSilentlySignedIn() const override { return silent_sign_in_task.succeeded; }
    bool IsTitleUpdateRequired() const override { return title_update_required; }
    bool HasErrorRemedy() const override { return error_has_remedy; }
    s32 LaunchTitleUpdate() override;
    void LaunchDashboardNewAccount() override;
    void ResolveLogonError(bool leave) override;
    bool HasAcceptedInvite() const override { return has_accepted_invite; }
    bool TakeInvitedUser(FcString* name, qsOnlinePlayerInfo* inviter, bool clear) override;
    FcString GetErrorText() const override;
    void EnumerateAccounts(FcArray<qsOnlinePlayerInfo>& out) override;
    // Hands out the live array, not a copy. FullReset sets its count to 0, so a caller should read
    // it anew instead of holding on to entries.
    const FcArray<qsOnlinePlayerInfo>* GetLoggedOnPlayers() const override { return &logged_on_players; }
    const FcArray<qsOnlinePlayerInfo>* GetOfflinePlayers() const override { return &offline_players; }
    // The pointer is borrowed. Shutdown drops it, so a client has to be set again after a restart.
    void SetClient(qcClient* c) override { client = c; }
    s32 SendFeedback(u8 port, const u64* id, u32 kind) override;
    // One feedback request runs at a time; the next is possible once Update has seen an answer and
    // closed the handle.
    bool CanSendFeedback() override { return !feedback_task.HasHandle(); }

    // Friends, presence, invitations, mute lists, players met.
    bool MutePlayer(u8 port, const u64* id) override;
    bool UnmutePlayer(u8 port, const u64* id) override;
    bool IsPlayerMuted(u8 port, const u64* id) override;
    bool RefreshMuteList(u8 port) override;
    bool HasFriendRequestNotice(u8 port) override;
    bool HasGameInviteNotice(u8 port) override;
    bool RequestFriend(u8 port, const u64* id) override;
    bool AnswerFriendRequest(u8 port, const u64* id, bool accept, bool block) override;
    bool RemoveFriend(u8 port, const u64* id) override;
    bool SendGameInvite(u8 port, const FcArray<qsOnlinePlayerInfo>& players) override;
    bool RevokeGameInvite(u8 port, const FcArray<qsOnlinePlayerInfo>& players) override;
    bool AnswerGameInvite(u8 port, const u64* id, bool accept, bool block) override;
    bool JoinFriendGame(u8 port, const u64* id, FcUnicodeString* titleName, u64* sessionId) override;
    u32 TakeRefusedCall(u8 port) override;
    bool GetFriendList(u8 port, FcArray<qsOnlinePlayerInfo>* out) override;
    bool StartFriendUpdates(u8 port) override;
    bool StopFriendUpdates(u8 port) override;
    // The port is tested first, because the && then keeps a bad port from indexing the array.
    bool IsAppearingOffline(u8 port) const override { return IsValidPort(port) && appear_offline[port]; }
    void SetAppearOffline(u32 port, bool offline) override;
    bool IsCurrentSessionOf(const qsOnlinePlayerInfo* entry) override;
    void GetTitleName(const qsOnlinePlayerInfo* entry, FcUnicodeString* out) override;
    bool IsThisTitle(u32 titleId) override;
    qsRecentPlayerRing* GetRecentPlayers() override { return &recent_players; }
    void ClearRecentPlayers() override { recent_players.Clear(); }
    void AddRecentPlayer(const qsRecentPlayer* entry) override;
    void RemoveRecentPlayer(const u64* id) override;

    // Statistics.
    bool WriteStats(FcArray<qsLeaderboardRow>* rows) override;
    bool ReadStats(FcArray<qsLeaderboardRow>* rows) override;
    bool EnumerateLeaderboard(u32 leaderboard, const u64* pivot, u32 start, u32 count,
                              FcArray<qsLeaderboardRow>* rows) override;
    bool SendUserStatsRequest(u32 value, const u64* id) override;
    bool GetStatsTaskState(u32 task, u32* progress) override;

    // Session search.
    bool StartSessionSearch(const qsSessionSearchRequest* request) override;
    bool CancelSessionSearch() override;
    // Can be true while the manager is not started, since a system-link search runs without the
    // service.
    bool IsSessionSearchActive() const override { return search_active; }
    const FcArray<qsSessionSearchResult>* GetSessionSearchResults() const override { return &search_results; }

    // The session id the console is in: the hosted session's, the joined
    // system-link host's, or none.
    platform::online::SessionId CurrentSessionId() const;

    // Voice chat.
    void ReceiveVoicePackets(u8 console, const FcArray<qsVoicePacket>* packets) override;
    void RegisterTalkers(u8 console) override;
    void UnregisterTalkers(u8 console) override;
    void SetTalkerRemoteMute(u8 console, u8 remotePort, u8 localPort, bool muted) override;
    void SetTalkerMuted(u8 console, u8 remotePort, u8 localPort, bool muted) override;
    bool IsTalkerAudible(u8 console, u8 remotePort, u8 localPort) override;
    bool IsLocalTalking(u8 port) override;
    bool GetVoicePortState(u8 port) override;
    const FcArray<FcString>* GetVoiceMaskNames() const override;
    bool SetVoiceMask(const FcString& key, u8 port) override;
    const FcString* GetVoiceMaskName(u8 port) const override;
    void ResetVoice(bool full) override;
    void StopVoice() override;
    void AddOfflinePlayer(u32 localPlayer) override;
    bool IsVoiceActive() const override { return voice.active != 0; }
    bool IsVoiceThroughSpeakers() const override { return voice.speaker_mode != 0; }
    void SetVoiceThroughSpeakers(u8 mode) override;
    // The voice library's callbacks.
    void OnLocalChatData(std::uint32_t port, const std::uint8_t* data, std::uint32_t size) override;
    void OnCommunicator(std::uint32_t port, std::uint32_t event) override;
    // Starts the engine: 0 or the failure's code.
    s32 StartVoice();
    // Tests: the engine voice starts with, in place of the setting's backend.
    void SetVoiceEngineMaker(std::function<std::unique_ptr<platform::voice::Engine>()> maker)
    {
        // The maker is only stored here, so a call made while voice is running does not change the
        // engine in use.
        m_voiceEngineMaker = std::move(maker);
    }

    // The presses are a reference to an array of exactly four bytes, so a buffer of another size
    // does not compile.
    bool CheckPassCode(u8 port, u64 userId, u8 (&presses)[4]) override;
    u32 GetPassCodeState(u8 port, u32* waitSeconds) override;

    bool RegisterSession(const FcUnicodeString& name, u32 publicSlots, u32 privateSlots, u32 ignored) override;
    bool UnregisterSession() override;
    // False for a while after a successful RegisterSession is possible: that call only starts the
    // creation, and PumpHost carries it on.
    bool IsSessionRegistered() const override { return host.IsRegistered(); }
    bool UpdateSession(u32 maxPlayers, u32 ignored1, u32 players, u32 ignored2, u32 track, u32 skill) override;

    // The key of the stored error's text ("" when none).
    const char* GetErrorKey() const;

    // Members, as the manager keeps them.
    platform::online::SessionId no_session_id = {};
    platform::online::SessionId published_session_id = {};
    // Startup sets these flags back to 0 along with m_presencePublished, so what an earlier run
    // published does not count in the new one.
    u32 published_presence[4] = {};
    // Set once the library's Start has succeeded and cleared only by a Shutdown whose CleanUp
    // succeeded. While it is false, Update runs nothing but the search and voice.
    bool started = false;
    bool search_active = false;
    bool search_probing = false;
    // Must not change while a search runs, or SearchInUse would return the object that is not
    // searching.
    bool search_by_id = false;
    FcArray<qsOnlinePlayerInfo> logged_on_players;
    FcArray<qsOnlinePlayerInfo> offline_players;
    FcArray<qsOnlinePlayerInfo> logon_accounts;
    bool title_update_required = false;
    // The constructor sets its voice_allowed to 1, and SetLibrary passes it to
    // ReadAutoSignInSetting when the library is not null.
    qsOnlinePlayerInfo silent_sign_in;
    // The three sign-in tasks have separate handles, and Update polls them in a fixed order:
    // silent sign-in, logon change, then logon.
    qcOnlineLogonTask logon_task;
    qcOnlineTask logon_change_task;
    qcOnlineLogonTask silent_sign_in_task;
    qcOnlineFriends friends;
    qcOnlineMuteLists mute_lists;
    qcOnlineStats stats;
    qcOnlineTask feedback_task;
    // One task per port, so a check on one port does not share a handle with a check on another.
    qcOnlineTask pass_code_checks[4];
    // Belongs to last_error and has to be written with it: a failed RegisterSession stores its
    // code and sets this to false, so a remedy for an older error is not offered for the new one.
    bool error_has_remedy = false;
    s32 last_error = 0;
    // Startup has the library fill this in; has_accepted_invite records whether that call returned
    // 0, so test the flag before using the record.
    platform::online::InviteRecord accepted_invite;
    bool has_accepted_invite = false;
    bool communicator_inserted[4] = {};
    bool appear_offline[4] = {};
    // Per port, the social calls the service turned down after they were
    // sent, oldest first, until the player's notice takes them.
    std::deque<u32> refused_calls[4];
    // Its active field decides in Update whether mutes are synchronised, and in FullReset whether
    // voice has to be stopped.
    qcOnlineVoice voice;
    FcArray<qsVoicePacket> voice_packets;
    qsVoicePacket voice_packet_staging;
    u32 communicator_count = 0;
    float voice_send_timer = 0.0f;
    FcString voice_mask_names[4];
    FcArray<FcString> voice_mask_keys;
    float ducked_music_volume = 0.5f;
    float ducked_speech_volume = 0.99f;
    float volume_restore_timer = 0.0f;
    float volume_restore_period = 2.0f;
    // The player's levels, read while voice has not lowered them.
    float player_music_level = 1.0f;
    float player_speech_level = 1.0f;
    // Per remote player slot and local port: the mute sent to its console.
    u8 voice_mute_marks[8][4] = {};
    // Not owned, and null when there is no client. UpdateSession then advertises through the
    // network device, as it does for a system-link race.
    qcClient* client = nullptr;
    bool voice_allowed[4] = {};
    float mute_sync_timer = 0.0f;
    // Its state field orders the session calls: while it is kUpdating, no delete is sent.
    // RegisterSession fills in the name and slots before Create, and PumpHost resets the host on a
    // failure.
    qcOnlineSessionHost host;
    // The whole name as given to RegisterSession, even when the host advertises a shortened one.
    FcUnicodeString host_name;
    // Chosen by RegisterSession when there are no public slots. UpdateSession reads it to decide
    // whether the players count in the private or the public pair.
    bool private_session = false;
    // Keeps PumpHost from giving the device the same key every frame; each RegisterSession that
    // reaches Create clears it.
    bool session_key_given = false;
    // True from an UnregisterSession call refused by a running update until the delete has been
    // sent, either by Update or by a later UnregisterSession.
    bool delete_pending = false;
    // System-link mutes per port: each id once.
    std::vector<u64> system_link_mutes[4];
    qsRecentPlayerRing recent_players;
    qcOnlineMatchSearch match_search{platform::online::kMaxSearchResults};
    // SearchInUse returns this as a qcOnlineMatchSearch reference, so its type has to stay derived
    // from that class.
    qcOnlineSessionLookup session_lookup;
    FcArray<qsSessionSearchResult> search_results;

private:
    // Ends the requests and empties the player lists but leaves started alone; the callers clean
    // up the library afterwards, while the closed tasks can no longer need it.
    void FullReset();
    void CloseStatsTasks();
    bool AnyStatsTask() const;
    void ReleaseVoice();

    // Voice.
    qiVoiceSession* VoiceSession() const;
    const FcArray<qsOnlinePlayerInfo>& VoicePlayers() const;
    bool IsVoiceAllowedNow() const;
    bool CanSendVoice() const;
    void SendQueuedVoice();
    // Called on every Update that has a library, whether voice is active or not, and after the
    // other work of the frame.
    void UpdateVoice(float seconds);
    // Called only while voice is active, in both the started and the not started branch of Update.
    void SyncVoiceMutes(float seconds);
    void ReadPlayerVolumes();
    void RestorePlayerVolumes();

    // Sign-in (the per-frame handling of each sign-in task's answer).
    void HandleSilentSignIn(platform::online::Code code);
    // Like the other two handlers, this gets whatever Continue returned on each frame the task
    // holds a handle, so the code need not be a final answer.
    void HandleLogonChange(platform::online::Code code);
    void HandleLogon(platform::online::Code code);
    void CompleteSignIn();
    void CompleteSilentSignIn();
    void PublishPresence(u32 port, u32 flags);
    u32 PresenceFlagsOf(const qsOnlinePlayerInfo& player) const;
    void StartFriendsAndMutes();
    void RecomputeVoiceAllowed();
    void StoreFailure(platform::online::Code code, bool remedy);
    // Needs a library; SetLibrary makes the call only after the new one is in place.
    void ReadAutoSignInSetting(qsOnlinePlayerInfo& record);

    // Friends and mutes: the signed-in users' records (none: all zero).
    void ReadUsers(platform::online::AccountRecord (&users)[platform::online::kPorts]);
    bool IsSignedInAtAll() const { return IsLoggedOn() || IsSilentlySignedIn(); }
    const platform::online::FriendRecord* FindFriend(u8 port, const u64* id) const;
    platform::online::Code SendInvites(u8 port, const FcArray<qsOnlinePlayerInfo>& players, bool revoke);
    // The library's refusals of social calls, kept per port for the notice.
    void ReadRefusals();

    // Search.
    qcOnlineMatchSearch& SearchInUse() { return search_by_id ? session_lookup : match_search; }
    // Update works out systemLink once at its start and passes it here; without the service it is
    // worked out only when a search is active.
    void PumpSearch(bool systemLink);
    void BuildOnlineResults();
    void BuildSystemLinkResults();
    void AddOnlineResult(const qcOnlineMatchSearch::sRecord& record, bool lookup);

    // Hosting.
    void PumpHost();
    // Reports a failure only to the trace, so callers cannot tell from it whether the delete was
    // accepted.
    void DeleteHostedSession();

    void Trace(const char* what, platform::online::Code code) const;
    // --trace-online: the manager's steps on standard error.
    static bool TraceOn();

    // Declared after the tasks that borrow it and so destroyed before them. That is why the
    // destructor closes their handles itself and does not leave it to theirs.
    std::unique_ptr<platform::online::Library> m_library;
    // Ports of the last Logon whose name matched no console account.
    u32 m_unmatchedPorts = 0;
    // The last state PumpHost saw, so that the trace shows a change once and not the same state
    // every frame.
    u32 m_lastHostState = 0;
    s32 m_tracedError = 0;
    s32 m_tracedWrite = 0;
    platform::online::SessionId m_publishedIds[4] = {};
    bool m_presencePublished[4] = {};
    bool m_voiceDucked = false;
    // Empty unless SetVoiceEngineMaker has been called.
    std::function<std::unique_ptr<platform::voice::Engine>()> m_voiceEngineMaker;
};
