/*
 * Stands in for the graphics device so that tests can read back the mesh an item produced. While a
 * tKeptRenderableDevice lives it is the application's device, and the custom renderables it
 * creates copy their indices, vertices and box into public fields without drawing. Its destructor
 * puts the previous device back, so several of them must be destroyed in reverse order of
 * creation.
 */
#pragma once

// A graphics device whose custom renderables keep what they are handed, for
// the engine items' tests; made current for its lifetime.
#include "graphics/interfaces/FiCustomRenderable.h"
#include "tests/graphics/PrimitiveCapture.h"

#include <new>
#include <vector>

class tKeptRenderable : public FiCustomRenderable {
public:
    FiObject* Clone() const override { return nullptr; }
    FiClass* GetClass() const override { return nullptr; }
    float GetRadius() override { return 0.0f; }
    const FcBoundingBox& GetBoundingBox() override { return box; }
    void Render(FiRenderContext*) override {}
    void SetCapacity(u32 v, u32 i) override
    {
        vertex_capacity = v;
        index_capacity = i;
    }
    void SetShader(FiShader* s) override { shader = s; }
    void SetIndices(const u16* data, u32 count) override { indices.assign(data, data + count); }
    u32 SetVertices(const float* data, u32 count) override
    {
        // Counts calls, so a test can tell a skipped upload from an identical one.
        ++vertex_sets;
        // count is in vertices of nine floats: 120 vertices copy 1080 floats.
        vertices.assign(data, data + count * 9);
        return 0;
    }
    void SetPrimitiveCount(u32) override {}
    void SetBoundingBox(const FcBoundingBox& b) override { box = b; }
    // Deletes itself, so it must come from new, as in CreateCustomRenderable.
    void Destroy() override { delete this; }

    u32 vertex_capacity = 0;
    u32 index_capacity = 0;
    u32 vertex_sets = 0;
    FiShader* shader = nullptr;
    std::vector<u16> indices;
    std::vector<float> vertices;
    FcBoundingBox box;
};

class tKeptRenderableDevice : public tcPrimitiveCapture {
public:
    tKeptRenderableDevice() : m_previous(GetApplicationGraphicsDevice()) { SetApplicationGraphicsDevice(this); }
    ~tKeptRenderableDevice() override { SetApplicationGraphicsDevice(m_previous); }
    tKeptRenderableDevice(const tKeptRenderableDevice&) = delete;
    tKeptRenderableDevice& operator=(const tKeptRenderableDevice&) = delete;
    FiCustomRenderable* CreateCustomRenderable() override { return new (std::nothrow) tKeptRenderable; }

private:
    FiGraphicsDevice* m_previous;
};
