// The 2D primitive batch against a device that keeps what it is handed.
#include "PrimitiveCapture.h"

#include "core/memory/FcHeap.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "graphics/xbox/device/fcTextureXbox.h"

namespace {

// The batch is one shared object reached through Get(), so whatever a test leaves in it is still
// there for the next one. The fixture therefore resets it on both sides of a test: an open section
// is closed, and the state bits, current list and held texture are cleared. Vertex storage is not
// reset, and its capacity carries over from test to test.
class PrimitiveBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetState keeps bits 8-15 of the state, so a value such as the 0xAB00 set in
        // ListsAndTheirFlushes would otherwise show up in a later comparison of the whole state.
        FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
        batch.End();
        batch.list.state = 0;
    }
    void TearDown() override
    {
        // Several tests return with their section still open, and their tcCaptureScope, a local of
        // the test body, is already destroyed when this runs. The order matters: SetState marks a
        // list as open, so in_primitive is cleared after it. SetState with no texture leaves the
        // holder's image in place, so the image needs its own Release.
        FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
        batch.End();
        batch.SetState(0, nullptr, 0, 0);
        batch.in_primitive = 0;
        FcPrimitiveBatch::GetTextureHolder().image.Release();
    }

    // Sets the size alone; the other fields stay as FsViewport's own construction leaves them.
    FsViewport View(s32 w, s32 h)
    {
        FsViewport v;
        v.width = w;
        v.height = h;
        return v;
    }
};

} // namespace

TEST_F(PrimitiveBatch, BeginOpensAScreenSpaceSection)
{
    tcCaptureScope scope;
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    // Colour and texture coordinate start away from their defaults, so the checks below prove that
    // Begin resets them to opaque white and (0, 0).
    batch.SetColour(0.1f, 0.2f, 0.3f, 0.4f);
    batch.SetTexCoord(5.0f, 6.0f);
    batch.Begin(View(320, 240), FcTransform());
    EXPECT_EQ(scope.device.calls, (std::vector<std::string>{"SetViewport", "BeginPrimitives screen"}));
    EXPECT_EQ(scope.device.viewport.width, 320);
    const FsCameraFrame& frame = scope.device.frame;
    // An up vector of -1 in y makes y grow down the screen. The frame is orthographic, and its
    // field_of_view carries the viewport's width, here 320, rather than an angle.
    EXPECT_EQ(frame.up.y, -1.0f);
    EXPECT_EQ(frame.right.x, 1.0f);
    EXPECT_EQ(frame.forward.z, 1.0f);
    EXPECT_EQ(frame.field_of_view, 320.0f);
    EXPECT_EQ(frame.orthographic, 1);
    EXPECT_EQ(frame.tan_half_fov, 0.0f);
    EXPECT_EQ(batch.begun, 1u);
    EXPECT_EQ(batch.in_primitive, 0);
    const float white[4] = {1, 1, 1, 1};
    for (u32 k = 0; k < 4; ++k) {
        EXPECT_EQ(batch.colour[k], white[k]);
    }
    EXPECT_EQ(batch.texcoord[0], 0.0f);
    EXPECT_EQ(batch.texcoord[1], 0.0f);
    batch.End();
    EXPECT_EQ(scope.device.calls.back(), "EndPrimitives");
    EXPECT_EQ(batch.begun, 0u);
    // Closing a closed section does nothing.
    scope.device.calls.clear();
    batch.End();
    EXPECT_TRUE(scope.device.calls.empty());
}

TEST_F(PrimitiveBatch, WithoutADeviceNothingHappens)
{
    tcCaptureScope scope;
    // The scope has already saved the previous device, so removing the capture here is undone when
    // the scope ends.
    SetApplicationGraphicsDevice(nullptr);
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.SetColour(0.5f, 0.5f, 0.5f, 0.5f);
    batch.SetTexCoord(2.0f, 3.0f);
    batch.Begin(View(640, 480), FcTransform());
    // Begin gives up before it changes anything: no section is counted, and the colour and texture
    // coordinate set above survive instead of being reset.
    EXPECT_EQ(batch.begun, 0u);
    EXPECT_EQ(batch.colour[0], 0.5f);
    EXPECT_EQ(batch.texcoord[1], 3.0f);
    // SetState and AddVertex work on the batch's own list and may be called without a device.
    // Flush then has nowhere to draw, but still clears in_primitive.
    batch.SetState(0, nullptr, FsPrimitiveList::kTriangleList, 0);
    batch.AddVertex(1, 2, 3);
    batch.Flush();
    EXPECT_EQ(batch.in_primitive, 0) << "cleared all the same";
    EXPECT_TRUE(scope.device.draws.empty());
}

