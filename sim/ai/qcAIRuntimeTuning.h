#pragma once

#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/string/FcString.h"
#include "sim/ai/qcAIResponseFunction.h"
#include "sim/controls/qcYoke.h"

class FiInputFile;
class FiOutputFile;
class qcBladeSim;
class qiRigidBodySim;
class qiSim;
struct qsSimState;

// The AI's tuning shared by every driver of the process: the steering
// function (where a blade gets to in the prediction time for a grid of
// forward speeds, lateral speeds, steer values and throttle-or-brake values,
// in the blade's own frame), and two development recordings that nothing
// switches on in a race (the catch-up lap times and a periodic re-evaluation
// of the steering).
//
// The steering function is read from "ai/steering_function.fab"; when that
// file is missing or does not hold a table of exactly the axes below, the
// first AI driver builds the table from its own blade (EvaluateSteering) and
// saves it where it is read from.
class qcAIRuntimeTuning : public FiObject {
    FC_DECLARE_CLASS(qcAIRuntimeTuning);

public:
    static constexpr const char* kSteeringFunctionFile = "ai/steering_function.fab";
    // The steering function's axes: forward speed, lateral speed, steer,
    // throttle or minus the brake.
    static constexpr u32 kSteeringAxes = 4;
    static constexpr u32 kSteeringCells = 11 * 7 * 3 * 11;
    // The development recordings.
    static constexpr u32 kLapsPerCatchupStep = 3;
    static constexpr float kSteeringRecordingPeriod = 20.0f;

    // Zeroes everything, resets the working controls and sets up the
    // steering function's axes (every cell zero) bound to the inputs below.
    qcAIRuntimeTuning();
    // The axes are bound to this object's own inputs: it is not copied.
    qcAIRuntimeTuning(const qcAIRuntimeTuning&) = delete;
    qcAIRuntimeTuning& operator=(const qcAIRuntimeTuning&) = delete;

    // The one instance of the process, made on first use.
    static qcAIRuntimeTuning& Instance();

    // Whether the steering function has been loaded or built in this run
    // (process-wide; starts false).
    static bool IsSteeringFunctionReady() { return s_steeringFunctionReady; }
    static void SetSteeringFunctionReady(bool ready) { s_steeringFunctionReady = ready; }

    // The first volume that opens "ai/steering_function.fab" gives the
    // table. False, with the table as it was, when no volume has the file;
    // false with a warning naming the file when its record is incomplete or
    // its axes and cells are not exactly this table's (it is then to be
    // built again).
    bool LoadSteeringFunction();
    // One pass of measured displacements over every cell, from the blade's
    // motion state: the first pass stores them, later ones add to them.
    void EvaluateSteering(qiRigidBodySim& blade);
    // The accumulated passes become their average.
    void NormaliseSteeringFunction();
    // Averages the passes, then writes the table as
    // "ai/steering_function.fab" on the first writable volume (nothing when
    // none opens it); false when nothing was written.
    bool SaveSteeringFunction();
    // The steering file's two forms: the record named "steering_function"
    // after the header of a binary object file. Writing gives false when a
    // write failed; reading gives false (with the reason) when the file holds
    // no binary object file or the record is incomplete, or (with a reason
    // too) when its axes and cells are not exactly this table's; the table
    // is then as it was.
    bool WriteSteeringFunction(FiOutputFile* file) const;
    bool ReadSteeringFunction(FiInputFile* file, FcString& error);
    // What a driver does before its first think: unless the table is ready,
    // loads it, or builds it from the blade and saves it; then it is ready.
    void PrepareSteeringFunction(qiRigidBodySim& blade);

    // The cell of the given inputs (written into the bound inputs first).
    FcVector LookupSteering(float forwardSpeed, float lateralSpeed, float steer, float throttleOrMinusBrake);
    // LookupSteering for steer a (into outA), then for steer b (into outB),
    // the other inputs the same: the inputs are left as the second leaves
    // them.
    void LookupSteeringPair(float forwardSpeed, float lateralSpeed, float a, float b, float throttleOrMinusBrake,
                            FcVector& outA, FcVector& outB);

    // The development recordings, once a step for every blade.
    void UpdateRecording(qcBladeSim& blade, float dt);
    // The recorded lap times, averaged over their laps, as
    // "<track>_catchup.xml" on the first writable volume: per entry the
    // factor it was driven with and the time. Nothing is written when the
    // track name is not a valid track name.
    void SaveCatchupLapTimes();

    // Switches for the development recordings (off unless a tool sets them).
    void SetCatchupRecording(bool on) { m_recordCatchup = on; }
    void SetSteeringRecording(bool on) { m_recordSteering = on; }
    bool IsRecordingCatchup() const { return m_recordCatchup; }

    // Registered.
    FcPOD32Array<float> catchup_lap_times;
    qcAIResponseFunction steering_function;

    // Not registered.
    u32 build_count = 0;
    float forward_speed = 0.0f;
    float lateral_speed = 0.0f;
    float throttle_or_minus_brake = 0.0f;
    // Its steer value is the steering function's third input.
    qcYoke working_controls;
    // Set by the race server when it loads a track.
    FcString current_track_name;

private:
    // Sets up the steering function's axes and binds them.
    void SetupSteeringFunction();

    bool m_recordCatchup = false;
    u32 m_lastLapCount = 0;
    bool m_recordSteering = false;
    float m_steeringTimer = 0.0f;

    static bool s_steeringFunctionReady;
};

// The AI's look-ahead: the sim integrated from state, with the controls, in
// kLookAheadSteps steps of kLookAheadStep seconds; state becomes the result.
inline constexpr u32 kLookAheadSteps = 4;
inline constexpr float kLookAheadStep = 0.2f;
void IntegrateAhead(qiSim& sim, const qcYoke& controls, qsSimState& state);
