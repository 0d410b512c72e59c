#pragma once

#include "core/CoreTypes.h"
#include "server/race/qsPlayerInfo.h"

class qcClient;
class qiServerConnection;

// What the online service manager's voice chat reads of the race client and
// sends through it: the client state, this console's number, the players of
// the other consoles and this console's own, and the race connection.
class qiVoiceSession {
public:
    static constexpr u32 kRemoteSlots = 8;
    static constexpr u32 kLocalSlots = 4;

    struct sRemotePlayer {
        u8 console = 0;
        u8 port = 0;
        u64 online_id = 0;
    };
    struct sLocalPlayer {
        u8 player = 0;
        u8 port = 0;
        u64 online_id = 0;
        qsPlayerInfo info;
    };

    virtual ~qiVoiceSession() = default;

    virtual u32 GetVoiceClientState() const = 0;
    virtual u8 GetVoiceConsole() const = 0;
    virtual qiServerConnection* GetVoiceServer() const = 0;
    // Voice may be sent and played: the race runs, or the lobby is in the
    // front end's history.
    virtual bool IsVoiceAllowedNow() const = 0;
    // A player slot holding a player of another console.
    virtual bool GetRemoteVoicePlayer(u32 slot, sRemotePlayer& out) const = 0;
    // A local slot holding a joined player.
    virtual bool GetLocalVoicePlayer(u32 slot, sLocalPlayer& out) const = 0;
    virtual void SetLocalVoicePlayerInfo(u32 slot, const qsPlayerInfo& info) = 0;

    // The session of a client (null: none); the client's library installs
    // the conversion, which lies above the online service manager.
    using Resolver = qiVoiceSession* (*)(qcClient* client);
    static void SetResolver(Resolver resolver);
    static Resolver GetResolver();
    static qiVoiceSession* Of(qcClient* client);
};
