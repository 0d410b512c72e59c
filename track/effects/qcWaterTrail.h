#pragma once

#include "core/maths/FcVector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "scene/items/FiEmitterController.h"

class FcModelItem;
class FiSceneNode;
class qcBladeProxy;

// The spray a blade throws up over water: a scene placed on the water under
// the blade and turned to its heading, whose model thins out and slides back
// with speed and whose emitters spray only above a speed. When the blade
// leaves the water the model hides at once and the scene stays linked for a
// while, so that the spray in the air can fall. Each blade proxy owns one.
class qcWaterTrail : public FiObject, public FiEmitterController {
    FC_DECLARE_CLASS(qcWaterTrail);

public:
    static constexpr float kLift = 1.0f;
    static constexpr float kEmissionSpeed = 150.0f;
    static constexpr float kOpacitySlope = 0.01125f;
    static constexpr float kSlideRate = 0.02f;
    static constexpr float kSlideLimit = 3.0f;
    static constexpr float kLingerTime = 5.0f;
    // Control-tag CRCs of the emitters that may spray.
    static constexpr u32 kSprayCrcs[4] = {0x1D936782u, 0x9F771898u, 0xA419CD15u, 0xE992A1D0u};

    // The scene of "graphics/sfx/water_effects_scene.fab", or an empty node
    // when that cannot be read; its emitters are bound to this spray.
    qcWaterTrail();
    // A copy would share the scene and destroy it twice: refused (Clone
    // answers null).
    qcWaterTrail(const qcWaterTrail&) = delete;
    ~qcWaterTrail() override;

    void PostLoad() override {}

    // Makes scene the spray's (the old one destroyed): its controlled
    // emitters bound to this spray, the last model item found depth first
    // the one driven. Null leaves an empty node.
    void TakeScene(FiSceneNode* newScene);

    // Once a frame: the ground probe's contact point and whether its
    // surface is water.
    void UpdateSpray(const FcVector& surfacePoint, float dt, bool spraying);
    // Unlinked at once, every emitter of the scene reset.
    void Stop();

    // FiEmitterController
    bool IsActive(u32 tagCrc, FcControlledParticleEmitterItem* item) override;
    const FcVector* GetLocalOffset(u32 tagCrc) override;
    const FcVector* GetWorldOffset(u32 tagCrc) override;
    // All zeros: spray particles start with the emitter's velocity only.
    const FcMatrix3x3* GetEmissionFrame(u32 tagCrc) override;

    qcBladeProxy* proxy = nullptr;
    FiSceneNode* scene = nullptr;
    FiSceneNode* model_node = nullptr;
    FcModelItem* model_item = nullptr;
    float speed = 0.0f;
    bool spraying = false;
    float time_since_stopped = 1000.0f;
    FcVector model_base_position;
};
