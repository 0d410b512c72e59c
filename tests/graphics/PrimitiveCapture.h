/*
 * Stands in for the graphics device so that tests can check what 2D drawing sends to it. While a
 * tcCaptureScope lives, code that asks for the application's device gets the capture, which
 * appends section, viewport and draw calls to a log and copies the data passed with them. Tests
 * read those public records directly and may clear them midway. The remaining device methods
 * return fixed answers, mostly success or null, so nothing is created or rendered.
 */
#pragma once

#include "core/maths/FcTransform.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/interfaces/FsPostProcessSettings.h"
#include "graphics/interfaces/FsPrimitiveList.h"
#include "graphics/interfaces/FsTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A graphics device that draws nothing and keeps what the 2D drawing hands
// it: the sections opened and closed, the viewports, and a copy of each
// primitive list (its texture, sampling flags, state, kind and vertices).
class tcPrimitiveCapture : public FiGraphicsDevice {
public:
    // The image is a raw pointer that takes no reference, so a test must keep the texture alive
    // itself if it wants to use it, and reference counts are not disturbed by the capture. The
    // textured flag is separate because a list can have a texture holder whose image is null.
    struct sDraw {
        FiTextureImage* image = nullptr;
        bool textured = false;
        u32 flags = 0;
        u16 state = 0;
        u16 kind = 0;
        std::vector<FsPrimitiveVertex> vertices;
    };

    std::vector<sDraw> draws;
    // Holds the names of viewport, section and primitive calls in order of arrival, which shows
    // their sequence across the separate records.
    std::vector<std::string> calls;
    // Every post-process record handed over, in order.
    std::vector<FsPostProcessSettings> post_processes;
    // The frame, transform and viewport keep the latest values alone; a second section or viewport
    // overwrites them.
    FsCameraFrame frame;
    FcTransform transform;
    FsViewport viewport;

    FiObject* Clone() const override { return nullptr; }
    const FcArray<qsAdapterInfo>& GetAdapterInfo() override { return m_adapters; }
    bool SelectAdapter(const qsAdapterInfo&) override { return true; }
    bool SetDisplayMode(const qsDisplayMode&) override { return true; }
    bool UseDefaultDisplayMode() override { return true; }
    bool Init(void*) override { return true; }
    bool Shutdown() override { return true; }
    bool IsInitialised() override { return true; }
    u32 Unnamed14() override { return 0; }
    bool Open() override { return true; }
    bool Close() override { return true; }
    bool IsOpen() override { return true; }
    bool Deactivate() override { return true; }
    bool Activate() override { return true; }
    bool IsActive() override { return true; }
    bool Unnamed21() override { return true; }
    // The size is fixed at 640 x 480 and does not follow SetViewport.
    u32 GetWidth() override { return 640; }
    u32 GetHeight() override { return 480; }
    bool BeginFrame() override { return true; }
    void End3D() override {}
    void PostProcess(const FsPostProcessSettings& settings) override { post_processes.push_back(settings); }
    bool EndFrame() override { return true; }
    void SetRenderTarget(FiTextureImage*) override {}
    void SetClearColour(const FcColour&) override {}
    FiRenderList* CreateRenderList() override { return nullptr; }
    FiCustomRenderable* CreateCustomRenderable() override { return nullptr; }
    FiObject* CreateUnnamed32() override { return nullptr; }
    FiTextureImage* CreateTexture(u32, u32) override { return nullptr; }
    FiParticleRenderable* CreateBillboardRenderable() override { return nullptr; }
    FiParticleRenderable* CreateAppearance1Renderable() override { return nullptr; }
    FiParticleRenderable* CreateStreakRenderable() override { return nullptr; }
    FiParticleRenderable* CreateTrailRenderable() override { return nullptr; }
    FiParticleRenderable* CreateFlatTrailRenderable() override { return nullptr; }
    FiParticleRenderable* CreateCornflakeRenderable() override { return nullptr; }
    void DrawScreenParticles(const FsScreenParticles&) override {}
    void SetViewport(const FsViewport& v) override
    {
        viewport = v;
        calls.push_back("SetViewport");
    }
    const FsViewport& GetViewport() override { return viewport; }
    // The screenSpace flag is kept nowhere but in the logged text, so a test tells the two kinds
    // of section apart by comparing that string.
    void BeginPrimitives(const FcTransform& t, const FsCameraFrame& f, bool screenSpace) override
    {
        transform = t;
        frame = f;
        calls.push_back(screenSpace ? "BeginPrimitives screen" : "BeginPrimitives world");
    }
    void EndPrimitives() override { calls.push_back("EndPrimitives"); }
    void DrawPrimitives(const FsPrimitiveList& list) override
    {
        sDraw draw;
        draw.textured = list.texture != nullptr;
        draw.image = list.texture != nullptr ? list.texture->GetImage() : nullptr;
        // An untextured list records flags of 0, the same value as a texture with no flags set, so
        // look at textured before relying on it.
        draw.flags = list.texture != nullptr ? list.texture->flags : 0;
        draw.state = list.state;
        draw.kind = list.primitive_kind;
        // The vertices are copied because the caller reuses its array: the batch empties and
        // refills it after the next SetState. A vertex_count of 0 gives an empty copy, and the
        // draw is still recorded.
        draw.vertices.assign(list.vertices, list.vertices + list.vertex_count);
        draws.push_back(draw);
        calls.push_back("DrawPrimitives");
    }
    u32 GetFrameStatistics(FsFrameStatistics&) override { return 0; }
    FsMemoryStatistics& GetMemoryStatistics(FsMemoryStatistics& s) override { return s; }
    void InitScreenEffects() override {}

private:
    FcArray<qsAdapterInfo> m_adapters;
};

// Installs a capture device as the application's graphics device for a
// test, and puts the previous one back.
class tcCaptureScope {
public:
    // The device member is fully built before this body runs, so the pointer handed out is already
    // usable.
    tcCaptureScope() : m_previous(GetApplicationGraphicsDevice()) { SetApplicationGraphicsDevice(&device); }
    // Runs before the device member is destroyed, so the application is not left pointing at a
    // dead capture. Nested scopes unwind correctly because each restores what it found, null
    // included.
    ~tcCaptureScope() { SetApplicationGraphicsDevice(m_previous); }
    // A copy would restore the previous device a second time, possibly while another scope is
    // still active.
    tcCaptureScope(const tcCaptureScope&) = delete;
    tcCaptureScope& operator=(const tcCaptureScope&) = delete;

    tcPrimitiveCapture device;

private:
    // Borrowed and not owned: it is put back but never deleted, so it must outlive the scope.
    FiGraphicsDevice* m_previous;
};
