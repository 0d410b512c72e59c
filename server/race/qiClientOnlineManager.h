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

    // What the boot screens ask: signing out, the automatic sign-in and an
    // invitation accepted from outside the game. Without a service nobody
    // is signed in and no invitation waits.
    // Signs everybody out; false when nobody was signed in.
    virtual bool Logoff() { return false; }
    // Starts the automatic sign-in of the console's default account; false
    // when it did not start.
    virtual bool BeginSilentSignIn() { return false; }
    virtual bool HasAcceptedInvite() const { return false; }
    // The account that accepted the invitation (its name, the inviter);
    // clear drops the invitation whether or not the account is found.
    virtual bool TakeInvitedUser(FcString* name, qsOnlinePlayerInfo* inviter, bool clear) { return false; }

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
};

// The manager, or null when there is none.
qiClientOnlineManager* GetClientOnlineManager();
// Installs the manager (null removes it); the caller keeps ownership.
void SetClientOnlineManager(qiClientOnlineManager* manager);
