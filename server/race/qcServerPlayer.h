#pragma once

#include "server/race/qiPlayer.h"

class qcBladeSim;

// A player on the race server: its state, its blade while it races, and the
// lap record that the race server keeps for it.
class qcServerPlayer : public qiPlayer {
    FC_DECLARE_CLASS(qcServerPlayer);

public:
    static constexpr float kNoDistance = 3.40282347e38f;
    static constexpr u8 kNoPosition = 255;

    qcServerPlayer() = default;
    // A copy shares the blade pointer and the name.
    qcServerPlayer(const qcServerPlayer&) = default;
    qcServerPlayer& operator=(const qcServerPlayer&) = delete;
    // Detaches the blade (it forgets its player); the blade stays where it is.
    ~qcServerPlayer() override;

    // Takes the record. A player whose blade races and whose character
    // changes gets a new blade of that character in the old one's motion
    // state (the old one is destroyed); otherwise the blade is untouched. A
    // character outside the table changes no blade.
    virtual void ApplyInfo(const qsPlayerInfo& info);

    // Attaches a blade (null detaches): the player's blade knows its player,
    // and a blade it had before forgets it.
    void AttachBlade(qcBladeSim* sim);
    // Starts the lap record of a new race: lap -1 on a circuit, 0 on a strip.
    void ResetLapRecord(bool strip);

    u32 state = 0;
    qcBladeSim* blade = nullptr;
    s32 lap = 0;
    u32 last_segment_index = 0;
    float last_lap_distance = kNoDistance;
    s32 segment_progress = 0;
    float last_lap_time = 0.0f;
    float best_lap_time = 0.0f;
    float total_race_time = 0.0f;
    float lap_start = 0.0f;
    u8 last_sent_position = kNoPosition;
    u8 final_place = 0;
    u8 finished = 0;
    u32 controller_port = 0;
    float target_time = 0.0f;
    // The AI drives this human player's blade (a scripted run's autopilot);
    // the player stays human for everything else.
    bool autopilot = false;
};

// The blade's name for a character: the text of "player_" + the pilot name.
FcString BladeNameForCharacter(u32 character);
