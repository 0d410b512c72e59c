/*
 * Lets a test look at the geometry an effect builds without drawing it. While a tsKeepingScope
 * lives, its device is the application's graphics device, so an effect that asks it for a custom
 * renderable gets one that stores the vertices, indices and settings it is given. The test finds
 * it through the device's list and reads single floats back with At.
 */
#pragma once

// A custom renderable that keeps what an effect hands it, and a graphics
// device (installed for a test's lifetime) that makes them.
#include "graphics/interfaces/FiCustomRenderable.h"
#include "tests/graphics/PrimitiveCapture.h"

#include <new>
#include <vector>

class tsKeptRenderable final : public FiCustomRenderable {
public:
    FiObject* Clone() const override { return nullptr; }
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
        ++vertex_sets;
        // The data is copied, so it can be read after the caller's buffer is gone. A vertex takes
        // 9 floats, so element 3 of vertex 2 sits at 2 x 9 + 3 = 21.
        vertices.assign(data, data + count * 9);
        vertex_count = count;
        return 0;
    }
    void SetPrimitiveCount(u32 triangles) override { primitives = triangles; }
    void SetBoundingBox(const FcBoundingBox& b) override { box = b; }

    // Element j of vertex i.
    float At(u32 i, u32 j) const { return vertices[i * 9 + j]; }

    u32 vertex_capacity = 0;
    u32 index_capacity = 0;
    FiShader* shader = nullptr;
    std::vector<u16> indices;
    std::vector<float> vertices;
    u32 vertex_count = 0;
    u32 vertex_sets = 0; // SetVertices calls
    u32 primitives = 0;
    FcBoundingBox box;
};

class tsKeepingDevice final : public tcPrimitiveCapture {
public:
    FiCustomRenderable* CreateCustomRenderable() override
    {
        // The list holds plain pointers, so an entry dangles once its owner has destroyed the
        // renderable.
        made.push_back(new (std::nothrow) tsKeptRenderable);
        return made.back();
    }
    // The renderables made, in order; each is owned by whoever asked.
    std::vector<tsKeptRenderable*> made;
};

class tsKeepingScope {
public:
    tsKeepingScope() : m_previous(GetApplicationGraphicsDevice()) { SetApplicationGraphicsDevice(&device); }
    ~tsKeepingScope() { SetApplicationGraphicsDevice(m_previous); }
    // A copy's destructor would put the previous device back too early.
    tsKeepingScope(const tsKeepingScope&) = delete;
    tsKeepingScope& operator=(const tsKeepingScope&) = delete;

    tsKeepingDevice device;

private:
    FiGraphicsDevice* m_previous;
};
