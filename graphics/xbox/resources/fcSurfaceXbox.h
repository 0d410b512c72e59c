#pragma once

#include "core/containers/FcArray.h"
#include "core/maths/FcBoundingBox.h"
#include "core/maths/FcVector.h"
#include "graphics/interfaces/FiRenderable.h"
#include "graphics/xbox/resources/PooledClass.h"
#include "graphics/xbox/resources/fiShaderXbox.h"
#include "graphics/xbox/resources/fsPushBuffer.h"
#include "graphics/xbox/resources/fsVertices.h"

// The unit the device draws: vertex data, the push buffer that draws it,
// bounds, and the chain of shader passes (a counted reference on the first).
// Render draws the push buffer once per pass of the chain.
//
// A surface read from a file is checked: every index of its push buffer
// must name one of its vertices, else the read fails.
class fcSurfaceXbox : public FiRenderable {
    FC_DECLARE_CLASS(fcSurfaceXbox);
    QV_POOLED_CLASS(fcSurfaceXbox);

public:
    static constexpr u32 kTypeTag = 0x201;

    fcSurfaceXbox() { type_tag = kTypeTag; }
    ~fcSurfaceXbox() override;
    // A copy shares the vertex and push-buffer memory (each released once,
    // by the last holder) and takes a reference on the shader.
    fcSurfaceXbox(const fcSurfaceXbox& other);

    void PostLoad() override;
    float GetRadius() override { return radius; }
    const FcBoundingBox& GetBoundingBox() override { return bounding_box; }
    void Render(FiRenderContext* context) override;

    // Replaces the first shader, taking a reference on it and dropping the
    // one on the old.
    void SetShader(fiShaderXbox* shader);

    FcBoundingBox bounding_box;
    float radius = 0.0f;
    fsVertices vertices;
    fsPushBuffer indices;
    FcArray<FcVector> centroids; // read and discarded
    fiShaderXbox* p_shader = nullptr;
    float u_velocity = 0.0f;
    float v_velocity = 0.0f;

    // Models that hold the surface: the last one to let go destroys it.
    u32 model_holders = 0;
};
