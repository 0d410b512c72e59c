#pragma once

#include "core/envelopes/FcTransformEnvelope.h"
#include "core/object/fields/FcChannel.h"
#include "scene/nodes/FiSceneNode.h"

// A scene node posed at every update by a transform envelope at the time a
// channel gives, in seconds of the envelope. Without a channels item in
// scope it poses at the channel's stored value.
class FcRealTimeAnimationNode final : public FiSceneNode {
    FC_DECLARE_CLASS(FcRealTimeAnimationNode);

public:
    FcRealTimeAnimationNode() = default;
    // Also copies motion (a failure makes the copy incomplete) and the channel.
    FcRealTimeAnimationNode(const FcRealTimeAnimationNode& other);

    void Update(FsSceneUpdateContext context) override;

    FcTransformEnvelope motion;
    FcChannel time_channel;
};
