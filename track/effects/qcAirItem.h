#pragma once

#include "scene/items/FiSceneItem.h"

class FiCustomRenderable;
class FiShader;
struct qsAirStreakSet;

// The air streaks that rush past a head or cockpit camera: one thin quad
// per point of the view's streak set, stretched along the camera's motion
// and turned to show its width to the camera. The camera director owns the
// item and the sets and points the item at a set (or none) every frame; the
// item only draws what the set describes.
class qcAirItem : public FiSceneItem {
    FC_DECLARE_CLASS(qcAirItem);

public:
    static constexpr u32 kQuads = 25;
    static constexpr u32 kVertices = kQuads * 4;
    static constexpr u32 kIndices = kQuads * 6;
    static constexpr const char* kShaderFile = "graphics/sfx/air_item.fab";

    qcAirItem();
    // Its own renderable, no set, the source's width.
    qcAirItem(const qcAirItem& other);
    ~qcAirItem() override;

    void Submit(FiRenderList* list) override;
    // The quads are built in world space.
    const FcTransform* GetTransform() const override;

    // The preloaded air shader while those are loaded
    // (qcPreloadedEffectShaders), else its own file; kept for the whole run.
    static FiShader* AcquireShader();
    static FiShader* GetShader() { return s_shader; }
    static void SetShader(FiShader* shader) { s_shader = shader; }
    static const u16* GetIndexList();
    const FiCustomRenderable* GetRenderable() const { return m_renderable; }

    float width_multiplier = 1.5f;
    // Written by the camera director; not owned.
    const qsAirStreakSet* set = nullptr;

private:
    void MakeRenderable();

    FiCustomRenderable* m_renderable = nullptr;
    static FiShader* s_shader;
};
