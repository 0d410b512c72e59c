#pragma once

#include "core/maths/FcColour.h"
#include "scene/items/FiEmitterController.h"
#include "scene/nodes/FiSceneNode.h"

class Fi3DSound;
class qcDamageIncrementExplosion;

// A damaged blade's small explosion: a particle scene and two 3D sounds
// placed at a damage marker, whose emitters a timer drives through the
// shared qcMiniExplosionConstants. Each blade proxy owns one.
class qcDamageIncrementExplosionEffect : public FiSceneNode, public FiEmitterController {
    FC_DECLARE_CLASS(qcDamageIncrementExplosionEffect);

public:
    // Control-tag CRCs of the emitters the effect knows.
    static constexpr u32 kFlameCrc = 0x747E78F5u;
    static constexpr u32 kSmokeCrc = 0x38068DEEu;
    static constexpr u32 kPaintFlakesCrc = 0xE9E49838u;
    static constexpr u32 kBlackFlakesCrc = 0x5251AFD3u;
    static constexpr u32 kSparksCrc = 0xA95F9788u;
    static constexpr u32 kClodsCrc = 0x9316D497u;
    static constexpr float kLifetime = 10.0f;

    qcDamageIncrementExplosionEffect() = default;
    // The effect owns a scene and sounds that a copy would share: it cannot
    // be copied (Clone answers null).
    qcDamageIncrementExplosionEffect(const qcDamageIncrementExplosionEffect&) = delete;
    ~qcDamageIncrementExplosionEffect() override;

    // The particle scene ("particles/mini_explosion_scene.fab") with its
    // controlled emitters attached, and the two sounds when there is a sound
    // device. Missing pieces are skipped everywhere.
    void Load();
    // Moves the effect node to the marker's place under parent and takes
    // the marker's colour.
    void Attach(const qcDamageIncrementExplosion* marker, FiSceneNode* parent);
    void Update(float dt, float speed, const FcVector& velocity);
    // Idle at once, scene unlinked, particles cleared.
    void Stop();

    // FiEmitterController
    bool IsActive(u32 tagCrc, FcControlledParticleEmitterItem* item) override;
    const FcVector* GetLocalOffset(u32 tagCrc) override;
    const FcVector* GetWorldOffset(u32 tagCrc) override;
    const FcMatrix3x3* GetEmissionFrame(u32 tagCrc) override;

    // The smoke rate at timer t for a blade speed: the constants' curve,
    // reduced below the drop speed.
    static float SmokeRate(float t, float speed);

    FcColour colour;
    float timer = -1.0f;
    FiSceneNode* scene = nullptr;
    Fi3DSound* main_sound = nullptr;
    Fi3DSound* additional_sound = nullptr;
    float speed = 0.0f;
    float spark_countdown = 0.0f;
    float spark_burst = 0.0f;

    using FiSceneNode::Update;
};

// Gives every controlled emitter item of the tree, depth first, the
// controller and the CRC of its control tag.
void AttachEmitterController(FiSceneNode* root, FiEmitterController* controller);
// Resets the emitter of every controlled emitter item of the tree.
void ResetControlledEmitters(FiSceneNode* root);
