#pragma once

#include "platform/graphics/GraphicsDevice.h"

#include <map>
#include <string>
#include <vector>

namespace platform {

// A device that draws nothing: it logs every call as a line of text and
// keeps the state the calls set, for tests of logic that needs no pixels.
// Readback fails (there are no pixels).
class RecordingDevice final : public GraphicsDevice {
public:
    explicit RecordingDevice(const PresentParameters& parameters);

    SurfaceHandle GetBackBuffer() override { return m_back; }
    SurfaceHandle GetFrontBuffer() override { return m_front; }
    SurfaceHandle GetDepthBuffer() override { return m_depth; }
    TextureHandle CreateTexture(std::uint32_t width, std::uint32_t height, PixelFormat format,
                                const void* texels) override;
    // Keeps level 0's texels and the number of levels.
    TextureHandle CreateMippedTexture(std::uint32_t width, std::uint32_t height, PixelFormat format,
                                      std::uint32_t levels, const void* const* levelTexels) override;
    TextureHandle CreateTextureOver(SurfaceHandle surface) override;
    // A texture of the rectangle's size (its texels are its own: nothing is
    // drawn here).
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
    SurfaceHandle GetRenderTarget() override { return m_target; }
    SurfaceHandle GetDepthStencilSurface() override { return m_targetDepth; }
    void Clear(std::uint32_t flags, std::uint32_t colour, float depth, std::uint32_t stencil) override;
    void SetViewport(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height, float minZ,
                     float maxZ) override;
    void SetScreenSpaceOffset(float x, float y) override;
    void SetFlickerFilter(std::uint32_t level) override;
    void SetShaderConstantMode(std::uint32_t mode) override;
    void SetRenderState(RenderState state, std::uint32_t value) override;
    void SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value) override;
    void SetTexture(std::uint32_t stage, TextureHandle texture) override;
    void SetVertexProgram(std::uint32_t number) override;
    void LoadVertexProgram(std::uint32_t slot, const std::uint32_t* words, std::uint32_t instructions) override;
    void SelectVertexProgram(std::uint32_t slot, const VertexAttributeFormat* format) override;
    void SetStreamSource(std::uint32_t stream, const void* data, std::uint32_t count, std::uint32_t stride) override;
    bool CopiesStreamsAtDraw() const override { return m_copiesStreams; }
    void RunPushBuffer(const std::uint16_t* indices, std::uint32_t count) override;
    void DrawIndexedStreams(PrimitiveType type, const std::uint16_t* indices, std::uint32_t count) override;
    void SetVertexConstants(std::uint32_t firstRegister, const float* values, std::uint32_t count) override;
    void SetPixelProgram(const CombinerProgram* program) override;
    void SetPixelConstant(std::uint32_t index, const float value[4]) override;
    void DrawVertices(PrimitiveType type, const void* data, std::uint32_t count, const VertexLayout& layout) override;
    void BeginVisibilityTest(std::uint32_t index) override;
    void EndVisibilityTest() override;
    bool GetVisibilityTestResult(std::uint32_t index, std::uint32_t& pixels) override;
    void SetCommandBuffer(std::uint32_t size, std::uint32_t kickOffSize) override;
    void KickOff() override;
    std::uint32_t InsertFence() override;
    bool IsFencePending(std::uint32_t fence) override;
    void BlockOnFence(std::uint32_t fence) override;
    void Present() override;
    bool IsEvenField() override { return m_evenField; }
    bool ReadColour(SurfaceHandle, std::vector<std::uint32_t>&) override { return false; }
    bool ReadDepth(SurfaceHandle, std::vector<float>&) override { return false; }

    // The calls made so far, one line each ("Clear 0x6 0x00000000 1 0").
    const std::vector<std::string>& GetCalls() const { return m_calls; }
    void ClearCalls()
    {
        m_calls.clear();
        m_drawnVertices.clear();
    }
    // The vertex bytes of every inline draw (DrawVertices) since the calls
    // were last cleared, back to back.
    const std::vector<std::uint8_t>& GetDrawnVertices() const { return m_drawnVertices; }
    // The lines that start with the call's name.
    std::vector<std::string> CallsNamed(const std::string& name) const;

