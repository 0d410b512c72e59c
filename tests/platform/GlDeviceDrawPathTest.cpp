// What the OpenGL device leaves out of a draw that cannot change a pixel:
// states with no effect, and index lists it has already sent.
#include "platform/opengl/GlDevice.h"
#include "platform/graphics/GraphicsSystem.h"
#include "tests/support/HeadlessPixelDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr std::uint32_t kSide = 32;

struct Vertex {
    float x, y;
    std::uint32_t colour;
};

class GlDeviceDrawPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(OpenHeadlessPixelDevice(kSide, m_system, m_device, error)) << error;
        // Program 4 with group 0 mapping pixels of the target to clip space.
        const float half = 2.0f / kSide;
        const float columns[16] = {half, 0, 0, -1, 0, -half, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
        m_device->SetVertexConstants(4, columns, 4);
        VertexAttributeFormat format;
        format.inputs[0] = {0, 0, AttributeFloat2};
        format.inputs[2] = {0, 8, AttributeColour};
        m_device->SelectVertexProgram(0, &format);
        m_device->SetVertexProgram(4);
    }

    void TearDown() override
    {
        if (m_device) {
            m_device->SetStreamSource(0, nullptr, 0, 0);
        }
    }

    // A grid of n x n vertices over the target in one colour, and its quads.
    static void Grid(std::uint32_t n, std::uint32_t colour, std::vector<Vertex>& vertices,
                     std::vector<std::uint16_t>& quads)
    {
        vertices.resize(n * n);
        for (std::uint32_t j = 0; j < n; ++j) {
            for (std::uint32_t i = 0; i < n; ++i) {
                vertices[j * n + i] = {static_cast<float>(i) * kSide / (n - 1), static_cast<float>(j) * kSide / (n - 1),
                                       colour};
            }
        }
        quads.clear();
        for (std::uint32_t j = 0; j + 1 < n; ++j) {
            for (std::uint32_t i = 0; i + 1 < n; ++i) {
                const auto a = static_cast<std::uint16_t>(j * n + i);
                for (std::uint16_t v : {a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 1 + n),
                                        static_cast<std::uint16_t>(a + n)}) {
                    quads.push_back(v);
                }
            }
        }
    }

    // Pixels of the back buffer that differ from the colour.
    std::uint32_t CountOther(std::uint32_t colour)
    {
        std::vector<std::uint32_t> pixels;
        EXPECT_TRUE(m_device->ReadColour(m_device->GetBackBuffer(), pixels));
        std::uint32_t other = 0;
        for (std::uint32_t p : pixels) {
            other += p != colour;
        }
        return other;
    }

    std::unique_ptr<GraphicsSystem> m_system;
    std::unique_ptr<GraphicsDevice> m_device;
};

} // namespace

TEST(GlDeviceStates, OnlyStatesThatCanChangeAPixelAreKept)
{
    struct BlendCase {
        bool enabled;
        std::uint32_t source, destination, operation;
        bool kept;
    } blends[] = {
        {false, BlendSourceAlpha, BlendInvSourceAlpha, BlendAdd, false},
        {true, BlendOne, BlendZero, BlendAdd, false},
        {true, BlendOne, BlendZero, BlendMax, true},      // max ignores the factors
        {true, BlendOne, BlendZero, BlendSubtract, true}, // kept: not worth a case of its own
        {true, BlendOne, BlendOne, BlendAdd, true},
        {true, BlendSourceAlpha, BlendInvSourceAlpha, BlendAdd, true},
        {true, BlendZero, BlendOne, BlendAdd, true},
    };
    for (const BlendCase& c : blends) {
        EXPECT_EQ(BlendChangesColour(c.enabled, c.source, c.destination, c.operation), c.kept)
            << c.enabled << " " << c.source << " " << c.destination << " " << c.operation;
    }
    struct DepthCase {
        bool enabled;
        std::uint32_t function;
        bool writes;
        bool kept;
    } depths[] = {
        {false, CompareLess, true, false},          {true, CompareAlways, false, false},
        {true, CompareAlways, true, true},          {true, CompareLessEqual, false, true},
        {true, CompareNever, false, true},          {true, CompareEqual, false, true},
    };
    for (const DepthCase& c : depths) {
        EXPECT_EQ(DepthTestMatters(c.enabled, c.function, c.writes), c.kept)
            << c.enabled << " " << c.function << " " << c.writes;
    }
    struct AlphaCase {
        bool enabled;
        std::uint32_t function, reference;
        bool kept;
    } alphas[] = {
        {false, CompareGreater, 0, false},        {true, CompareAlways, 128, false},
        {true, CompareGreaterEqual, 0, false},    {true, CompareLessEqual, 255, false},
        {true, CompareGreaterEqual, 1, true},     {true, CompareGreater, 0, true},
        {true, CompareLessEqual, 254, true},      {true, CompareNever, 0, true},
        {true, CompareNotEqual, 0, true},         {true, CompareLess, 255, true},
    };
    for (const AlphaCase& c : alphas) {
        EXPECT_EQ(AlphaTestRejects(c.enabled, c.function, c.reference), c.kept)
            << c.enabled << " " << c.function << " " << c.reference;
    }
}

