#pragma once

#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FsPostProcessSettings.h"
#include "graphics/xbox/device/fsViewRecord.h"
#include "platform/graphics/GraphicsSystem.h"
#include "services/resource/FcResourcePtr.h"

#include <memory>
#include <string>

class fcTextureXbox;

// The console's graphics device: the platform's rendering device and its
// buffers, the off-screen targets of post-processing, the display modes, the
// viewport in force and the frame. Made by the module name
// "FGraphicsDeviceXbox" (CreateGraphicsDevice).
//
// The platform's graphics library is our own layer (platform/graphics): the
// backend is the platform setting "graphics", so the same device draws in a
// window, headless on the software renderer, or only records its calls.
class fcGraphicsDeviceXbox : public FiGraphicsDevice {
    FC_DECLARE_CLASS(fcGraphicsDeviceXbox);

public:
    static constexpr u32 kPostTargets = 9;
    static constexpr u32 kColourPostTargets = 6; // the others are 8-bit luminance
    static constexpr u32 kGlowPostTarget = 5;    // gathers glow and glare
    static constexpr u32 kReductionTargets = 3;
    static constexpr u32 kViewRecords = 4;
    static constexpr u32 kTvTextureSize = 128;
    static constexpr const char* kTvTextureName = "textures/tv.fab";

    // The device now constructed (the render pipelines read it), or null.
    static fcGraphicsDeviceXbox* Instance;

    fcGraphicsDeviceXbox();
    ~fcGraphicsDeviceXbox() override;

    const FcArray<qsAdapterInfo>& GetAdapterInfo() override { return adapters; }
    bool SelectAdapter(const qsAdapterInfo&) override { return true; }
    bool SetDisplayMode(const qsDisplayMode& mode) override;
    bool UseDefaultDisplayMode() override;
    bool Init(void* nativeWindow) override;
    bool Shutdown() override;
    bool IsInitialised() override { return initialised; }
    u32 Unnamed14() override { return 0; }
    bool Open() override;
    bool Close() override;
    bool IsOpen() override { return open; }
    bool Deactivate() override { return true; }
    bool Activate() override { return true; }
    bool IsActive() override { return true; }
    bool Unnamed21() override { return true; }
    u32 GetWidth() override { return display_mode.width; }
    u32 GetHeight() override { return display_mode.height; }
    bool BeginFrame() override;
    void End3D() override;
    void PostProcess(const FsPostProcessSettings& settings) override;
    bool EndFrame() override { return true; }
    void SetRenderTarget(FiTextureImage* texture) override;
    void SetClearColour(const FcColour&) override {}
    FiRenderList* CreateRenderList() override;
    FiCustomRenderable* CreateCustomRenderable() override;
    FiObject* CreateUnnamed32() override { return nullptr; }
    FiTextureImage* CreateTexture(u32 width, u32 height) override;
    FiParticleRenderable* CreateBillboardRenderable() override;
    FiParticleRenderable* CreateAppearance1Renderable() override { return nullptr; }
    FiParticleRenderable* CreateStreakRenderable() override;
    FiParticleRenderable* CreateTrailRenderable() override;
    FiParticleRenderable* CreateFlatTrailRenderable() override;
    FiParticleRenderable* CreateCornflakeRenderable() override;
    void DrawScreenParticles(const FsScreenParticles& drops) override;
    void SetViewport(const FsViewport& viewport) override;
    const FsViewport& GetViewport() override { return viewport; }
    void BeginPrimitives(const FcTransform& transform, const FsCameraFrame& frame, bool screenSpace) override;
    void EndPrimitives() override;
    void DrawPrimitives(const FsPrimitiveList& list) override;
    u32 GetFrameStatistics(FsFrameStatistics& statistics) override;
    FsMemoryStatistics& GetMemoryStatistics(FsMemoryStatistics& statistics) override;
    void InitScreenEffects() override;
    // Waits on a fence inserted now (nothing while not open).
    void FinishQueuedWork() override;

    // Why the last Init or Open failed ("" when it did not).
    const std::string& GetLastError() const { return m_error; }
    // True once a display mode was set (by SetDisplayMode, or chosen by
    // UseDefaultDisplayMode or Open).
    bool HasDisplayMode() const { return m_modeSet; }
    // The platform device while open (tools and tests draw through it).
    platform::GraphicsDevice* GetPlatformDevice() const { return device.get(); }
    // Counts the opens and closes of every device, so that a texture knows
    // whether the platform device that made it is still there.
    static u32 GetOpenGeneration() { return s_openGeneration; }

    // Clears the texture's level 0 to the colour (colour only), keeping the
    // render target and depth buffer as they were.
    void ClearTexture(platform::TextureHandle texture, u32 colour);
    // The post, reduction, half-view and spare targets for a display of
    // width x height: rectangles of the two atlases where the device has
    // regions, else textures of their own. A target that cannot be made is 0.
    void MakePassTargets(u32 width, u32 height);
    // Copies of the composite's inputs for the view (see sCompositeCopies),
    // made at the first call and taken again when they no longer hold what
    // the view would read; false when the device cannot make them.
    bool TakeCompositeCopies(const FsViewport& view);
    // After a composite from the copies.
    void NoteCompositedFromCopies(const FsViewport& view);
    void ReleaseCompositeCopies();

