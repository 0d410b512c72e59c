#pragma once

#include "core/maths/FcMatrix3x3.h"
#include "core/maths/FcVector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "scene/items/FiEmitterController.h"

class FcModelItem;
class FiSceneNode;

// The short flash where a blade touches a force field: a scene placed at the
// contact, turned to face the contact direction, that grows and fades out
// within 0.3 s. It runs exactly while its node is linked under a parent (the
// track's scene); every controlled emitter of its scene emits while it runs.
class qcForceField : public FiObject, public FiEmitterController {
    FC_DECLARE_CLASS(qcForceField);

public:
    static constexpr float kDuration = 0.3f;
    static constexpr float kPeakOpacity = 0.3f;
    static constexpr float kStartScale = 0.8f;
    static constexpr const char* kSceneFile = "graphics/sfx/force_field.fab";
    static float s_riseTime;
    static float s_fallTime;

    // Its own node with the flash scene (when the file loads) as first child.
    qcForceField();
    // A copy would share the node that both destroy: refused (Clone answers
    // null).
    qcForceField(const qcForceField&) = delete;
    qcForceField& operator=(const qcForceField&) = delete;
    ~qcForceField() override;

    // Starts or restarts the flash at position facing direction (not
    // normalised), its node first child of parent.
    void Trigger(const FcVector& position, const FcVector& direction, FiSceneNode* parent);
    // Fades and grows a running flash, then advances its clock; stops it past
    // the duration. Nothing while idle.
    void Update(float dt);
    // Unlinks the node and clears the scene's particles; nothing while idle.
    void Stop();
    bool IsRunning() const;
    // Puts scene (owned from now on) first under the node, binds its
    // controlled emitters and takes its first model item. The constructor
    // hands it the loaded scene; a null scene only rebinds.
    void AdoptScene(FiSceneNode* scene);

    // FiEmitterController: always active, no offsets, the identity frame.
    bool IsActive(u32 tagCrc, FcControlledParticleEmitterItem* item) override;
    const FcVector* GetLocalOffset(u32 tagCrc) override;
    const FcVector* GetWorldOffset(u32 tagCrc) override;
    const FcMatrix3x3* GetEmissionFrame(u32 tagCrc) override;

    float elapsed = 0.0f;
    FiSceneNode* node = nullptr;
    FcModelItem* model_item = nullptr;
};