// A test that always passes draws what no test draws, with the same
// program; one that can fail still fails.
TEST_F(GlDeviceDrawPath, AnAlphaTestThatAlwaysPassesDrawsWithTheProgramOfNone)
{
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> quads;
    // Alpha 0: the comparisons that can fail reject every pixel.
    Grid(4, 0x0040A060u, vertices, quads);
    m_device->SetStreamSource(0, vertices.data(), static_cast<std::uint32_t>(vertices.size()), sizeof(Vertex));
    struct Case {
        bool enabled;
        std::uint32_t function, reference;
        bool drawn;
    } cases[] = {
        {false, CompareAlways, 0, true},
        {true, CompareGreaterEqual, 0, true},
        {true, CompareAlways, 0, true},
        {true, CompareLessEqual, 255, true},
        {true, CompareGreater, 0, false},
        {true, CompareGreaterEqual, 1, false},
    };
    // The first draw builds the program of no test.
    m_device->DrawIndexedStreams(PrimitiveType::QuadList, quads.data(), static_cast<std::uint32_t>(quads.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.enabled << " " << c.function << " " << c.reference);
        m_device->Clear(kClearColour, 0xFF000000u, 1.0f, 0);
        m_device->SetRenderState(RenderState::AlphaTestEnable, c.enabled ? 1 : 0);
        m_device->SetRenderState(RenderState::AlphaFunction, c.function);
        m_device->SetRenderState(RenderState::AlphaReference, c.reference);
        const std::uint64_t programs = m_device->Counters().program_changes;
        m_device->DrawIndexedStreams(PrimitiveType::QuadList, quads.data(), static_cast<std::uint32_t>(quads.size()));
        EXPECT_EQ(CountOther(c.drawn ? 0x0040A060u : 0xFF000000u), 0u);
        // Always-passing tests share the program of none.
        if (c.drawn) {
            EXPECT_EQ(m_device->Counters().program_changes, programs);
        }
        // Back to the program of none for the next case.
        m_device->SetRenderState(RenderState::AlphaTestEnable, 0);
        m_device->DrawIndexedStreams(PrimitiveType::QuadList, quads.data(), static_cast<std::uint32_t>(quads.size()));
    }
    m_device->SetRenderState(RenderState::AlphaTestEnable, 0);
}

