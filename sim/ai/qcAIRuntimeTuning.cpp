/*
 * Predicts where a blade will be 0.8 seconds ahead from a precomputed table, and records tuning
 * data when switched on. PrepareSteeringFunction takes the table from its file or, failing that,
 * has EvaluateSteering simulate each grid cell from one blade and then saves it. Building and
 * lookups share one set of bound inputs: forward speed, lateral speed, steer and throttle are
 * written first, and the table derives its cell index from them. Passes add up in the cells, with
 * build_count as their divisor, until NormaliseSteeringFunction averages them.
 */
#include "sim/ai/qcAIRuntimeTuning.h"

#include "core/files/FcFileVolumeList.h"
#include "core/files/FiInputFile.h"
#include "core/files/FiOutputFile.h"
#include "core/maths/FcQuaternion.h"
#include "core/objectfile/FiRecordFileForm.h"
#include "sim/ai/AIDataWarning.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/bodies/SimRaceLinks.h"
#include "sim/bodies/qiRigidBodySim.h"
#include "sim/track/TrackFiles.h"

#include <new>

FC_DEFINE_CLASS(qcAIRuntimeTuning, FiObject, GetGameModule)
{
    FC_FIELD(catchup_lap_times);
    FC_FIELD(steering_function);
}

bool qcAIRuntimeTuning::s_steeringFunctionReady = false;

namespace {

using sAxis = qcAIResponseFunction::sIndependentVariable;

// min, max, divisions, index multiplier (set up), delta.
const sAxis kSteeringAxisValues[qcAIRuntimeTuning::kSteeringAxes] = {
    {100.0f, 400.0f, 10, 0, 30.0f},  // forward speed, world units per second
    {-150.0f, 150.0f, 6, 0, 50.0f},  // lateral speed
    {-1.0f, 1.0f, 2, 0, 1.0f},       // steer
    {-1.0f, 1.0f, 10, 0, 0.2f},      // throttle, or minus the brake
};

// The steering function's file: the record named "steering_function".
class SteeringFunctionFile final : public FiRecordFileForm {
public:
    void Read(FiInputArchive& archive) override
    {
        archive.FieldName("steering_function");
        function.Read(archive);
    }
    void Write(FiOutputArchive& archive) const override
    {
        archive.FieldName("steering_function");
        function.Write(archive);
    }

    qcAIResponseFunction function;
};

// Gives null when memory runs out, because the allocation is nothrow.
FiRecordFileForm* MakeSteeringFunctionFile()
{
    return new (std::nothrow) SteeringFunctionFile();
}

// The variable exists only for its initialiser, which registers the form during static
// initialisation; its value is not read here.
[[maybe_unused]] const bool s_steeringFormRegistered =
    RegisterRecordFileForm("steering_function", "the AI's steering table (ai/steering_function.fab)",
                           MakeSteeringFunctionFile);

// The catch-up recording's file: pairs of numbers without names.
class CatchupLapTimesFile final : public FiRecordFileForm {
public:
    // Keeps a reference, not a copy, so the array must outlive this object.
    explicit CatchupLapTimesFile(const FcPOD32Array<float>& times) : m_times(times) {}
    void Read(FiInputArchive&) override {}
    void Write(FiOutputArchive& archive) const override
    {
        for (u32 i = 0; i < m_times.count; ++i) {
            // The factor is worked out again from the index, so this formula must stay the same as
            // the one in UpdateRecording, or the file would pair times with the wrong factors.
            archive.Float32(0.7f + 0.1f * static_cast<float>(i));
            archive.Float32(m_times[i]);
        }
    }

private:
    const FcPOD32Array<float>& m_times;
};

// Turns a direction in the body's frame into world space; given a unit axis, it yields that axis
// of the blade.
FcVector Axis(const FcQuaternion& q, const FcVector& v)
{
    FcVector out;
    FcQuaternion::RotateVector(out, v, q);
    return out;
}

// Each of the axis's divisions + 1 values, the value summed in single
// precision from min by delta.
template <typename Visit>
void ForEachStep(const sAxis& axis, Visit visit)
{
    float value = axis.min;
    // Counting steps instead of comparing the value with max keeps rounding from dropping the last
    // one. Lateral speed, from -150 by 50 with 6 divisions, gives 7 values ending at 150.
    for (u32 k = 0; k <= axis.divisions; ++k, value += axis.delta) {
        visit(value);
    }
}

} // namespace

void IntegrateAhead(qiSim& sim, const qcYoke& controls, qsSimState& state)
{
    const qsSimFrame step = qsSimFrame::FromSeconds(kLookAheadStep);
    for (u32 i = 0; i < kLookAheadSteps; ++i) {
        // The step reads state and writes a separate next, so the input stays unchanged while the
        // result forms. Four steps of 0.2 seconds make the 0.8 second prediction.
        qsSimState next = state;
        sim.Integrate(&controls, state, next, step, true);
        state = next;
    }
}

qcAIRuntimeTuning::qcAIRuntimeTuning()
{
    working_controls.Reset();
    SetupSteeringFunction();
}

