/*
 * Paints the whole loading screen in one call to Draw, from the black background through the art
 * band and tip to the indicator and caption. Positions are worked out anew from the device's size
 * each time. LoadArt has to run first for the band to appear; without art the rest is still drawn.
 * Indicator position, tip text and tip timer last between draws, and the indicator moves one step
 * per draw, so its speed follows the number of draws rather than the time.
 */
#include "gui/qcLoadingScreen.h"

#include "core/maths/FcTransform.h"
#include "core/random/FcRandom.h"
#include "core/time/FcFrameClock.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/qcGUI.h"
#include "gui/qsGameFonts.h"
#include "server/race/qiProgressDatabase.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FiResource.h"

#include <cstdio>

namespace {

// Texture coordinates of the four corner indices.
constexpr float kCornerU[4] = {0.0f, 0.0f, 1.0f, 1.0f};
// Bit 1 of a corner index gives U and bit 0 gives V, so corner 2 is (1, 0).
constexpr float kCornerV[4] = {0.0f, 1.0f, 0.0f, 1.0f};

void Strip(FcPrimitiveBatch& batch, const float (&xy)[8], const float colour[3])
{
    batch.SetState(FsPrimitiveList::kCullNone, nullptr, FsPrimitiveList::kTriangleStrip, FsPrimitiveList::kBlendAlpha);
    batch.SetColour(colour[0], colour[1], colour[2], 1.0f);
    for (u32 i = 0; i < 4; ++i) {
        batch.AddVertex(xy[i * 2], xy[i * 2 + 1], 0.0f);
    }
    batch.Flush();
}

u32 CurrentChampionshipKind()
{
    const qiProgressDatabase* database = GetProgressDatabase();
    if (database == nullptr || !database->IsChampionshipEventInProgress()) {
        return 0;
    }
    return database->GetEventKind(database->GetCurrentEventIndex());
}

}  // namespace

qcLoadingScreen::sLayout qcLoadingScreen::Layout(float width, float height)
{
    // The middle columns take 64 + 208 + 64 = 336 units, and 208 is room for 26 indicator segments
    // of 8. At 640 by 480 the columns are 152, 216, 424 and 488, the rows 120, 184, 312 and 376.
    sLayout layout{};
    layout.x0 = (width - 336.0f) / 2.0f;
    layout.x1 = layout.x0 + 64.0f;
    layout.x2 = layout.x1 + 208.0f;
    layout.x3 = layout.x2 + 64.0f;
    layout.y0 = height / 4.0f;
    layout.y1 = layout.y0 + 64.0f;
    layout.y2 = layout.y1 + 128.0f;
    layout.y3 = layout.y2 + 64.0f;
    return layout;
}

qcLoadingScreen& qcLoadingScreen::Get()
{
    static qcLoadingScreen screen;
    return screen;
}

void qcLoadingScreen::LoadArt()
{
    m_corner = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/corner.fab");
    m_loading = LoadResource(FiTextureImage::GetStaticClass(), "graphics/loading.fab");
}

void qcLoadingScreen::ReleaseArt()
{
    m_corner.Release();
    m_loading.Release();
}

FiTextureImage* qcLoadingScreen::GetCornerArt() const
{
    return static_cast<FiTextureImage*>(m_corner.Get());
}

FiTextureImage* qcLoadingScreen::GetLoadingArt() const
{
    return static_cast<FiTextureImage*>(m_loading.Get());
}

s32 qcLoadingScreen::AdvanceIndicator()
{
    // Stepping past an end puts the position back on it and turns round, so an end segment is lit
    // twice running: 24, 25, 25, 24.
    m_position += m_direction;
    if (m_position >= kSegments) {
        m_position = kSegments - 1;
        m_direction = -1;
    } else if (m_position < 0) {
        m_position = 0;
        m_direction = 1;
    }
    return m_position;
}

// Four event kinds have a fixed tip; others, including 0 for no event, draw a numbered one. The
// number is not padded: 7 gives "loading_tip_7".
FcString qcLoadingScreen::ChooseTipKey(u32 eventKind, u32 tipBound)
{
    switch (eventKind) {
    case 5:
        return "loading_tip_eliminate";
    case 4:
        return "loading_tip_hardcore";
    case 2:
        return "loading_tip_hotlap";
    case 1:
        return "loading_tip_challenge";
    default:
        break;
    }
    const u32 n = FcRandom::Global()->Int(tipBound, kLastTip);
    char key[32];
    std::snprintf(key, sizeof key, "loading_tip_%u", n);
    return key;
}

void qcLoadingScreen::UpdateTip(float width, u32 tipBound)
{
    m_tipTimer += FcFrameClock::Global().application_frame_seconds;
    // A tip stays until 30 seconds have built up, but an empty text, as ForgetTip leaves it,
    // brings a new one at once. The timer runs only on draws that show a tip.
    if (!(m_tipTimer >= kTipSeconds) && !m_tipText.IsEmpty()) {
        return;
    }
    m_tipText = GetLocalisedStringRegistry().Lookup(ChooseTipKey(CurrentChampionshipKind(), tipBound));
    m_tipLines = FcArray<FcString>();
    if (const FcFont* font = GetGameFonts().Get(1)) {
        // Lines are drawn centred, so the 100 units taken off leave about 50 on each side.
        WordWrap(m_tipText, m_tipLines, font, static_cast<u32>(width - 100.0f), FcString(" "));
    }
    m_tipTimer = 0.0f;
}

