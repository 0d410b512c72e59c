#pragma once

#include "core/containers/FcArray.h"
#include "core/maths/FcBoundingBox.h"
#include "graphics/interfaces/FiModel.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"

// A model of the console device: surfaces drawn in order, bounds and the
// shared constant groups its surfaces need. The model holds its surfaces;
// copies share them, and the last holder destroys them.
class fiModelXbox : public FiModel {
    FC_DECLARE_ABSTRACT_CLASS(fiModelXbox);

public:
    // Blend class opaque, made of surfaces.
    static constexpr u32 kTypeTag = 0x101;

    fiModelXbox() { type_tag = kTypeTag; }
    ~fiModelXbox() override;

    void PostLoad() override;
    void OnUnreferenced() override { Destroy(); }
    float GetRadius() override { return radius; }
    const FcBoundingBox& GetBoundingBox() override { return bounding_box; }
    void Render(FiRenderContext*) override {}
    void GetSurfaces(FsSurfaceListView& view) override;
    bool IsOpaque() const { return (type_tag & 0xFFu) == 1; }

    // Appends a surface the model then holds (models built by code).
    bool AddSurface(fcSurfaceXbox* surface);
    bool HoldsSurface(const fcSurfaceXbox* surface) const;
    u32 IndexOfSurface(const fcSurfaceXbox* surface) const;

    FcPOD32Array<fcSurfaceXbox*> surfaces;
    float radius = 0.0f;
    FcBoundingBox bounding_box;
    u8 shader_constant_groups = 0;

protected:
    fiModelXbox(const fiModelXbox& other);
};
