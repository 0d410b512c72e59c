#pragma once

#include "platform/graphics/GlContext.h"
#include "platform/graphics/GlShaderSource.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/opengl/GlStreamBuffer.h"

#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

// Whether a state can change a pixel (the console's numbers): the device
// leaves off, and builds its programs without, what cannot.
bool BlendChangesColour(bool enabled, std::uint32_t source, std::uint32_t destination, std::uint32_t operation);
bool DepthTestMatters(bool enabled, std::uint32_t function, bool writes);
bool AlphaTestRejects(bool enabled, std::uint32_t function, std::uint32_t reference);

// The software renderer starts as many worker threads as there are cores.
// While they shade, the thread that feeds them (binning the next draws,
// building the next view) would otherwise share the cores with them and be
// taken off its core mid-frame, so that the next piece of work starts late.
// This puts the renderer's workers of this process (the threads the driver
// names "llvmpipe...") `steps` below the calling thread's priority, at most
// to the lowest, and returns how many it found; other threads are left as
// they are.
std::uint32_t LowerRendererWorkers(int steps);

// The device on OpenGL 3.3 core, the same in a window and headless. Every
// surface is a texture of its own (the back and front buffers too), drawn
// with rows from the top so that readback and texture coordinates keep the
// console's orientation; a window is shown the front buffer at each Present.
class GlDevice final : public GraphicsDevice {
public:
    GlDevice(std::unique_ptr<GlContext> context, const PresentParameters& parameters);
    ~GlDevice() override;
    // False (with a reason) when the buffers cannot be made.
    bool Init(std::string& error);

    SurfaceHandle GetBackBuffer() override { return m_backHandle; }
    SurfaceHandle GetFrontBuffer() override { return m_frontHandle; }
    SurfaceHandle GetDepthBuffer() override { return m_depthHandle; }

    TextureHandle CreateTexture(std::uint32_t width, std::uint32_t height, PixelFormat format,
                                const void* texels) override;
    TextureHandle CreateMippedTexture(std::uint32_t width, std::uint32_t height, PixelFormat format,
                                      std::uint32_t levels, const void* const* levelTexels) override;
    TextureHandle CreateTextureOver(SurfaceHandle surface) override;
    TextureHandle CreateTextureRegion(TextureHandle parent, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                      std::uint32_t height) override;
    void ReleaseTexture(TextureHandle texture) override;
    SurfaceHandle GetTextureSurface(TextureHandle texture) override;
    void ReleaseSurface(SurfaceHandle surface) override;
    bool DescribeSurface(SurfaceHandle surface, std::uint32_t& width, std::uint32_t& height,
                         PixelFormat& format) override;
    std::uint8_t* LockTexture(TextureHandle texture, std::uint32_t flags, std::uint32_t& pitch) override;
    void UnlockTexture(TextureHandle texture) override;
    bool CopyTexels(TextureHandle source, TextureHandle destination) override;

    void SetRenderTarget(SurfaceHandle colour, SurfaceHandle depth) override;
    SurfaceHandle GetRenderTarget() override;
    SurfaceHandle GetDepthStencilSurface() override;
    void Clear(std::uint32_t flags, std::uint32_t colour, float depth, std::uint32_t stencil) override;
    void SetViewport(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height, float minZ,
                     float maxZ) override;
    void SetScreenSpaceOffset(float x, float y) override;
    void SetScissor(bool enable, std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) override;
    void SetFlickerFilter(std::uint32_t) override {}
    void SetShaderConstantMode(std::uint32_t) override {}

