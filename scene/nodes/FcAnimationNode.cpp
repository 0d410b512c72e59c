/*
 * Poses a node from an envelope at a phase read from a channel. PostLoad derives the duration by
 * which Update scales the phase, and a copy takes that duration over.
 */
#include "scene/nodes/FcAnimationNode.h"

#include "scene/SceneModules.h"

#include <cmath>

FC_DEFINE_CLASS(FcAnimationNode, FiSceneNode, GetSceneGraphModule)
{
    FC_FIELD(motion);
    FC_FIELD(time_channel);
}

FcAnimationNode::FcAnimationNode(const FcAnimationNode& other)
    : FiSceneNode(other), time_channel(other.time_channel), duration(other.duration)
{
    if (!motion.Assign(other.motion)) {
        CopyFailed();
    }
}

void FcAnimationNode::PostLoad()
{
    const u32 keys = motion.keyframes.count;
    // Keys at times 0, 1 and 4 give 4, so a phase of 0.25 is evaluated at time 1.
    duration = keys != 0 ? motion.keyframes[keys - 1].time - motion.keyframes[0].time : 0.0f;
}

void FcAnimationNode::Update(FsSceneUpdateContext context)
{
    const float previous = time_channel.value;
    time_channel.Resolve(context);
    if (std::fabs(time_channel.value - previous) >= 0.000001f) {
        motion.EvaluateTransform(duration * time_channel.value, transform);
    }
    FiSceneNode::Update(context);
}
