#pragma once

#include "platform/graphics/CombinerProgram.h"
#include "platform/graphics/GraphicsTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The rendering device of our stand-in for the console's graphics library:
// surfaces and textures, render targets, clears and viewports, render and
// texture-stage states, vertex programs chosen by number, pixel programs
// given as combiner definitions, inline draws, fences, present and
// readback. Made by GraphicsSystem::CreateDevice.
//
// Coordinates are the console's: pixels from the top-left corner of the
// render target, y downwards; readback gives rows from the top.
class GraphicsDevice {
public:
    virtual ~GraphicsDevice();

    // The buffers of the display. The back and front buffers swap their
    // storage at Present; these handles always name the buffer of that role.
    virtual SurfaceHandle GetBackBuffer() = 0;
    virtual SurfaceHandle GetFrontBuffer() = 0;
    virtual SurfaceHandle GetDepthBuffer() = 0;

    // A texture of one level, 0 when it cannot be made. Initial texels are
    // zero, or the given bytes (rows of width × bytes per pixel).
    virtual TextureHandle CreateTexture(std::uint32_t width, std::uint32_t height, PixelFormat format,
                                        const void* texels = nullptr) = 0;
    // A texture with a chain of levels: level l is max(1, width >> l) x
    // max(1, height >> l) texels, rows as CreateTexture takes them, at
    // levelTexels[l]. Sampled with a mip filter, a draw reads the level that
    // suits its footprint. A device without chains keeps level 0 alone.
    virtual TextureHandle CreateMippedTexture(std::uint32_t width, std::uint32_t height, PixelFormat format,
                                              std::uint32_t levels, const void* const* levelTexels)
    {
        return CreateTexture(width, height, format, levels != 0 ? levelTexels[0] : nullptr);
    }
    // A texture header laid over the storage the surface has now (it stays
    // with that storage when buffers swap).
    virtual TextureHandle CreateTextureOver(SurfaceHandle surface) = 0;
    virtual void ReleaseTexture(TextureHandle texture) = 0;
    // A texture that is a rectangle of another texture's storage (which it
    // keeps alive): drawn into, its surface's viewport, scissor and clears
    // keep to the rectangle; sampled, it reads as a texture of its own
    // size whose edges clamp at the rectangle's edge texels (whatever the
    // stage's address mode). Several such textures of one storage let
    // passes share one target, and the renderer orders only the draws that
    // depend on each other. 0 when the rectangle does not lie within the
    // parent or the device has no regions.
    virtual TextureHandle CreateTextureRegion(TextureHandle parent, std::uint32_t x, std::uint32_t y,
                                              std::uint32_t width, std::uint32_t height)
    {
        return 0;
    }
    // Level 0 of the texture as a surface (release it with ReleaseSurface).
    virtual SurfaceHandle GetTextureSurface(TextureHandle texture) = 0;
    virtual void ReleaseSurface(SurfaceHandle surface) = 0;
    // Size and format; false for an unknown handle.
    virtual bool DescribeSurface(SurfaceHandle surface, std::uint32_t& width, std::uint32_t& height,
                                 PixelFormat& format) = 0;

    // A processor copy of level 0: rows of pitch bytes. A read-only lock
    // fetches what was rendered; Unlock of a writable lock sends the bytes
    // back. Null for an unknown handle.
    virtual std::uint8_t* LockTexture(TextureHandle texture, std::uint32_t flags, std::uint32_t& pitch) = 0;
    virtual void UnlockTexture(TextureHandle texture) = 0;
    // Copies source's texels (its region, or the whole) into destination's,
    // which must have their size and format. The copy is made at once, not
    // drawn: nothing queued draws into the destination after it, so draws
    // that sample it need not wait for the renderer. False, with nothing
    // copied, when the two differ or the device cannot copy.
    virtual bool CopyTexels(TextureHandle source, TextureHandle destination) { return false; }

    // Render into colour (with depth, or none when 0).
    virtual void SetRenderTarget(SurfaceHandle colour, SurfaceHandle depth) = 0;
    virtual SurfaceHandle GetRenderTarget() = 0;
    virtual SurfaceHandle GetDepthStencilSurface() = 0;

    // Clears the current viewport of the render target. Colour is ARGB.
    virtual void Clear(std::uint32_t flags, std::uint32_t colour, float depth, std::uint32_t stencil) = 0;
    virtual void SetViewport(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height,
                             float minZ, float maxZ) = 0;
    // Added to every screen position after transformation; (-0.5, -0.5) puts
    // pixel centres half a pixel in, as the console's drawing expects.
    virtual void SetScreenSpaceOffset(float x, float y) = 0;
    // Limits draws (not clears) to a rectangle of the render target, in
    // pixels, within the viewport; off, they reach the whole viewport. A
    // pass that leaves the pixels outside the rectangle as they are draws the
    // same picture either way, shading fewer pixels with it; a device
    // without it may ignore it.
    virtual void SetScissor(bool enable, std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {}
    virtual void SetFlickerFilter(std::uint32_t level) = 0;
    virtual void SetShaderConstantMode(std::uint32_t mode) = 0;

    virtual void SetRenderState(RenderState state, std::uint32_t value) = 0;
    virtual void SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value) = 0;
    // 0 unbinds.
    virtual void SetTexture(std::uint32_t stage, TextureHandle texture) = 0;

