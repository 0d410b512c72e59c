/*
 * Poses a node from an envelope at the channel's value itself, with neither a duration nor a test
 * for change in between. The pose is written before the base update runs, so that update sees the
 * new transform.
 */
#include "scene/nodes/FcRealTimeAnimationNode.h"

#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcRealTimeAnimationNode, FiSceneNode, GetSceneGraphModule)
{
    FC_FIELD(motion);
    FC_FIELD(time_channel);
}

FcRealTimeAnimationNode::FcRealTimeAnimationNode(const FcRealTimeAnimationNode& other)
    : FiSceneNode(other), time_channel(other.time_channel)
{
    if (!motion.Assign(other.motion)) {
        CopyFailed();
    }
}

void FcRealTimeAnimationNode::Update(FsSceneUpdateContext context)
{
    time_channel.Resolve(context);
    motion.EvaluateTransform(time_channel.value, transform);
    FiSceneNode::Update(context);
}
