#pragma once

#include "core/envelopes/FcTransformEnvelope.h"
#include "core/object/fields/FcChannel.h"
#include "scene/nodes/FiSceneNode.h"

// A scene node that plays its transform envelope once, from time 0 to the
// last key in steps of the frame's time step, whenever its trigger channel
// is positive while it is idle. The trigger is a level: one still positive
// when a playback ends starts the next at once. The update that arms the
// trigger and the one that ends a playback evaluate nothing.
class FcTriggeredAnimationNode final : public FiSceneNode {
    FC_DECLARE_CLASS(FcTriggeredAnimationNode);

public:
    static constexpr float kIdle = -1.0f;

    FcTriggeredAnimationNode() = default;
    // Also copies motion (a failure makes the copy incomplete), the channel
    // and the play time.
    FcTriggeredAnimationNode(const FcTriggeredAnimationNode& other);

    void Update(FsSceneUpdateContext context) override;

    bool IsPlaying() const { return play_time >= 0.0f; }

    FcTransformEnvelope motion;
    FcChannel trigger_channel;
    // Not reflected: the time reached in the current playback; negative (or
    // not a number) while idle. A new node waits for its trigger.
    float play_time = kIdle;
};
