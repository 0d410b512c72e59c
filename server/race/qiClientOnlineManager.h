#pragma once

#include "core/CoreTypes.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "server/race/qsLeaderboardRow.h"
#include "server/race/qsOnlinePlayerInfo.h"

class qiClientConnection;

// The online service manager as the race server reaches it. There is one at
// most, and none while no online service is there (a console that is not
// signed in): every caller copes with its absence.
class qiClientOnlineManager : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(qiClientOnlineManager);

public:
    // The per-frame pump.
    virtual void Update(float seconds) = 0;
    virtual bool IsLoggedOn() const = 0;
    // Publishes the hosted session's state; skillBracket 1 to 3.
    virtual void UpdateSession(u32 maxPlayers, u32 reserved1, u32 humanPlayers, u32 reserved2, u32 lobbyTrack,
                               u32 skillBracket) = 0;

    // What the client application asks of the manager. The defaults stand
    // for a manager with no service behind it.
    virtual bool Startup() { return true; }
    virtual void Shutdown() {}
    // The client session the manager serves (null: none).
    virtual void SetClient(qiClientConnection* client) {}
    virtual bool IsSessionRegistered() const { return false; }
    virtual void UnregisterSession() {}
    // The localised text of the stored online error; empty when none.
    virtual FcString GetErrorText() const { return FcString(); }
    // The signed-in user's name; empty when nobody is signed in.
    virtual FcString GetSignedInName() const { return FcString(); }

    // What the front end's widgets ask. The defaults answer as a console
    // that is not signed in: no players, no friends.
    virtual bool IsSilentlySignedIn() const { return false; }
    virtual qsSilentSignInState GetSilentSignInState() const { return qsSilentSignInState(); }
    // One entry per signed-in local player.
    virtual const FcArray<qsOnlinePlayerInfo>& GetLoggedOnPlayers() const;
    // Fills out (emptied first) with the port's friends.
    virtual void GetFriendList(u8 port, FcArray<qsOnlinePlayerInfo>& out) { out.count = 0; }
    // The title the player is playing; empty when the service has none.
    virtual FcString GetTitleName(const qsOnlinePlayerInfo& player) { return FcString(); }
    virtual bool IsPlayerMuted(u8 port, u64 user_id) { return false; }

    // Statistics tasks: 1 reads the rows' own results, 2 enumerates a
    // page of a board. The rows list must stay alive until the task's state
    // is no longer 0; a failed read zeroes the results. False when not
    // signed in or when the request is refused.
    static constexpr u32 kReadTask = 1;
    static constexpr u32 kEnumerateTask = 2;
    virtual bool ReadStats(FcArray<qsLeaderboardRow>* rows) { return false; }
    // Replaces the rows by count rows of the board, around the pivot user
    // when one is given, else from the start rank (from 1).
    virtual bool EnumerateLeaderboard(u32 leaderboard, const u64* pivot, u32 start, u32 count,
                                      FcArray<qsLeaderboardRow>* rows)
    {
        return false;
    }
    // 0 while the task runs, not 0 once it has finished or failed.
    virtual u8 GetStatsTaskState(u32 task, u32* value) { return 1; }
    // Writes the rows' results to their boards (task kWriteTask); the rows
    // must stay alive until it has finished. False when refused.
    static constexpr u32 kWriteTask = 0;
    virtual bool WriteStats(FcArray<qsLeaderboardRow>* rows) { return false; }

    // What the in-race menus ask. The defaults answer as a console that is
    // not signed in: no notices, no voice, nobody appearing offline.
    virtual bool HasFriendRequestNotice(u8 port) { return false; }
    virtual bool HasGameInviteNotice(u8 port) { return false; }
    virtual bool StartFriendUpdates(u8 port) { return false; }
    virtual bool RefreshMuteList(u8 port) { return false; }
    virtual bool IsAppearingOffline(u32 port) { return false; }
    virtual void SetAppearOffline(u32 port, bool value) {}
    virtual bool IsVoiceActive() { return false; }
    virtual bool IsVoiceThroughSpeakers() { return false; }
    virtual void SetVoiceThroughSpeakers(u8 mode) {}
    // The voice masks' text keys in table order; null without voice.
    virtual const FcArray<FcString>* GetVoiceMaskNames() { return nullptr; }
    virtual bool SetVoiceMask(const FcString& key, u8 port) { return false; }
};

// The manager, or null when there is none.
qiClientOnlineManager* GetClientOnlineManager();
// Installs the manager (null removes it); the caller keeps ownership.
void SetClientOnlineManager(qiClientOnlineManager* manager);
