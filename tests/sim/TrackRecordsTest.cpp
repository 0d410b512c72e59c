/*
 * Checks how the small records of a track are packed and stored: collision vertices, collision
 * triangles and avoidance boxes. Records are sent through memory archives and compared with what
 * comes back, with the recorded calls or with the number of bytes. Blocks that do not open are
 * tried as well, since a record must then keep the values it had.
 */
#include "sim/ai/qcAIAvoidanceKnowledge.h"
#include "sim/track/qsCollisionTriangle.h"
#include "sim/track/qsCollisionVertex.h"

#include "../core/ArchiveTestSupport.h"

#include <gtest/gtest.h>

// Height has a finer step than the other two axes: x is -32768 * 0.5 = -16384, y is 32767 / 16 =
// 2047.9375 and z is 1 * 0.5.
TEST(qsCollisionVertex, PositionsScaleFromSixteenBits)
{
    qsCollisionVertex vertex;
    vertex.position = {-32768, 32767, 1};
    EXPECT_EQ(vertex.GetWorldPosition(), (FcVector{-16384.0f, 2047.9375f, 0.5f}));
}

// Red takes the top five bits, green the middle six and blue the low five. 0x7BEF splits into 15,
// 31 and 15, hence the divisors 31, 63 and 31.
TEST(qsCollisionVertex, ColoursDecodeFromFiveSixFive)
{
    struct Case {
        u16 colour;
        FcColour expected;
    };
    const Case cases[] = {
        {0xFFFF, {1, 1, 1}},
        {0xF800, {1, 0, 0}},
        {0x07E0, {0, 1, 0}},
        {0x001F, {0, 0, 1}},
        {0x7BEF, {15.0f / 31.0f, 31.0f / 63.0f, 15.0f / 31.0f}},
    };
    for (const Case& c : cases) {
        qsCollisionVertex vertex;
        vertex.colour = c.colour;
        const FcColour colour = vertex.GetColour();
        EXPECT_FLOAT_EQ(colour.r, c.expected.r) << std::hex << c.colour;
        EXPECT_FLOAT_EQ(colour.g, c.expected.g) << std::hex << c.colour;
        EXPECT_FLOAT_EQ(colour.b, c.expected.b) << std::hex << c.colour;
    }
    EXPECT_EQ(qsCollisionVertex{}.colour, 0x7BEF);
}

TEST(qsCollisionVertex, FileOrderIsPositionThenColour)
{
    qsCollisionVertex vertex;
    // Set before the position, though the file order below has it last; 0x1234 is 4660 in decimal.
    vertex.colour = 0x1234;
    vertex.position = {-3, 7, 11};
    const auto trip = RoundTripThroughMemory(vertex);
    EXPECT_EQ(trip.result, vertex);
    EXPECT_EQ(trip.readCalls,
              "BeginBlock qsCollisionVertex; FieldName position.x; Int16 -3; FieldName position.y; Int16 7; "
              "FieldName position.z; Int16 11; FieldName colour; Nat16 4660; EndBlock");
}

TEST(qsCollisionTriangle, RoundTripsAndTakesTwentyThreeBytes)
{
    qsCollisionTriangle triangle;
    triangle.plane.n = {0, 1, 0};
    triangle.plane.d = -2.5f;
    triangle.indices[0] = 1;
    // The largest index, which a signed 16-bit field could not hold; the surface type of -2 needs
    // a signed one.
    triangle.indices[1] = 65535;
    triangle.indices[2] = 3;
    triangle.surface_type = -2;
    const auto trip = RoundTripThroughMemory(triangle);
    EXPECT_EQ(trip.result, triangle);

    FcMemoryOutputArchive bytes;
    Write(bytes, triangle);
    // Four floats for the plane are 16 bytes, three 16-bit indices 6 and the surface type 1, which
    // leaves nothing for block marks.
    EXPECT_EQ(bytes.Size(), 23u);
}

TEST(qsCollisionTriangle, AbsentBlocksLeaveTheRecordAsItWas)
{
    qsCollisionTriangle triangle;
    triangle.surface_type = 5;
    EXPECT_EQ(ReadWithBlockAbsent(triangle, "qsCollisionTriangle"), "BeginBlock qsCollisionTriangle (absent)");
    // Not the value of a fresh record, so a read that reset the triangle would show.
    EXPECT_EQ(triangle.surface_type, 5);

    qsCollisionVertex vertex;
    EXPECT_EQ(ReadWithBlockAbsent(vertex, "qsCollisionVertex"), "BeginBlock qsCollisionVertex (absent)");
    EXPECT_EQ(vertex.colour, 0x7BEF);
}

TEST(qcAIAvoidanceKnowledge, OnlyTheBoxIsStored)
{
    qcAIAvoidanceKnowledge record{1, 2, 3, 4, 5, 6, 7, 8, 9, {}};
    const auto trip = RoundTripThroughMemory(record);
    EXPECT_EQ(trip.result.min_x, 1);
    EXPECT_EQ(trip.result.max_z, 6);
    EXPECT_EQ(trip.result.flags, 0);
    EXPECT_EQ(trip.result.speed, 0);
    EXPECT_EQ(trip.result.speed_factor, 0);

    FcMemoryOutputArchive bytes;
    Write(bytes, record);
    // Six box numbers of four bytes each.
    EXPECT_EQ(bytes.Size(), 24u);
}

TEST(qcTrackArrays, NewVertexSlotsHoldTheDefaultColour)
{
    // Three vertices announced, none of whose blocks opens: each new slot is
    // default-constructed, so a vertex missing from a file keeps the grey.
    FcMemoryOutputArchive bytes;
    bytes.Nat32(3);
    bytes.Nat8(0);  // room enough for the count to be believed
    bytes.Nat8(0);
    bytes.Nat8(0);
    FcMemoryInputArchive source(bytes.Data(), bytes.Size());
    FcRecordingInputArchive in(&source);
    // Refusing the block keeps the reader from filling the slots, so the colours seen below come
    // from construction alone.
    in.RefuseBlock("qsCollisionVertex");
    FiInputArchive& reader = in;
    FcArray<qsCollisionVertex> vertices;
    Read(reader, vertices);
    ASSERT_EQ(vertices.count, 3u);
    for (const qsCollisionVertex& vertex : vertices) {
        EXPECT_EQ(vertex.colour, 0x7BEF);
    }
}
