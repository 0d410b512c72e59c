/*
 * Moves a body along a keyframed envelope. Update takes the state out, has Integrate place it on
 * the path, and puts it back; the path time rides in rpm, which GetState fills and SetState reads,
 * so the time is saved and restored with the state.
 */
#include "sim/bodies/qcFixedCollisionSim.h"

FC_DEFINE_CLASS(qcFixedCollisionSim, qiRigidBodySim, GetGameModule)
{
    FC_FIELD(motion);
    FC_FIELD(radius);
}

qcFixedCollisionSim::qcFixedCollisionSim()
{
    collides_with_track = false;
}

qcFixedCollisionSim::qcFixedCollisionSim(const qcFixedCollisionSim& other)
    : qiRigidBodySim(other), motion(other.motion), radius(other.radius), motion_time(other.motion_time)
{
    collides_with_track = false;
}

void qcFixedCollisionSim::Update(const qsSimFrame& frame, bool)
{
    qsSimState from;
    GetState(from);
    qsSimState to;
    Integrate(nullptr, from, to, frame, true);
    SetState(to);
}

void qcFixedCollisionSim::Integrate(const qcYoke*, const qsSimState& from, qsSimState& to, const qsSimFrame& frame,
                                    bool)
{
    to.CopyPlacement(from);
    to.linear_momentum = from.linear_momentum;
    to.angular_momentum = from.angular_momentum;

    FcTransformEnvelope::sSample sample;
    // Evaluated before rpm advances, so the new pose belongs to the time the step began.
    motion.Evaluate(from.rpm, sample);
    to.position = {sample.channels[0], sample.channels[1], sample.channels[2]};
    to.orientation.SetFromEuler(sample.channels[6], sample.channels[7], sample.channels[8]);

    to.rpm = from.rpm + frame.dt;
    const float bodyMass = inverse_mass != 0.0f ? 1.0f / inverse_mass : mass;
    // Moving 0.5 in a step of 0.1 with mass 200 gives 0.5 * 10 * 200 = 1000.
    to.linear_momentum = (to.position - from.position) * frame.inverse_dt * bodyMass;
}

void qcFixedCollisionSim::SetState(const qsSimState& in)
{
    qiRigidBodySim::SetState(in);
    motion_time = in.rpm;
}

void qcFixedCollisionSim::GetState(qsSimState& out) const
{
    qiRigidBodySim::GetState(out);
    out.rpm = motion_time;
}
