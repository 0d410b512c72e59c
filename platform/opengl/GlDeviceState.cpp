// Render and stage states, programs and their uniforms, and the textures a
// draw binds.
#include "platform/opengl/GlDevice.h"

#include "platform/opengl/GlDeviceInternal.h"
#include "platform/graphics/GlShaderSource.h"
#include "platform/graphics/VertexProgramWords.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Callers of linear textures give coordinates in texels, not in the range 0 to 1; UploadUniforms
// asks this to choose the scale that brings them back to that range.
bool IsLinear(PixelFormat format)
{
    return format == PixelFormat::LinearA8R8G8B8 || format == PixelFormat::LinearL8;
}

// The stored state is a plain number that nothing has checked, so a factor outside the list falls
// back to GL_ONE rather than reaching OpenGL as an invalid enum. The same holds for the other
// conversions below, each with its own default.
GLenum BlendFactorOf(std::uint32_t factor)
{
    switch (factor) {
    case BlendZero: return GL_ZERO;
    case BlendOne: return GL_ONE;
    case BlendSourceColour: return GL_SRC_COLOR;
    case BlendInvSourceColour: return GL_ONE_MINUS_SRC_COLOR;
    case BlendSourceAlpha: return GL_SRC_ALPHA;
    case BlendInvSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendDestinationAlpha: return GL_DST_ALPHA;
    case BlendInvDestinationAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendDestinationColour: return GL_DST_COLOR;
    case BlendInvDestinationColour: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

GLenum BlendEquationOf(std::uint32_t operation)
{
    switch (operation) {
    case BlendSubtract: return GL_FUNC_SUBTRACT;
    case BlendReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendMin: return GL_MIN;
    case BlendMax: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum CompareOf(std::uint32_t function)
{
    switch (function) {
    case CompareNever: return GL_NEVER;
    case CompareLess: return GL_LESS;
    case CompareEqual: return GL_EQUAL;
    case CompareLessEqual: return GL_LEQUAL;
    case CompareGreater: return GL_GREATER;
    case CompareNotEqual: return GL_NOTEQUAL;
    case CompareGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Operations other than zero and replace leave the stencil value as it is.
GLenum StencilOperationOf(std::uint32_t operation)
{
    switch (operation) {
    case StencilZero: return GL_ZERO;
    case StencilReplace: return GL_REPLACE;
    default: return GL_KEEP;
    }
}

// States are stored as 32-bit words, and some hold the bit pattern of a float. Copying the bytes
// keeps the pattern: 0x3F800000 comes out as 1.0, where a cast would give 1065353216.0.
float FloatOfBits(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

GLint AddressOf(std::uint32_t address)
{
    switch (address) {
    case AddressMirror: return GL_MIRRORED_REPEAT;
    case AddressClamp: return GL_CLAMP_TO_EDGE;
    // The samplers keep OpenGL's border colour, transparent black.
    case AddressBorder: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// Returns 0 when compilation fails, having deleted the shader, so the caller owns a shader only
// when the result is not 0.
GLuint Compile(GLenum kind, const std::string& source)
{
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

// Only the stored word changes here. OpenGL hears of it when PrepareDraw runs, so states may be
// set in whatever order before a draw, and the last value set wins. An out-of-range state is
// ignored, as the array has no entry for it.
void GlDevice::SetRenderState(RenderState state, std::uint32_t value)
{
    if (state < RenderState::Count) {
        m_renderStates[static_cast<std::uint32_t>(state)] = value;
    }
}

void GlDevice::SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value)
{
    if (stage < kTextureStages && state < TextureStageState::Count) {
        m_stageStates[stage][static_cast<std::uint32_t>(state)] = value;
    }
}

// The stage keeps the handle, not the storage behind it; Resolve finds the storage at each draw. A
// handle that is unknown or not a texture empties the stage.
void GlDevice::SetTexture(std::uint32_t stage, TextureHandle texture)
{
    if (stage < kTextureStages) {
        const Handle* h = FindHandle(texture);
        m_stageTextures[stage] = h != nullptr && h->kind == Kind::Texture ? texture : 0;
    }
}

void GlDevice::SetVertexProgram(std::uint32_t number)
{
    m_vertexProgram = number;
}

// Keeps a copy of the program: one leading word, then four words for each instruction. The range
// check subtracts from kVertexProgramSlots instead of adding to slot, so a huge instruction count
// cannot wrap round and pass.
void GlDevice::LoadVertexProgram(std::uint32_t slot, const std::uint32_t* words, std::uint32_t instructions)
{
    if (words == nullptr || slot >= kVertexProgramSlots || instructions > kVertexProgramSlots - slot) {
        return;
    }
    // The program overwrites whatever lay in its slots.
    for (auto it = m_programMemory.begin(); it != m_programMemory.end();) {
        // The upper half of a stored program's first word is its length in instructions, and two
        // ranges overlap when each starts before the other ends. Loading 5 instructions at slot 10
        // covers 10 to 14; a program at slot 8 of length 4 covers 8 to 11, so 8 < 15 and 10 < 12
        // hold and it is erased.
        const std::uint32_t length = it->second.empty() ? 0 : it->second[0] >> 16;
        if (it->first < slot + instructions && slot < it->first + length) {
            it = m_programMemory.erase(it);
        } else {
            ++it;
        }
    }
    m_programMemory[slot].assign(words, words + 1 + 4 * static_cast<std::size_t>(instructions));
}

// Turns the words in a slot into a program number: a built-in one if they are recognised, else a
// custom one from translating them. A null format keeps the vertex format already set.
void GlDevice::SelectVertexProgram(std::uint32_t slot, const VertexAttributeFormat* format)
{
    if (format != nullptr) {
        m_format = *format;
    }
    // Set first, so that an empty slot or a failed translation does not leave the previous program
    // selected. UseProgram finds no custom body for this number.
    m_vertexProgram = 0xFFFFFFFFu;
    auto it = m_programMemory.find(slot);
    if (it != m_programMemory.end()) {
        std::uint32_t number = 0;
        if (BuiltInVertexProgramNumber(it->second.data(), static_cast<std::uint32_t>(it->second.size()), number)) {
            m_vertexProgram = number;
        } else {
            // Custom programs are found by their words, not their slot, so the same program loaded
            // again or elsewhere keeps its number and the OpenGL programs already linked for it.
            auto found = m_customNumbers.find(it->second);
            if (found != m_customNumbers.end()) {
                m_vertexProgram = found->second;
            } else {
                std::string body;
                std::string error;
                if (TranslateVertexProgram(it->second.data(), static_cast<std::uint32_t>(it->second.size()), body,
                                           error)) {
                    // The number must be taken before the body is added: it is the body's index
                    // plus kFirstCustomProgram, and UseProgram subtracts that again. Bodies may
                    // therefore be appended but not removed or reordered.
                    const std::uint32_t custom = kFirstCustomProgram + static_cast<std::uint32_t>(m_customBodies.size());
                    m_customBodies.push_back(body);
                    m_customNumbers.emplace(it->second, custom);
                    m_vertexProgram = custom;
                }
            }
        }
    }
}

// Each register takes four floats. Registers past the last are dropped: with two left before the
// end, a count of 5 writes two and ignores the other three.
void GlDevice::SetVertexConstants(std::uint32_t firstRegister, const float* values, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count && firstRegister + i < kVertexConstantRegisters; ++i) {
        std::memcpy(m_vertexConstants[firstRegister + i], values + 4 * i, sizeof(float) * 4);
    }
}

// Null switches to the fixed fragment source; the old combiner program and its constants stay
// stored but UseProgram then uses key 0 in place of m_pixelKey. A new program brings its own
// constants, which replace those set earlier through SetPixelConstant.
void GlDevice::SetPixelProgram(const CombinerProgram* program)
{
    m_hasPixelProgram = program != nullptr;
    if (program != nullptr) {
        m_pixelProgram = *program;
        m_pixelKey = CombinerProgramKey(*program);
        for (std::uint32_t i = 0; i < kCombinerConstants; ++i) {
            for (std::uint32_t k = 0; k < 4; ++k) {
                m_pixelConstants[i][k] = Quantise(program->constants[i][k]);
            }
        }
    }
}

// Goes through Quantise just as the program's own constants do, so a value is the same whichever
// way it arrives. Set it after SetPixelProgram, which overwrites every constant.
void GlDevice::SetPixelConstant(std::uint32_t index, const float value[4])
{
    if (index < kCombinerConstants) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            m_pixelConstants[index][k] = Quantise(value[k]);
        }
    }
}

// States that cannot change a pixel are left off: the software renderer
// then skips the blend, the depth reads, and the discard that keeps it from
// testing depth before it shades.
bool BlendChangesColour(bool enabled, std::uint32_t source, std::uint32_t destination, std::uint32_t operation)
{
    // One times the source plus zero times the destination is the source itself, which is what
    // drawing without blending writes.
    return enabled && !(source == BlendOne && destination == BlendZero && operation == BlendAdd);
}

// An always-passing test still matters when it writes, because OpenGL writes no depth while the
// depth test is disabled.
bool DepthTestMatters(bool enabled, std::uint32_t function, bool writes)
{
    // Without the test every fragment passes and the stencil takes its
    // depth-pass operation: the same as a test that always passes and
    // writes nothing.
    return enabled && (function != CompareAlways || writes);
}

// Tells whether the test can reject some alpha. With CompareGreaterEqual, reference 0 lets every
// alpha through and gives false, while reference 1 rejects alpha 0 and gives true.
bool AlphaTestRejects(bool enabled, std::uint32_t function, std::uint32_t reference)
{
    if (!enabled || function == CompareAlways) {
        return false;
    }
    // Alpha is compared in steps of 0 to 255.
    return !((function == CompareGreaterEqual && reference == 0) || (function == CompareLessEqual && reference >= 255));
}

// Sends the stored render states to OpenGL before each draw. It reads m_targetDepth, so the draw's
// target must be settled first.
void GlDevice::ApplyState()
{
    auto rs = [this](RenderState s) { return m_renderStates[static_cast<std::uint32_t>(s)]; };
    if (BlendChangesColour(rs(RenderState::BlendEnable) != 0, rs(RenderState::SourceBlend),
                           rs(RenderState::DestinationBlend), rs(RenderState::BlendOperation))) {
        glEnable(GL_BLEND);
        glBlendFunc(BlendFactorOf(rs(RenderState::SourceBlend)), BlendFactorOf(rs(RenderState::DestinationBlend)));
        glBlendEquation(BlendEquationOf(rs(RenderState::BlendOperation)));
    } else {
        glDisable(GL_BLEND);
    }
    // A target with no depth storage has nothing to test against, so depth and stencil are both
    // off for it whatever the states ask.
    const bool depth = DepthTestMatters(rs(RenderState::DepthEnable) != 0 && m_targetDepth != 0,
                                        rs(RenderState::DepthFunction), rs(RenderState::DepthWriteEnable) != 0);
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareOf(rs(RenderState::DepthFunction)));
        glDepthMask(rs(RenderState::DepthWriteEnable) ? GL_TRUE : GL_FALSE);
    } else {
        // The depth mask is left alone here: with the test off, a draw writes no depth whatever
        // the mask says.
        glDisable(GL_DEPTH_TEST);
    }
    if (rs(RenderState::StencilEnable) && m_targetDepth != 0) {
        glEnable(GL_STENCIL_TEST);
        // Reference and masks are cut to 8 bits, the width of the stencil in D24S8.
        glStencilFunc(CompareOf(rs(RenderState::StencilFunction)),
                      static_cast<GLint>(rs(RenderState::StencilReference) & 0xFF), rs(RenderState::StencilMask) & 0xFF);
        glStencilMask(rs(RenderState::StencilWriteMask) & 0xFF);
        // Only a fragment that passes both tests can change the stencil; failing either the
        // stencil or the depth test keeps the old value.
        glStencilOp(GL_KEEP, GL_KEEP, StencilOperationOf(rs(RenderState::StencilPassOperation)));
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    // Winding on the console's screen (y downwards) is the reverse of
    // OpenGL's counting with rows from the top: a clockwise triangle on the
    // console has a positive area here.
    switch (rs(RenderState::CullMode)) {
    case CullClockwise:
        glEnable(GL_CULL_FACE);
        // Front is fixed as positive area in both cases, so the cull mode alone picks the side:
        // the console's clockwise triangles count as front and CullClockwise drops GL_FRONT.
        glFrontFace(GL_CCW);
        glCullFace(GL_FRONT);
        break;
    case CullCounterClockwise:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }
    if (rs(RenderState::DepthOffsetEnable)) {
        float slope = 0.0f;
        float bias = 0.0f;
        // Both values are stored as float bits, so their bytes are copied rather than converted.
        const std::uint32_t slopeBits = rs(RenderState::DepthOffsetSlope);
        const std::uint32_t biasBits = rs(RenderState::DepthOffsetBias);
        std::memcpy(&slope, &slopeBits, sizeof(slope));
        std::memcpy(&bias, &biasBits, sizeof(bias));
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(slope, bias);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    const std::uint32_t mask = rs(RenderState::ColourWriteMask);
    // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha: a mask of 7 writes the colour and
    // keeps the target's alpha.
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
}

// Gathers the states that shape the fragment source itself, as opposed to values sent as uniforms.
// UseProgram puts its key in the program lookup, so a state that changes the generated source has
// to be part of it. The per-stage fields are bit masks: stage 2 sets bit value 4.
PixelProgramState GlDevice::CurrentPixelProgramState() const
{
    auto rs = [this](RenderState r) { return m_renderStates[static_cast<std::uint32_t>(r)]; };
    PixelProgramState state;
    state.alpha_test = AlphaTestRejects(rs(RenderState::AlphaTestEnable) != 0, rs(RenderState::AlphaFunction),
                                        rs(RenderState::AlphaReference) & 0xFF);
    state.fog = rs(RenderState::FogEnable) != 0;
    state.projected = 0;
    state.bumped = 0;
    state.regions = 0;
    const std::uint32_t firstBump = static_cast<std::uint32_t>(TextureStageState::BumpMatrix00);
    for (std::uint32_t s = 0; s < kTextureStages; ++s) {
        const Handle* bound = FindHandle(m_stageTextures[s]);
        if (bound != nullptr && bound->region) {
            state.regions |= static_cast<std::uint8_t>(1u << s);
            if (m_stageStates[s][static_cast<std::uint32_t>(TextureStageState::InsideRegion)] != 0) {
                state.inside |= static_cast<std::uint8_t>(1u << s);
            }
        }
        if (m_stageStates[s][static_cast<std::uint32_t>(TextureStageState::Projected)] != 0) {
            state.projected |= static_cast<std::uint8_t>(1u << s);
        }
        // Stage 0 never counts as bumped. The entries are compared as floats, not words, so that
        // negative zero (0x80000000) counts as zero too; one entry that is not zero is enough to
        // mark the stage.
        for (std::uint32_t k = 0; k < 4 && s > 0; ++k) {
            if (FloatOfBits(m_stageStates[s][firstBump + k]) != 0.0f) {
                state.bumped |= static_cast<std::uint8_t>(1u << s);
            }
        }
    }
    return state;
}

// Finds or builds the OpenGL program for the current vertex program, pixel program and state,
// binds it and sends its uniforms. False means there is nothing to draw with. It also sets
// m_sampledStages, which BindStages and NoteDrain read, so it must run before them.
bool GlDevice::UseProgram()
{
    const std::uint64_t pixelKey = m_hasPixelProgram ? m_pixelKey : 0;
    const PixelProgramState state = CurrentPixelProgramState();
    const auto key = std::make_tuple(m_vertexProgram, pixelKey, state.Key());
    auto it = m_programs.find(key);
    if (it == m_programs.end()) {
        std::string vertexSource;
        // The first comparison keeps the unsigned subtraction from wrapping. The number 0xFFFFFFFF
        // left by SelectVertexProgram passes it but fails the second, as its index is far past the
        // bodies, and goes on to VertexProgramSource.
        if (m_vertexProgram >= kFirstCustomProgram && m_vertexProgram - kFirstCustomProgram < m_customBodies.size()) {
            vertexSource = VertexSourceFromBody(m_customBodies[m_vertexProgram - kFirstCustomProgram]);
        } else if (!VertexProgramSource(m_vertexProgram, vertexSource)) {
            return false;
        }
        const std::string fragmentSource =
            m_hasPixelProgram ? CombinerFragmentSource(m_pixelProgram, state) : FixedFragmentSource(state);
        Program program;
        GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource);
        GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
        if (vs != 0 && fs != 0) {
            program.name = glCreateProgram();
            glAttachShader(program.name, vs);
            glAttachShader(program.name, fs);
            // The output's location takes effect at linking, so this has to come before
            // glLinkProgram.
            glBindFragDataLocation(program.name, 0, "oColour");
            glLinkProgram(program.name);
            GLint ok = 0;
            glGetProgramiv(program.name, GL_LINK_STATUS, &ok);
            if (!ok) {
                glDeleteProgram(program.name);
                program.name = 0;
            }
        }
        // An attached shader lives on until its program is deleted, so the names can be given up
        // at once. OpenGL ignores a name of 0, which covers a failed compile.
        glDeleteShader(vs);
        glDeleteShader(fs);
        if (program.name != 0) {
            // A uniform that the linked program does not use has location -1, and OpenGL silently
            // ignores uploads to it, so UploadUniforms need not ask which ones exist.
            program.constants = glGetUniformLocation(program.name, "c");
            program.shift = glGetUniformLocation(program.name, "uShift");
            program.viewport = glGetUniformLocation(program.name, "uViewport");
            program.pixelConstants = glGetUniformLocation(program.name, "pc");
            program.stages = glGetUniformLocation(program.name, "uStage");
            program.alphaTest = glGetUniformLocation(program.name, "uAlphaTest");
            program.fog = glGetUniformLocation(program.name, "uFog");
            program.bump = glGetUniformLocation(program.name, "uBump");
            program.fogColour = glGetUniformLocation(program.name, "uFogColour");
            program.region = glGetUniformLocation(program.name, "uRegion");
            program.clamp = glGetUniformLocation(program.name, "uClamp");
            // Without a combiner program all stages count as sampled: with four stages the mask
            // would be 15.
            program.sampled = m_hasPixelProgram ? CombinerSampledStages(m_pixelProgram, state) : (1u << kTextureStages) - 1;
            // glUniform1i acts on the program in use, so it must be bound before its samplers are
            // set. Sampler t0 reads unit 0, t1 unit 1 and so on, matching the units BindStages
            // fills; this is done once, as a program keeps its uniform values. The name has room
            // for a single digit.
            glUseProgram(program.name);
            m_boundProgram = program.name;
            for (GLint s = 0; s < static_cast<GLint>(kTextureStages); ++s) {
                const char name[3] = {'t', static_cast<char>('0' + s), '\0'};
                glUniform1i(glGetUniformLocation(program.name, name), s);
            }
        }
        // A program that failed to compile or link is stored too, with name 0, so later draws with
        // the same key fail at once instead of compiling again.
        it = m_programs.emplace(key, program).first;
    }
    if (it->second.name == 0) {
        return false;
    }
    m_sampledStages = it->second.sampled;
    if (it->second.name != m_boundProgram) {
        glUseProgram(it->second.name);
        m_boundProgram = it->second.name;
        ++m_counters.program_changes;
    }
    UploadUniforms(it->second);
    return true;
}

// Sends every value at each draw, because uniforms belong to a program: one bound again after a
// while still holds the values of its last draw. The program must be the one in use.
void GlDevice::UploadUniforms(const Program& program)
{
    glUniform4fv(program.constants, kVertexConstantRegisters, &m_vertexConstants[0][0]);
    glUniform4fv(program.pixelConstants, kCombinerConstants, &m_pixelConstants[0][0]);
    // An empty viewport counts as one pixel, which keeps the divisions below from dividing by
    // zero.
    const float w = static_cast<float>(std::max(1, m_viewport[2]));
    const float h = static_cast<float>(std::max(1, m_viewport[3]));
    // Clip space is 2 units wide, so a pixel is 2 / w. With no offset and a width of 640 the shift
    // is 0.5 * 2 / 640 = 0.0015625, half a pixel.
    glUniform4f(program.shift, (m_offset[0] + 0.5f) * 2.0f / w, (m_offset[1] + 0.5f) * 2.0f / h, 0.0f, 0.0f);
    glUniform4f(program.viewport, static_cast<float>(m_viewport[0]), static_cast<float>(m_viewport[1]), w, h);
    float stages[kTextureStages][4] = {};
    float regions[kTextureStages][4] = {};
    float clamps[kTextureStages][4] = {};
    bool anyRegion = false;
    for (std::uint32_t s = 0; s < kTextureStages; ++s) {
        const std::uint32_t storage = Resolve(m_stageTextures[s]);
        // Each stage's four values are the scale of u and v, 1 if a texture is bound, and 1 if its
        // coordinates are projected.
        stages[s][0] = stages[s][1] = 1.0f;
        stages[s][3] = m_stageStates[s][static_cast<std::uint32_t>(TextureStageState::Projected)] != 0 ? 1.0f : 0.0f;
        if (storage != 0) {
            stages[s][2] = 1.0f;
            const float sw = static_cast<float>(m_storages[storage].width);
            const float sh = static_cast<float>(m_storages[storage].height);
            const Handle* bound = FindHandle(m_stageTextures[s]);
            const bool region = bound != nullptr && bound->region;
            // Linear formats come first because their coordinates are in texels even in a region:
            // in a storage 640 wide, 320 becomes 0.5. Other regions scale 0 to 1 down to their
            // share of the storage: 256 texels of 1024 give 0.25.
            if (IsLinear(m_storages[storage].format)) {
                stages[s][0] = 1.0f / sw;
                stages[s][1] = 1.0f / sh;
            } else if (region) {
                stages[s][0] = static_cast<float>(bound->rect.w) / sw;
                stages[s][1] = static_cast<float>(bound->rect.h) / sh;
            }
            if (region) {
                // Coordinates move to the region's origin and stop at its edge
                // texels' centres: clamped there, linear and point sampling
                // read what clamping at the edge of a texture of its own reads.
                const Rect& r = bound->rect;
                // For a region at x 128, 64 wide, in a storage 512 wide, the origin is 128 / 512 =
                // 0.25 and u is held between 128.5 / 512 and 191.5 / 512, the centres of its first
                // and last texels.
                regions[s][0] = static_cast<float>(r.x) / sw;
                regions[s][1] = static_cast<float>(r.y) / sh;
                clamps[s][0] = (static_cast<float>(r.x) + 0.5f) / sw;
                clamps[s][1] = (static_cast<float>(r.y) + 0.5f) / sh;
                clamps[s][2] = (static_cast<float>(r.x + r.w) - 0.5f) / sw;
                clamps[s][3] = (static_cast<float>(r.y + r.h) - 0.5f) / sh;
                anyRegion = true;
            }
        }
    }
    glUniform4fv(program.stages, kTextureStages, &stages[0][0]);
    if (anyRegion) {
        glUniform4fv(program.region, kTextureStages, &regions[0][0]);
        glUniform4fv(program.clamp, kTextureStages, &clamps[0][0]);
    }
    float bump[kTextureStages][4] = {};
    for (std::uint32_t s = 0; s < kTextureStages; ++s) {
        const std::uint32_t first = static_cast<std::uint32_t>(TextureStageState::BumpMatrix00);
        for (std::uint32_t k = 0; k < 4; ++k) {
            bump[s][k] = FloatOfBits(m_stageStates[s][first + k]);
        }
    }
    glUniform4fv(program.bump, kTextureStages, &bump[0][0]);
    // A disabled test is sent as function 0. The reference goes as 0 to 255, not 0 to 1.
    const std::uint32_t alphaFunction =
        m_renderStates[static_cast<std::uint32_t>(RenderState::AlphaTestEnable)]
            ? m_renderStates[static_cast<std::uint32_t>(RenderState::AlphaFunction)]
            : 0;
    glUniform4f(program.alphaTest, static_cast<float>(alphaFunction),
                static_cast<float>(m_renderStates[static_cast<std::uint32_t>(RenderState::AlphaReference)] & 0xFF),
                0.0f, 0.0f);
    const std::uint32_t fogColour = m_renderStates[static_cast<std::uint32_t>(RenderState::FogColour)];
    glUniform4f(program.fog, FloatOfBits(m_renderStates[static_cast<std::uint32_t>(RenderState::FogStart)]),
                FloatOfBits(m_renderStates[static_cast<std::uint32_t>(RenderState::FogEnd)]),
                m_renderStates[static_cast<std::uint32_t>(RenderState::FogEnable)] != 0 ? 1.0f : 0.0f, 0.0f);
    // The fog colour is packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7:
    // 0x804020 gives 128, 64 and 32 out of 255. Its top byte is not used.
    glUniform4f(program.fogColour, static_cast<float>((fogColour >> 16) & 0xFF) / 255.0f,
                static_cast<float>((fogColour >> 8) & 0xFF) / 255.0f, static_cast<float>(fogColour & 0xFF) / 255.0f,
                1.0f);
}

// Binds each stage's texture and sampler, first making sure that a draw which samples its own
// target reads finished texels, by a barrier or from a copy. targetStorage is the storage being
// drawn into.
void GlDevice::BindStages(std::uint32_t targetStorage)
{
    // The texels of the target's storage this draw reads: a region and the
    // texels around it (linear filtering at its edge texels' centres
    // touches its neighbours with no weight), else the whole storage.
    Rect reads[kTextureStages];
    std::uint32_t readCount = 0;
    for (std::uint32_t s = 0; s < kTextureStages; ++s) {
        const std::uint32_t storage = Resolve(m_stageTextures[s]);
        // A stage the program does not sample cannot read the target, so it causes neither a
        // barrier nor a copy even if the target is bound there.
        if (storage == 0 || storage != targetStorage || ((m_sampledStages >> s) & 1u) == 0) {
            continue;
        }
        const Handle* bound = FindHandle(m_stageTextures[s]);
        Rect r = RectOf(*bound, storage);
        if (bound->region) {
            // The rectangle may now start at -1 or pass the storage's edge; it is used for overlap
            // tests and never to address texels. A region at x 100 thus conflicts with an earlier
            // draw that wrote columns 0 to 99.
            r = Rect{r.x - 1, r.y - 1, r.w + 2, r.h + 2};
        }
        reads[readCount++] = r;
    }
    const std::span<const Rect> read(reads, readCount);
    const bool readsTarget = readCount != 0;
    const Rect written{m_boundScissor[0], m_boundScissor[1], m_boundScissor[2], m_boundScissor[3]};
    bool selfRead = false;
    for (const Rect& r : read) {
        selfRead = selfRead || r.Overlaps(written);
    }
    // Where the driver has texture barriers, a draw that reads what an
    // earlier draw into this target wrote (or writes what one read) waits
    // for it behind a barrier, and so does one that reads the very texels it
    // draws; other draws share the renderer's piece of work. A draw that
    // reads the texels it draws reads each at the pixel it draws (the
    // passes that do so read one to one): a later draw over them needs no
    // barrier for that read. Without barriers, a draw that reads its target
    // reads a copy of it.
    GLuint copy = 0;
    bool barrier = false;
    if (m_hasBarrier && !m_copyReadTargets) {
        if (NeedsBarrier(written, read, selfRead)) {
            Barrier();
            barrier = true;
        }
        Rect elsewhere[kTextureStages];
        std::uint32_t elsewhereCount = 0;
        for (const Rect& r : read) {
            if (!r.Overlaps(written)) {
                elsewhere[elsewhereCount++] = r;
            }
        }
        // Must follow Barrier, which clears the recorded accesses: noted earlier, this draw's own
        // write would be forgotten and a later read of it would get no barrier.
        NoteAccess(written, std::span<const Rect>(elsewhere, elsewhereCount));
    } else if (readsTarget) {
        const Storage& t = m_storages[targetStorage];
        const GlFormat gl = GlFormatOf(t.format);
        // One copy texture is kept and allocated anew only when the target's size or format
        // differs from the last one copied.
        if (m_copyTexture == 0 || m_copySize[0] != t.width || m_copySize[1] != t.height || m_copyFormat != t.format) {
            if (m_copyTexture == 0) {
                glGenTextures(1, &m_copyTexture);
            }
            glBindTexture(GL_TEXTURE_2D, m_copyTexture);
            glTexImage2D(GL_TEXTURE_2D, 0, gl.internal, static_cast<GLsizei>(t.width),
                         static_cast<GLsizei>(t.height), 0, gl.format, gl.type, nullptr);
            // The copy has one level. Without this limit a sampler with a mip filter would find
            // the chain incomplete and not read the copy's texels.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            m_copySize[0] = t.width;
            m_copySize[1] = t.height;
            m_copyFormat = t.format;
        }
        glBindTexture(GL_TEXTURE_2D, m_copyTexture);
        // The copy serves targets of every format: its swizzle is the target's.
        const GLint grey[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
        const GLint straight[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA,
                         t.format == PixelFormat::LinearL8 ? grey : straight);
        glDisable(GL_SCISSOR_TEST);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, static_cast<GLsizei>(t.width),
                            static_cast<GLsizei>(t.height));
        glEnable(GL_SCISSOR_TEST);
        copy = m_copyTexture;
    }
    // Runs once the barrier is settled and before the draw, because it counts the waits this
    // draw's textures cause and then opens the piece of work the draw belongs to.
    NoteDrain(targetStorage, barrier);
    for (std::uint32_t s = 0; s < kTextureStages; ++s) {
        const std::uint32_t storage = Resolve(m_stageTextures[s]);
        glActiveTexture(GL_TEXTURE0 + s);
        // Stages without a texture get the empty one, so nothing from an earlier draw stays bound.
        GLuint name = storage != 0 ? m_storages[storage].texture : m_emptyTexture;
        if (copy != 0 && storage == targetStorage) {
            name = copy;
        }
        glBindTexture(GL_TEXTURE_2D, name);
        glBindSampler(s, m_samplers[s]);
        SendSampler(s);
    }
    // The copy path above binds to whichever unit is active, so unit 0 is made active again for
    // the next caller.
    glActiveTexture(GL_TEXTURE0);
}

// Turns a stage's states into sampler parameters and sends those that differ from what was last
// sent. This relies on m_samplerSent matching the sampler object, so a parameter changed elsewhere
// must be recorded there too.
void GlDevice::SendSampler(std::uint32_t stage)
{
    const std::uint32_t* st = m_stageStates[stage];
    auto state = [st](TextureStageState t) { return st[static_cast<std::uint32_t>(t)]; };
    const bool magLinear = state(TextureStageState::MagFilter) == FilterLinear;
    const bool minLinear = state(TextureStageState::MinFilter) == FilterLinear;
    // A texture of one level reads that level whatever the mip filter; the
    // filter is left as asked so that the sampler keeps one state across
    // textures with and without chains (each change costs the renderer a
    // new variant of its program).
    const std::uint32_t mip = state(TextureStageState::MipFilter);
    // OpenGL joins the minifying and mip filters in one value. A mip filter that is neither point
    // nor linear leaves the plain form, which reads the base level only.
    GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    if (mip == FilterPoint) {
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else if (mip == FilterLinear) {
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    const std::uint32_t most = state(TextureStageState::MaxMipLevel);
    const std::uint32_t bias = state(TextureStageState::MipLodBias);
    const GLint values[6] = {AddressOf(state(TextureStageState::AddressU)),
                             AddressOf(state(TextureStageState::AddressV)),
                             magLinear ? GL_LINEAR : GL_NEAREST,
                             minFilter,
                             static_cast<GLint>(most),
                             static_cast<GLint>(bias)};
    GLint* sent = m_samplerSent[stage].values;
    if (values[0] != sent[0]) {
        glSamplerParameteri(m_samplers[stage], GL_TEXTURE_WRAP_S, values[0]);
    }
    if (values[1] != sent[1]) {
        glSamplerParameteri(m_samplers[stage], GL_TEXTURE_WRAP_T, values[1]);
    }
    if (values[2] != sent[2]) {
        glSamplerParameteri(m_samplers[stage], GL_TEXTURE_MAG_FILTER, values[2]);
    }
    if (values[3] != sent[3]) {
        glSamplerParameteri(m_samplers[stage], GL_TEXTURE_MIN_FILTER, values[3]);
    }
    if (values[4] != sent[4]) {
        // MaxMipLevel names the most detailed level allowed, which is OpenGL's lower limit: 2
        // keeps sampling from levels 0 and 1.
        glSamplerParameterf(m_samplers[stage], GL_TEXTURE_MIN_LOD, static_cast<float>(most));
    }
    if (values[5] != sent[5]) {
        glSamplerParameterf(m_samplers[stage], GL_TEXTURE_LOD_BIAS, FloatOfBits(bias));
    }
    for (std::uint32_t i = 0; i < 6; ++i) {
        sent[i] = values[i];
    }
}

// Brings OpenGL in line with the stored state before a draw. On false the caller must not draw:
// the target is bound, but states, textures and the vertex array are not set. BindStages comes
// after UseProgram because it needs the new program's sampled stages.
bool GlDevice::PrepareDraw()
{
    BindTarget();
    if (!UseProgram()) {
        return false;
    }
    ApplyState();
    // The back and front buffers are looked up in m_buffers at each draw; other targets carry
    // their storage themselves.
    const std::uint32_t targetStorage = m_target.kind == Kind::BackBuffer    ? m_buffers[0]
                                        : m_target.kind == Kind::FrontBuffer ? m_buffers[1]
                                                                             : m_target.storage;
    BindStages(targetStorage);
    glBindVertexArray(m_vertexArray);
    return true;
}

} // namespace platform
