/*
 * Implements the graphics device without drawing: it keeps the state that callers set and
 * describes calls as lines of text while m_logging is on. Textures and surfaces live in one table,
 * m_objects, under handles from one counter, and a flag in each entry tells them apart. State is
 * updated and writes are counted whether or not logging is on, so the log can be switched off
 * without changing how the device answers. Visibility tests and fences are answered from simple
 * bookkeeping, as no renderer is behind them.
 */
#include "platform/graphics/RecordingDevice.h"

#include "platform/graphics/VertexProgramWords.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Text beyond 255 characters is cut off; vsnprintf still ends it with a null.
std::string Format(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

} // namespace

// Makes the back and front buffers, and a depth buffer only when the parameters ask for one. They
// are plain surfaces without texel storage, and drawing starts on the back buffer.
RecordingDevice::RecordingDevice(const PresentParameters& parameters) : m_parameters(parameters)
{
    const PixelFormat colour = parameters.back_buffer_format;
    m_back = NewObject({false, parameters.width, parameters.height, colour, {}});
    m_front = NewObject({false, parameters.width, parameters.height, colour, {}});
    if (parameters.auto_depth_stencil) {
        m_depth = NewObject({false, parameters.width, parameters.height, parameters.depth_stencil_format, {}});
    }
    m_target = m_back;
    m_targetDepth = m_depth;
}

// Handles count upwards and a released one is not handed out again, so a stale handle finds
// nothing instead of a newer object.
std::uint32_t RecordingDevice::NewObject(const Object& object)
{
    const std::uint32_t handle = m_next++;
    m_objects[handle] = object;
    return handle;
}

std::vector<std::string> RecordingDevice::CallsNamed(const std::string& name) const
{
    std::vector<std::string> lines;
    for (const std::string& line : m_calls) {
        // The name must be the line's whole first word. "CreateTexture" finds "CreateTexture 64x64
        // ..." but not "CreateTextureOver 3 -> 4", where an O follows in place of a space. The
        // size is compared first, so a line without arguments is not indexed past its end.
        if (line.compare(0, name.size(), name) == 0 && (line.size() == name.size() || line[name.size()] == ' ')) {
            lines.push_back(line);
        }
    }
    return lines;
}

TextureHandle RecordingDevice::CreateTexture(std::uint32_t width, std::uint32_t height, PixelFormat format,
                                             const void* texels)
{
    Object object{true, width, height, format, {}};
    // Rows are packed without padding: 64 x 32 pixels at 4 bytes take 8192 bytes. Without texels
    // from the caller the texture stays zeroed; with them, the caller must supply that many bytes.
    object.texels.assign(static_cast<std::size_t>(width) * height * BytesPerPixel(format), 0);
    if (texels != nullptr) {
        std::memcpy(object.texels.data(), texels, object.texels.size());
    }
    // A zero side or a format without a known size gives handle 0 and no object, yet the call is
    // still logged.
    const TextureHandle handle = width == 0 || height == 0 || BytesPerPixel(format) == 0 ? 0 : NewObject(object);
    if (m_logging) Log(Format("CreateTexture %ux%u format %u -> %u", width, height, static_cast<unsigned>(format), handle));
    return handle;
}

TextureHandle RecordingDevice::CreateMippedTexture(std::uint32_t width, std::uint32_t height, PixelFormat format,
                                                   std::uint32_t levels, const void* const* levelTexels)
{
    // Logging is held off during the inner CreateTexture, so that one call by the user leaves one
    // line in the log. The old setting is put back afterwards, not simply turned on.
    const bool logging = m_logging;
    m_logging = false;
    // Only the first level's texels are stored. The other pointers are not read, and the level
    // count is just noted on the object.
    const TextureHandle handle =
        levels == 0 || levelTexels == nullptr ? 0 : CreateTexture(width, height, format, levelTexels[0]);
    m_logging = logging;
    if (handle != 0) {
        m_objects[handle].levels = levels;
    }
    if (m_logging) {
        Log(Format("CreateMippedTexture %ux%u format %u levels %u -> %u", width, height, static_cast<unsigned>(format),
                   levels, handle));
    }
    return handle;
}

