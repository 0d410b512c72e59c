#pragma once

#include "online/qcOnlineSessionHost.h"
#include "online/qcOnlineTask.h"
#include "platform/online/OnlineLibrary.h"
#include "server/race/qiClientOnlineManager.h"

#include <memory>

// The online service manager over the platform's online library: sign-in
// and accounts, the advertised session, and the per-frame pump of every
// running request.
class qcClientOnlineManagerXbox : public qiClientOnlineManager {
    FC_DECLARE_CLASS(qcClientOnlineManagerXbox);

public:
    static constexpr u32 kStatsTasks = 6;

    qcClientOnlineManagerXbox();
    ~qcClientOnlineManagerXbox() override;

    // The library to use (before Startup; tests hand in a scripted one).
    // Without one, Startup makes the backend the platform settings name.
    void SetLibrary(std::unique_ptr<platform::online::Library> library);
    platform::online::Library* GetLibrary() const { return m_library.get(); }

    bool Startup() override;
    bool Shutdown() override;
    void Update(float seconds) override;
    bool IsStarted() const override { return started; }

    bool Logon(const FcArray<qsOnlinePlayerInfo>& accounts) override;
    bool Logoff() override;
    bool BeginSilentSignIn() override;
    const qsOnlinePlayerInfo* GetSilentSignInState() const override { return &silent_sign_in; }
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
    const FcArray<qsOnlinePlayerInfo>* GetLoggedOnPlayers() const override { return &logged_on_players; }
    const FcArray<qsOnlinePlayerInfo>* GetOfflinePlayers() const override { return &offline_players; }
    void SetClient(qcClient* c) override { client = c; }
    s32 SendFeedback(u8 port, const u64* id, u32 kind) override;
    bool CanSendFeedback() override { return !feedback_task.HasHandle(); }

    bool CheckPassCode(u8 port, u64 userId, u8 (&presses)[4]) override;
    u32 GetPassCodeState(u8 port, u32* waitSeconds) override;

    bool RegisterSession(const FcUnicodeString& name, u32 publicSlots, u32 privateSlots, u32 ignored) override;
    bool UnregisterSession() override;
    bool IsSessionRegistered() const override { return host.IsRegistered(); }
    bool UpdateSession(u32 maxPlayers, u32 ignored1, u32 players, u32 ignored2, u32 track, u32 skill) override;

    // The key of the stored error's text ("" when none).
    const char* GetErrorKey() const;

    // Members, as the manager keeps them.
    platform::online::SessionId no_session_id = {};
    platform::online::SessionId published_session_id = {};
    u32 published_presence[4] = {};
    bool started = false;
    bool search_active = false;
    bool search_probing = false;
    bool search_by_id = false;
    FcArray<qsOnlinePlayerInfo> logged_on_players;
    FcArray<qsOnlinePlayerInfo> offline_players;
    FcArray<qsOnlinePlayerInfo> logon_accounts;
    bool title_update_required = false;
    qsOnlinePlayerInfo silent_sign_in;
    qcOnlineLogonTask logon_task;
    qcOnlineTask logon_change_task;
    qcOnlineLogonTask silent_sign_in_task;
    qcOnlineTask friends;
    qcOnlineTask mute_lists;
    qcOnlineTask stats[kStatsTasks];
    qcOnlineTask feedback_task;
    qcOnlineTask pass_code_checks[4];
    bool error_has_remedy = false;
    s32 last_error = 0;
    platform::online::InviteRecord accepted_invite;
    bool has_accepted_invite = false;
    bool communicator_inserted[4] = {};
    bool appear_offline[4] = {};
    bool voice_active = false;
    qcClient* client = nullptr;
    bool voice_allowed[4] = {};
    float mute_sync_timer = 0.0f;
    qcOnlineSessionHost host;
    FcUnicodeString host_name;
    bool private_session = false;
    bool session_key_given = false;
    bool delete_pending = false;

private:
    void FullReset();
    void CloseStatsTasks();
    bool AnyStatsTask() const;
    void ReleaseVoice();

    // Sign-in (the per-frame handling of each sign-in task's answer).
    void HandleSilentSignIn(platform::online::Code code);
    void HandleLogonChange(platform::online::Code code);
    void HandleLogon(platform::online::Code code);
    void CompleteSignIn();
    void CompleteSilentSignIn();
    void PublishPresence(u32 port, u32 flags);
    void StartFriendsAndMutes();
    void RecomputeVoiceAllowed();
    void StoreFailure(platform::online::Code code, bool remedy);
    void ReadAutoSignInSetting(qsOnlinePlayerInfo& record);

    // Hosting.
    void PumpHost();
    void DeleteHostedSession();

    void Trace(const char* what, platform::online::Code code) const;

    std::unique_ptr<platform::online::Library> m_library;
    // Ports of the last Logon whose name matched no console account.
    u32 m_unmatchedPorts = 0;
    u32 m_lastHostState = 0;
    s32 m_tracedError = 0;
};
