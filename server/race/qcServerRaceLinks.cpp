// The race server's answers to the blade simulation about itself and its
// players, installed while the program starts.
#include "server/race/qcServer.h"
#include "server/race/qcServerPlayer.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/bodies/SimRaceLinks.h"

qcYoke& GetLastInputYoke();

namespace {

// Holds no data: each answer is read from the server or player passed in, or from the shared yoke,
// so one constant object is enough.
class qcServerRaceLinks final : public qiSimRaceLinks {
public:
    bool IsStartCountdownRunning(const qcServer& server) const override { return server.IsCountdownRunning(); }

    // The mode bytes of the settings, in their order: time trial, online,
    // challenge, elimination, hot lap, multiplayer.
    bool GetRaceModeByte(const qcServer& server, u32 index) const override
    {
        const qsRaceSettings& s = server.GetSettings();
        const u8 bytes[] = {s.time_trial, s.online, s.challenge, s.elimination, s.hot_lap, s.multiplayer};
        // Each entry is one byte, so sizeof is also the number of modes; an index of 6 or more
        // answers false.
        return index < sizeof bytes && bytes[index] != 0;
    }

    bool IsSpecialRaceMode(const qcServer& server) const override { return server.IsSpecialRaceMode(); }

    float GetRaceServerTime(const qcServer& server) const override { return server.GetServerTime(); }

    float GetRaceSkill(const qcServer& server, u32 character) const override
    {
        const qsRaceSettings& s = server.GetSettings();
        // The character is checked before it indexes the table. A skill of 0.8 and a factor of
        // 1.25 give 1.0; a character outside the table keeps the plain skill.
        return s.ai_skill * (IsCharacterIndex(character) ? s.character_factors[character] : 1.0f);
    }

    // SendInputs stores the last input it applied in this yoke; the server passed in makes no
    // difference.
    const qcYoke* GetSharedInputYoke(const qcServer&) const override { return &GetLastInputYoke(); }

    const FcString& GetRaceTrackName(const qcServer& server) const override { return server.GetSettings().name; }

    s32 GetPlayerControlMethod(const qiPlayer& player) const override
    {
        return static_cast<s32>(player.control_method);
    }

    u32 GetPlayerCharacter(const qiPlayer& player) const override { return player.profile.character; }

    bool GetPlayerAutomaticGears(const qiPlayer& player) const override { return player.profile.auto_gears != 0; }

    bool GetServerPlayerLapCount(const qiPlayer& player, s32& laps) const override
    {
        const qcServerPlayer* server = CastObject<qcServerPlayer>(&player);
        // A player of another class has no lap record. False leaves laps unwritten, so the caller
        // has to test the result first.
        if (server == nullptr) {
            return false;
        }
        // This is -1 on a circuit until the first crossing of the line.
        laps = server->lap;
        return true;
    }

    bool GetServerPlayerLapProgress(const qiPlayer& player, s32& progress) const override
    {
        const qcServerPlayer* server = CastObject<qcServerPlayer>(&player);
        if (server == nullptr) {
            return false;
        }
        // Counted in track segments, and negative after driving backwards.
        progress = server->segment_progress;
        return true;
    }

    bool IsServerPlayerFinished(const qiPlayer& player) const override
    {
        const qcServerPlayer* server = CastObject<qcServerPlayer>(&player);
        return server != nullptr && server->finished != 0;
    }

    bool GetServerPlayerLastLapTime(const qiPlayer& player, float& seconds) const override
    {
        const qcServerPlayer* server = CastObject<qcServerPlayer>(&player);
        if (server == nullptr) {
            return false;
        }
        seconds = server->last_lap_time;
        return true;
    }

    void ClearServerPlayerBlade(qiPlayer& player, const qcBladeSim& blade) const override
    {
        qcServerPlayer* server = CastObject<qcServerPlayer>(&player);
        // ApplyInfo has already given the player its new blade when it destroys the old one, so a
        // call made for the old blade must not clear the new link.
        if (server != nullptr && server->blade == &blade) {
            server->blade = nullptr;
        }
    }
};

const qcServerRaceLinks s_links;

// Its initialiser does the installing during static initialisation; it stands after s_links
// because objects in one source file are initialised in order.
const bool s_installed = [] {
    InstallSimRaceLinks(&s_links);
    return true;
}();

}  // namespace
