/*
 * Looks up a recorded line by lap distance, each sampler evaluating only the channels its caller
 * asks for; the axis chosen for each value has to stay the same in all three.
 */
#include "sim/ai/qcAIDrivingLine.h"

FC_DEFINE_CLASS(qcAIDrivingLine, FiObject, GetGameModule)
{
    FC_FIELD(telemetry);
    FC_FIELD(lap_time);
}

qcAIDrivingLine::qcAIDrivingLine()
{
    for (u32 i = 0; i < 3; ++i) {
        // Repeating makes a distance past the last key wrap round to the start of the line.
        telemetry.Axis(i).wrap_mode = FcEnvelope::kRepeat;
    }
    // Without room the channels simply grow as keys come.
    telemetry.Reserve(kReservedKeys);
}

void qcAIDrivingLine::Sample(float distance, float offsets[2], float& radius) const
{
    offsets[0] = telemetry.x_or_pitch.Evaluate(distance);
    offsets[1] = telemetry.y_or_yaw.Evaluate(distance);
    radius = telemetry.z_or_roll.Evaluate(distance);
}

void qcAIDrivingLine::SampleOffsets(float distance, float offsets[2]) const
{
    offsets[0] = telemetry.x_or_pitch.Evaluate(distance);
    offsets[1] = telemetry.y_or_yaw.Evaluate(distance);
}

float qcAIDrivingLine::SampleLateral(float distance) const
{
    return telemetry.x_or_pitch.Evaluate(distance);
}
