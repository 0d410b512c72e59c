/*
 * Redraws static surfaces with up to four projected textures blended over what is already in the
 * frame. Render picks the projectors through SelectVisible, which builds their texture matrices
 * with TextureMatrix, then tests each surface of the bin against them. ScreenRect bounds the
 * pixels a projector can reach; Render joins those bounds into one scissor rectangle and runs the
 * surface's push buffer once under it. The pass tests depth with less-or-equal and writes none, so
 * the bin must have been drawn before. It works on the global camera and the shared state caches,
 * and keeps its last results at file scope.
 */
#include "graphics/xbox/renderlist/FcProjectorPass.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/RenderStateSupport.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcStreamCache.h"
#include "graphics/xbox/renderer/fcTextureStageCache.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"
#include "graphics/xbox/renderlist/RenderMarkers.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "scene/items/FiRenderContext.h"

#include <algorithm>
#include <cmath>

namespace {

using platform::RenderState;

// Both values are set before Render can return early, so they describe the last call even when it
// drew nothing.
u32 g_lastRedraws = 0;
u32 g_lastProgram = 0;

// For row vectors: x becomes 0.5x + 0.5w and y becomes 0.5y + 0.5w, while z and w stay. With w =
// 1, an x of -1 lands on 0 and an x of 1 lands on 1.
constexpr float kBias[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};

// Covers all stages, used or not. Render calls it with border before drawing and with wrap at the
// end, so the two calls have to stay paired.
void SetAddressing(u32 mode)
{
    for (u32 s = 0; s < platform::kTextureStages; ++s) {
        RenderStateCache::Instance().SetTextureStageState(s, platform::TextureStageState::AddressU, mode);
        RenderStateCache::Instance().SetTextureStageState(s, platform::TextureStageState::AddressV, mode);
    }
}

} // namespace

void FcProjectorPass::TextureMatrix(const FsProjector& projector, float out[16])
{
    float view[16];
    // The transform leads from the world into the projector's space, which is why it serves as the
    // view unchanged; ScreenRect inverts the same transform to get back to the world.
    projector.transform.ToMatrix4x4(view);
    float lens[16];
    Matrix4x4Multiply(lens, view, projector.projection);
    Matrix4x4Multiply(out, lens, kBias);
}

// The first four that pass win, in list order; a stronger projector later in the list does not
// displace an earlier one.
void FcProjectorPass::SelectVisible(const FsLightingSet& lighting, Visible& out)
{
    out.count = 0;
    for (u32 i = 0; i < lighting.projector_count && out.count < 4; ++i) {
        const FsProjector& p = lighting.projectors[i];
        // A projector whose placement could not be built (no width) casts
        // nothing.
        if (p.intensity > kMinimumIntensity && p.width > 0.0f &&
            FcCameraState::Global.IsSphereVisible(p.position, p.radius)) {
            // A pointer into the lighting set, not a copy: the set must outlive the Visible that
            // refers to it.
            out.projectors[out.count] = &p;
            TextureMatrix(p, out.texture_matrices[out.count]);
            ++out.count;
        }
    }
}

