#pragma once

#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"

class qcBladeSim;
class qcServerTrack;

// A track's catch-up tuning: how far the drive of trailing human blades and
// of the AI's packs is strengthened or weakened to keep a race close. The
// server track owns one, read from "ai/<track>_catchup.pai" or made with the
// defaults below; the blade force model reads three of its fields.
//
// The algorithms that compute the blades' factors from it (Update,
// ResetPacks, ComputeTargets) belong to the AI and arrive with it. Until
// then they are the hooks below, which change nothing: every blade keeps the
// catch-up factor it has (1.0 unless something set another).
class qcAICatchup : public FiObject {
    FC_DECLARE_CLASS(qcAICatchup);

public:
    qcAICatchup() = default;
    // Copies the tuning and the leader; the copy gets a copy of the pack
    // chain (the chain is owned, so it is never shared).
    qcAICatchup(const qcAICatchup& other);
    qcAICatchup& operator=(const qcAICatchup&) = delete;
    // Destroys the pack chain.
    ~qcAICatchup() override;

    // AI hook: sets the catch-up factor of every blade of the track from the
    // leader and the race order. Does nothing yet.
    void Update(qcServerTrack& track);
    // AI hook: rebuilds the pack chain of a record made with the defaults.
    // Does nothing yet.
    void ResetPacks();
    // AI hook: the blades' first catch-up targets, once the record has been
    // loaded or made and the race order has run. Does nothing yet.
    void ComputeTargets(qcServerTrack& track, u32 mode);

    float player_best_lap_catchup_modifier = 2.5f;
    float player_distance_of_catchup_range = 200.0f;
    float best_lap_catchup_modifier = 1.2f;
    float slowest_lap_catchup_modifier = 0.75f;
    float distance_of_catchup_range = 60.0f;
    float acceleration_factor_multiplier = 1.0f;
    float braking_factor_multiplier = 0.5f;
    float braking_factor_constant = 0.0f;
    float hold_off_time = 2.0f;
    // The first pack of the AI's pack chain (owned). The pack class comes
    // with the AI; until then any registered object stands here.
    FiObject* p_field = nullptr;

    // Not registered: the leading blade that the AI does not drive, set by
    // the server track's race order (never owned).
    qcBladeSim* leader = nullptr;
};