    // Built-in vertex program by number (none until one is chosen).
    virtual void SetVertexProgram(std::uint32_t number) = 0;
    // Vertex-program memory (kVertexProgramSlots instruction slots): Load
    // copies a compiled program (type word, count, four words per
    // instruction) to start at a slot; Select makes the program at a slot
    // current, with a new input format or (null) the one selected last.
    virtual void LoadVertexProgram(std::uint32_t slot, const std::uint32_t* words, std::uint32_t instructions) = 0;
    virtual void SelectVertexProgram(std::uint32_t slot, const VertexAttributeFormat* format) = 0;
    // Binds vertex data (count vertices of stride bytes, read at draw time
    // and left with the caller) as a stream; null unbinds.
    virtual void SetStreamSource(std::uint32_t stream, const void* data, std::uint32_t count,
                                 std::uint32_t stride) = 0;
    // Whether a draw copies the bound streams' bytes and its indices before
    // it returns, so that the caller may rewrite or free them at once: true
    // where the draw does not read them later (a fence after the draw then
    // guards nothing, and waiting on one only stalls).
    virtual bool CopiesStreamsAtDraw() const { return false; }
    // Draws one triangle strip over the bound streams with the vertex
    // program selected in program memory (a compiled command stream: our
    // push buffers are their strip indices). Indices beyond stream 0 skip
    // the draw.
    virtual void RunPushBuffer(const std::uint16_t* indices, std::uint32_t count) = 0;
    // Draws an indexed list (triangles or quads) over the bound streams
    // with the vertex program selected in program memory; indices beyond
    // stream 0 skip the draw.
    virtual void DrawIndexedStreams(PrimitiveType type, const std::uint16_t* indices, std::uint32_t count) = 0;
    // Registers 0-191 (the console's -96 to 95).
    virtual void SetVertexConstants(std::uint32_t firstRegister, const float* values, std::uint32_t count) = 0;
    // Null clears the pixel program. The definition is copied.
    virtual void SetPixelProgram(const CombinerProgram* program) = 0;
    // Replaces a constant of the current program (kept with 8 bits a channel).
    virtual void SetPixelConstant(std::uint32_t index, const float value[4]) = 0;

    // Draws count vertices of the layout from data with the current state.
    virtual void DrawVertices(PrimitiveType type, const void* data, std::uint32_t count,
                              const VertexLayout& layout) = 0;

    // Visibility tests: the pixels that pass the depth and stencil tests
    // between Begin and End are counted under the index. The result is
    // asynchronous: false while it is not ready yet (or for an index never
    // tested), else the count. A test made before the last Present may be
    // answered after a wait, never with false.
    virtual void BeginVisibilityTest(std::uint32_t index) = 0;
    virtual void EndVisibilityTest() = 0;
    virtual bool GetVisibilityTestResult(std::uint32_t index, std::uint32_t& pixels) = 0;

    virtual void SetCommandBuffer(std::uint32_t size, std::uint32_t kickOffSize) = 0;
    virtual void KickOff() = 0;
    virtual std::uint32_t InsertFence() = 0;
    virtual bool IsFencePending(std::uint32_t fence) = 0;
    virtual void BlockOnFence(std::uint32_t fence) = 0;
    // Shows the back buffer; back and front swap.
    virtual void Present() = 0;
    // True while the even field shows (interlaced modes alternate).
    virtual bool IsEvenField() = 0;

    // What the device has done so far (all zero where it keeps no count).
    virtual DeviceCounters Counters() const { return {}; }
    // While on, draws and clears are taken, set up and counted as ever but
    // nothing is rasterised: a run that keeps the pictures of a few frames
    // only spares the others' pixel work (a device without it draws all).
    virtual void SetRasterSkipped(bool skipped) {}
    // The display's refresh rate (frames a second) that Present waits for,
    // where a window swaps its frames with vertical sync; 0 where nothing
    // paces the frames (headless, or a window without sync).
    virtual std::uint32_t GetSyncedRefreshRate() const { return 0; }

    // Readback of a colour surface as ARGB words, rows from the top (8-bit
    // luminance as grey, opaque); of a depth surface as depths.
    virtual bool ReadColour(SurfaceHandle surface, std::vector<std::uint32_t>& argb) = 0;
    virtual bool ReadDepth(SurfaceHandle surface, std::vector<float>& depth) = 0;
};

} // namespace platform
