#pragma once

#include "core/maths/FcVector.h"
#include "core/object/fields/FcChannel.h"
#include "scene/items/FiParticleEmitterItem.h"

// The particle trail streaming from a blade's engine: the emitter item of
// the blade's scene, whose trail lengthens with the blade's speed (nothing
// standing, full from 20 units a second), turns from a pale blue-grey to
// pure blue as the speed rises, and darkens with the "damage" channel.
class qcEngineTrailItem : public FiParticleEmitterItem {
    FC_DECLARE_CLASS(qcEngineTrailItem);

public:
    static constexpr u32 kOff = 0;
    static constexpr u32 kRestart = 1;
    static constexpr u32 kRunning = 2;

    qcEngineTrailItem();
    qcEngineTrailItem(const qcEngineTrailItem& other) = default;

    void Update(FsSceneUpdateContext* context, float time_step) override;
    float GetRadius() const override { return 0.0f; }

    // Around camera cuts: off empties and stops the emitter; on restarts it
    // at the next update.
    void SetEnabled(bool enabled);
    // Every engine trail in the subtree.
    static void SetEnabledUnder(FiSceneNode* root, bool enabled);

    // The starting-age fraction for a distance moved in a step dt: 1 up to 1
    // unit a second, 0 from 20 units a second.
    static float StartingAgeFraction(float moved, float dt);
    // The trail colour for a distance moved in a step dt (dt > 0) and a
    // damage level.
    static FcVector TrailColour(float moved, float dt, float damage);

    FcVector previous_position;
    u32 trail_mode = kRestart;
    FcChannel damage;
};