TEST_F(PrimitiveBatch, ListsAndTheirFlushes)
{
    tcCaptureScope scope;
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.Begin(View(640, 480), FcTransform());
    batch.SetState(FsPrimitiveList::kCullClockwise, nullptr, FsPrimitiveList::kTriangleStrip,
                   FsPrimitiveList::kBlendAlpha);
    EXPECT_EQ(batch.in_primitive, 1);
    // A flush right after SetState draws nothing and closes the list.
    batch.Flush();
    EXPECT_TRUE(scope.device.draws.empty());
    EXPECT_EQ(batch.in_primitive, 0);

    batch.SetState(FsPrimitiveList::kCullClockwise, nullptr, FsPrimitiveList::kTriangleStrip,
                   FsPrimitiveList::kBlendAlpha);
    batch.SetColour(1.0f, 0.5f, 0.25f, 0.75f);
    batch.SetTexCoord(0.0f, 1.0f);
    // AddVertex copies the current colour and texture coordinate into the new vertex, so the
    // SetColour that follows changes the second vertex and not this one. The returned pointer
    // refers to the stored vertex, which is how the 9.0 written to u reaches the draws. Write
    // through it before adding more, since growth may move the storage.
    FsPrimitiveVertex* v = batch.AddVertex(10.0f, 20.0f, 0.1f);
    EXPECT_EQ(v->x, 10.0f);
    EXPECT_EQ(v->g, 0.5f);
    EXPECT_EQ(v->v, 1.0f);
    v->u = 9.0f; // callers adjust what they added
    batch.SetColour(0.0f, 0.0f, 0.0f, 1.0f);
    batch.AddVertex(10.0f, 40.0f, 0.1f);
    batch.Flush();
    // Two flushes without a SetState draw the same vertices twice.
    batch.Flush();
    // The first Flush has already set in_primitive to 0, yet the second still draws. Flush goes by
    // the vertices present, and they stay until the next SetState empties the array.
    ASSERT_EQ(scope.device.draws.size(), 2u);
    for (const tcPrimitiveCapture::sDraw& draw : scope.device.draws) {
        EXPECT_FALSE(draw.textured);
        EXPECT_EQ(draw.state, 0x12u);
        EXPECT_EQ(draw.kind, FsPrimitiveList::kTriangleStrip);
        ASSERT_EQ(draw.vertices.size(), 2u);
        EXPECT_EQ(draw.vertices[0].u, 9.0f);
        EXPECT_EQ(draw.vertices[0].a, 0.75f);
        EXPECT_EQ(draw.vertices[1].y, 40.0f);
        EXPECT_EQ(draw.vertices[1].r, 0.0f);
    }
    // Bits 8-15 of the state stay as a caller left them.
    batch.list.state = 0xAB00;
    // The cull and blend arguments are packed into the low byte, here 0x21, while the high byte
    // 0xAB is carried over, giving 0xAB21.
    batch.SetState(FsPrimitiveList::kCullCounterClockwise, nullptr, 0, FsPrimitiveList::kBlendAdditive);
    EXPECT_EQ(batch.list.state, 0xAB21u);
    EXPECT_EQ(batch.vertex_array.count, 0u) << "a new list starts empty";
}

TEST_F(PrimitiveBatch, TheTextureHolder)
{
    tcCaptureScope scope;
    FcResourcePtr first;
    first = fcTextureXbox::Create();
    FiTextureImage* texture = CastObject<FiTextureImage>(first.Get());
    ASSERT_NE(texture, nullptr);
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.Begin(View(640, 480), FcTransform());
    batch.SetState(0, texture, FsPrimitiveList::kTriangleList, 0);
    // One reference belongs to first and one to the batch's texture holder; the raw pointer from
    // the cast adds none.
    EXPECT_EQ(texture->GetReferenceCount(), 2);
    // The list points at the shared holder and not at the image, so a later SetState with another
    // texture changes what that same address refers to.
    EXPECT_EQ(batch.list.texture, &FcPrimitiveBatch::GetTextureHolder());
    EXPECT_EQ(batch.list.texture->flags, 0u) << "linear and wrapping";
    // The texture it holds already: kept alive, one reference still.
    batch.SetState(0, texture, FsPrimitiveList::kTriangleList, 0);
    EXPECT_EQ(texture->GetReferenceCount(), 2);
    batch.AddVertex(0, 0, 0);
    batch.Flush();
    // A list without texture draws untextured; the holder keeps its texture.
    batch.SetState(0, nullptr, FsPrimitiveList::kTriangleList, 0);
    batch.AddVertex(0, 0, 0);
    batch.Flush();
    ASSERT_EQ(scope.device.draws.size(), 2u);
    EXPECT_EQ(scope.device.draws[0].image, texture);
    EXPECT_FALSE(scope.device.draws[1].textured);
    EXPECT_EQ(texture->GetReferenceCount(), 2);
    // Another texture: the first loses the holder's reference.
    FcResourcePtr second;
    second = fcTextureXbox::Create();
    // The holder swaps images: the old one drops from 2 to 1, leaving first as its owner, and the
    // new one rises to 2. TearDown releases the holder's reference to second.
    batch.SetState(0, CastObject<FiTextureImage>(second.Get()), FsPrimitiveList::kTriangleList, 0);
    EXPECT_EQ(texture->GetReferenceCount(), 1);
    EXPECT_EQ(second.Get()->GetReferenceCount(), 2);
}