// The texture is a copy of the surface's entry under a new handle, so later changes to either do
// not reach the other. An unknown surface gives 0.
TextureHandle RecordingDevice::CreateTextureOver(SurfaceHandle surface)
{
    auto it = m_objects.find(surface);
    TextureHandle handle = 0;
    if (it != m_objects.end()) {
        Object over = it->second;
        over.texture = true;
        handle = NewObject(over);
    }
    if (m_logging) Log(Format("CreateTextureOver %u -> %u", surface, handle));
    return handle;
}

TextureHandle RecordingDevice::CreateTextureRegion(TextureHandle parent, std::uint32_t x, std::uint32_t y,
                                                   std::uint32_t width, std::uint32_t height)
{
    auto it = m_objects.find(parent);
    TextureHandle handle = 0;
    // The region must lie wholly inside an existing texture. The sums are made in 64 bits: x =
    // 0xFFFFFFFF with width 2 gives 4294967297 and is refused, where 32 bits would wrap to 1 and
    // pass.
    if (it != m_objects.end() && it->second.texture && width != 0 && height != 0 &&
        std::uint64_t{x} + width <= it->second.width && std::uint64_t{y} + height <= it->second.height) {
        Object region{true, width, height, it->second.format, {}};
        // The region gets zeroed texels of its own and shares none with its parent.
        region.texels.assign(static_cast<std::size_t>(width) * height * BytesPerPixel(region.format), 0);
        handle = NewObject(region);
    }
    if (m_logging) Log(Format("CreateTextureRegion %u %u,%u %ux%u -> %u", parent, x, y, width, height, handle));
    return handle;
}

void RecordingDevice::ReleaseTexture(TextureHandle texture)
{
    auto it = m_objects.find(texture);
    // A surface's handle is ignored here, though the call is logged. Stages that name the released
    // texture keep its number.
    if (it != m_objects.end() && it->second.texture) {
        m_objects.erase(it);
    }
    if (m_logging) Log(Format("ReleaseTexture %u", texture));
}

// Each successful call makes a new object, so asking twice for one texture gives two handles, each
// to be released by itself. They outlive the texture, since they hold no link to it.
SurfaceHandle RecordingDevice::GetTextureSurface(TextureHandle texture)
{
    auto it = m_objects.find(texture);
    SurfaceHandle handle = 0;
    if (it != m_objects.end() && it->second.texture) {
        // The surface names the texture's size and format, not its texels:
        // copying them would cost a whole texture on every call (render
        // targets are asked for theirs several times a frame).
        Object surface;
        surface.width = it->second.width;
        surface.height = it->second.height;
        surface.format = it->second.format;
        surface.levels = it->second.levels;
        handle = NewObject(surface);
    }
    if (m_logging) Log(Format("GetTextureSurface %u -> %u", texture, handle));
    return handle;
}

void RecordingDevice::ReleaseSurface(SurfaceHandle surface)
{
    auto it = m_objects.find(surface);
    // The device's own buffers stay for its whole life, even when a caller releases the handles;
    // textures are left to ReleaseTexture.
    if (it != m_objects.end() && !it->second.texture && surface != m_back && surface != m_front &&
        surface != m_depth) {
        m_objects.erase(it);
    }
    if (m_logging) Log(Format("ReleaseSurface %u", surface));
}

// Takes a texture's handle as well as a surface's. For an unknown handle the outputs are left as
// they were. The query is not logged.
bool RecordingDevice::DescribeSurface(SurfaceHandle surface, std::uint32_t& width, std::uint32_t& height,
                                      PixelFormat& format)
{
    auto it = m_objects.find(surface);
    if (it == m_objects.end()) {
        return false;
    }
    width = it->second.width;
    height = it->second.height;
    format = it->second.format;
    return true;
}

