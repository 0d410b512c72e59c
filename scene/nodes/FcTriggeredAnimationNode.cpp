/*
 * Plays a one-shot envelope over the node's local transform; play_time is both clock and state, so
 * Update either advances a playback or polls the trigger.
 */
#include "scene/nodes/FcTriggeredAnimationNode.h"

#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcTriggeredAnimationNode, FiSceneNode, GetSceneGraphModule)
{
    FC_FIELD(motion);
    FC_FIELD(trigger_channel);
}

FcTriggeredAnimationNode::FcTriggeredAnimationNode(const FcTriggeredAnimationNode& other)
    : FiSceneNode(other), trigger_channel(other.trigger_channel), play_time(other.play_time)
{
    if (!motion.Assign(other.motion)) {
        CopyFailed();
    }
}

void FcTriggeredAnimationNode::Update(FsSceneUpdateContext context)
{
    const float t = play_time;
    if (t >= 0.0f) {
        // An envelope without keys has nothing to play: it has ended.
        const u32 keys = motion.keyframes.count;
        // With a last key at 1.0 and steps of 0.4, updates evaluate 0, 0.4 and 0.8; the next finds
        // 1.2 and goes idle, leaving the 0.8 pose.
        if (keys == 0 || t >= motion.keyframes[keys - 1].time) {
            play_time = kIdle;
        } else {
            motion.EvaluateTransform(t, transform);
            play_time = t + context.time_step;
        }
    } else {
        trigger_channel.Resolve(context);
        if (trigger_channel.value > 0.0f) {
            play_time = 0.0f;
        }
    }
    // Comes last so that a transform evaluated above reaches the world transforms in the same
    // update.
    FiSceneNode::Update(context);
}