    void SetRenderState(RenderState state, std::uint32_t value) override;
    void SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value) override;
    void SetTexture(std::uint32_t stage, TextureHandle texture) override;
    void SetVertexProgram(std::uint32_t number) override;
    void LoadVertexProgram(std::uint32_t slot, const std::uint32_t* words, std::uint32_t instructions) override;
    void SelectVertexProgram(std::uint32_t slot, const VertexAttributeFormat* format) override;
    void SetStreamSource(std::uint32_t stream, const void* data, std::uint32_t count, std::uint32_t stride) override;
    // Each draw decodes the streams and copies them into the frame's buffer.
    bool CopiesStreamsAtDraw() const override { return true; }
    void RunPushBuffer(const std::uint16_t* indices, std::uint32_t count) override;
    void DrawIndexedStreams(PrimitiveType type, const std::uint16_t* indices, std::uint32_t count) override;
    void SetVertexConstants(std::uint32_t firstRegister, const float* values, std::uint32_t count) override;
    void SetPixelProgram(const CombinerProgram* program) override;
    void SetPixelConstant(std::uint32_t index, const float value[4]) override;
    void DrawVertices(PrimitiveType type, const void* data, std::uint32_t count, const VertexLayout& layout) override;

    void BeginVisibilityTest(std::uint32_t index) override;
    void EndVisibilityTest() override;
    bool GetVisibilityTestResult(std::uint32_t index, std::uint32_t& pixels) override;
    void SetCommandBuffer(std::uint32_t, std::uint32_t) override {}
    void KickOff() override;
    std::uint32_t InsertFence() override;
    bool IsFencePending(std::uint32_t fence) override;
    void BlockOnFence(std::uint32_t fence) override;
    void Present() override;
    bool IsEvenField() override { return m_evenField; }

    DeviceCounters Counters() const override { return m_counters; }
    void SetRasterSkipped(bool skipped) override { m_rasterSkipped = skipped; }
    std::uint32_t GetSyncedRefreshRate() const override { return m_context->GetSyncedRefreshRate(); }
    // Storage given to vertex and index buffers so far: each may cost the
    // driver an allocation. Streamed data takes storage only while its
    // buffers are first used or outgrown; kept data each time it is sent.
    std::uint64_t BufferStores() const
    {
        return m_keptStores + m_vertexStream.Stores() + m_indexStream.Stores();
    }

    bool ReadColour(SurfaceHandle surface, std::vector<std::uint32_t>& argb) override;
    bool ReadDepth(SurfaceHandle surface, std::vector<float>& depth) override;

    // Draws that read their own render target copy it first instead of
    // using a texture barrier (the path of drivers without barriers).
    void SetCopyReadTargets(bool copy) { m_copyReadTargets = copy; }
    bool HasTextureBarrier() const { return m_hasBarrier; }