// Returns a pointer straight into the stored texels, so it must not be used after the texture is
// released. The flags are only logged. On failure the result is null and pitch is not set.
std::uint8_t* RecordingDevice::LockTexture(TextureHandle texture, std::uint32_t flags, std::uint32_t& pitch)
{
    if (m_logging) Log(Format("LockTexture %u 0x%x", texture, flags));
    auto it = m_objects.find(texture);
    if (it == m_objects.end() || !it->second.texture) {
        return nullptr;
    }
    pitch = it->second.width * BytesPerPixel(it->second.format);
    return it->second.texels.data();
}

void RecordingDevice::UnlockTexture(TextureHandle texture)
{
    ++m_counters.writes;
    if (m_logging) Log(Format("UnlockTexture %u", texture));
}

bool RecordingDevice::CopyTexels(TextureHandle source, TextureHandle destination)
{
    auto from = m_objects.find(source);
    auto to = m_objects.find(destination);
    // Both lookups are tested before either entry is read. Sizes and formats must agree, since
    // nothing is scaled or converted, and copying a texture onto itself is refused.
    const bool copied = from != m_objects.end() && to != m_objects.end() && source != destination &&
                        from->second.texture && to->second.texture && from->second.width == to->second.width &&
                        from->second.height == to->second.height && from->second.format == to->second.format;
    if (copied) {
        to->second.texels = from->second.texels;
        // A refused copy changes no texels and so is not counted.
        ++m_counters.writes;
    }
    if (m_logging) Log(Format("CopyTexels %u -> %u %s", source, destination, copied ? "copied" : "refused"));
    return copied;
}

// The handles are stored unchecked; Clear later puts the colour target's number in its log line.
void RecordingDevice::SetRenderTarget(SurfaceHandle colour, SurfaceHandle depth)
{
    if (m_logging) Log(Format("SetRenderTarget %u %u", colour, depth));
    m_target = colour;
    m_targetDepth = depth;
}

// No texels change: the clear is counted as a write and logged with the target it would have
// reached.
void RecordingDevice::Clear(std::uint32_t flags, std::uint32_t colour, float depth, std::uint32_t stencil)
{
    ++m_counters.writes;
    if (m_logging) Log(Format("Clear 0x%x 0x%08x %g %u target %u", flags, colour, static_cast<double>(depth), stencil, m_target));
}

void RecordingDevice::SetViewport(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height,
                                  float minZ, float maxZ)
{
    if (m_logging) Log(Format("SetViewport %d %d %u %u %g %g", x, y, width, height, static_cast<double>(minZ),
               static_cast<double>(maxZ)));
}

void RecordingDevice::SetScreenSpaceOffset(float x, float y)
{
    m_offset[0] = x;
    m_offset[1] = y;
    if (m_logging) Log(Format("SetScreenSpaceOffset %g %g", static_cast<double>(x), static_cast<double>(y)));
}

void RecordingDevice::SetFlickerFilter(std::uint32_t level)
{
    m_flicker = level;
    if (m_logging) Log(Format("SetFlickerFilter %u", level));
}

void RecordingDevice::SetShaderConstantMode(std::uint32_t mode)
{
    if (m_logging) Log(Format("SetShaderConstantMode 0x%x", mode));
}

void RecordingDevice::SetRenderState(RenderState state, std::uint32_t value)
{
    // A state outside the enumeration would index past the array, so it is logged but not stored.
    if (state < RenderState::Count) {
        m_renderStates[static_cast<std::uint32_t>(state)] = value;
    }
    if (m_logging) Log(Format("SetRenderState %u %u", static_cast<unsigned>(state), value));
}

