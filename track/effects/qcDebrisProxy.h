#pragma once

#include "blades/qiProxy.h"
#include "cameras/items/qsCameraContext.h"
#include "core/maths/FcBoundingSphere.h"
#include "scene/items/FiEmitterController.h"
#include "scene/nodes/FiSceneNode.h"

class qcTrackSegment;

// A burning piece thrown off an exploding blade: a client-only proxy with
// its own scene (smoke, fire, flakes) moved by a small rigid-body step of
// its own (gravity, spin, bounces on the track's collision triangles). It
// is detached two seconds after launch. Twelve pieces live in a pool,
// piece i of kind i mod 4.
class qcDebrisProxy : public qiProxy, public FiEmitterController {
    FC_DECLARE_CLASS(qcDebrisProxy);

public:
    static constexpr u32 kPoolSize = 12;
    static constexpr u32 kKinds = 4;
    static constexpr float kRadius = 0.8f;
    static constexpr float kGravity = 30.8f;
    static constexpr u32 kMaxTriangles = 1024;
    static constexpr u32 kSmokeCrc = 0x1ADD411Fu;
    static constexpr u32 kFireCrc = 0x70E55C3Du;
    static constexpr u32 kFlakesCrc = 0x4250D5BCu;

    struct sCollider {
        qcDebrisProxy* piece = nullptr;
        FcBoundingSphere sphere;
    };
    struct sContact {
        qcDebrisProxy* piece = nullptr;
        qcTrackSegment* segment = nullptr;
        FcVector point;
        FcVector normal;
    };

    qcDebrisProxy() = default;
    // A piece owns its scene; it cannot be copied (Clone answers null).
    qcDebrisProxy(const qcDebrisProxy&) = delete;
    ~qcDebrisProxy() override = default;

    // The pool over the client track (which may be null): scenes from
    // "graphics/sfx/debris/debris_scene_<kind + 1>.fab".
    static void CreatePool(qcClientTrack* track);
    static void DestroyPool();
    static qcDebrisProxy* GetPoolEntry(u32 index) { return index < kPoolSize ? s_pool[index] : nullptr; }
    // A free piece of the kind, else the one of that kind launched last;
    // null when no piece of the kind has a scene.
    static qcDebrisProxy* Acquire(u32 kind);
    // Moves every piece, then resolves the collisions segment by segment.
    static void UpdateAll(const float& dt);
    static void DetachAll();
    // Which way each kind flies: offset and launch velocity in the blade's
    // frame.
    static const FcVector kLaunchOffset[kKinds];
    static const FcVector kLaunchVelocity[kKinds];

    // Puts the piece at the blade's pose and throws it (r1..r4 in [0, 1]):
    // velocity V + Q(launch x (0.8 + 0.4 r1)), spin Q(1, 0.3 r3, 0.3 r2)
    // x (1 + r4) x 0.4 pi, two seconds to live, then linked under parent.
    void Launch(const FcVector& bladePosition, const FcQuaternion& bladeOrientation, const FcVector& bladeVelocity,
                const float (&r)[4], FiSceneNode* parent);
    void SetPosition(const FcVector& p);
    // Links the scene under the track's scene when it has no parent.
    void LinkToTrack();
    // Unlinks the scene and clears its particles.
    void Detach();
    bool IsLinked() const { return p_avatar != nullptr && p_avatar->p_parent != nullptr; }

    // qiProxy
    void Update(const float* frame) override;
    const qsCameraContext* GetCameraContext() const override;
    const FcVector* GetVelocity() const override { return &velocity; }
    const FcVector* GetPosition() const override { return &position; }
    const FcQuaternion* GetOrientation() const override { return &orientation; }
    qsAISegmentCursor* GetTrackPosition() override { return &track_cursor; }
    void UpdateHover() override {}

    // qiCameraProvider
    qiCameraItem* FindCamera(const FcString&, FiClass*, qiProxy*) override { return nullptr; }

    // FiEmitterController
    bool IsActive(u32 tagCrc, FcControlledParticleEmitterItem* item) override;
    const FcVector* GetLocalOffset(u32 tagCrc) override;
    const FcVector* GetWorldOffset(u32 tagCrc) override;
    const FcMatrix3x3* GetEmissionFrame(u32 tagCrc) override;

    // Bounces: removes the normal part of the velocity, keeps some of the
    // rest, backs the piece out and spins it; an upward surface at low
    // speed brings it to rest.
    static void RespondToContacts(const sContact* contacts, u32 count);

    float age = 0.0f;
    float lifetime = 0.0f;
    u32 kind = 4;
    FcVector position;
    FcVector velocity;
    FcVector angular_velocity;
    FcQuaternion orientation;
    float acceleration = 0.0f;
    FcVector previous_velocity;
    bool resting = true;
    u8 first_use = 0;
    qsAISegmentCursor track_cursor;

private:
    static qcDebrisProxy* s_pool[kPoolSize];
};
