// The console device's primitives, drawn over the screen or in the world.
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/device/ScreenPassSupport.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/interfaces/FsPrimitiveList.h"
#include "graphics/interfaces/FsTexture.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"

namespace {

using namespace xboxscreen;

// The vertex programs of primitives on the screen and in the world.
constexpr u32 kScreenPrimitivesProgram = 0;
constexpr u32 kWorldPrimitivesProgram = 1;

// The layout is built once, on the first call, and the returned reference stays valid for later
// draws.
const platform::VertexLayout& PrimitiveLayout()
{
    static const platform::VertexLayout layout = [] {
        platform::VertexLayout l;
        // Each offset is the sum of the sizes before it: three floats fill bytes 0 to 11, four
        // floats 12 to 27, two floats 28 to 35. A change to FsPrimitiveVertex must be matched
        // here, since only the stride follows it by itself.
        l.elements[0] = {0, platform::VertexElementType::Float3, 0};
        l.elements[1] = {2, platform::VertexElementType::Float4, 12};
        l.elements[2] = {4, platform::VertexElementType::Float2, 28};
        l.count = 3;
        l.stride = sizeof(FsPrimitiveVertex);
        return l;
    }();
    return layout;
}

} // namespace

// Sets what DrawPrimitives relies on but does not set itself: the matrix, the vertex program, and
// the depth and fog states. It therefore has to run before the lists are drawn.
void fcGraphicsDeviceXbox::BeginPrimitives(const FcTransform& transform, const FsCameraFrame& frame,
                                           bool screenSpace)
{
    FcCameraState& camera = FcCameraState::Global;
    camera.SetFrame(frame);
    camera.SetWorldTransform(transform);
    // The combined matrix is read after this update, so the frame and the world transform must
    // already be in place.
    camera.UpdateMatrix(0);
    SetVertexMatrices(kPositionMatrixSlot, camera.world_view_projection, 1);
    fcVertexProgramCache::Get().SelectBuiltIn(screenSpace ? kScreenPrimitivesProgram : kWorldPrimitivesProgram);
    Cache().SetTexture(0, 0);
    // With the test always passing and no depth written, later lists cover earlier ones whatever
    // their distance.
    SetState(RenderState::DepthFunction, platform::CompareAlways);
    SetState(RenderState::DepthWriteEnable, 0);
    SetState(RenderState::FogEnable, 0);
    in_primitives = screenSpace ? 1 : 0;
}

// Puts back the stage 0 sampling that a list's texture flags may have changed; depth, fog, blend
// and cull states stay as they were last set.
void fcGraphicsDeviceXbox::EndPrimitives()
{
    SetStageAddress(0, platform::AddressWrap);
    SetStageFilter(0, platform::FilterLinear);
}

void fcGraphicsDeviceXbox::DrawPrimitives(const FsPrimitiveList& list)
{
    // Indexed by primitive_kind, so the order must follow the list's codes: 2 gives LineList.
    static const platform::PrimitiveType kKinds[FsPrimitiveList::kPrimitiveKinds] = {
        platform::PrimitiveType::TriangleList, platform::PrimitiveType::TriangleStrip,
        platform::PrimitiveType::LineList, platform::PrimitiveType::LineStrip, platform::PrimitiveType::PointList};
    const u32 blend = list.GetBlendMode();
    const u32 cull = list.GetCullMode();
    // Codes without a defined effect draw nothing.
    if (device == nullptr || blend >= FsPrimitiveList::kBlendModes || cull >= FsPrimitiveList::kCullModes ||
        list.primitive_kind >= FsPrimitiveList::kPrimitiveKinds || list.vertices == nullptr ||
        list.vertex_count == 0) {
        return;
    }
    FiTextureImage* image = list.texture != nullptr ? list.texture->GetImage() : nullptr;
    if (image != nullptr) {
        const fcTextureXbox* texture = CastObject<fcTextureXbox>(image);
        PixelShaderTable::GetPixelProgramTable().Select(PixelShaderTable::kTextureTimesDiffuse);
        // The handle may be created during this call, so a texture's first draw can include
        // decoding its levels. An image of another class gives 0.
        Cache().SetTexture(0, texture != nullptr ? texture->GetPlatformTexture() : 0);
        const u32 flags = list.texture->flags;
        SetStageFilter(0, (flags & FsTexture::kFilterOff) ? platform::FilterPoint : platform::FilterLinear);
        Cache().SetTextureStageState(0, TextureStageState::AddressU,
                                     (flags & FsTexture::kClampU) ? platform::AddressClamp : platform::AddressWrap);
        Cache().SetTextureStageState(0, TextureStageState::AddressV,
                                     (flags & FsTexture::kClampV) ? platform::AddressClamp : platform::AddressWrap);
    } else {
        PixelShaderTable::GetPixelProgramTable().Select(PixelShaderTable::kDiffuse);
        Cache().SetTexture(0, 0);
    }
    if (blend == FsPrimitiveList::kBlendOff) {
        SetState(RenderState::BlendEnable, 0);
    } else {
        // Source alpha weighs the new colour in both modes. With alpha 0.25, 0.8 drawn over 0.4
        // gives 0.2 + 0.3 = 0.5 blended, or 0.2 + 0.4 = 0.6 additive.
        SetState(RenderState::SourceBlend, platform::BlendSourceAlpha);
        SetState(RenderState::DestinationBlend,
                 blend == FsPrimitiveList::kBlendAdditive ? platform::BlendOne : platform::BlendInvSourceAlpha);
        SetState(RenderState::BlendEnable, 1);
    }
    static const u32 kCulls[FsPrimitiveList::kCullModes] = {platform::CullNone, platform::CullClockwise,
                                                           platform::CullCounterClockwise};
    // The range check on cull above keeps this index inside the table.
    SetState(RenderState::CullMode, kCulls[cull]);
    device->DrawVertices(kKinds[list.primitive_kind], list.vertices, list.vertex_count, PrimitiveLayout());
}
