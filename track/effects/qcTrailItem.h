#pragma once

#include "core/maths/FcColour.h"
#include "core/maths/FcVector.h"
#include "core/object/fields/FcChannel.h"
#include "scene/items/FiSceneItem.h"

class FiCustomRenderable;
class FiShader;

// The smoke ribbon a blade trails: a tube of rings laid along the path its
// node has travelled, one ring for each of up to 64 points, emitted every 10
// units. Points fade, grow and drift as they age; the ribbon darkens with the
// blade's "damage" channel and thins out near the camera. It draws through
// one custom renderable in world space with the shared smoke shader.
class qcTrailItem : public FiSceneItem {
    FC_DECLARE_CLASS(qcTrailItem);

public:
    static constexpr u32 kPoints = 64;
    static constexpr u32 kColumns = 9;
    static constexpr u32 kMaxVertices = (kPoints + 1) * kColumns;     // 585
    static constexpr u32 kIndicesPerSegment = kColumns * 6;           // 54
    static constexpr u32 kMaxIndices = kPoints * kIndicesPerSegment;  // 3456
    static constexpr u32 kFloatsPerVertex = 9;
    static constexpr const char* kShaderFile = "graphics/sfx/smoke_trail.fab";

    struct sPoint {
        FcVector position;
        float orientation[9] = {};
        float intensity = 0.0f;
        float size = 0.0f;
        float v = 0.0f;
    };

    qcTrailItem();
    // A copy has its own renderable and an empty trail; it takes the
    // settings and the damage channel.
    qcTrailItem(const qcTrailItem& other);
    ~qcTrailItem() override;

    void Update(FsSceneUpdateContext* context, float time_step) override;
    void Submit(FiRenderList* list) override;
    // The ribbon's vertices are in world space already.
    const FcTransform* GetTransform() const override;

    // Hiding empties the trail; showing lets it grow again from the blade.
    void SetHidden(bool hide);
    // The preloaded smoke shader while those are loaded
    // (qcPreloadedEffectShaders), else its own file; kept for the whole run.
    static FiShader* AcquireShader();
    static FiShader* GetShader() { return s_shader; }
    static void SetShader(FiShader* shader) { s_shader = shader; }

    // The 3456 indices every item's renderable draws from: 54 a segment.
    static const u16* GetIndexList();
    // The oldest point's slot.
    u32 OldestSlot() const { return count == kPoints ? write_position : 0; }
    const FiCustomRenderable* GetRenderable() const { return m_renderable; }
    bool IsRunning() const { return m_running; }
    bool IsHidden() const { return m_hidden; }

    // Kept for the file format; the ribbon uses fixed values.
    FcColour colour;
    float lifetime = 3.0f;
    float min_radius = 0.2f;
    float max_radius = 5.0f;
    float ripple_amount = 0.05f;
    float max_alpha = 0.6f;
    FcChannel radius_channel;
    // Always the blade's "damage"; the file's channel is read and dropped.
    FcChannel damage_channel;

    FcVector last_emission;
    sPoint points[kPoints];
    u32 write_position = 0;
    u32 count = 0;

private:
    void MakeRenderable();
    void Emit(FsSceneUpdateContext* context, const FcVector& position);

    FiCustomRenderable* m_renderable = nullptr;
    bool m_running = true;
    bool m_hidden = false;

    static FiShader* s_shader;
};
