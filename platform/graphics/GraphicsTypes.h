#pragma once

#include <cstdint>

namespace platform {

// Pixel formats of surfaces and textures, with the console's format codes.
// Each backend maps them onto its own: 32-bit colour, one 8-bit channel
// read as luminance, 16-bit colour, depth with stencil.
enum class PixelFormat : std::uint32_t {
    Unknown = 0,
    R5G6B5 = 5,          // swizzled 16-bit colour
    A8R8G8B8 = 6,        // swizzled 32-bit colour
    LinearA8R8G8B8 = 18, // linear 32-bit colour
    LinearL8 = 19,       // linear 8-bit luminance
    V8U8 = 40,           // two signed bytes a texel (du, dv): bump maps
    D24S8 = 42,          // 24-bit depth, 8-bit stencil
    D16 = 44,            // 16-bit depth
};

std::uint32_t BytesPerPixel(PixelFormat format);
bool IsDepthFormat(PixelFormat format);

// The widths of a format's channels.
struct FormatBits {
    std::uint32_t spare = 0; // the ignored X channel
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;
    std::uint32_t depth = 0;
};
FormatBits DescribeFormat(PixelFormat format);

// What a device has done since it was made, for measuring a frame's cost
// apart from the machine's load: the draws and the vertices they sent, the
// changes of render target between draws (a tiled renderer starts a new
// scene at each), the vertex bytes sent, program switches, the points that hand the work so far
// to the renderer (flushes), the waits for it, and the texel bytes sent.
struct DeviceCounters {
    std::uint64_t draws = 0;
    std::uint64_t vertices = 0;
    std::uint64_t vertex_bytes = 0; // decoded and sent to the renderer
    std::uint64_t target_changes = 0;
    // Pieces of work the renderer finishes before it starts the next: a
    // change of target, or a barrier between draws into one target that read
    // what an earlier draw there wrote (each costs a software renderer a
    // fixed hand-over between its threads, whatever its size).
    std::uint64_t scenes = 0;
    std::uint64_t program_changes = 0;
    std::uint64_t flushes = 0;
    std::uint64_t waits = 0;
    // Draws that make the caller wait, before they start, for the renderer
    // to finish everything queued: on the software renderer, a draw that
    // samples the storage it draws into, or one that a piece of work in the
    // renderer's ring still names as its target while anything is queued
    // (a finished piece keeps naming it until a new piece takes its slot),
    // as far as the device can tell. Each costs a round trip through the
    // renderer's threads whatever the work: the count shows how a chain of
    // passes is ordered, independent of the machine's load.
    std::uint64_t drains = 0;
    std::uint64_t texel_bytes = 0;
    std::uint64_t index_bytes = 0; // indices sent to the renderer
    // Calls that may change texels of a storage or which storage a buffer
    // names: draws, clears, writable unlocks, copies and presents (equal
    // counts mean nothing was drawn between).
    std::uint64_t writes = 0;
};

// A display mode as the platform lists it.
struct DisplayModeDesc {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t refresh_rate = 0;
    PixelFormat format = PixelFormat::Unknown;
    bool widescreen = false;
    bool progressive = false;
    bool field_rendered = false;
    // The host's own picture (a PC window or a headless frame of the size
    // asked for): its pixels are square, not a television's.
    bool square_pixels = false;
};

// What the device is created with (the console's presentation parameters).
struct PresentParameters {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelFormat back_buffer_format = PixelFormat::LinearA8R8G8B8;
    std::uint32_t back_buffer_count = 1;
    std::uint32_t swap_effect = 0;
    bool auto_depth_stencil = false;
    PixelFormat depth_stencil_format = PixelFormat::D24S8;
    std::uint32_t refresh_rate = 0;
    std::uint32_t presentation_interval = 0;
    std::uint32_t flags = 0;
};

// Presentation flags.
constexpr std::uint32_t kPresentWidescreen = 0x10;
constexpr std::uint32_t kPresentInterlaced = 0x20;
constexpr std::uint32_t kPresentProgressive = 0x40;
constexpr std::uint32_t kPresentFieldRendered = 0x80;
constexpr std::uint32_t kPresentPixelAspect10x11 = 0x100;

// Handles of the device's objects; 0 is none.
using TextureHandle = std::uint32_t;
using SurfaceHandle = std::uint32_t;

// Clear flags.
constexpr std::uint32_t kClearColour = 1;
constexpr std::uint32_t kClearDepth = 2;
constexpr std::uint32_t kClearStencil = 4;

// Lock flags.
constexpr std::uint32_t kLockReadOnly = 0x10;

enum class PrimitiveType : std::uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 5,
    TriangleStrip = 6,
    TriangleFan = 7,
    QuadList = 8,
    QuadStrip = 9,
};