void RecordingDevice::SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value)
{
    // Both indices are checked before storing; a call with either out of range still appears in
    // the log.
    if (stage < kTextureStages && state < TextureStageState::Count) {
        m_stageStates[stage][static_cast<std::uint32_t>(state)] = value;
    }
    if (m_logging) Log(Format("SetTextureStageState %u %u %u", stage, static_cast<unsigned>(state), value));
}

void RecordingDevice::SetTexture(std::uint32_t stage, TextureHandle texture)
{
    if (stage < kTextureStages) {
        m_stageTextures[stage] = texture;
    }
    if (m_logging) Log(Format("SetTexture %u %u", stage, texture));
}

void RecordingDevice::SetVertexProgram(std::uint32_t number)
{
    m_vertexProgram = number;
    if (m_logging) Log(Format("SetVertexProgram %u", number));
}

void RecordingDevice::LoadVertexProgram(std::uint32_t slot, const std::uint32_t* words, std::uint32_t instructions)
{
    if (words != nullptr) {
        // A program is one leading word and four words per instruction, so 3 instructions take 13
        // words. The words are copied, and the caller may free its own afterwards.
        m_programMemory[slot].assign(words, words + 1 + 4 * static_cast<std::size_t>(instructions));
    }
    if (m_logging) Log(Format("LoadVertexProgram %u %u", slot, instructions));
}

// Makes the program at a slot current and tries to recognise it as a built-in one. Only the exact
// slot given to LoadVertexProgram finds a program.
void RecordingDevice::SelectVertexProgram(std::uint32_t slot, const VertexAttributeFormat* format)
{
    m_programSlot = slot;
    // This value stays when the slot is empty or its words are not recognised, so a number from an
    // earlier selection cannot linger.
    m_vertexProgram = 0xFFFFFFFFu;
    auto it = m_programMemory.find(slot);
    std::uint32_t number = 0;
    if (it != m_programMemory.end() &&
        BuiltInVertexProgramNumber(it->second.data(), static_cast<std::uint32_t>(it->second.size()), number)) {
        m_vertexProgram = number;
    }
    // A null format keeps the attributes of the previous selection, which the log shows as "same".
    if (format != nullptr) {
        m_format = *format;
    }
    if (m_logging) Log(Format("SelectVertexProgram %u %s", slot, format != nullptr ? "format" : "same"));
}

void RecordingDevice::SetStreamSource(std::uint32_t stream, const void* data, std::uint32_t count,
                                      std::uint32_t stride)
{
    if (stream < kVertexStreams) {
        // Only the pointer is kept, not the data: the memory remains the caller's, and null
        // unbinds the stream.
        m_streams[stream] = data;
    }
    if (data != nullptr) {
        if (m_logging) Log(Format("SetStreamSource %u %u %u", stream, count, stride));
    } else {
        if (m_logging) Log(Format("SetStreamSource %u none", stream));
    }
}

// The indices are not read, so only the primitive type and the count reach the log. Of the
// counters only writes goes up.
void RecordingDevice::DrawIndexedStreams(PrimitiveType type, const std::uint16_t*, std::uint32_t count)
{
    ++m_counters.writes;
    if (m_logging) Log(Format("DrawIndexedStreams %u %u", static_cast<unsigned>(type), count));
}

void RecordingDevice::RunPushBuffer(const std::uint16_t*, std::uint32_t count)
{
    ++m_counters.writes;
    if (m_logging) Log(Format("RunPushBuffer %u", count));
}

void RecordingDevice::SetVertexConstants(std::uint32_t firstRegister, const float* values, std::uint32_t count)
{
    // Registers past the last are dropped: four constants from register 190 store only 190 and
    // 191, while the log line still says 4. Each register takes four floats from values.
    for (std::uint32_t i = 0; i < count && firstRegister + i < kVertexConstantRegisters; ++i) {
        std::memcpy(m_vertexConstants[firstRegister + i], values + 4 * i, sizeof(float) * 4);
    }
    if (m_logging) Log(Format("SetVertexConstants %u %u", firstRegister, count));
}