qcAIRuntimeTuning& qcAIRuntimeTuning::Instance()
{
    static qcAIRuntimeTuning instance;
    return instance;
}

void qcAIRuntimeTuning::SetupSteeringFunction()
{
    // Out of memory the table stays empty, and every lookup gives zero.
    steering_function.Setup(kSteeringAxisValues, kSteeringAxes);
    // The order must match kSteeringAxisValues, since inputs are bound to axes by position alone.
    // The steer entry points into working_controls, so changing that control's value changes the
    // index.
    const float* inputs[kSteeringAxes] = {&forward_speed, &lateral_speed, &working_controls.steer.value,
                                          &throttle_or_minus_brake};
    for (u32 i = 0; i < steering_function.independent_variables.count; ++i) {
        steering_function.independent_variables[i].input = inputs[i];
    }
}

bool qcAIRuntimeTuning::ReadSteeringFunction(FiInputFile* file, FcString& error)
{
    SteeringFunctionFile loaded;
    if (!ReadBinaryRecord(file, loaded, error)) {
        error = FcString("incomplete steering table (") + error + ")";
        return false;
    }
    // Only a table of exactly these axes and cells can be indexed: the
    // bindings are kept by position and the index is not checked against
    // the cells.
    if (!loaded.function.HasLayoutOf(steering_function)) {
        error = "the steering table's axes or cell count differ";
        return false;
    }
    // Only the cells are taken over. The axes stay this object's own, which keeps their input
    // pointers bound to its members.
    if (!steering_function.data.Assign(loaded.function.data)) {
        error = "out of memory for the steering table";
        return false;
    }
    return true;
}

bool qcAIRuntimeTuning::WriteSteeringFunction(FiOutputFile* file) const
{
    SteeringFunctionFile out;
    out.function = steering_function;
    // The counts differ if the copy did not get all its cells; such a partial table is not
    // written.
    return out.function.data.count == steering_function.data.count && WriteBinaryRecord(file, out);
}

bool qcAIRuntimeTuning::LoadSteeringFunction()
{
    const FcString name(kSteeringFunctionFile);
    FiInputFile* file = FcFileVolumeList::Instance().OpenRead(name);
    if (file == nullptr) {
        return false;
    }
    FcString error;
    const bool read = ReadSteeringFunction(file, error);
    delete file;
    if (!read) {
        WarnAIDataDefaults(name, error + ", it is built again");
    }
    return read;
}

void qcAIRuntimeTuning::EvaluateSteering(qiRigidBodySim& blade)
{
    // If the setup failed there are no axes, and axes[0] to axes[3] below would read past the
    // array.
    if (steering_function.independent_variables.count != kSteeringAxes) {
        return;
    }
    qsSimState base;
    blade.GetState(base);
    const FcVector side = Axis(base.orientation, {1.0f, 0.0f, 0.0f});
    const FcVector up = Axis(base.orientation, {0.0f, 1.0f, 0.0f});
    const FcVector forward = Axis(base.orientation, {0.0f, 0.0f, 1.0f});
    const sAxis* axes = steering_function.independent_variables.items;

    // One pass fills 11 * 7 * 3 * 11 = 2541 cells, each with four integrations. Throttle is the
    // outermost loop, so the pedals are updated 11 times, not once per cell; nesting order does
    // not affect which cell is written.
    ForEachStep(axes[3], [&](float r) {
        // One signed axis covers both pedals, which are never applied together: 0.6 means throttle
        // 0.6 and brake 0, while -0.4 means throttle 0 and brake 0.4.
        if (r > 0.0f) {
            working_controls.throttle.Update(r);
            working_controls.brake.Update(0.0f);
        } else {
            working_controls.throttle.Update(0.0f);
            working_controls.brake.Update(-r);
        }
        throttle_or_minus_brake = r;
        ForEachStep(axes[0], [&](float u) {
            ForEachStep(axes[1], [&](float v) {
                ForEachStep(axes[2], [&](float s) {
                    // These bound inputs must be set before ComputeIndex, which finds the cell
                    // from them.
                    forward_speed = u;
                    lateral_speed = v;
                    working_controls.steer.value = s;
                    // Each cell starts afresh from the blade's state, with only the linear
                    // momentum replaced by mass times the cell's velocity. The real blade's state
                    // is not set here.
                    qsSimState state = base;
                    state.linear_momentum = (side * v + forward * u) * blade.mass;
                    IntegrateAhead(blade, working_controls, state);
                    const FcVector moved = state.position - base.position;
                    // The world displacement is projected on the axes the blade had at the start,
                    // so the cell holds side, up and forward distances whatever way the blade
                    // faced.
                    const FcVector local{moved.Dot(side), moved.Dot(up), moved.Dot(forward)};
                    const u32 cell = steering_function.ComputeIndex();
                    if (cell < steering_function.data.count) {
                        FcVector& stored = steering_function.data[cell];
                        // With build_count at 0 the old contents are overwritten, which also holds
                        // for a table just loaded, as loading leaves the count alone.
                        stored = build_count > 0 ? stored + local : local;
                    }
                });
            });
        });
    });
    build_count += 1;
}