// Render states that the engine sets (through its state cache).
enum class RenderState : std::uint32_t {
    BlendEnable,
    SourceBlend,
    DestinationBlend,
    BlendOperation,
    AlphaTestEnable,
    AlphaFunction,
    AlphaReference,
    FogEnable,
    DepthEnable,
    DepthFunction,
    DepthWriteEnable,
    StencilEnable,
    CullMode,
    ColourWriteMask,
    // Depth offset of solid polygons: on or off, then the slope scale and
    // the constant bias as the bits of 32-bit floats.
    DepthOffsetEnable,
    DepthOffsetSlope,
    DepthOffsetBias,
    // Linear fog by the view depth: colour (ARGB), then start and end as the
    // bits of 32-bit floats.
    FogColour,
    FogStart,
    FogEnd,
    // The stencil test: comparison, reference, the mask read and the mask
    // written, and what a pixel that passes both tests does to the stencil.
    StencilFunction,
    StencilReference,
    StencilMask,
    StencilWriteMask,
    StencilPassOperation,
    Count,
};

enum class TextureStageState : std::uint32_t {
    AddressU,
    AddressV,
    MinFilter,
    MagFilter,
    MipFilter,
    // The most detailed level a mip filter may read (0: all of them).
    MaxMipLevel,
    TexCoordIndex,
    // 1: the stage's coordinates are divided by their fourth component
    // before the lookup (projected), 0 not.
    Projected,
    // The stage's bump matrix, as the bits of 32-bit floats: its coordinates
    // move by (m00 du + m10 dv, m01 du + m11 dv) of the previous stage's
    // signed sample. All zero (the default) leaves them.
    BumpMatrix00,
    BumpMatrix01,
    BumpMatrix10,
    BumpMatrix11,
    // 1: the caller keeps the stage's coordinates within the centres of its
    // region's edge texels (by the geometry it draws), so the device need
    // not clamp them there; 0 (the default): the device clamps. Nothing
    // for a texture of its own.
    InsideRegion,
    // Added to the level of detail a mip filter chooses, as the bits of a
    // 32-bit float (negative: sharper, more detailed levels).
    MipLodBias,
    Count,
};

constexpr std::uint32_t kTextureStages = 4;

// Values of the states above.
enum BlendFactor : std::uint32_t {
    BlendZero = 0,
    BlendOne = 1,
    BlendSourceColour = 2,
    BlendInvSourceColour = 3,
    BlendSourceAlpha = 4,
    BlendInvSourceAlpha = 5,
    BlendDestinationAlpha = 6,
    BlendInvDestinationAlpha = 7,
    BlendDestinationColour = 8,
    BlendInvDestinationColour = 9,
};

enum BlendOperation : std::uint32_t {
    BlendAdd = 0,
    BlendSubtract = 1,
    BlendReverseSubtract = 2,
    BlendMin = 3,
    BlendMax = 4,
};

