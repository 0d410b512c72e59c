/*
 * Gathers vertices for immediate 2D drawing and hands them to the application's graphics device
 * one list at a time. SetState empties the vertex array and fixes the list's kind, blend, cull and
 * texture; AddVertex stamps the current colour and texture coordinate on each vertex; Flush points
 * the list at the array and draws it. Begin, Flush and End each fetch the device afresh, so the
 * same one should stay in place from Begin to End.
 */
#include "graphics/twod/FcPrimitiveBatch.h"

#include "core/maths/FcTransform.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/interfaces/FsTexture.h"

#include <new>

namespace {

// Kept outside Get so that Exists can answer without constructing the batch.
bool s_made = false;

} // namespace

FcPrimitiveBatch& FcPrimitiveBatch::Get()
{
    static FcPrimitiveBatch s_batch;
    if (!s_made) {
        s_made = true;
        s_batch.Init();
    }
    return s_batch;
}

bool FcPrimitiveBatch::Exists()
{
    return s_made;
}

FsTexture& FcPrimitiveBatch::GetTextureHolder()
{
    // Kept for the whole run: a texture reference given up after the
    // program's end would reach resources already gone.
    alignas(FsTexture) static unsigned char s_storage[sizeof(FsTexture)];
    // Placement new into static bytes registers no destructor, so the holder and its reference
    // outlive every static object's teardown.
    static FsTexture* s_holder = ::new (static_cast<void*>(s_storage)) FsTexture;
    return *s_holder;
}

void FcPrimitiveBatch::Init()
{
    list.texture = nullptr;
    list.state = 0;
    list.primitive_kind = 0;
    list.vertex_count = 0;
    list.vertices = nullptr;
    vertex_array.count = 0;
    vertex_array.SetCapacity(kInitialVertices);
}

void FcPrimitiveBatch::Begin(const FsViewport& viewport, const FcTransform& transform)
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    device->SetViewport(viewport);
    // Screen space: x to the right, y downwards, one unit a pixel across the
    // viewport's width.
    FsCameraFrame frame;
    frame.position = FcVector{0.0f, 0.0f, 0.0f};
    frame.right = FcVector{1.0f, 0.0f, 0.0f};
    frame.up = FcVector{0.0f, -1.0f, 0.0f};
    frame.forward = FcVector{0.0f, 0.0f, 1.0f};
    // With orthographic set, this carries the visible width in units: a viewport 640 wide shows
    // 640 units. The tangent fields stay zero.
    frame.field_of_view = static_cast<float>(viewport.width);
    frame.orthographic = 1;
    frame.tan_half_fov = 0.0f;
    frame.inv_tan_half_fov = 0.0f;
    frame.inv_cos_half_fov = 0.0f;
    device->BeginPrimitives(transform, frame, true);
    // Opaque white and a zero texture coordinate, so nothing set in an earlier section tints this
    // one.
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
    texcoord[0] = texcoord[1] = 0.0f;
    in_primitive = 0;
    begun = 1;
}

void FcPrimitiveBatch::SetState(u32 cullMode, FiTextureImage* texture, u16 primitiveKind, u32 blendMode)
{
    if (texture != nullptr) {
        FsTexture& holder = GetTextureHolder();
        holder.image = texture;
        holder.flags = 0;
        list.texture = &holder;
    } else {
        list.texture = nullptr;
    }
    vertex_array.count = 0;
    list.primitive_kind = primitiveKind;
    list.SetBlendAndCull(blendMode, cullMode);
    in_primitive = 1;
}

void FcPrimitiveBatch::SetColour(float r, float g, float b, float a)
{
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
}

void FcPrimitiveBatch::SetTexCoord(float u, float v)
{
    texcoord[0] = u;
    texcoord[1] = v;
}

FsPrimitiveVertex* FcPrimitiveBatch::AddVertex(float x, float y, float z)
{
    const FsPrimitiveVertex vertex{x, y, z, colour[0], colour[1], colour[2], colour[3], texcoord[0], texcoord[1]};
    FsPrimitiveVertex* added = vertex_array.Add(vertex);
    if (added == nullptr) {
        // The caller may still write through the returned pointer; the next dropped vertex
        // overwrites it.
        m_dropped = vertex;
        return &m_dropped;
    }
    return added;
}

void FcPrimitiveBatch::Flush()
{
    in_primitive = 0;
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    if (vertex_array.count == 0 || device == nullptr) {
        return;
    }
    // Count and pointer are taken only now, because growing the array while vertices were added
    // may have moved its storage.
    list.vertex_count = vertex_array.count;
    list.vertices = vertex_array.items;
    device->DrawPrimitives(list);
}

void FcPrimitiveBatch::End()
{
    // begun stays 0 when Begin found no device, so EndPrimitives is not sent without its
    // BeginPrimitives.
    if (begun != 0) {
        if (FiGraphicsDevice* device = GetApplicationGraphicsDevice()) {
            device->EndPrimitives();
        }
    }
    begun = 0;
}