// Splits the box into cells on a small stack, cuts each cell to the projected area, carries what
// is left through the world into clip space and widens one screen rectangle by every point found.
bool FcProjectorPass::ScreenRect(const FsProjector& projector, const FcBoundingBox& box,
                                 const FcTransform& boxTransform, const float viewProjection[16],
                                 const FsViewport& viewport, s32 rect[4])
{
    // Cleared first, so that each early return leaves an empty rectangle behind.
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    // Written as negated comparisons so that a NaN fails as well. The aspect is a divisor below
    // and must not be zero.
    if (!box.valid || !(projector.width > 0.0f) || !(projector.aspect > 0.0f)) {
        return false;
    }
    FcTransform toProjector;
    // From the box's own space straight into the projector's, so the cells can be compared with
    // the projected area along plain axes.
    ComposeTransforms(toProjector, boxTransform, projector.transform);
    FcTransform toWorld = projector.transform;
    toWorld.Invert();
    const float h = projector.width * 0.5f;
    const float k = h / projector.aspect;
    // Half extents with an eighth added. A width of 8 and an aspect of 2 give h = 4 and k = 2,
    // hence limits of 4.5 and 2.25.
    const float limit[2] = {h * 1.125f, k * 1.125f};
    float x0 = 1e30f;
    float y0 = 1e30f;
    float x1 = -1e30f;
    float y1 = -1e30f;
    bool any = false;
    auto add = [&](const float* c) {
        // With w near zero or negative the division would throw the point far off or mirror it, so
        // the whole bound is given up instead.
        if (!(c[3] > 1e-6f)) {
            return false;
        }
        // From -1..1 to pixels, with y turned over because rows count downward. In a 640 by 480
        // view at the origin, 0.5 on both axes gives x = 480 and y = 120.
        const float sx = static_cast<float>(viewport.x) + (c[0] / c[3] * 0.5f + 0.5f) * viewport.width;
        const float sy = static_cast<float>(viewport.y) + (0.5f - c[1] / c[3] * 0.5f) * viewport.height;
        x0 = std::min(x0, sx);
        y0 = std::min(y0, sy);
        x1 = std::max(x1, sx);
        y1 = std::max(y1, sy);
        any = true;
        return true;
    };
    // The box is halved along its longest side, and the halves the area
    // reaches again, down to cells about the area's size: a long surface
    // then counts only the part the area reaches.
    struct Cell {
        float lo[3];
        float hi[3];
    };
    constexpr u32 kMaxCells = 64;
    Cell stack[kMaxCells];
    u32 depth = 0;
    stack[depth++] = Cell{{box.xmin, box.ymin, box.zmin}, {box.xmax, box.ymax, box.zmax}};
    // Halving stops at the larger half extent. With h = 4 a side of 40 goes to 20, 10, 5 and 2.5,
    // where it is small enough.
    const float cellSize = std::max(h, k);
    while (depth > 0) {
        const Cell cell = stack[--depth];
        // The cell in the projector's space, cut to the projected area (with
        // a margin for the texture's filtering): past it the border texel is
        // clear, so the pass changes nothing there.
        float lo[3] = {1e30f, 1e30f, 1e30f};
        // The rotated cell is replaced by its upright bounds in projector space. These can be
        // larger than the cell but never smaller, so no reachable pixel is lost.
        float hi[3] = {-1e30f, -1e30f, -1e30f};
        for (int corner = 0; corner < 8; ++corner) {
            const FcVector local{(corner & 1) ? cell.hi[0] : cell.lo[0], (corner & 2) ? cell.hi[1] : cell.lo[1],
                                 (corner & 4) ? cell.hi[2] : cell.lo[2]};
            const FcVector p = toProjector.TransformPoint(local);
            const float c[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], c[a]);
                hi[a] = std::max(hi[a], c[a]);
            }
        }
        // Just x and y are cut; depth along the projector is left whole. With a limit of 4.5, a
        // cell from 6 to 9 ends as 6 to 4.5, which is empty and drops out.
        bool beside = false;
        for (int a = 0; a < 2; ++a) {
            lo[a] = std::max(lo[a], -limit[a]);
            hi[a] = std::min(hi[a], limit[a]);
            beside = beside || !(lo[a] <= hi[a]);
        }
        if (beside) {
            continue;
        }
        int longest = 0;
        for (int a = 1; a < 3; ++a) {
            if (cell.hi[a] - cell.lo[a] > cell.hi[longest] - cell.lo[longest]) {
                longest = a;
            }
        }
        const float length = cell.hi[longest] - cell.lo[longest];
        // One cell was popped and two would be pushed. When the stack lacks room the cell is
        // projected undivided, which gives a looser bound and not a missing part.
        if (length > cellSize && depth + 2 <= kMaxCells) {
            Cell first = cell;
            Cell second = cell;
            // Both halves share the same midpoint value, so no gap opens between them.
            first.hi[longest] = second.lo[longest] = cell.lo[longest] + 0.5f * length;
            stack[depth++] = first;
            stack[depth++] = second;
            continue;
        }
        // Bits 1, 2 and 4 of the corner number choose the x, y and z side. The edge walk below
        // relies on this numbering.
        float clip[8][4];
        for (int corner = 0; corner < 8; ++corner) {
            const FcVector local{(corner & 1) ? hi[0] : lo[0], (corner & 2) ? hi[1] : lo[1],
                                 (corner & 4) ? hi[2] : lo[2]};
            const FcVector w = toWorld.TransformPoint(local);
            for (int c = 0; c < 4; ++c) {
                clip[corner][c] = w.x * viewProjection[c] + w.y * viewProjection[4 + c] +
                                  w.z * viewProjection[8 + c] + viewProjection[12 + c];
            }
        }
        // The region cut at the near plane (depth 0 in clip space; nothing
        // nearer is drawn): its corners in front, and where its edges cross.
        for (int a = 0; a < 8; ++a) {
            if (clip[a][2] >= 0.0f && !add(clip[a])) {
                return false;
            }
            // Setting one clear bit leads to the neighbour along one axis, so each of the twelve
            // edges is met once, from its lower end. Corner 1, for example, leads to 3 and 5.
            for (int bit = 1; bit < 8; bit <<= 1) {
                const int b = a | bit;
                if (b == a || (clip[a][2] < 0.0f) == (clip[b][2] < 0.0f)) {
                    continue;
                }
                // One end is negative and the other is not, so the divisor cannot be zero. Depths
                // of -1 and 3 give t = 0.25.
                const float t = clip[a][2] / (clip[a][2] - clip[b][2]);
                float c[4];
                for (int m = 0; m < 4; ++m) {
                    c[m] = clip[a][m] + (clip[b][m] - clip[a][m]) * t;
                }
                if (!add(c)) {
                    return false;
                }
            }
        }
    }
    // Nothing lay in the area or in front of the near plane: the rectangle stays empty, and the
    // true result lets Render skip the surface.
    if (!any) {
        return true;
    }
    // Two pixels more each side for the half-pixel offset and rounding.
    const float vx0 = static_cast<float>(viewport.x);
    const float vy0 = static_cast<float>(viewport.y);
    const float vx1 = vx0 + static_cast<float>(viewport.width);
    const float vy1 = vy0 + static_cast<float>(viewport.height);
    // Clamping both sides to the view turns an area that lies outside into zero width: 700 to 750
    // in a view of 640 ends as 640 to 640.
    x0 = std::clamp(std::floor(x0) - 2.0f, vx0, vx1);
    y0 = std::clamp(std::floor(y0) - 2.0f, vy0, vy1);
    x1 = std::clamp(std::ceil(x1) + 2.0f, vx0, vx1);
    y1 = std::clamp(std::ceil(y1) + 2.0f, vy0, vy1);
    rect[0] = static_cast<s32>(x0);
    rect[1] = static_cast<s32>(y0);
    rect[2] = static_cast<s32>(x1 - x0);
    rect[3] = static_cast<s32>(y1 - y0);
    return true;
}