enum CompareFunction : std::uint32_t {
    CompareNever = 1,
    CompareLess = 2,
    CompareEqual = 3,
    CompareLessEqual = 4,
    CompareGreater = 5,
    CompareNotEqual = 6,
    CompareGreaterEqual = 7,
    CompareAlways = 8,
};

enum StencilOperation : std::uint32_t {
    StencilKeep = 1,
    StencilZero = 2,
    StencilReplace = 3,
};

// Which faces are culled, by their winding on the screen (y downwards).
enum CullMode : std::uint32_t {
    CullNone = 0,
    CullClockwise = 1,
    CullCounterClockwise = 2,
};

enum TextureAddress : std::uint32_t {
    AddressWrap = 1,
    AddressMirror = 2,
    AddressClamp = 3,
    // Outside 0..1 the texture reads as transparent black.
    AddressBorder = 4,
};

enum TextureFilter : std::uint32_t {
    FilterNone = 0,
    FilterPoint = 1,
    FilterLinear = 2,
};

constexpr std::uint32_t kColourWriteAll = 0xF; // red 1, green 2, blue 4, alpha 8

// Vertex inputs of inline draws: each element feeds one input register of
// the vertex program (v0 position, v2 colour, v4 first texture coordinates).
enum class VertexElementType : std::uint8_t {
    Float1,
    Float2,
    Float3,
    Float4,
    Colour, // a 32-bit ARGB word, read as four unsigned normalised bytes
};

struct VertexElement {
    std::uint8_t input = 0;
    VertexElementType type = VertexElementType::Float3;
    std::uint16_t offset = 0;
};

struct VertexLayout {
    static constexpr std::uint32_t kMaxElements = 8;
    VertexElement elements[kMaxElements];
    std::uint32_t count = 0;
    std::uint32_t stride = 0;
};

// Registers of the vertex-program constants, in the device's numbering from 0
// (the console counts them from -96).
constexpr std::uint32_t kVertexConstantRegisters = 192;
constexpr std::int32_t kVertexConstantBias = 96;


// The vertex input layout of the console's vertex programs: one attribute
// per input register v0-v15, each read from a stream at a byte offset in a
// format. The format numbers are ours; None leaves the register unused (the
// program then reads (0, 0, 0, 1)).
enum VertexAttributeType : std::uint32_t {
    AttributeNone = 0,
    AttributeFloat1 = 1,
    AttributeFloat2 = 2,
    AttributeFloat3 = 3,
    AttributeFloat4 = 4,
    AttributeColour = 5,      // a 32-bit ARGB word: four unsigned normalised bytes, read as (r, g, b, a)
    AttributeShort2 = 6,      // two signed 16-bit integers, read as they are
    AttributeNormPacked3 = 7, // one 32-bit word: x 11 bits, y 11 bits, z 10 bits, each signed and normalised
    AttributePByte2 = 8,      // two unsigned normalised bytes
    AttributePByte4 = 9,      // four unsigned normalised bytes
};

// Bytes of one attribute of the type; 0 for None or an unknown type.
std::uint32_t AttributeSize(std::uint32_t type);

struct VertexAttribute {
    std::uint32_t stream = 0;
    std::uint32_t offset = 0;
    std::uint32_t type = AttributeNone;
};

constexpr std::uint32_t kVertexInputs = 16;
constexpr std::uint32_t kVertexStreams = 16;

struct VertexAttributeFormat {
    VertexAttribute inputs[kVertexInputs];
};

// Reads one attribute of the type from bytes as four floats (unused
// components (0, 0, 0, 1)). Nothing is read for None.
void DecodeAttribute(std::uint32_t type, const std::uint8_t* bytes, float out[4]);

// Vertex-program memory: instruction slots shared by every resident program.
constexpr std::uint32_t kVertexProgramSlots = 136;
// The first 16-bit word of a compiled vertex program; the second holds its
// instruction count, and four 32-bit words follow per instruction.
constexpr std::uint32_t kVertexProgramType = 0x2078;

} // namespace platform