private:
    // An indexed draw of the bound streams in an OpenGL primitive mode.
    void DrawStreams(unsigned mode, const std::uint16_t* indices, std::uint32_t count);
    std::vector<std::uint16_t> m_quadIndices;
    struct Storage {
        GLuint texture = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        PixelFormat format = PixelFormat::Unknown;
        std::uint32_t levels = 1;
        std::uint32_t references = 0;
        std::vector<std::uint8_t> locked; // the processor copy while locked
        bool lockedReadOnly = false;
        bool isLocked = false;
    };
    enum class Kind { Texture, Surface, BackBuffer, FrontBuffer };
    // A rectangle of a storage in texels (rows from the top).
    struct Rect {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t w = 0;
        std::int32_t h = 0;
        bool Overlaps(const Rect& o) const
        {
            return w > 0 && h > 0 && o.w > 0 && o.h > 0 && x < o.x + o.w && o.x < x + w && y < o.y + o.h &&
                   o.y < y + h;
        }
    };
    struct Handle {
        Handle() = default;
        Handle(Kind k, std::uint32_t s) : kind(k), storage(s) {}
        Kind kind = Kind::Surface;
        std::uint32_t storage = 0;
        // A region names the rectangle of its storage; the processor copy
        // of a locked region is its own.
        bool region = false;
        Rect rect;
        std::vector<std::uint8_t> locked;
        bool isLocked = false;
        bool lockedReadOnly = false;
    };
    struct Fbo {
        GLuint name = 0;
    };
    struct Program {
        GLuint name = 0;
        GLint constants = -1;
        GLint shift = -1;
        GLint viewport = -1;
        GLint pixelConstants = -1;
        GLint stages = -1;
        GLint alphaTest = -1;
        GLint fog = -1;
        GLint bump = -1;
        GLint fogColour = -1;
        GLint region = -1;
        GLint clamp = -1;
        std::uint32_t sampled = 0; // bit j: stage j is read
    };

    std::uint32_t NewStorage(std::uint32_t width, std::uint32_t height, PixelFormat format, const void* texels)
    {
        return NewStorage(width, height, format, &texels, 1);
    }
    // Levels as CreateMippedTexture takes them.
    std::uint32_t NewStorage(std::uint32_t width, std::uint32_t height, PixelFormat format,
                             const void* const* levelTexels, std::uint32_t levels);
    void AddReference(std::uint32_t storage);
    void DropReference(std::uint32_t storage);
    std::uint32_t NewHandle(Kind kind, std::uint32_t storage) { return NewHandle(kind, storage, false, Rect()); }
    // The rectangle is taken by value: making a handle may move the others.
    std::uint32_t NewHandle(Kind kind, std::uint32_t storage, bool region, Rect rect);
    // The storage a handle names now (buffers resolve to their current
    // storage); 0 for none.
    std::uint32_t Resolve(std::uint32_t handle) const;
    const Handle* FindHandle(std::uint32_t handle) const;
    // The rectangle of its storage a handle names: its region, else the whole.
    Rect RectOf(const Handle& handle, std::uint32_t storage) const;
    // What a draw or clear does to the bound target's storage: a barrier
    // first when it reads texels written, or writes texels read, since the
    // last barrier or change of target; then it joins those sets.
    bool NeedsBarrier(const Rect& write, std::span<const Rect> reads, bool selfRead) const;
    void NoteAccess(const Rect& write, std::span<const Rect> reads);
    void Barrier();
    // The software renderer's rule for a draw's sampled storages (see
    // NoteDrain): one its ring of pieces of work still names as a target,
    // or the draw's own target, makes it finish everything queued first.
    // Counts that when something was queued, then the draw joins the open
    // piece of work or starts one.
    void NoteDrain(std::uint32_t targetStorage, bool barrier);
    // The ring: a piece of work starts at the first draw or clear after a
    // change of target or a flush, in the lowest slot known finished; a
    // flush hands it over; a finish (a drain, a barrier, a fence waited for,
    // a read of a storage the ring names) marks what it covers finished.
    void OpenPiece();
    void ClosePiece() { m_openPiece = kNoPiece; }
    void FinishPieces(std::uint64_t upTo);
    bool Named(std::uint32_t storage) const;
    bool AnyQueued() const;
    GLuint FramebufferOf(std::uint32_t colour, std::uint32_t depth);
    // Binds the target, its viewport and depth range; draws keep to the
    // scissor rectangle when one is on, clears to the viewport.
    void BindTarget(bool forDraw = true);
    void ApplyState();
    // The draw state the current pixel program is built for.
    PixelProgramState CurrentPixelProgramState() const;
    bool UseProgram();
    void UploadUniforms(const Program& program);
    void BindStages(std::uint32_t targetStorage);
    // Target, program, state, stages and the vertex array of a draw; false
    // when the program cannot be made (nothing is drawn).
    bool PrepareDraw();

    std::unique_ptr<GlContext> m_context;
    PresentParameters m_parameters;
    std::vector<Storage> m_storages; // index 0 unused
    std::unordered_map<std::uint32_t, Handle> m_handles;
    std::uint32_t m_nextHandle = 1;
    std::uint32_t m_buffers[2] = {0, 0}; // storages: back, front
    std::uint32_t m_depthStorage = 0;
    SurfaceHandle m_backHandle = 0;
    SurfaceHandle m_frontHandle = 0;
    SurfaceHandle m_depthHandle = 0;
    std::map<std::pair<std::uint32_t, std::uint32_t>, GLuint> m_framebuffers;

    // The target: a handle kept by the device (a buffer role or a storage).
    Handle m_target{Kind::BackBuffer, 0};
    std::uint32_t m_targetDepth = 0; // storage or 0
    std::int32_t m_viewport[4] = {0, 0, 0, 0};
    float m_depthRange[2] = {0.0f, 1.0f};
    float m_offset[2] = {0.0f, 0.0f};

    std::uint32_t m_renderStates[static_cast<std::uint32_t>(RenderState::Count)] = {};
    std::uint32_t m_stageStates[kTextureStages][static_cast<std::uint32_t>(TextureStageState::Count)] = {};
    TextureHandle m_stageTextures[kTextureStages] = {};
    GLuint m_samplers[kTextureStages] = {};
    // What each sampler was last given: wrap s and t, magnification and
    // minification filters, the least level of detail and the bias (as
    // float bits).
    struct SamplerSent {
        GLint values[6] = {-1, -1, -1, -1, -1, -1};
    };
    SamplerSent m_samplerSent[kTextureStages];
    // Sends what changed of a stage's sampler.
    void SendSampler(std::uint32_t stage);

    std::uint32_t m_vertexProgram = 0xFFFFFFFFu;
    bool m_hasPixelProgram = false;
    CombinerProgram m_pixelProgram;
    std::uint64_t m_pixelKey = 0;
    float m_pixelConstants[kCombinerConstants][4] = {};
    float m_vertexConstants[kVertexConstantRegisters][4] = {};
    // By vertex program, pixel program key and the key of the draw state
    // the program was built for (PixelProgramState).
    std::map<std::tuple<std::uint32_t, std::uint64_t, std::uint32_t>, Program> m_programs;

    struct Stream {
        const std::uint8_t* data = nullptr;
        std::uint32_t count = 0;
        std::uint32_t stride = 0;
    };
    // Program memory: the programs loaded, by start slot.
    std::map<std::uint32_t, std::vector<std::uint32_t>> m_programMemory;
    VertexAttributeFormat m_format;
    Stream m_streams[kVertexStreams];
    std::vector<float> m_streamFloats;
    // Large draws keep their decoded vertices in a buffer of their own, with
    // a copy of the bytes they came from: a later draw of the same bytes in
    // the same layout (a static surface, drawn every frame and by every
    // view) sends nothing again. Keyed by the stream, stride, vertex count
    // and the inputs read; dropped when unused for a while.
    struct DecodedVertices {
        GLuint buffer = 0;
        std::vector<std::uint8_t> source;
        std::uint64_t last_used = 0;
    };
    struct DecodedKey {
        const std::uint8_t* data = nullptr;
        std::uint32_t stride = 0;
        std::uint32_t vertices = 0;
        std::uint64_t inputs = 0; // a hash of the inputs' registers, types and offsets
        bool operator<(const DecodedKey& o) const
        {
            return std::tie(data, stride, vertices, inputs) < std::tie(o.data, o.stride, o.vertices, o.inputs);
        }
    };
    std::map<DecodedKey, DecodedVertices> m_decoded;
    // Fewer vertices than this are decoded at every draw. Small enough that
    // a track cut into sections keeps its sections decoded; the byte compare
    // that checks a kept draw costs less than decoding it again.
    static constexpr std::uint32_t kDecodedMinimum = 64;
    static constexpr std::size_t kDecodedMaximum = 256;
    static constexpr std::uint64_t kDecodedIdleFrames = 60;
    void DropIdleDecoded();
    // Programs of our own instruction set, translated once: numbers from
    // kFirstCustomProgram, by their words.
    static constexpr std::uint32_t kFirstCustomProgram = 0x10000;
    std::map<std::vector<std::uint32_t>, std::uint32_t> m_customNumbers;
    std::vector<std::string> m_customBodies;
    // Index lists of a kept size keep their buffer too, with a copy of the
    // indices and the highest of them: a static surface drawn again (every
    // frame, by every view) sends no indices and skips their checking.
    // Keyed by the list's address and length; a list rewritten in place is
    // sent again. Dropped when unused for a while, like decoded vertices.
    struct KeptIndices {
        GLuint buffer = 0;
        std::vector<std::uint16_t> indices;
        std::uint32_t highest = 0;
        std::uint64_t last_used = 0;
    };
    std::map<std::pair<const std::uint16_t*, std::uint32_t>, KeptIndices> m_keptIndices;
    static constexpr std::uint32_t kKeptIndicesMinimum = 64;
    static constexpr std::size_t kKeptIndicesMaximum = 512;
    // The kept list a draw's indices match, or the one to fill (nullptr when
    // the list is too short to keep or none is free); matched says which.
    KeptIndices* FindKeptIndices(const std::uint16_t* indices, std::uint32_t count, bool& matched);

    GLuint m_vertexArray = 0;
    // What is sent a draw (vertices decoded or given, index lists not kept)
    // goes through one buffer of each kind a frame, the frames taking turns.
    GlStreamBuffer m_vertexStream{GL_ARRAY_BUFFER, std::size_t{256} << 10};
    GlStreamBuffer m_indexStream{GL_ELEMENT_ARRAY_BUFFER, std::size_t{64} << 10};
    std::uint64_t m_keptStores = 0;
    GLuint m_copyTexture = 0;
    // What a stage with no texture samples: one texel of transparent black,
    // as the console's placeholder (GL's texture 0 would read opaque black).
    GLuint m_emptyTexture = 0;
    std::uint32_t m_copySize[2] = {0, 0};
    PixelFormat m_copyFormat = PixelFormat::Unknown;
    std::vector<std::uint8_t> m_expanded;

    std::unordered_map<std::uint32_t, GLsync> m_fences;
    // Occlusion queries by visibility-test index, and the one running.
    std::unordered_map<std::uint32_t, GLuint> m_queries;
    // The frame (count of Presents) in which each index was last tested.
    std::unordered_map<std::uint32_t, std::uint64_t> m_queryFrames;
    std::uint64_t m_presents = 0;
    bool m_queryRunning = false;
    std::uint32_t m_nextFence = 1;
    bool m_evenField = true;
    bool m_hasBarrier = false;
    bool m_hasCopyImage = false;
    bool m_copyReadTargets = false;

    DeviceCounters m_counters;
    bool m_rasterSkipped = false;
    // The stages the current program reads.
    std::uint32_t m_sampledStages = 0;
    // The bound target's texels written and read since the last barrier or
    // change of target.
    std::vector<Rect> m_sceneWrites;
    std::vector<Rect> m_sceneReads;
    // The software renderer's ring of pieces of work as far as the device
    // can know it (see NoteDrain): each slot's target storages, the order it
    // was started in, and whether it may still be queued.
    struct Piece {
        std::uint32_t colour = 0;
        std::uint32_t depth = 0;
        std::uint64_t order = 0;
        bool queued = false;
    };
    static constexpr std::size_t kNoPiece = ~std::size_t{0};
    // The renderer waits for its first slot rather than keep more.
    static constexpr std::size_t kRingSlots = 64;
    std::vector<Piece> m_ring;
    std::size_t m_openPiece = kNoPiece;
    std::uint64_t m_piecesStarted = 0;
    // The bound framebuffer's storages: what the next piece of work names.
    std::uint32_t m_boundColour = 0;
    std::uint32_t m_boundDepth = 0;
    // The pieces each fence covers.
    std::unordered_map<std::uint32_t, std::uint64_t> m_fencePieces;
    // What OpenGL was last given, so that a draw repeating it sends nothing:
    // the draw framebuffer, its viewport and depth range, the program.
    GLuint m_boundFramebuffer = 0xFFFFFFFFu;
    std::int32_t m_boundViewport[4] = {-1, -1, -1, -1};
    std::int32_t m_boundScissor[4] = {-1, -1, -1, -1};
    bool m_scissorOn = false;
    std::int32_t m_scissor[4] = {0, 0, 0, 0};
    float m_boundDepthRange[2] = {-1.0f, -1.0f};
    GLuint m_boundProgram = 0xFFFFFFFFu;
};

} // namespace platform