    // One tap of a filter kernel: the weight (its magnitude used up to 1; a
    // negative weight subtracts) and the offset in texels of the source.
    struct sTap {
        float weight;
        float du;
        float dv;
    };
    static constexpr u32 kPairTaps = 2;
    static constexpr u32 kBoxTaps = 4;
    static constexpr u32 kLineTaps = 4;
    static constexpr u32 kStreakTaps = 4;
    // The fixed kernels of the end of 3D.
    static const sTap kPair[kPairTaps];
    static const sTap kBox[kBoxTaps];
    static const sTap kHorizontal[kLineTaps];
    static const sTap kVertical[kLineTaps];
    // The streak of step s along (dx, dy): taps i = 0..3 of weight
    // 0.55 x 0.85^(i x s) at i x s x (dx, dy).
    static void StreakTaps(u32 step, float dx, float dy, sTap taps[kStreakTaps]);
    // 8-bit channels: a x 2^24 + r x 2^16 + g x 2^8 + b; a channel of 1 or
    // more packs as 255, of 0 or less (or NaN) as 0, else trunc(c x 255 + 0.5).
    static u32 PackColour(const float colour[4]);
    // The speed blur's zoom of the feedback image: 4 x speed_blur texels,
    // kept between 0 and a quarter of the smaller side of a w x h target.
    static float SpeedBlurInset(float speedBlur, u32 width, u32 height);

    // The full-screen passes. Textures are the platform's; a null (0)
    // texture draws nothing.
    void BeginScreenPasses();
    void EndScreenPasses();
    // Post target index (0-8) becomes the render target, without depth.
    void SetPostTarget(u32 index);
    // A quarter-size texture of the passes (a post target or one of the
    // spare targets) becomes the render target, without depth; false (and
    // nothing changed) for a texture without a surface.
    bool SetPassTarget(platform::TextureHandle texture);
    // Draws source over the whole of destination with a built-in pixel
    // program; the back buffer's texture as destination draws into the back
    // buffer.
    void CopyTexture(platform::TextureHandle source, platform::TextureHandle destination, u32 program);
    // The tap kernel of source into the rectangle (0, 0, source width /
    // xDivisor, source height / yDivisor) of destination.
    void FilterTexture(platform::TextureHandle source, platform::TextureHandle destination, u32 tapCount,
                       const sTap* taps, u32 xDivisor, u32 yDivisor);
    // The tap kernel of post target sourceIndex into the whole of the
    // current quarter-size target; with sampleAlpha the kernel reads the
    // source's alpha into the colour.
    void FilterPostTarget(u32 sourceIndex, u32 tapCount, const sTap* taps, bool sampleAlpha);
    void FilterPassTarget(platform::TextureHandle source, u32 tapCount, const sTap* taps, bool sampleAlpha);
    // Field-rendered display modes move the screen-space offset by half a
    // line every other frame.
    bool FieldRendered() const { return (display_mode.flags & qsDisplayMode::kFieldRendered) != 0; }
    // Writes the vignette mask into the alpha of post targets 2 and 3.
    void LoadVignette();
    // One texture over the whole back buffer (the movie frames).
    void DrawTextureToScreen(platform::TextureHandle texture);

    // Water drops: a vertex of program 16 (32 bytes: position, colour as
    // a x 2^24 + r x 2^16 + g x 2^8 + b, the scene's and the drop cell's
    // texture coordinates).
    struct sDropVertex {
        float x, y, z;
        u32 colour;
        float u0, v0;
        float u1, v1;
    };
    static constexpr u32 kDropVertices = 20; // five quads
    static constexpr u32 kDropsPerDraw = 25;
    static constexpr u32 kDropCellCount = 4;
    // The four drop pictures of the droplet texture: left, top, right,
    // bottom; ring slot i uses cell i mod 4.
    static const float kDropCells[kDropCellCount][4];
    // The alpha of a drop of that opacity: trunc(255 x opacity), kept within
    // 0..255.
    static u32 DropAlpha(float opacity);
    // The five quads of one drop at (x, y) (screen units, y upwards): the
    // inner picture, then the left, top, right and bottom bands. The scene
    // window is scaled to texels of a window of that size.
    static void BuildDrop(float x, float y, float age, float sizeOffset, u32 slot, float aspect, float opacity,
                          float windowWidth, float windowHeight, sDropVertex out[kDropVertices]);
    // The size of the blurred scene the drops show (reduction target 1: 40
    // x 30 at 640 x 480, 40 x 36 at 640 x 576); false while not open.
    bool GetDropWindow(u32& width, u32& height);
    // The drops' scene window from this frame's 3D picture when End3D has
    // not made it yet: the first steps of End3D's blur, down to the
    // sixteenth-size image the drops look through.
    void DeriveDropWindow();

