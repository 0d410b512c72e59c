#pragma once

#include "graphics/xbox/renderlist/FsLightingSet.h"
#include "graphics/xbox/renderlist/FsRenderEntry.h"
#include "core/maths/FcTransform.h"

struct FsRenderEnvironment;
struct fsViewRecord;
class fcSurfaceXbox;
class fiShaderXbox;

// Uploads the given constant groups of an entry for the current world
// transform: 1 its light, 2 the eye in object space; either also the world
// rows.
void UploadConstantGroups(const FsRenderEntry& entry, const FsLightingSet& lighting, u8 groups);

// The opaque pipeline: static entries in eight distance bins drawn near to
// far, projections onto the two nearest, the dynamic bin, the background
// (what was submitted unculled: the sky) and last the water.
class FcSceneRenderer {
public:
    static constexpr u32 kBinCapacity = 1024;
    static constexpr u32 kDistanceBins = 8;
    static constexpr u32 kDynamicBin = 8;
    static constexpr u32 kBackgroundBin = 9;
    static constexpr u32 kWaterList = 10;
    static constexpr u32 kBins = 11;

    struct Bin {
        const FsRenderEntry* entries[kBinCapacity];
        u32 count = 0;
        u32 bound = 0;
        bool Add(const FsRenderEntry* entry)
        {
            if (count >= kBinCapacity) {
                return false;
            }
            entries[count++] = entry;
            return true;
        }
    };
    struct Bins {
        Bin bins[kBins];
    };

    static FcSceneRenderer& Get();

    // b = 2^32 x 100 / far, each bin doubling it; the last reaches every key.
    static void ComputeBounds(float farPlane, u32 bounds[kDistanceBins]);
    // Sorts the opaque entries into the bins in list order, and the water
    // surfaces into the water list.
    static void Classify(const FsRenderEntry* entries, u32 count, float farPlane, Bins& out);
    static bool IsOpaque(u32 flags);
    static bool IsWater(u32 flags) { return (flags & (kRenderWater | kRenderSurface)) == (kRenderWater | kRenderSurface); }

    void RenderOpaque(const FsRenderEntry* entries, u32 count, const FsLightingSet& lighting,
                      const FsRenderEnvironment& environment);
    void RenderBin(const Bin& bin, const FsLightingSet& lighting, const FsRenderEnvironment& environment);
    void RenderProjectors(const Bin& bin, const FsLightingSet& lighting);
    void RenderBackground(const Bin& bin);
    void RenderWater(const Bin& water, const Bin& background);

    // The view's exposures, read by the fog and the background: the ratio
    // of the sky's exposure to the scene's (1 without a record or before
    // the post chain metered one) and the background's glow.
    void SetViewRecord(const fsViewRecord* record);
    float GetExposureRatio() const { return m_exposureRatio; }
    // The fog colour as the pass sends it: scaled by the exposure ratio,
    // each channel at most 1, bytes of ARGB with alpha 0xFF.
    static u32 FogColour(const float colour[3], float ratio);
    // The depth the background is drawn at for a depth-buffer format.
    static float BackgroundDepth(u32 depthFormat, bool hasDepth);

    // The water pass's own resources: the grid and the reflection target,
    // made on first use while a device is attached and given back by
    // ReleaseWater (the device's close).
    void InitWater();
    void ReleaseWater();
    // The height of the water list's first surface, and the grid's frame
    // under the camera for it.
    static float WaterHeight(const Bin& water);
    static void GridFrame(float waterHeight, FcTransform& frame, float& xScale);
    // The water's pixel constants: 0 the direction toward the sun packed
    // as a colour (0.5 + 0.5 d; straight up without a usable direction),
    // 1 the sun colour, 2 the water colour, 3 the opacity looking straight
    // down in alpha (1 - 0.25 P^2 of the zoom term P).
    static void WaterPixelConstants(const float* globalLight, const float sunColour[3], const float waterColour[3],
                                    float zoom, float constants[4][4]);
    u32 GetReflectionTexture() const { return m_reflectionTexture; }
    // Ripple textures made from "graphics/bums.dat" (17, or 0 without it).
    u32 GetRippleTextureCount() const;
    u32 GetRippleFrame() const { return m_rippleFrame; }
    // The pixel program the last water grid was drawn with (32 rippled, 40
    // calm).
    u32 GetWaterProgram() const { return m_waterProgram; }

    u32 GetFogStartKey() const { return m_fogStartKey; }
    // World-view-projection uploads since the last reset (a context change
    // uploads once, however many entries follow it).
    u32 GetMatrixUploads() const { return m_matrixUploads; }
    void ResetCounters() { m_matrixUploads = 0; m_surfacesDrawn = 0; m_shaderApplies = 0; }
    u32 GetSurfacesDrawn() const { return m_surfacesDrawn; }
    // Shader applications since the last reset: consecutive surfaces with
    // one shader apply it once.
    u32 GetShaderApplies() const { return m_shaderApplies; }

private:
    FcSceneRenderer() = default;
    void DrawEntry(const FsRenderEntry& entry, const FsLightingSet* lighting, const FiRenderContext*& lastContext,
                   u32& uploadedGroups);

    void RunSurface(fcSurfaceXbox& surface, FiRenderContext* context);
    void UnapplyLast();

    u32 m_fogStartKey = 0;
    u32 m_matrixUploads = 0;
    u32 m_surfacesDrawn = 0;
    u32 m_shaderApplies = 0;
    fiShaderXbox* m_applied = nullptr;
    float m_exposureRatio = 1.0f;
    float m_glow = 0.0f;
    const FsRenderEnvironment* m_environment = nullptr;
    // The frame's global light (colour, then the direction toward the sun),
    // the list's, for the water's sun highlight; null for none.
    const float* m_globalLight = nullptr;

    float m_gridVertices[2 * 315] = {};
    u16 m_gridIndices[640] = {};
    bool m_gridBuilt = false;
    u32 m_reflectionTexture = 0;
    u32 m_rippleTextures[17] = {};
    bool m_rippleTried = false;
    u32 m_rippleFrame = 0;
    u32 m_waterProgram = 0;
    u32 m_reflectionSurface = 0;
    void* m_waterDevice = nullptr;
};