void qcLoadingScreen::DrawCornerQuad(float x0, float y0, float x1, float y1, const u32 corners[4], float alpha,
                                     FiTextureImage* texture)
{
    FiTextureImage* art = texture != nullptr ? texture : GetCornerArt();
    if (art == nullptr) {
        return;
    }
    const float a = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.SetState(FsPrimitiveList::kCullNone, art, FsPrimitiveList::kTriangleStrip, FsPrimitiveList::kBlendAlpha);
    batch.SetColour(1.0f, 1.0f, 1.0f, a);
    // Vertices run top left, bottom left, top right, bottom right, and corners[i] names the
    // texture corner for the vertex at the same place in that order.
    const float xs[4] = {x0, x0, x1, x1};
    const float ys[4] = {y0, y1, y0, y1};
    for (u32 i = 0; i < 4; ++i) {
        const u32 corner = corners[i] & 3;
        batch.SetTexCoord(kCornerU[corner], kCornerV[corner]);
        batch.AddVertex(xs[i], ys[i], 0.0f);
    }
    batch.Flush();
}

void qcLoadingScreen::DrawActivityIndicator(float x, float y)
{
    // This call moves the indicator as well as reading it. With segment 13 lit, 12 and 14 get
    // alpha 0.4 and the rest 0.2.
    const s32 lit = AdvanceIndicator();
    for (s32 i = 0; i < kSegments; ++i) {
        const s32 distance = i > lit ? i - lit : lit - i;
        const float alpha = distance == 0 ? 1.0f : (distance == 1 ? 0.4f : 0.2f);
        DrawQuad(kIndicatorColour, x + 8.0f * static_cast<float>(i), y, 6.0f, 16.0f, alpha, nullptr);
    }
}

void qcLoadingScreen::Draw(const FcString& caption, bool showTip, u32 tipBound)
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    const float w = static_cast<float>(device->GetWidth());
    const float h = static_cast<float>(device->GetHeight());
    const sLayout l = Layout(w, h);
    qsGameFonts& fonts = GetGameFonts();

    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.Begin(device->GetViewport(), FcTransform());
    const float black[3] = {0.0f, 0.0f, 0.0f};
    DrawQuad(black, 0.0f, 0.0f, w, h, 1.0f, nullptr);
    FlushGameFonts(fonts);

    if (showTip) {
        UpdateTip(w, tipBound);
    } else {
        m_tipLines = FcArray<FcString>();
    }

    // The art band: the art's left column upside down above, its corner
    // texel in the middle, the art whole at the bottom with its edges
    // stretched and mirrored out to the sides.
    struct sBandQuad {
        float x0, y0, x1, y1;
        u32 corners[4];
    };
    // In the sixth quad {2, 3, 0, 1} puts U = 1 on the left edge and U = 0 on the right, which
    // mirrors the art; {0, 0, 0, 0} spreads one texel over the whole quad.
    const sBandQuad band[] = {
        {0.0f, l.y0, w, l.y1, {1, 0, 1, 0}},
        {0.0f, l.y1, w, l.y2, {0, 0, 0, 0}},
        {0.0f, l.y2, l.x0, l.y3, {0, 1, 0, 1}},
        {l.x0, l.y2, l.x1, l.y3, {0, 1, 2, 3}},
        {l.x1, l.y2, l.x2, l.y3, {2, 3, 2, 3}},
        {l.x2, l.y2, l.x3, l.y3, {2, 3, 0, 1}},
        {l.x3, l.y2, w, l.y3, {0, 1, 0, 1}},
    };
    if (FiTextureImage* art = GetLoadingArt()) {
        for (const sBandQuad& quad : band) {
            DrawCornerQuad(quad.x0, quad.y0, quad.x1, quad.y1, quad.corners, 1.0f, art);
        }
    }

    if (FcFont* tipFont = fonts.Get(1)) {
        float y = l.y1;
        for (const FcString& line : m_tipLines) {
            tipFont->DrawText(w / 2.0f, y, line.GetChars(), FcFont::kAlignCentre);
            y += tipFont->height;
        }
    }
    FlushGameFonts(fonts);

    // The wedges share the segments' 16-unit height and stand 4 units clear of them: the left one
    // ends at x1 - 2 with the first segment at x1 + 2, and the last segment ends at x2 with the
    // right one at x2 + 4.
    const float wedgeLeft[8] = {l.x1 - 6.0f, l.y2 - 18.0f, l.x1 - 22.0f, l.y2 - 2.0f,
                                l.x1 - 2.0f, l.y2 - 18.0f, l.x1 - 2.0f, l.y2 - 2.0f};
    Strip(batch, wedgeLeft, kIndicatorColour);
    DrawActivityIndicator(l.x1 + 2.0f, l.y2 - 18.0f);
    const float xr = l.x2 + 4.0f;
    const float wedgeRight[8] = {xr, l.y2 - 18.0f, xr, l.y2 - 2.0f, xr + 4.0f, l.y2 - 18.0f, xr + 20.0f, l.y2 - 2.0f};
    Strip(batch, wedgeRight, kIndicatorColour);

    if (FcFont* captionFont = fonts.Get(2)) {
        const FcLocalisedStringRegistry& text = GetLocalisedStringRegistry();
        // The caption is a localisation key, not finished text. An empty one selects
        // "gui_loading", placed at four font heights instead of half the screen height.
        if (caption.IsEmpty()) {
            DrawTextCentred(*captionFont, 4.0f * captionFont->height, text.Lookup("gui_loading"));
        } else {
            DrawTextCentred(*captionFont, h / 2.0f, text.Lookup(caption));
        }
    }
    FlushGameFonts(fonts);
    batch.End();
}
