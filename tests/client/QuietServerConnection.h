#pragma once

#include "server/race/qiServerConnection.h"

#include <utility>
#include <vector>

// A race server that takes every request and answers none, counting the
// ones the client tests watch: the track loaded, leaving, pausing,
// retiring, the yokes sent and the player states asked for.
class tQuietServerConnection : public qiServerConnection {
public:
    FiObject* Clone() const override { return nullptr; }
    void ConnectClient(u8, qiClientConnection*) override {}
    void AddPlayer(u8, u8, u32, const qsPlayerInfo&) override {}
    void RemovePlayer(u8) override {}
    void SetPlayerInfo(u8, const qsPlayerInfo&) override {}
    void SetPlayerState(u8 player, s32 state) override { player_states.push_back({player, state}); }
    void RespawnPlayerSegmentsAway(u8, s32) override {}
    void RespawnPlayerAtSegment(u8, u32) override {}
    void TrackLoaded(u8) override { ++loaded; }
    void ReadyToStart(u8) override {}
    void EndRace(u8) override { ++ends; }
    void LeaveRace(u8) override
    {
        ++left;
        retires_at_leave = retires;
    }
    void RespawnPlayer(u8) override {}
    void TogglePause(u8 player) override
    {
        ++pauses;
        pause_player = player;
    }
    void RetirePlayer(u8 player) override
    {
        ++retires;
        retire_player = player;
    }
    void AbortRace(u8) override {}
    void SendInputs(const FcArray<qsPlayerInput>&, float) override { ++inputs; }
    void SendVoiceData(u8, const qsVoicePacketList&) override {}
    void SendVoiceMute(u8, u8, u8, u8, bool) override {}
    void SendCommunicatorState(u8, u8, bool) override {}

    u32 loaded = 0;
    u32 inputs = 0;  // frames whose yokes were sent
    u32 ends = 0;    // the race's results asked for
    u32 left = 0;
    u32 pauses = 0;
    u8 pause_player = 255;  // the last pause's player
    u32 retires = 0;
    u8 retire_player = 255;     // the last retirement's player
    u32 retires_at_leave = 0;  // retirements before the last leave
    std::vector<std::pair<u8, s32>> player_states;  // SetPlayerState requests in order
};
