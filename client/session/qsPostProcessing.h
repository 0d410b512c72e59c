#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcVector.h"
#include "graphics/interfaces/FsPostProcessSettings.h"

class qcTrackTweaks;

// The post-processing record the client hands to the graphics device for a
// view: the speed effect, flash and vignette worked out from the blade the
// view follows (or the camera shot), the exposure from the track's tweaks.
// Pure functions of their inputs.
class qsPostProcessing {
public:
    // A racing view of one local player's blade.
    struct sBladeInputs {
        FcVector velocity;
        float impact_level = 0.0f;
        bool collision = false;  // the blade state records a collision
        float brakes = 0.0f;
        float damage = 0.0f;
        float random = 0.0f;  // a draw in [0, 1]
        bool paused = false;
        u32 local_players = 1;  // in the race
        float dim = 0.0f;
    };

    // The full-screen picture of the intro, the replays and the rest: what
    // the director's shot shows.
    struct sShotInputs {
        bool follows_blade = false;
        FcVector velocity;  // of the followed blade
        bool collision = false;
        float brakes = 0.0f;
        u32 power_move = 0;
        u32 generated = 0;  // the generated-shot word
        float motion = 0.0f;
        float distance = 0.0f;
        bool paused = false;
        float dim = 0.0f;
    };

    // The values of the record that do not depend on the view: the tweaks'
    // exposure (the tweaks' defaults without tweaks), the fixed metering
    // values, the tint from the sun colour and the enabled flag.
    static void SetCommon(const qcTrackTweaks* tweaks, FsPostProcessSettings& out);
    // The speed effect, spread, flash and vignette of a racing view.
    static void SetForBlade(const sBladeInputs& in, FsPostProcessSettings& out);
    // The same for the full-screen shot.
    static void SetForShot(const sShotInputs& in, FsPostProcessSettings& out);
    // |velocity| x 0.0015 within 0..1.
    static float SpeedFraction(const FcVector& velocity);
};