    // The record of the view (never null): the first whose rectangle is the
    // view's, else the least recently looked-up one, taken over.
    fsViewRecord* FindViewRecord(const FsViewport& view);
    static constexpr u32 kHistogramBins = 256;
    static constexpr u32 kHistogramSize = kHistogramBins + 3;
    // Fills 256 normalised bins of last frame's metering image over the
    // view, then the low, high and mean levels.
    void MeasureLuminance(const FsViewport& view, const FsPostProcessSettings& settings, float* histogram);

    // Members (the order of the console's record).
    bool initialised = false;
    bool open = false;
    std::unique_ptr<platform::GraphicsSystem> direct3d;
    std::unique_ptr<platform::GraphicsDevice> device;
    platform::SurfaceHandle back_buffer = 0;
    platform::TextureHandle back_buffer_texture = 0;
    platform::SurfaceHandle front_buffer = 0;
    platform::TextureHandle front_buffer_texture = 0;
    platform::SurfaceHandle depth_buffer = 0;
    platform::TextureHandle depth_texture = 0;
    FcResourcePtr render_target;
    platform::TextureHandle post_targets[kPostTargets] = {};
    // The current post target (0-8), or 9 for the back buffer; the format of
    // its surface, -1 for none recorded.
    u32 post_target_index = kPostTargets;
    s32 post_target_format = -1;
    platform::TextureHandle reduction_targets[kReductionTargets] = {};
    platform::TextureHandle luminance_readback = 0;
    u8* luminance_copy = nullptr;
    u32 luminance_pitch = 0;
    FcResourcePtr tv_texture;
    FcResourcePtr droplet_texture;
    u32 frame_count = 0;
    FsViewport viewport;
    fsViewRecord view_states[kViewRecords];
    float post_settings[2] = {0.0f, 0.0f};
    // The composite keeps its speed-blur step without speed blur too (tests
    // compare the two programs).
    bool composite_speed_blur_always = false;
    u8 in_primitives = 0;
    // Half the display: the scene halved at the start of the end of 3D,
    // made at its first call.
    platform::TextureHandle half_view = 0;
    // The quarter-size and smaller targets of the end of 3D (and the
    // readback) are rectangles of four storages, two of colour and two of
    // luminance (when the device has regions), so that passes that do not
    // depend on each other draw into one target, one piece of the
    // renderer's work (see MakePassTargets). Beside the post targets: a
    // colour target of the glow mask and a luminance one for the second
    // streak, so that independent chains need not take turns with post
    // targets 1 and 6.
    static constexpr u32 kAtlases = 4;
    platform::TextureHandle pass_atlases[kAtlases] = {};
    platform::TextureHandle glow_mask_target = 0;
    platform::TextureHandle streak_spare_target = 0;
    // This frame's blurred scene is made (by End3D, or by the first water
    // drops drawn before it); cleared by BeginFrame.
    bool scene_derived = false;
    // The composite of a view that is part of the display reads copies of
    // the picture and of the three quarter targets it samples, taken at the
    // first of composites that follow each other with nothing drawn
    // between: the renderer makes a draw that samples a storage its queued
    // work draws into wait for all of that work, so a second view's
    // composite reading the picture and the targets would wait for the
    // first's. The copies of the quarter targets lie where those do, in a
    // storage of their atlas's size, so the composite reads them at the
    // same coordinates. Made at the first part view.
    struct sCompositeCopies {
        static constexpr u32 kInputs = 4; // the picture, post targets 3, 2 and the glow target
        platform::TextureHandle inputs[kInputs] = {};
        platform::TextureHandle atlas = 0;
        u32 atlas_size[2] = {0, 0};
        u32 places[kInputs - 1][2] = {};
        bool taken = false;
        bool refused = false; // the device cannot copy: the composites read the originals
        // The device's count of writes after the last composite from the
        // copies, and the views composited from them: another view reads
        // them while the count is unchanged and it overlaps none of those.
        u64 writes_after = 0;
        FsViewport composited[kViewRecords];
        u32 composited_count = 0;
    };
    sCompositeCopies composite_copies;
    FcArray<qsAdapterInfo> adapters;
    qsDisplayMode display_mode;

private:
    // The default mode: the host's own picture (square pixels), else the
    // first 640 x 480 mode at 60 Hz, else the first listed; false when the
    // adapter lists none.
    bool ChooseDefaultMode();
    bool Fail(const std::string& why);
    void ReleaseTvTexture();
    // The platform viewport over the whole of the surface now the render
    // target (the device's own viewport when that is the back buffer).
    void ViewportOverTarget(u32 width, u32 height);
    // The device's viewport on the platform again.
    void RestoreViewport();
    // The size of the back buffer; false while there is none.
    bool GetDisplaySize(u32& width, u32& height);
    // Releases what Open made (Close, and an Open that failed part-way).
    void ReleaseOpenResources();

    std::string m_error;
    bool m_modeSet = false;
    bool m_madePhysicalHeap = false;
    u32 m_fence = 0;
    bool m_fencePending = false;
    static u32 s_openGeneration;
};
