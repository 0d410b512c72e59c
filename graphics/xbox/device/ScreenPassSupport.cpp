// The geometry of screen passes drawn in pieces (see ScreenPassSupport.h).
#include "graphics/xbox/device/ScreenPassSupport.h"

#include <algorithm>

namespace xboxscreen {

namespace {

// The spans of one axis (their count), each with every stage's
// coordinates at its two ends: where a pixel's centre would read past the
// centre of its source's first or last texel, the device's clamp of a
// region holds it there; those pixels make spans of that centre's
// coordinate, so that the geometry clamps once a vertex what the program
// would clamp at every pixel.
u32 PieceSpans(const sPieceAxis& axis, float ends[kMostSpans + 1], float at[kMostSpans][2][platform::kTextureStages])
{
    // The ends are cut to whole pixels, dropping any fraction. An empty or reversed axis gives no
    // spans, and BuildPieces then writes no vertices.
    const s64 first = static_cast<s64>(axis.p0);
    const s64 end = static_cast<s64>(axis.p1);
    if (end <= first) {
        return 0;
    }
    // For a stage with a source length, the pixels from inFirst up to but not including inEnd read
    // between 0.5 and n - 0.5; those before and after are held.
    s64 inFirst[platform::kTextureStages];
    s64 inEnd[platform::kTextureStages];
    double k[platform::kTextureStages];
    // Room for the two ends of the axis and two cuts a stage. Sorted, they bound at most one span
    // fewer than there are cuts, which is kMostSpans.
    s64 cuts[2 + 2 * platform::kTextureStages];
    u32 cutCount = 0;
    cuts[cutCount++] = first;
    cuts[cutCount++] = end;
    for (u32 j = 0; j < platform::kTextureStages; ++j) {
        k[j] = (static_cast<double>(axis.c1[j]) - axis.c0[j]) / static_cast<double>(end - first);
        inFirst[j] = first;
        inEnd[j] = end;
        if (axis.n[j] <= 0.0f) {
            continue;
        }
        auto c = [&](double p) { return static_cast<double>(axis.c0[j]) + (p - static_cast<double>(first)) * k[j]; };
        // Steps over the pixels whose centres read before the first texel's centre. With c0 at
        // -1.5 and one texel a pixel, pixels 0 and 1 read at -1 and 0 and pixel 2 at 1, so inFirst
        // is 2. This search and the next rely on coordinates that rise with the position.
        while (inFirst[j] < end && c(static_cast<double>(inFirst[j]) + 0.5) < 0.5) {
            ++inFirst[j];
        }
        // Stopping at inFirst leaves an empty range, not a reversed one, when no pixel's centre
        // reads inside the source.
        while (inEnd[j] > inFirst[j] && c(static_cast<double>(inEnd[j]) - 0.5) > static_cast<double>(axis.n[j]) - 0.5) {
            --inEnd[j];
        }
        cuts[cutCount++] = inFirst[j];
        cuts[cutCount++] = inEnd[j];
    }
    // At most ten cuts: an insertion sort in place (std::sort's unrolled
    // first pass reaches past so short an array, as the compiler sees it).
    for (u32 i = 1; i < cutCount; ++i) {
        const s64 cut = cuts[i];
        u32 at = i;
        for (; at > 0 && cuts[at - 1] > cut; --at) {
            cuts[at] = cuts[at - 1];
        }
        cuts[at] = cut;
    }
    // A stage that holds no pixels adds the axis ends again, and equal cuts would make spans of no
    // width. Cuts of 0, 640, 2 and 640 become 0, 2 and 640, so two spans.
    cutCount = static_cast<u32>(std::unique(cuts, cuts + cutCount) - cuts);
    u32 spans = 0;
    for (u32 i = 0; i + 1 < cutCount; ++i) {
        const s64 a = cuts[i];
        const s64 b = cuts[i + 1];
        ends[spans] = static_cast<float>(a);
        ends[spans + 1] = static_cast<float>(b);
        for (u32 j = 0; j < platform::kTextureStages; ++j) {
            const s64 side[2] = {a, b};
            for (u32 e = 0; e < 2; ++e) {
                double c = static_cast<double>(axis.c0[j]) + static_cast<double>(side[e] - first) * k[j];
                // The limits of a held stage are cuts themselves, so a span lies wholly to one
                // side of them and one test settles both of its ends.
                if (axis.n[j] > 0.0f && b <= inFirst[j]) {
                    c = 0.5;
                } else if (axis.n[j] > 0.0f && a >= inEnd[j]) {
                    c = static_cast<double>(axis.n[j]) - 0.5;
                }
                at[spans][e][j] = static_cast<float>(c);
            }
        }
        ++spans;
    }
    return spans;
}

} // namespace

// The spans of the two axes form a grid: a vertex takes x and each stage's first coordinate from
// its column, y and the second coordinate from its row.
u32 BuildPieces(const sPieceAxis& across, const sPieceAxis& down, sPassVertex* vertices)
{
    float xEnds[kMostSpans + 1];
    float yEnds[kMostSpans + 1];
    float xAt[kMostSpans][2][platform::kTextureStages];
    float yAt[kMostSpans][2][platform::kTextureStages];
    const u32 columns = PieceSpans(across, xEnds, xAt);
    const u32 rows = PieceSpans(down, yEnds, yAt);
    u32 count = 0;
    for (u32 r = 0; r < rows; ++r) {
        for (u32 c = 0; c < columns; ++c) {
            // Corners 0 1 / 2 3; two triangles (0 1 2) and (1 2 3).
            for (u32 corner : {0u, 1u, 2u, 1u, 2u, 3u}) {
                // Bit 0 of the corner picks the left or right end and bit 1 the top or bottom:
                // corner 2 is left and bottom.
                const u32 ex = corner & 1u;
                const u32 ey = corner >> 1;
                sPassVertex& v = vertices[count++];
                v.x = xEnds[c + ex];
                v.y = yEnds[r + ey];
                for (u32 j = 0; j < platform::kTextureStages; ++j) {
                    // Neighbouring pieces share positions but may differ in coordinates at the
                    // shared edge, so each span has its own pair. With c0 at -1.2 and one texel a
                    // pixel, the cut at 2 has 0.5 on the held side and 0.8 on the other.
                    v.t[j][0] = xAt[c][ex][j];
                    v.t[j][1] = yAt[r][ey][j];
                }
            }
        }
    }
    return count;
}

void DrawFullTarget(platform::GraphicsDevice& device, float w, float h, const float offsets[][2], u32 stages,
                    bool heldAtEdges)
{
    if (heldAtEdges) {
        sPieceAxis across;
        sPieceAxis down;
        across.p1 = w;
        down.p1 = h;
        // Stages not reached here keep a source length of 0, so they add no cuts.
        for (u32 s = 0; s < stages && s < platform::kTextureStages; ++s) {
            const float du = offsets != nullptr ? offsets[s][0] : 0.0f;
            const float dv = offsets != nullptr ? offsets[s][1] : 0.0f;
            across.c0[s] = du;
            across.c1[s] = w + du;
            across.n[s] = w;
            down.c0[s] = dv;
            down.c1[s] = h + dv;
            down.n[s] = h;
        }
        sPassVertex pieces[kMostPieceVertices];
        const u32 count = BuildPieces(across, down, pieces);
        for (u32 s = 0; s < stages && s < platform::kTextureStages; ++s) {
            Cache().SetTextureStageState(s, TextureStageState::InsideRegion, 1);
        }
        if (count != 0) {
            device.DrawVertices(platform::PrimitiveType::TriangleList, pieces, count, PassLayout());
        }
        // The mark is a state that outlasts the draw, so it is taken off again even when there was
        // nothing to draw; later passes would otherwise go without their clamp.
        for (u32 s = 0; s < stages && s < platform::kTextureStages; ++s) {
            Cache().SetTextureStageState(s, TextureStageState::InsideRegion, 0);
        }
        return;
    }
    // The long side runs through (w, 0), so the w x h rectangle fits inside the triangle with no
    // diagonal seam across the picture.
    const float corners[3][2] = {{0.0f, -h}, {2.0f * w, h}, {0.0f, h}};
    sPassVertex vertices[3];
    for (u32 v = 0; v < 3; ++v) {
        vertices[v].x = corners[v][0];
        vertices[v].y = corners[v][1];
        for (u32 s = 0; s < stages; ++s) {
            vertices[v].t[s][0] = corners[v][0] + (offsets != nullptr ? offsets[s][0] : 0.0f);
            vertices[v].t[s][1] = corners[v][1] + (offsets != nullptr ? offsets[s][1] : 0.0f);
        }
    }
    device.DrawVertices(platform::PrimitiveType::TriangleList, vertices, 3, PassLayout());
}

} // namespace xboxscreen
