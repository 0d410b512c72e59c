#pragma once

#include "core/envelopes/FcTransformEnvelope.h"
#include "core/object/fields/FcChannel.h"
#include "scene/nodes/FiSceneNode.h"

// A scene node posed by a transform envelope at a phase that a channel
// gives: phase 0 is the envelope at time 0, phase 1 at its duration (the
// span from the first key to the last). The envelope is evaluated only when
// the phase changed by at least 0.000001 since the last update; otherwise
// the node keeps the local transform it has (the one from its file, to begin
// with).
class FcAnimationNode final : public FiSceneNode {
    FC_DECLARE_CLASS(FcAnimationNode);

public:
    FcAnimationNode() = default;
    // Also copies motion (a failure makes the copy incomplete), the channel
    // and the duration.
    FcAnimationNode(const FcAnimationNode& other);

    // duration = time of the last key minus time of the first; 0 when the
    // envelope has no key.
    void PostLoad() override;
    // Resolves the channel, poses the node when its value moved, then runs
    // the ordinary node update.
    void Update(FsSceneUpdateContext context) override;

    FcTransformEnvelope motion;
    FcChannel time_channel;
    // Not reflected: set by PostLoad.
    float duration = 0.0f;
};