void qcAIRuntimeTuning::NormaliseSteeringFunction()
{
    if (build_count >= 2) {
        const float scale = 1.0f / static_cast<float>(build_count);
        for (FcVector& cell : steering_function.data) {
            cell = cell * scale;
        }
    }
    // The average now counts as a single pass. Two passes giving 6 and 8 are stored as 14 and
    // become 7; a third pass is then added to that 7 and the sum halved.
    build_count = 1;
}

bool qcAIRuntimeTuning::SaveSteeringFunction()
{
    NormaliseSteeringFunction();
    // Written where it is read from, so that the next run finds it.
    FiOutputFile* file = FcFileVolumeList::Instance().OpenWrite(FcString(kSteeringFunctionFile));
    if (file == nullptr) {
        return false;
    }
    bool written = WriteSteeringFunction(file);
    // Close comes first in the expression so that it runs even after a failed write; its own
    // failure also makes the result false.
    written = file->Close() && written;
    delete file;
    return written;
}

void qcAIRuntimeTuning::PrepareSteeringFunction(qiRigidBodySim& blade)
{
    if (s_steeringFunctionReady) {
        return;
    }
    if (!LoadSteeringFunction()) {
        EvaluateSteering(blade);
        // A table that cannot be written is still used in this run.
        SaveSteeringFunction();
    }
    // Set whichever way the table was obtained, so later calls return at once, for every driver.
    s_steeringFunctionReady = true;
}

FcVector qcAIRuntimeTuning::LookupSteering(float forwardSpeed, float lateralSpeed, float steer,
                                           float throttleOrMinusBrake)
{
    forward_speed = forwardSpeed;
    lateral_speed = lateralSpeed;
    // Steer goes through the control's Update, and the lookup uses the value that leaves behind,
    // not the raw argument.
    working_controls.steer.Update(steer);
    throttle_or_minus_brake = throttleOrMinusBrake;
    return steering_function.Lookup();
}

void qcAIRuntimeTuning::LookupSteeringPair(float forwardSpeed, float lateralSpeed, float a, float b,
                                           float throttleOrMinusBrake, FcVector& outA, FcVector& outB)
{
    forward_speed = forwardSpeed;
    lateral_speed = lateralSpeed;
    FsInputControlState& steer = working_controls.steer;
    steer.Update(a);
    // Has to be saved here, because the update for b overwrites the same control value.
    const float readA = steer.value;
    steer.Update(b);
    throttle_or_minus_brake = throttleOrMinusBrake;
    steering_function.LookupPair(&steer.value, readA, steer.value, outA, outB);
}

void qcAIRuntimeTuning::UpdateRecording(qcBladeSim& blade, float dt)
{
    if (m_recordCatchup) {
        blade.ai_flags |= qcBladeSim::kAIDrives;
        // The lap count from the previous call selects the entry, so a finished lap is credited to
        // the factor it was driven with. Laps 1 to 3 give entry 0 and factor 0.7, laps 4 to 6
        // entry 1 and 0.8; when the count goes from 3 to 4, the time still lands in entry 0. A
        // count of 0 records nothing.
        const u32 previous = m_lastLapCount;
        if (previous != 0) {
            // Each factor is driven for three laps.
            const u32 i = (previous - 1) / kLapsPerCatchupStep;
            if (i < catchup_lap_times.count) {
                blade.catchup_factor = 0.7f + 0.1f * static_cast<float>(i);
                float lapTime = 0.0f;
                if (blade.laps != previous && GetServerPlayerLastLapTime(blade.player, lapTime)) {
                    catchup_lap_times[i] += lapTime;
                }
            } else {
                // Switched off before saving, so the times are averaged and written once per
                // recording.
                m_recordCatchup = false;
                SaveCatchupLapTimes();
            }
        }
        m_lastLapCount = blade.laps;
    }
    if (m_recordSteering) {
        // The timer is tested before dt is added, so the pass comes on the first call after more
        // than 20 seconds have built up.
        if (m_steeringTimer > kSteeringRecordingPeriod) {
            m_steeringTimer = 0.0f;
            EvaluateSteering(blade);
        }
        m_steeringTimer += dt;
    }
}

void qcAIRuntimeTuning::SaveCatchupLapTimes()
{
    // Each entry holds the sum of three laps, and this turns it into their mean in place; a second
    // call would divide the same times again.
    for (float& time : catchup_lap_times) {
        time *= 0.3333333f;
    }
    // The name comes from the race's settings: only a track name may form
    // the file name.
    FcString track;
    FcString error;
    if (!NormaliseTrackName(current_track_name, track, error)) {
        return;
    }
    FiOutputFile* file = FcFileVolumeList::Instance().OpenWrite(track + "_catchup.xml");
    if (file == nullptr) {
        return;
    }
    WriteXmlRecord(file, CatchupLapTimesFile(catchup_lap_times));
    file->Close();
    delete file;
}