// The program is not kept; the log tells only its stage count, or "none" for null.
void RecordingDevice::SetPixelProgram(const CombinerProgram* program)
{
    if (m_logging) Log(program != nullptr ? Format("SetPixelProgram %u stages", program->stage_count) : "SetPixelProgram none");
}

void RecordingDevice::SetPixelConstant(std::uint32_t index, const float value[4])
{
    if (m_logging) Log(Format("SetPixelConstant %u %g %g %g %g", index, static_cast<double>(value[0]),
               static_cast<double>(value[1]), static_cast<double>(value[2]), static_cast<double>(value[3])));
}

void RecordingDevice::DrawVertices(PrimitiveType type, const void* data, std::uint32_t count,
                                   const VertexLayout& layout)
{
    ++m_counters.writes;
    if (data != nullptr && m_logging) {
        const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
        // The raw vertices of successive draws are joined in one array, and only while logging is
        // on. The layout's stride alone gives the length, so data must hold count times stride
        // bytes.
        m_drawnVertices.insert(m_drawnVertices.end(), bytes, bytes + static_cast<std::size_t>(count) * layout.stride);
    }
    if (m_logging) Log(Format("DrawVertices %u %u stride %u", static_cast<unsigned>(type), count, layout.stride));
}

void RecordingDevice::BeginVisibilityTest(std::uint32_t index)
{
    // Noted so that GetVisibilityTestResult can tell a test that was begun from one that never
    // was.
    m_visibilityTests[index] = true;
    if (m_logging) Log(Format("BeginVisibilityTest %u", index));
}

void RecordingDevice::EndVisibilityTest()
{
    if (m_logging) Log("EndVisibilityTest");
}

bool RecordingDevice::GetVisibilityTestResult(std::uint32_t index, std::uint32_t& pixels)
{
    // An answer set for this index comes before the default one. Its pixel count is written even
    // when it is marked not ready, so callers must go by the return value.
    const auto answer = m_visibilityAnswers.find(index);
    if (answer != m_visibilityAnswers.end()) {
        pixels = answer->second.pixels;
        return answer->second.ready;
    }
    if (m_visibilityTests.count(index) == 0) {
        return false;
    }
    // A test that was begun, and has no answer of its own, is ready at once with a fixed count
    // that is not zero, so what was tested counts as visible.
    pixels = 64;
    return true;
}

void RecordingDevice::SetCommandBuffer(std::uint32_t size, std::uint32_t kickOffSize)
{
    if (m_logging) Log(Format("SetCommandBuffer 0x%x 0x%x", size, kickOffSize));
}

void RecordingDevice::KickOff()
{
    if (m_logging) Log("KickOff");
}

std::uint32_t RecordingDevice::InsertFence()
{
    const std::uint32_t fence = m_nextFence++;
    if (m_logging) Log(Format("InsertFence %u", fence));
    return fence;
}

bool RecordingDevice::IsFencePending(std::uint32_t fence)
{
    // Fence numbers rise, so one mark is enough: once m_passedFence is 5, fences up to 5 are
    // passed and 6 is pending. Only BlockOnFence moves the mark here; asking again does not.
    return fence > m_passedFence;
}

void RecordingDevice::BlockOnFence(std::uint32_t fence)
{
    // The mark only moves forward: blocking on 3 after 5 leaves it at 5, so a passed fence does
    // not become pending again.
    if (fence > m_passedFence) {
        m_passedFence = fence;
    }
    if (m_logging) Log(Format("BlockOnFence %u", fence));
}

void RecordingDevice::Present()
{
    ++m_counters.writes;
    // Each present moves on to the other field. The front and back handles keep their places and
    // are not exchanged.
    m_evenField = !m_evenField;
    if (m_logging) Log("Present");
}

} // namespace platform
