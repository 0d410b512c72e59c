#pragma once

#include "core/maths/FcMatrix3x3.h"
#include "core/maths/FcVector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "scene/items/FiEmitterController.h"

class FcModelItem;
class FiSceneNode;
class qcBladeProxy;

// The spray a blade throws up over water: a scene set on the water under the
// blade and turned to its heading, whose model thins out and slides back as
// the blade speeds up, and whose tagged emitters spray above a speed. Out of
// the water the model hides at once and the scene stays linked a while so
// the drops in the air can fall.
class qcWaterTrail : public FiObject, public FiEmitterController {
    FC_DECLARE_CLASS(qcWaterTrail);

public:
    static constexpr float kLift = 1.0f;
    static constexpr float kEmissionSpeed = 150.0f;
    static constexpr float kOpacitySlope = 0.01125f;
    static constexpr float kSlideRate = 0.02f;
    static constexpr float kSlideLimit = 3.0f;
    static constexpr float kLingerTime = 5.0f;
    static constexpr const char* kSceneFile = "graphics/sfx/water_effects_scene.fab";
    // Control-tag CRCs of the emitters that spray.
    static constexpr u32 kSprayCrcs[4] = {0x1D936782u, 0x9F771898u, 0xA419CD15u, 0xE992A1D0u};

    // The spray scene from its file, else an empty node.
    qcWaterTrail();
    // A copy would share the scene that both destroy: refused (Clone
    // answers null).
    qcWaterTrail(const qcWaterTrail&) = delete;
    qcWaterTrail& operator=(const qcWaterTrail&) = delete;
    ~qcWaterTrail() override;

    // Once a frame: surface is the ground probe's contact point, spraying
    // whether the surface under the blade is water.
    void UpdateSpray(const FcVector& surface, float dt, bool spraying);
    // Unlinks the scene and clears its particles; nothing while unlinked.
    void Stop();
    bool IsLinked() const;
    // Replaces the scene (owned from now on; null gives an empty node) and
    // binds its emitters and its last model item.
    void AdoptScene(FiSceneNode* newScene);

    // FiEmitterController: only the four spray tags, only above the speed.
    bool IsActive(u32 tagCrc, FcControlledParticleEmitterItem* item) override;
    const FcVector* GetLocalOffset(u32 tagCrc) override;
    const FcVector* GetWorldOffset(u32 tagCrc) override;
    // All zero: spray starts with only the emitter's own velocity.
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