    const PresentParameters& GetParameters() const { return m_parameters; }
    const float* GetVertexConstant(std::uint32_t reg) const { return m_vertexConstants[reg % kVertexConstantRegisters]; }
    std::uint32_t GetRenderState(RenderState state) const { return m_renderStates[static_cast<std::uint32_t>(state)]; }
    std::uint32_t GetTextureStageState(std::uint32_t stage, TextureStageState state) const
    {
        return m_stageStates[stage % kTextureStages][static_cast<std::uint32_t>(state)];
    }
    TextureHandle GetTexture(std::uint32_t stage) const { return m_stageTextures[stage % kTextureStages]; }
    // The built-in program selected last (by number, or found at the slot
    // selected in program memory); 0xFFFFFFFF for none or another program.
    std::uint32_t GetVertexProgram() const { return m_vertexProgram; }
    // The slot selected last in program memory, and the format selected last.
    std::uint32_t GetVertexProgramSlot() const { return m_programSlot; }
    const VertexAttributeFormat& GetVertexFormat() const { return m_format; }
    const void* GetStream(std::uint32_t stream) const { return m_streams[stream % kVertexStreams]; }
    const float* GetScreenSpaceOffset() const { return m_offset; }
    std::uint32_t GetFlickerFilter() const { return m_flicker; }
    // Textures and surfaces not yet released.
    std::uint32_t GetLiveObjects() const { return static_cast<std::uint32_t>(m_objects.size()); }
    // The levels of a texture made here (0 for an unknown handle).
    std::uint32_t GetTextureLevels(TextureHandle texture) const
    {
        auto it = m_objects.find(texture);
        return it == m_objects.end() ? 0 : it->second.levels;
    }
    // What a visibility test under the index answers from now on; without
    // this a test that was made answers ready with 64 pixels (the count of
    // nothing hidden in an 8 x 8 square).
    void SetVisibilityResult(std::uint32_t index, bool ready, std::uint32_t pixels)
    {
        m_visibilityAnswers[index] = {ready, pixels};
    }
    // Forces the field that IsEvenField reports.
    void SetEvenField(bool even) { m_evenField = even; }
    // Off, no call is written down (nor any vertex bytes kept): the state
    // is still tracked, for a measure of the callers' own work.
    void SetLogging(bool logging) { m_logging = logging; }
    // Answers CopiesStreamsAtDraw as the OpenGL device does (by default it
    // keeps the console's streams read at draw time).
    void SetCopiesStreamsAtDraw(bool copies) { m_copiesStreams = copies; }
    // Of the counters, only the writes are kept.
    DeviceCounters Counters() const override { return m_counters; }

private:
    struct Object {
        bool texture = false;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        PixelFormat format = PixelFormat::Unknown;
        std::vector<std::uint8_t> texels;
        std::uint32_t levels = 1;
    };
    void Log(const std::string& line) { m_calls.push_back(line); }
    std::uint32_t NewObject(const Object& object);

    PresentParameters m_parameters;
    std::vector<std::string> m_calls;
    std::vector<std::uint8_t> m_drawnVertices;
    std::map<std::uint32_t, Object> m_objects;
    std::uint32_t m_next = 1;
    SurfaceHandle m_back = 0;
    SurfaceHandle m_front = 0;
    SurfaceHandle m_depth = 0;
    SurfaceHandle m_target = 0;
    SurfaceHandle m_targetDepth = 0;
    DeviceCounters m_counters;
    float m_vertexConstants[kVertexConstantRegisters][4] = {};
    std::uint32_t m_renderStates[static_cast<std::uint32_t>(RenderState::Count)] = {};
    std::uint32_t m_stageStates[kTextureStages][static_cast<std::uint32_t>(TextureStageState::Count)] = {};
    TextureHandle m_stageTextures[kTextureStages] = {};
    std::uint32_t m_vertexProgram = 0xFFFFFFFFu;
    std::uint32_t m_programSlot = 0xFFFFFFFFu;
    std::map<std::uint32_t, std::vector<std::uint32_t>> m_programMemory;
    VertexAttributeFormat m_format;
    const void* m_streams[kVertexStreams] = {};
    float m_offset[2] = {0.0f, 0.0f};
    std::uint32_t m_flicker = 0;
    std::uint32_t m_nextFence = 1;
    std::uint32_t m_passedFence = 0;
    bool m_copiesStreams = false;
    bool m_logging = true;
    bool m_evenField = true;
    struct VisibilityAnswer {
        bool ready = false;
        std::uint32_t pixels = 0;
    };
    std::map<std::uint32_t, VisibilityAnswer> m_visibilityAnswers;
    std::map<std::uint32_t, bool> m_visibilityTests;
};

} // namespace platform
