#pragma once

#include "core/object/fields/FcChannel.h"
#include "scene/items/FiSceneItem.h"

class FiCustomRenderable;
class FiShader;

// A blade engine's exhaust, built every frame at its node along local +z:
// two camera-facing flame ribbons and a tube of ten rings whose radius,
// brightness, colour and length follow the blade's thrust, afterburner,
// boost and damage channels. The afterburner flare waits a random moment,
// swells over 0.26 s, holds, and fades over 0.26 s when the channel drops.
// All cones share one shader; each owns the renderable it writes.
class qcEngineConeItem : public FiSceneItem {
    FC_DECLARE_CLASS(qcEngineConeItem);

public:
    static constexpr u32 kVertices = 120;
    static constexpr u32 kIndices = 588;
    static constexpr u32 kFloatsPerVertex = 9;
    static constexpr u32 kRandomRing = 171;
    static constexpr float kRadius = 1.4142135f;

    qcEngineConeItem();
    // A fresh cone: nothing of the source is copied.
    qcEngineConeItem(const qcEngineConeItem& other);
    qcEngineConeItem& operator=(const qcEngineConeItem&) = delete;
    ~qcEngineConeItem() override;

    void Update(FsSceneUpdateContext* context, float time_step) override;
    void Submit(FiRenderList* list) override;
    float GetRadius() const override { return kRadius; }

    // The shared cone shader: the preloaded one while those are loaded
    // (qcPreloadedEffectShaders), else "graphics/sfx/engine_tube.fab".
    static FiShader* AcquireShader();
    static FiShader* GetShader();
    // Drops the shared shader (client shutdown; tests).
    static void ReleaseShader();
    static void SetShader(FiShader* shader);
    // The next of the pre-drawn values in -1..1, shared by every cone.
    static float NextRandom();
    // Starts the ring anew: the next draw refills it from the generator.
    static void ResetRandomRing();
    // The index list every cone draws with.
    static const u16* GetIndices();

    // Rebuilds the 120 vertices into out for a camera at cameraPosition.
    void BuildGeometry(const FcVector& cameraPosition, float* out);

    // Reflected: accepted in files, holding nothing.
    FcChannel thrust_channel;
    FcChannel afterburner_channel;

    FcChannel thrust;
    FcChannel afterburner;
    u32 flare_state = 0;
    float flare_timer = 0.0f;
    float thrust_level = 0.0f;
    float previous_afterburner = 0.0f;
    float scroll = 0.0f;
    bool first_build = true;
    bool animating = true;
    FiCustomRenderable* p_renderable = nullptr;
    FcChannel boost;
    float boost_timer = 0.0f;
    FcChannel damage;
    // The vertices of the last build.
    float vertices[kVertices * kFloatsPerVertex] = {};
};

// The afterburner flare's state machine shared by the cone items: state 0
// idle, 1 waiting, 2 swelling, 3 sustained, 4 fading. afterburner is this
// update's value and previous the last one; the timer is tested as it was
// before this update's decrement.
void StepEngineFlare(u32& state, float& timer, float afterburner, float previous);
