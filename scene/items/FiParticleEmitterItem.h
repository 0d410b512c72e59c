#pragma once

#include "core/string/FcString.h"
#include "scene/items/FiSceneItem.h"

class FcEmitter;
class FiGraphicsDevice;
class FiParticleRenderable;

// An emitter placed in a scene: the item owns one emitter and the particle
// renderable that draws it. Every frame it moves the emitter with its node
// and steps it, and hands the renderable to the render list while the
// emitter has live particles. PostLoad makes both: the emitter from the
// settings file, the renderable of the appearance type from the
// application's graphics device (none without a device), with its settings
// from the appearance file. An object file may carry a ready emitter and
// renderable instead; PostLoad then only links them.
//
// A copy owns an emitter and a renderable of its own (copies of the
// source's, without particles), so that each is destroyed once.
class FiParticleEmitterItem : public FiSceneItem {
    FC_DECLARE_ABSTRACT_CLASS(FiParticleEmitterItem);

public:
    // The appearance types: the graphics device's creation operation each
    // picks. Type 1 names an appearance the console has none of.
    enum eAppearanceType : s32 {
        kBillboard = 0,
        kAppearance1 = 1,
        kStreak = 2,
        kTrail = 3,
        kCornflake = 4,
        kFlatTrail = 5,
    };

    void PostLoad() override;
    // What PostLoad made is left out of what is saved (it is made again from
    // the settings files on the next load), so that an item saves as it was
    // read.
    void BeforeSave() override;
    void AfterSave() override;
    // Moves and steps the emitter.
    void Update(FsSceneUpdateContext* context, float time_step) override;
    // The renderable, with the emitter's bounds as its box, while the
    // emitter has live particles.
    void Submit(FiRenderList* list) override;

    FcEmitter* GetEmitter() const { return p_emitter; }
    FiParticleRenderable* GetRenderable() const { return p_renderable; }

    // The renderable of the appearance type from the device; null for a type
    // the device has none of, or any other value.
    static FiParticleRenderable* CreateRenderable(FiGraphicsDevice* device, s32 type);

    bool CopiedWhole() const { return m_copiedWhole; }
    // The objects of the item that an object file held (an emitter, its
    // settings, a renderable), not those PostLoad made: up to three, into
    // out; the number.
    u32 GetStoredObjects(const FiObject* out[3]) const;

    FcString group_tag;
    FcString settings_file;
    s32 appearance_type = -1;
    FcString appearance_file;
    FcEmitter* p_emitter = nullptr;
    FiParticleRenderable* p_renderable = nullptr;

protected:
    FiParticleEmitterItem() = default;
    FiParticleEmitterItem(const FiParticleEmitterItem& other);
    // The renderable first, then the emitter.
    ~FiParticleEmitterItem() override;

    // The node's world transform (the identity while detached) and velocity
    // into the emitter.
    void MoveEmitterTransform();
    void MoveEmitterVelocity();

private:
    // What PostLoad made (not what a file held), for saving and for a load
    // that fails.
    FcEmitter* m_madeEmitter = nullptr;
    FiParticleRenderable* m_madeRenderable = nullptr;
    bool m_hiddenForSave = false;
    bool m_copiedWhole = true;
};
