#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcMatrix3x3.h"
#include "core/maths/FcUnitCurve.h"
#include "core/maths/FcVector.h"
#include "server/race/qiPlayer.h"
#include "server/race/sLapData.h"

class FiInputController;
class FiListener;
class qcBladeProxy;

// A fixed controller vibration pattern: a curve per motor over the pattern's
// duration.
struct qsRumbleProfile {
    FcUnitCurve left;
    FcUnitCurve right;
    float duration = 0.0f;

    // The six patterns the blade's state picks from.
    static const qsRumbleProfile& HighGearEngaged();
    static const qsRumbleProfile& HighGearReleased();
    static const qsRumbleProfile& PowerMove();
    static const qsRumbleProfile& HeavyImpact();
    static const qsRumbleProfile& LightImpact();
    static const qsRumbleProfile& Destroyed();
};

// A race player as this console sees it: the shared player data, the lap
// record the race server sends, the blade proxy that shows its blade, the
// rumble that blade's state drives and the 3D-sound listener at its camera.
class qcClientPlayer : public qiPlayer {
    FC_DECLARE_CLASS(qcClientPlayer);

public:
    static constexpr u32 kLapRingSize = 3;
    // A lap record that no race has started yet.
    static constexpr s32 kNoLapCount = 255;

    // The last few lap times, oldest overwritten first.
    struct sLapRing {
        u32 count = 0;
        u32 capacity = kLapRingSize;
        u32 write_index = 0;
        float items[kLapRingSize] = {};

        void Push(float time);
        void Clear() { count = 0, write_index = 0; }
    };

    qcClientPlayer();
    // A copy shares the proxy and the listener (the original destroys the
    // listener).
    qcClientPlayer(const qcClientPlayer& other);
    qcClientPlayer& operator=(const qcClientPlayer&) = delete;
    ~qcClientPlayer() override;

    // Takes the proxy: it learns its player index and gathers its cameras.
    void AttachProxy(qcBladeProxy* proxy);
    // A fresh lap record for a new race: lap 0 on an open course, -1 on a
    // circuit (the first line crossing starts lap 0).
    void ResetRaceState();
    // Stores a record from the server and keeps its last lap time.
    void TakeLapData(const sLapData& lap);
    // One frame of controller vibration from the blade's state.
    void UpdateRumble(FiInputController* controller, float dt);
    // Puts the player's 3D-sound listener at the camera.
    void PlaceListener(const FcVector& position, const FcMatrix3x3& orientation, const FcVector& velocity);

    // The motion state of a control between low and high: 0 resting low,
    // 1 rising, 2 resting high, 3 falling.
    static s32 UpdateMotionState(s32 state, float value, float previous, float low, float high);

    // Reflected.
    sLapData lap_data;

    // The player state (qiPlayer's states).
    u32 state = 0;
    u8 controller_port = 0;
    qcBladeProxy* proxy = nullptr;  // not owned
    sLapRing lap_times;
    float last_brakes = 0.0f;
    float last_steer = 0.0f;
    u8 last_high_gear = 0;
    s32 brakes_motion = 0;
    s32 steer_motion = 0;
    const qsRumbleProfile* rumble_profile = nullptr;
    float profile_time = 0.0f;
    float left_demand = 0.0f;
    float right_demand = 0.0f;
    float left_output = 0.0f;
    float right_output = 0.0f;
    FiListener* listener = nullptr;  // owned unless this is a copy
    u8 final_place = 0;
    u8 final_flag = 0;

private:
    bool m_ownsListener = true;
};
