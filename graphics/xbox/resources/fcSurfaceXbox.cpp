/*
 * Draws a surface one shader pass at a time and manages the memory and references it holds. While
 * a surface is read, its push buffer is checked against the vertices, so the field list has to
 * name vertices before indices. Render walks the shader chain from p_shader and runs the same push
 * buffer for each pass. The destructor waits for the device before it gives up the buffers.
 */
#include "graphics/xbox/resources/fcSurfaceXbox.h"

#include "core/archive/FiInputArchive.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/fcStreamCache.h"
#include "graphics/xbox/resources/FtCountedPointer.h"
#include "graphics/xbox/resources/FtDiscarded.h"

namespace {

// The push buffer, checked against the vertices read before it.
class FtSurfaceIndices final : public TcValueField<fsPushBuffer, false> {
public:
    using TcValueField::TcValueField;
    const char* TypeName() const override { return "unknown"; }
    void Read(void* object, FiInputArchive& archive) const override
    {
        // The base class fills the buffer first; the check below needs the indices in place.
        TcValueField::Read(object, archive);
        // The cast goes from void to FiObject and then down, so that the compiler can adjust the
        // address if the base is not at offset 0.
        fcSurfaceXbox* surface = static_cast<fcSurfaceXbox*>(static_cast<FiObject*>(object));
        fsPushBuffer& buffer = Member<fsPushBuffer>(object);
        // With 4 vertices a largest index of 3 passes and 4 fails. An empty buffer also reports 0
        // as its largest index, so the count is tested first; otherwise a surface with neither
        // vertices nor indices would fail.
        if (buffer.GetIndexCount() != 0 && buffer.GetLargestIndex() >= surface->vertices.count) {
            archive.Fail("fcSurfaceXbox indices: an index beyond the surface's vertex count");
            buffer.Release();
        }
    }
};

} // namespace

FC_DEFINE_CLASS(fcSurfaceXbox, FiRenderable, GetGraphicsDeviceXboxModule)
{
    FC_FIELD(bounding_box);
    FC_FIELD(radius);
    FC_FIELD(vertices);
    FC_FIELD_AS(indices, FtSurfaceIndices);
    FC_FIELD_AS(centroids, FtDiscardedRecord<FcArray<FcVector>>);
    FC_FIELD_AS(p_shader, FtCountedPointer<fiShaderXbox>);
    FC_FIELD(u_velocity);
    FC_FIELD(v_velocity);
}

QV_DEFINE_POOLED_CLASS(fcSurfaceXbox)

fcSurfaceXbox::fcSurfaceXbox(const fcSurfaceXbox& other)
    : FiRenderable(other), bounding_box(other.bounding_box), radius(other.radius), vertices(other.vertices),
      indices(other.indices), p_shader(other.p_shader), u_velocity(other.u_velocity), v_velocity(other.v_velocity)
{
    // The constructor copied the bare pointer, so the copy must count its own reference, which its
    // destructor later drops. model_holders is not copied: no model holds the copy yet.
    if (p_shader != nullptr) {
        p_shader->AddReference();
    }
}

fcSurfaceXbox::~fcSurfaceXbox()
{
    if (platform::GraphicsDevice* device = RenderStateCache::Instance().GetDevice()) {
        // The processor may still run the commands (not on a device that
        // copied them when it drew).
        if (indices.GetIndexCount() != 0 && !device->CopiesStreamsAtDraw()) {
            // The new fence lies behind all commands issued so far, so waiting for it ensures that
            // none of them still reads the push buffer or the vertices released below.
            device->BlockOnFence(device->InsertFence());
        }
    }
    indices.Release();
    SetShader(nullptr);
    vertices.Release();
}

void fcSurfaceXbox::SetShader(fiShaderXbox* shader)
{
    // The new shader is referenced before the old one is released. If both are the same shader
    // with one reference, the count goes 1, 2, 1 rather than reaching 0 and destroying it.
    if (shader != nullptr) {
        shader->AddReference();
    }
    fiShaderXbox* old = p_shader;
    p_shader = shader;
    if (old != nullptr) {
        old->ReleaseReference();
    }
}

void fcSurfaceXbox::Render(FiRenderContext* context)
{
    platform::GraphicsDevice* device = RenderStateCache::Instance().GetDevice();
    for (fiShaderXbox* shader = p_shader; shader != nullptr; shader = shader->p_next_shader) {
        // Stream 0 is bound again for each pass, before the shader is applied.
        fcStreamCache::Get().Bind(0, &vertices);
        shader->Apply(context);
        // Without a device or indices nothing is drawn, but Apply and Unapply still run as a pair.
        if (device != nullptr && indices.GetIndexCount() != 0) {
            device->RunPushBuffer(indices.GetIndices(), indices.GetIndexCount());
        }
        shader->Unapply();
    }
}
