#pragma once

#include "core/object/ClassRegistration.h"
#include "graphics/interfaces/qsAdapterInfo.h"

class FcColour;
class FcTransform;
class FiCustomRenderable;
class FiParticleRenderable;
class FiRenderList;
class FiTextureImage;
struct FsCameraFrame;
struct FsPostProcessSettings;
struct FsPrimitiveList;
struct FsScreenParticles;
struct FsViewport;

// "FGraphics": the module of the graphics interfaces.
FcModule* GetGraphicsModule();

// Frame statistics: eleven words (the console reports zeros).
struct FsFrameStatistics {
    u32 words[11] = {};
};

// Memory statistics: the console zeroes the second and third words.
struct FsMemoryStatistics {
    u32 words[3] = {};
};

// The engine's graphics service: display modes, opening the display, the
// frame, render lists, renderables and textures, viewports and render
// targets, primitives and post-processing. An interface of the module
// "FGraphics" that cannot be created by name; an implementation lives in a
// module of its own and is made with CreateGraphicsDevice.
//
// The order of use: Init (with the window's handle), GetAdapterInfo and a
// choice of mode (SelectAdapter, then SetDisplayMode or
// UseDefaultDisplayMode), Open; each frame BeginFrame, the 3D views, End3D,
// PostProcess per view, the 2D drawing, EndFrame; at the end Close,
// Shutdown and destruction. What the device creates belongs to the caller.
class FiGraphicsDevice : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiGraphicsDevice);

public:
    virtual const FcArray<qsAdapterInfo>& GetAdapterInfo() = 0;
    virtual bool SelectAdapter(const qsAdapterInfo& adapter) = 0;
    virtual bool SetDisplayMode(const qsDisplayMode& mode) = 0;
    virtual bool UseDefaultDisplayMode() = 0;
    virtual bool Init(void* nativeWindow) = 0;
    virtual bool Shutdown() = 0;
    virtual bool IsInitialised() = 0;
    virtual u32 Unnamed14() = 0;
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    virtual bool IsOpen() = 0;
    virtual bool Deactivate() = 0;
    virtual bool Activate() = 0;
    virtual bool IsActive() = 0;
    virtual bool Unnamed21() = 0;
    // The size of the current render target (the display while drawing to it).
    virtual u32 GetWidth() = 0;
    virtual u32 GetHeight() = 0;
    virtual bool BeginFrame() = 0;
    virtual void End3D() = 0;
    virtual void PostProcess(const FsPostProcessSettings& settings) = 0;
    virtual bool EndFrame() = 0;
    // Null renders to the screen again.
    virtual void SetRenderTarget(FiTextureImage* texture) = 0;
    virtual void SetClearColour(const FcColour& colour) = 0;
    virtual FiRenderList* CreateRenderList() = 0;
    virtual FiCustomRenderable* CreateCustomRenderable() = 0;
    // The crowd's creation slot; null where the platform has none.
    virtual FiObject* CreateUnnamed32() = 0;
    virtual FiTextureImage* CreateTexture(u32 width, u32 height) = 0;
    virtual FiParticleRenderable* CreateBillboardRenderable() = 0;
    // Particle appearance 1; null where the platform has none.
    virtual FiParticleRenderable* CreateAppearance1Renderable() = 0;
    virtual FiParticleRenderable* CreateStreakRenderable() = 0;
    virtual FiParticleRenderable* CreateTrailRenderable() = 0;
    virtual FiParticleRenderable* CreateFlatTrailRenderable() = 0;
    virtual FiParticleRenderable* CreateCornflakeRenderable() = 0;
    virtual void DrawScreenParticles(const FsScreenParticles& particles) = 0;
    // Sets the viewport of the drawing that follows and of the global camera
    // state; the device works out the aspect itself.
    virtual void SetViewport(const FsViewport& viewport) = 0;
    virtual const FsViewport& GetViewport() = 0;
    virtual void BeginPrimitives(const FcTransform& transform, const FsCameraFrame& camera, bool screenSpace) = 0;
    virtual void EndPrimitives() = 0;
    virtual void DrawPrimitives(const FsPrimitiveList& primitives) = 0;
    virtual u32 GetFrameStatistics(FsFrameStatistics& statistics) = 0;
    virtual FsMemoryStatistics& GetMemoryStatistics(FsMemoryStatistics& statistics) = 0;
    virtual void InitScreenEffects() = 0;
    // Waits until the renderer has finished all the drawing handed to it so
    // far. A device that draws as it is called has nothing to wait for.
    virtual void FinishQueuedWork() {}
};

// The application's graphics device: the one the application made at
// start-up and keeps for the rest of the run, null until then (and in
// programs without one). Code that draws through it, such as the scene's
// emitter items, does without when it is null. The application sets it and
// clears it again before the device goes.
FiGraphicsDevice* GetApplicationGraphicsDevice();
void SetApplicationGraphicsDevice(FiGraphicsDevice* device);

// The graphics device of the named module (names compare byte for byte):
// null when no class of that module implements FiGraphicsDevice or none
// could be made. Release it with DestroyDevice and the same name.
FiGraphicsDevice* CreateGraphicsDevice(const char* moduleName);
