#pragma once

#include "core/object/fields/FcChannel.h"
#include "scene/items/FiParticleEmitterItem.h"

// The streaks that stream from a blade while it skids or rides another
// blade's slipstream: an emitter item whose emitter the blade's "skid" and
// "slipstream" channels switch on, and whose particles live the longer the
// stronger the two are.
class qcSpeedTrailItem final : public FiParticleEmitterItem {
    FC_DECLARE_CLASS(qcSpeedTrailItem);

public:
    qcSpeedTrailItem();
    // The base's copy (an emitter and renderable of its own), the two fixed
    // channels at 0 and the hidden flag.
    qcSpeedTrailItem(const qcSpeedTrailItem& other);

    void Update(FsSceneUpdateContext* context, float time_step) override;
    // Hiding empties and stops the emitter at once; showing starts it again.
    void SetHidden(bool hide);
    bool IsHidden() const { return m_hidden; }

    // How much streak the channels call for: (p + s) - wobble x s x 0.25,
    // limited to 0..1, with s and p the two channels limited to 0..1.
    static float Amount(float skid, float slipstream, float wobble);

    FcChannel skid_channel;
    FcChannel slipstream_channel;
    // Files may carry them; the item keeps nothing of them.
    float threshold_start = 0.0f;
    float threshold_end = 0.0f;

private:
    bool m_hidden = false;
};
