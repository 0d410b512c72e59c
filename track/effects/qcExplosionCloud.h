#pragma once

#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "scene/items/FiEmitterController.h"

class FcVelocityNode;
struct FcVector;

// The cloud of flame, smoke and flakes where a blade exploded, with its
// explosion sound. Three live per loaded race in a pool; an explosion takes
// one and links its node under the track's scene, and the track's update
// advances them until each has run its lifetime.
class qcExplosionCloud : public FiObject, public FiEmitterController {
    FC_DECLARE_CLASS(qcExplosionCloud);

public:
    static constexpr u32 kPoolSize = 3;
    static constexpr float kHearingDistance = 750.0f;
    // Control-tag CRCs of the emitters the cloud knows.
    static constexpr u32 kFlameCrc = 0x4D67527Fu;
    static constexpr u32 kSmokeCrc = 0x011FA764u;
    static constexpr u32 kThirdCrc = 0x92C54A5Au;
    static constexpr u32 kFlakesCrc = 0xCC01322Eu;

    // A velocity node with the cloud scene under it
    // ("graphics/sfx/debris/explosion_cloud.fab", when it loads).
    qcExplosionCloud();
    // A copy owns no node: it is a timer only (the program never copies
    // a cloud, and a shared node would be destroyed twice).
    qcExplosionCloud(const qcExplosionCloud& other);
    ~qcExplosionCloud() override;

    static void CreatePool();
    static void DestroyPool();
    // A free cloud, else the most recently started one taken back; null
    // only without a pool.
    static qcExplosionCloud* Acquire();
    static qcExplosionCloud* GetPoolEntry(u32 index) { return index < kPoolSize ? s_pool[index] : nullptr; }
    // Finishes every running cloud.
    static void DetachAll();
    // The explosion cue (0 = none).
    static u32 GetCue() { return s_cue; }

    // Starts the cloud at a place with a velocity under the given parent
    // (the track's scene).
    void Start(const FcVector& position, const FcVector& velocity, class FiSceneNode* parent);
    void Update(float dt);
    // Unlinks a running cloud and clears its particles.
    void Finish();
    bool IsRunning() const;

    // FiEmitterController
    bool IsActive(u32 tagCrc, FcControlledParticleEmitterItem* item) override;
    const FcVector* GetLocalOffset(u32 tagCrc) override;
    const FcVector* GetWorldOffset(u32 tagCrc) override;
    const FcMatrix3x3* GetEmissionFrame(u32 tagCrc) override;

    // Where the viewer is, from the camera director's context: the camera's
    // frame, else its target; false with neither. Tests replace it.
    using ViewerLookup = bool (*)(FcVector& out);
    static void SetViewerLookup(ViewerLookup lookup);

    float elapsed = 0.0f;
    float lifetime = 0.0f;
    FcVelocityNode* node = nullptr;
    u8 first_use = 0;

private:
    static qcExplosionCloud* s_pool[kPoolSize];
    static u32 s_cue;
};