u32 FcProjectorPass::GetLastRedrawCount()
{
    return g_lastRedraws;
}

u32 FcProjectorPass::GetLastProgram()
{
    return g_lastProgram;
}

// Leaves depth writing off and the colour mask at 0x7; RenderOpaque sets both again before it
// draws the dynamic bin.
void FcProjectorPass::Render(const FcSceneRenderer::Bin& bin, const FsLightingSet& lighting)
{
    g_lastRedraws = 0;
    Visible visible;
    SelectVisible(lighting, visible);
    g_lastProgram = PixelProgramFor(visible.count);
    RenderMarkers::Begin(0xFF3F1F1F, "Projectors (%u)", visible.count);
    // Tested before any render state changes, so this way out has nothing to restore.
    if (visible.count == 0 || PixelShaderTable::GetPixelProgramTable().Get(g_lastProgram) == nullptr) {
        RenderMarkers::End();
        return;
    }
    SetState(RenderState::BlendEnable, 1);
    SetState(RenderState::ColourWriteMask, 0x7);
    SetState(RenderState::AlphaTestEnable, 1);
    SetState(RenderState::AlphaReference, 0);
    SetState(RenderState::DepthWriteEnable, 0);
    // The redraw has the same depth as the first draw, so equality must pass. Covered parts still
    // fail.
    SetState(RenderState::DepthFunction, platform::CompareLessEqual);
    // Outside the projected area the texture reads as transparent black, so a
    // shadow never smears its edge texels over the rest of the ground.
    SetAddressing(platform::AddressBorder);
    // The scenery's vertices are read in the layout of the lit program.
    fcVertexProgramCache::Get().SelectBuiltInWithLayout(10, 6);
    PixelShaderTable::GetPixelProgramTable().Select(g_lastProgram);

    // One draw has one tint and one blend mode, so the first projector supplies them for all that
    // share the pass.
    const FsProjector& first = *visible.projectors[0];
    const float tint[4] = {first.colour.r, first.colour.g, first.colour.b, 1.0f};
    RenderStateCache::Instance().SetPixelConstant(0, tint);
    SetState(RenderState::SourceBlend, platform::BlendSourceAlpha);
    SetState(RenderState::DestinationBlend, first.additive != 0 ? platform::BlendOne : platform::BlendInvSourceAlpha);
    // Three registers with one component per projector: intensity, near less 5, and far.
    // Components without a projector stay zero.
    float rows[12] = {};
    for (u32 j = 0; j < visible.count; ++j) {
        rows[j] = visible.projectors[j]->intensity;
        rows[4 + j] = visible.projectors[j]->near - 5.0f;
        rows[8 + j] = visible.projectors[j]->far;
    }
    SetVertexConstant(2, rows, 3);

    FcCameraState& camera = FcCameraState::Global;
    // Done ahead of the loop because ScreenRect reads the camera's view_projection.
    camera.UpdateMatrix(1);
    for (u32 i = 0; i < bin.count; ++i) {
        const FsRenderEntry& e = *bin.entries[i];
        fcSurfaceXbox* surface = CastObject<fcSurfaceXbox>(e.renderable);
        if ((e.kind & 1) == 0 || surface == nullptr || (surface->type_tag & kRenderReceivesProjectors) == 0) {
            continue;
        }
        const FcTransform* world = e.context != nullptr ? e.context->GetTransform() : nullptr;
        const FcTransform placed = world != nullptr ? *world : FcTransform{};
        bool hit = false;
        float matrices[4 * 16] = {};
        // The pixels the hit projectors can reach: the redraw keeps to them.
        bool bounded = true;
        s32 area[4] = {0, 0, 0, 0};
        // Runs over all four stages, not just the visible count, so that a texture left by the
        // previous surface is taken off wherever this one is not touched.
        for (u32 j = 0; j < 4; ++j) {
            if (j >= visible.count || FsProjector::IsBoxOutside(*visible.projectors[j], surface->GetBoundingBox(), placed)) {
                fcTextureStageCache::Get().SetStageTexture(nullptr, j);
                continue;
            }
            s32 rect[4];
            if (!ScreenRect(*visible.projectors[j], surface->GetBoundingBox(), placed, camera.view_projection,
                            camera.viewport, rect)) {
                // One projector without a bound turns the scissor off for the whole surface, since
                // the single draw serves them all.
                bounded = false;
            } else if (rect[2] > 0 && rect[3] > 0) {
                if (area[2] <= 0 || area[3] <= 0) {
                    std::copy(rect, rect + 4, area);
                } else {
                    // Right and bottom are worked out before left and top change. {10, 10, 20, 20}
                    // joined with {25, 5, 10, 10} gives {10, 5, 25, 25}.
                    const s32 x1 = std::max(area[0] + area[2], rect[0] + rect[2]);
                    const s32 y1 = std::max(area[1] + area[3], rect[1] + rect[3]);
                    area[0] = std::min(area[0], rect[0]);
                    area[1] = std::min(area[1], rect[1]);
                    area[2] = x1 - area[0];
                    area[3] = y1 - area[1];
                }
            }
            // These vertices are already in world space, so the texture matrix applies without a
            // world matrix before it.
            if (e.kind == kEntryStaticIdentity) {
                std::copy(visible.texture_matrices[j], visible.texture_matrices[j] + 16, matrices + 16 * j);
            } else {
                float toWorld[16];
                placed.ToMatrix4x4(toWorld);
                Matrix4x4Multiply(matrices + 16 * j, toWorld, visible.texture_matrices[j]);
            }
            FsTexture texture;
            texture.image = visible.projectors[j]->texture;
            BindStageTexture(j, texture);
            // Binding applies the slot's own wrap or clamp; a projection keeps
            // the border.
            RenderStateCache::Instance().SetTextureStageState(j, platform::TextureStageState::AddressU,
                                                              platform::AddressBorder);
            RenderStateCache::Instance().SetTextureStageState(j, platform::TextureStageState::AddressV,
                                                              platform::AddressBorder);
            hit = true;
        }
        // A surface can pass the box test and still have no reachable pixel; it is skipped unless
        // a projector could not be bounded.
        if (!hit || (bounded && (area[2] <= 0 || area[3] <= 0))) {
            continue;
        }
        SetVertexMatrices(13, matrices, 4);
        // The position must come out as in the first draw, or the equal depths that the depth test
        // counts on would differ.
        camera.SetWorldTransform(e.kind == kEntryStaticIdentity ? FcTransform{} : placed);
        camera.UpdateMatrix(0);
        SetVertexMatrices(kPositionMatrixSlot, camera.world_view_projection, 1);
        fcStreamCache::Get().Bind(0, &surface->vertices);
        if (platform::GraphicsDevice* device = RenderStateCache::Instance().GetDevice();
            device != nullptr && surface->indices.GetIndexCount() != 0) {
            // The scissor is switched off straight after the draw, so it cannot cut what follows.
            device->SetScissor(bounded, area[0], area[1], static_cast<u32>(area[2]), static_cast<u32>(area[3]));
            device->RunPushBuffer(surface->indices.GetIndices(), surface->indices.GetIndexCount());
            device->SetScissor(false, 0, 0, 0, 0);
        }
        // Counts chosen surfaces, including those without indices and runs without a device.
        ++g_lastRedraws;
    }
    // The textures come off before the addressing goes back to wrap, so later passes do not
    // inherit a projector's image.
    for (u32 j = 0; j < 4; ++j) {
        fcTextureStageCache::Get().SetStageTexture(nullptr, j);
    }
    SetAddressing(platform::AddressWrap);
    SetState(RenderState::BlendEnable, 0);
    SetState(RenderState::AlphaTestEnable, 0);
    RenderMarkers::End();
}