TEST_F(PrimitiveBatch, TheVerticesGrowWithoutLimitAndKeepTheirValues)
{
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    // Neither a section nor a capture device is set up here, because collecting vertices needs
    // neither.
    batch.SetState(0, nullptr, FsPrimitiveList::kPointList, 0);
    EXPECT_GE(batch.vertex_array.capacity, FcPrimitiveBatch::kInitialVertices);
    for (u32 i = 0; i < 1024; ++i) {
        batch.AddVertex(static_cast<float>(i), 0.0f, 0.0f);
    }
    const u32 capacity = batch.vertex_array.capacity;
    // The exact growth steps can be checked only from a capacity of 1024. An earlier run in the
    // same process may have left the shared array larger, and then this part is skipped.
    if (capacity == 1024) {
        // The 1025th grows the storage to 1024 x 3/2 + 1.
        batch.AddVertex(1024.0f, 0.0f, 0.0f);
        EXPECT_EQ(batch.vertex_array.capacity, 1537u);
        // These 513 vertices take the count from 1025 to 1538. The last one no longer fits in
        // 1537, so the storage grows to 1537 x 3/2 + 1 = 2306, with the half rounded down.
        for (u32 i = 1025; i < 1538; ++i) {
            batch.AddVertex(static_cast<float>(i), 0.0f, 0.0f);
        }
        EXPECT_EQ(batch.vertex_array.capacity, 2306u);
    }
    EXPECT_EQ(batch.vertex_array.count, capacity == 1024 ? 1538u : 1024u);
    // Each x holds its own index, so a vertex lost or misplaced while the storage was moved would
    // show here.
    for (u32 i = 0; i < batch.vertex_array.count; ++i) {
        ASSERT_EQ(batch.vertex_array[i].x, static_cast<float>(i));
    }
    // It never shrinks.
    batch.SetState(0, nullptr, FsPrimitiveList::kPointList, 0);
    EXPECT_EQ(batch.vertex_array.count, 0u);
    EXPECT_GE(batch.vertex_array.capacity, capacity);
}

TEST_F(PrimitiveBatch, AVertexThatFindsNoRoomIsDropped)
{
    tcCaptureScope scope;
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.Begin(View(640, 480), FcTransform());
    batch.SetState(0, nullptr, FsPrimitiveList::kPointList, 0);
    // The array is filled to whatever capacity it has now, so that the next AddVertex must
    // allocate.
    const u32 capacity = batch.vertex_array.capacity;
    for (u32 i = 0; i < capacity; ++i) {
        batch.AddVertex(1.0f, 1.0f, 0.0f);
    }
    // The failure is switched off again before the first assertion, because a failing ASSERT
    // returns at once and would leave the heap refusing allocations for later tests.
    FcHeap::Instance().FailAllocations(1);
    FsPrimitiveVertex* dropped = batch.AddVertex(7.0f, 8.0f, 9.0f);
    FcHeap::Instance().FailAllocations(0);
    ASSERT_NE(dropped, nullptr) << "callers may write to what they get";
    dropped->u = 1.0f;
    EXPECT_EQ(dropped->z, 9.0f);
    // The returned vertex is filled in and writable but lies outside the list: count and capacity
    // are unchanged, and the last vertex drawn still has x 1.0 and not 7.0.
    EXPECT_EQ(batch.vertex_array.count, capacity);
    EXPECT_EQ(batch.vertex_array.capacity, capacity);
    batch.Flush();
    ASSERT_EQ(scope.device.draws.size(), 1u);
    EXPECT_EQ(scope.device.draws[0].vertices.size(), capacity);
    EXPECT_EQ(scope.device.draws[0].vertices.back().x, 1.0f);
}
