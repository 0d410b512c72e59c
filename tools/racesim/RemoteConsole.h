#pragma once

#include "core/CoreTypes.h"
#include "core/files/FcHostFolderMount.h"
#include "core/string/FcString.h"
#include "server/race/qsPlayerInfo.h"
#include "server/race/sLapData.h"
#include "server/remote/qiJoiningClient.h"
#include "sim/state/qsServerKeyframe.h"
#include "tools/racesim/CentreLineDriver.h"

#include <cstdio>
#include <string>

class qcBladeSim;
class qcRemoteServerConnection;
class qcServerTrack;

namespace platform {
class ProgramOptions;
}

// A console without presentation that joins a race on another machine over
// system link: it finds the host's session, joins it, adds its local players
// (driven by the harness's driver from what the keyframes tell of their
// blades), follows the race through the host's notifications and prints
// the results it receives.
class RemoteConsole final : public qiJoiningClient {
public:
    struct sSettings {
        std::string content;      // host folder of the content tree
        std::string join;         // the host's address
        std::string session;      // the session's name; empty: the first found
        u32 players = 1;          // local players, 1 to 4
        float dt = 1.0f / 60.0f;  // frame time
        double seconds = 900.0;   // gives up on the race after this long
        double join_wait = 10.0;  // gives up when not in a session after this long
        u32 seed = 1;
        bool trace = false;       // print every notification
        // Sends requests in another console's name once racing: that
        // console's player, the host's LeaveRace, AbortRace and EndRace.
        bool forge = false;
    };
    static constexpr u32 kMaxLocalPlayers = 4;

    static constexpr double kMaxJoinWait = 3600.0;

    // Adds --join, --join-wait, --session, --players and --forge to racesim's
    // options.
    static void AddOptions(platform::ProgramOptions& options, sSettings& settings, bool& joining);

    explicit RemoteConsole(std::FILE* out);
    ~RemoteConsole() override;
    RemoteConsole(const RemoteConsole&) = delete;
    RemoteConsole& operator=(const RemoteConsole&) = delete;
    FiObject* Clone() const override { return nullptr; }

    // Mounts the content and starts the network; false with error.
    bool Start(const sSettings& settings, FcString& error);
    // One frame: the link, then the console's answers and inputs.
    void Step();
    bool IsOver() const { return m_over; }
    bool HasResults() const { return m_resultsReceived; }
    // Why the console could not take part (refused, nothing found), or empty.
    const std::string& GetFailure() const { return m_failure; }
    // The results as the host sent them (or why there are none).
    void PrintResults() const;
    // Runs the console to its end; the program's exit status.
    static int Run(const sSettings& settings);

    // qiJoiningClient.
    void ConnectToServer(u8 connection) override;
    void ResetToFrontEnd() override;
    void ConnectionAdded(u8 connection) override;
    void ConnectionRemoved(u8 connection) override;
    void PlayerAdded(u8 owner, u8 localPlayer, u8 player, u32 controllerPort, const qsPlayerInfo& info,
                     u8 controlMethod, u32 state) override;
    void PlayerRejected(u8 localPlayer) override;
    void PlayerRemoved(u8 player, float serverTime) override;
    void PlayerInfoChanged(u8 player, const qsPlayerInfo& info) override;
    void LoadTrack(const FcString& track, u8 laps) override;
    void UpdateCountdown(float progress) override;
    void PlaceOnGrid(u8 player, const FcVector& position, const FcQuaternion& orientation, u32 gridPlace,
                     bool startFlag) override;
    void RaceInitialised(const qsServerKeyframe& keyframe, const FcArray<u8>& positions) override;
    void StartRace() override;
    void RaceResults(float serverTime, const FcArray<u8>& places) override;
    void ReturnToLobby() override;
    void PlayerStateChanged(u8 player, u32 state) override;
    void UpdateKeyframe(const qsServerKeyframe& keyframe) override;
    void SetLapData(u8 player, const sLapData& lap) override;
    void RaceFinished(u8 winner) override;
    void SetPlayerPosition(u8 player, u8 position) override;
    void SetPaused(bool paused, u8 player) override;
    void ReceiveVoiceData(u8 source, const qsVoicePacketList& packets) override;
    void SetVoiceMute(u8 connection, u8 a, u8 b, bool flag) override;
    void SetCommunicatorState(u8 connection, u8 localPlayer, bool flag) override;
    void SetLobbyTrack(u32 track, u32 value) override;

private:
    struct sPlayer {
        bool present = false;
        qsPlayerInfo info;
        u8 owner = 0;
        u8 local = 0;
        u8 control = 0;
        u32 state = 0;
        bool has_lap = false;
        sLapData lap;
        u8 place = 0;
        // The blade's slot in the keyframes; 255 when it does not race.
        u8 slot = 255;
    };

    void Trace(const char* format, ...);
    bool IsMine(const sPlayer& player) const;
    void FindSession();
    void DriveLocalPlayers();
    void Forge();
    void UnloadTrack();
    FcString PilotName(const sPlayer& player) const;

    std::FILE* m_out;
    sSettings m_settings;
    FcHostFolderMount m_content;
    qcRemoteServerConnection* m_link = nullptr;
    u8 m_index = 255;
    bool m_accepted = false;
    sPlayer m_players[8];
    sPlayer m_results[8];
    u32 m_lapCount = 0;
    FcString m_track;
    qcServerTrack* m_serverTrack = nullptr;
    bool m_commonTrackHeld = false;
    qcBladeSim* m_shadows[kMaxLocalPlayers] = {};
    CentreLineDriver m_drivers[kMaxLocalPlayers];
    qsServerKeyframe m_keyframe;
    bool m_haveKeyframe = false;
    bool m_loadPending = false;
    bool m_readyPending = false;
    bool m_racing = false;
    bool m_forged = false;
    bool m_resultsReceived = false;
    bool m_leaveSent = false;
    bool m_over = false;
    bool m_lost = false;
    float m_resultsTime = 0.0f;
    double m_time = 0.0;
    double m_raceTime = 0.0;
    double m_searchTime = 0.0;
    u64 m_keyframes = 0;
    std::string m_failure;
};
