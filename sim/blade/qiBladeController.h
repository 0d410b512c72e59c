#pragma once

#include "core/CoreTypes.h"

class qcBladeSim;
class qcYoke;
struct qsSimFrame;

// Whatever computes a blade's controls: the AI driver that every blade owns,
// or a scripted controller in a harness. The blade asks it to think once a
// step and, while the AI drives, copies its yoke into its own controls.
class qiBladeController {
public:
    virtual ~qiBladeController() = default;

    // Computes the blade's controls for this step into the controller's own
    // yoke, from the input yoke (the blade's controls, or the race server's
    // shared input yoke).
    virtual void Think(qcBladeSim& sim, const qsSimFrame& frame, const qcYoke& input) = 0;
    // The controller's yoke.
    virtual qcYoke& GetYoke() = 0;
    // The race server has put the blade on its grid place (of playerCount
    // blades); startFlag marks the blades that start with their launch.
    virtual void OnGridPlace(qcBladeSim& sim, u32 gridPlace, u32 playerCount, bool startFlag) {}
    // The tactic the controller is following (0 "Normal" for controllers
    // without tactics); other drivers read it when they decide theirs.
    virtual s32 GetTactic() const { return 0; }
    // Disposes of the controller; its owner calls this instead of delete
    // (a registered driver uncounts itself here).
    virtual void Release() { delete this; }

    // Positive while the driver holds the blade at the start: the blade then
    // counts as held and starts no power move.
    float start_delay = 0.0f;
    // A gesture the driver asks a human blade to make, and the time left on
    // the request (the blade counts it down and clears the request at 0).
    u32 gesture_request = 0;
    float gesture_request_timer = 0.0f;
};