// Blending that keeps the source, and a depth test that passes everything
// and writes nothing, draw what none would; a depth test that can fail or
// writes still does.
TEST_F(GlDeviceDrawPath, StatesLeftOffDrawWhatTheyWouldHave)
{
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> quads;
    Grid(4, 0x80C08040u, vertices, quads);
    m_device->SetStreamSource(0, vertices.data(), static_cast<std::uint32_t>(vertices.size()), sizeof(Vertex));
    // The draw at depth 0.5, behind the depth buffer cleared to 0.25: only a
    // test that always passes lets it through.
    const float depthRow[4] = {0, 0, 0, 0.5f};
    m_device->SetVertexConstants(6, depthRow, 1);
    struct Case {
        const char* name;
        std::uint32_t blend, source, destination;
        std::uint32_t depthFunction, depthWrite;
        std::uint32_t colour; // everywhere after the draw over opaque black
        float depthAfter;
    } cases[] = {
        {"blend one, zero", 1, BlendOne, BlendZero, CompareLessEqual, 0, 0xFF000000u, 0.25f},
        {"blend one, zero, depth always", 1, BlendOne, BlendZero, CompareAlways, 0, 0x80C08040u, 0.25f},
        {"depth always, writing", 0, BlendOne, BlendZero, CompareAlways, 1, 0x80C08040u, 0.5f},
        {"blended, depth always", 1, BlendSourceAlpha, BlendInvSourceAlpha, CompareAlways, 0, 0xBF604020u, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_device->Clear(kClearColour | kClearDepth, 0xFF000000u, 0.25f, 0);
        m_device->SetRenderState(RenderState::DepthEnable, 1);
        m_device->SetRenderState(RenderState::DepthFunction, c.depthFunction);
        m_device->SetRenderState(RenderState::DepthWriteEnable, c.depthWrite);
        m_device->SetRenderState(RenderState::BlendEnable, c.blend);
        m_device->SetRenderState(RenderState::SourceBlend, c.source);
        m_device->SetRenderState(RenderState::DestinationBlend, c.destination);
        m_device->DrawIndexedStreams(PrimitiveType::QuadList, quads.data(), static_cast<std::uint32_t>(quads.size()));
        std::vector<std::uint32_t> pixels;
        ASSERT_TRUE(m_device->ReadColour(m_device->GetBackBuffer(), pixels));
        std::uint32_t wrong = 0;
        for (std::uint32_t p : pixels) {
            for (int shift = 0; shift < 32; shift += 8) {
                const int got = static_cast<int>((p >> shift) & 0xFF);
                const int want = static_cast<int>((c.colour >> shift) & 0xFF);
                wrong += (got - want > 1 || want - got > 1) ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0u) << std::hex << pixels[0];
        std::vector<float> depth;
        ASSERT_TRUE(m_device->ReadDepth(m_device->GetDepthBuffer(), depth));
        EXPECT_NEAR(depth[depth.size() / 2], c.depthAfter, 1e-3);
    }
    m_device->SetRenderState(RenderState::BlendEnable, 0);
    m_device->SetRenderState(RenderState::DepthFunction, CompareLessEqual);
    m_device->SetRenderState(RenderState::DepthWriteEnable, 1);
}

// Index lists from 64 indices up are sent once and kept, with their
// highest index: drawn again they send nothing, rewritten in place they are
// sent again, and a kept list is still refused over a stream too short for
// it. Shorter lists are sent at every draw.
TEST_F(GlDeviceDrawPath, IndexListsAreSentOnceAndAgainWhenTheyChange)
{
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> quads;
    Grid(6, 0xFF2080C0u, vertices, quads);
    // As triangles: 25 quads make 150 indices, the first 3 make 18. Each list
    // keeps one address across the steps, as a surface's does.
    std::vector<std::uint16_t> large;
    for (std::size_t q = 0; q + 3 < quads.size(); q += 4) {
        const std::uint16_t* v = quads.data() + q;
        large.insert(large.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
    }
    std::vector<std::uint16_t> small(large.begin(), large.begin() + 18);
    struct Step {
        const char* name;
        const std::vector<std::uint16_t>* list;
        std::uint32_t streamVertices;
        bool sent;
        bool drawn;
    } steps[] = {
        {"first draw", &large, 36, true, true},
        {"the same list", &large, 36, false, true},
        {"a stream too short for it", &large, 20, false, false},
        {"the same list again", &large, 36, false, true},
        {"a short list", &small, 36, true, true},
        {"the short list again", &small, 36, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        m_device->Clear(kClearColour, 0xFF000000u, 1.0f, 0);
        m_device->SetStreamSource(0, vertices.data(), step.streamVertices, sizeof(Vertex));
        const DeviceCounters before = m_device->Counters();
        m_device->DrawIndexedStreams(PrimitiveType::TriangleList, step.list->data(),
                                     static_cast<std::uint32_t>(step.list->size()));
        const DeviceCounters after = m_device->Counters();
        EXPECT_EQ(after.index_bytes > before.index_bytes, step.sent);
        EXPECT_EQ(after.draws - before.draws, step.drawn ? 1u : 0u);
        if (step.drawn && step.list == &large) {
            EXPECT_EQ(CountOther(0xFF2080C0u), 0u);
        }
    }
}

TEST_F(GlDeviceDrawPath, AKeptIndexListRewrittenInPlaceDrawsItsNewTriangles)
{
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> quads;
    Grid(6, 0xFF2080C0u, vertices, quads);
    m_device->SetStreamSource(0, vertices.data(), static_cast<std::uint32_t>(vertices.size()), sizeof(Vertex));
    std::vector<std::uint16_t> list;
    for (std::size_t q = 0; q + 3 < quads.size(); q += 4) {
        const std::uint16_t* v = quads.data() + q;
        list.insert(list.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
    }
    m_device->Clear(kClearColour, 0xFF000000u, 1.0f, 0);
    m_device->DrawIndexedStreams(PrimitiveType::TriangleList, list.data(), static_cast<std::uint32_t>(list.size()));
    EXPECT_EQ(CountOther(0xFF2080C0u), 0u);
    // The quads starting left of the middle collapsed to one corner: they
    // covered x from 0 to 19.2, and only the rest is drawn now.
    for (std::size_t t = 0; t < list.size(); t += 6) {
        const Vertex& first = vertices[list[t]];
        if (first.x < kSide / 2.0f) {
            for (std::size_t k = 0; k < 6; ++k) {
                list[t + k] = list[t];
            }
        }
    }
    const std::uint64_t sent = m_device->Counters().index_bytes;
    m_device->Clear(kClearColour, 0xFF000000u, 1.0f, 0);
    m_device->DrawIndexedStreams(PrimitiveType::TriangleList, list.data(), static_cast<std::uint32_t>(list.size()));
    EXPECT_GT(m_device->Counters().index_bytes, sent);
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(m_device->ReadColour(m_device->GetBackBuffer(), pixels));
    std::uint32_t wrongLeft = 0;
    std::uint32_t wrongRight = 0;
    for (std::uint32_t y = 0; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            const std::uint32_t p = pixels[y * kSide + x];
            if (x <= 18) {
                wrongLeft += p != 0xFF000000u;
            } else if (x >= 20) {
                wrongRight += p != 0xFF2080C0u;
            }
        }
    }
    EXPECT_EQ(wrongLeft, 0u);
    EXPECT_EQ(wrongRight, 0u);
}

// A frame's draws share one vertex and one index buffer, each draw at its
// own offset: every draw shows its own vertices and indices, also across a
// frame that outgrows the buffer. Frames take turns over a few buffers:
// once each has storage large enough, a frame asks the driver for none.
TEST_F(GlDeviceDrawPath, AFrameStreamsItsDrawsThroughOneBufferOfEachKind)
{
    auto* device = dynamic_cast<GlDevice*>(m_device.get());
    ASSERT_NE(device, nullptr);
    VertexLayout layout;
    layout.elements[0] = {0, VertexElementType::Float2, 0};
    layout.elements[1] = {2, VertexElementType::Colour, 8};
    layout.count = 2;
    layout.stride = sizeof(Vertex);
    // Sixteen cells of 8 x 8 tile the target. The even cells are given
    // vertices, a quad as two triangles followed by thousands of empty ones
    // (48 KB a draw, so that the first frame outgrows its buffer); the odd
    // ones are streams with short index lists, which are not kept.
    constexpr std::uint32_t kCell = 8;
    constexpr std::uint32_t kCells = (kSide / kCell) * (kSide / kCell);
    constexpr std::size_t kPadding = 4002;
    const std::uint16_t quad[4] = {0, 1, 2, 3};
    std::vector<std::vector<Vertex>> given(kCells);
    auto colourOf = [](std::uint32_t frame, std::uint32_t cell) {
        return 0xFF000000u | (cell * 16 + 8) << 16 | (255 - cell * 16) << 8 | (frame * 60 + 40);
    };
    constexpr std::uint32_t kFrames = GlStreamBuffer::kFrames + 1;
    std::uint64_t stores[kFrames] = {};
    for (std::uint32_t frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE(frame);
        const std::uint64_t before = device->BufferStores();
        m_device->Clear(kClearColour, 0xFF000000u, 1.0f, 0);
        for (std::uint32_t cell = 0; cell < kCells; ++cell) {
            const float x = static_cast<float>(cell % (kSide / kCell) * kCell);
            const float y = static_cast<float>(cell / (kSide / kCell) * kCell);
            const float s = static_cast<float>(kCell);
            const std::uint32_t c = colourOf(frame, cell);
            const Vertex corners[4] = {{x, y, c}, {x + s, y, c}, {x + s, y + s, c}, {x, y + s, c}};
            std::vector<Vertex>& vertices = given[cell];
            if (cell % 2 == 0) {
                vertices = {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
                vertices.resize(vertices.size() + kPadding, Vertex{0.0f, 0.0f, 0xFFFFFFFFu});
                m_device->DrawVertices(PrimitiveType::TriangleList, vertices.data(),
                                       static_cast<std::uint32_t>(vertices.size()), layout);
            } else {
                vertices.assign(corners, corners + 4);
                m_device->SetStreamSource(0, vertices.data(), 4, sizeof(Vertex));
                m_device->DrawIndexedStreams(PrimitiveType::QuadList, quad, 4);
            }
        }
        std::vector<std::uint32_t> pixels;
        ASSERT_TRUE(m_device->ReadColour(m_device->GetBackBuffer(), pixels));
        ASSERT_EQ(pixels.size(), std::size_t{kSide} * kSide);
        std::uint32_t wrong = 0;
        for (std::uint32_t y = 0; y < kSide; ++y) {
            for (std::uint32_t x = 0; x < kSide; ++x) {
                const std::uint32_t cell = y / kCell * (kSide / kCell) + x / kCell;
                wrong += pixels[y * kSide + x] != colourOf(frame, cell);
            }
        }
        EXPECT_EQ(wrong, 0u);
        m_device->Present();
        stores[frame] = device->BufferStores() - before;
    }
    // The first frame grows its vertex buffer once; the other buffers start
    // at that size, and the first buffer's next turn fits in it.
    EXPECT_EQ(stores[0], 3u);
    for (std::uint32_t frame = 1; frame < GlStreamBuffer::kFrames; ++frame) {
        EXPECT_EQ(stores[frame], 2u) << frame;
    }
    EXPECT_EQ(stores[GlStreamBuffer::kFrames], 0u);
}
