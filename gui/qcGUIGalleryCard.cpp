/*
 * Draws a one-page sample of the GUI's 2D helpers, sprites, text and model previews at fixed
 * places. Load acquires the font, the frame panel and the front-end media set, and names what is
 * missing when it fails. Draw then paints in two batch passes, with the 3D previews between them
 * so that they land over the backdrop and under the outlines. Release undoes Load, and runs both
 * before each new Load and on destruction.
 */
#include "gui/qcGUIGalleryCard.h"

#include "core/maths/FcTransform.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiSprites.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qiWidget.h"
#include "services/resource/FiResource.h"

#include <cmath>
#include <new>

namespace {

// These paths are also what Load hands back in missing; as literals they stay valid after the card
// is gone.
constexpr const char* kFontName = "graphics/fonts/agency_18.fab";
constexpr const char* kFrameTexture = "graphics/gui/corner2.fab";

// The frame's owner: a widget that draws nothing of its own.
class tcCardPanel : public qiWidget {
public:
    FiObject* Clone() const override { return nullptr; }
    // Empty because Draw calls DrawFrame on the panel directly.
    void Render(float, int, float) override {}
};

// Byte channels scaled to 0-1: 205 / 255 is about 0.80 and 41 / 255 about 0.16.
const float kAmber[3] = {1.0f, 205.0f / 255.0f, 41.0f / 255.0f};
// Where the blade and the pilot previews are drawn: x, y, width, height.
const float kBladeView[4] = {450.0f, 300.0f, 170.0f, 80.0f};
// Starts 12 below the blade view's bottom edge (300 + 80 = 380), which leaves room for both 2-unit
// outlines.
const float kPilotView[4] = {450.0f, 392.0f, 170.0f, 80.0f};

} // namespace

qcGUIGalleryCard::qcGUIGalleryCard() = default;

qcGUIGalleryCard::~qcGUIGalleryCard()
{
    Release();
}

// Returns true only when everything is there; missing is written only on failure. Whatever was
// acquired before a failure stays in the members until the next Load or the destructor releases
// it.
bool qcGUIGalleryCard::Load(const char*& missing)
{
    Release();
    m_font = LoadResource(FcFont::GetStaticClass(), kFontName);
    if (m_font.Get() == nullptr) {
        missing = kFontName;
        return false;
    }
    FiResource* corner = LoadResource(FiTextureImage::GetStaticClass(), kFrameTexture);
    if (corner == nullptr) {
        missing = kFrameTexture;
        return false;
    }
    m_panel = new (std::nothrow) tcCardPanel;
    m_media = new (std::nothrow) qcGUIMediaManager;
    if (m_panel == nullptr || m_media == nullptr) {
        missing = "memory";
        return false;
    }
    m_panel->texture = corner;
    m_panel->alpha = 0.7f;
    m_media->SwitchResources(nullptr, qcGUIMediaManager::kFrontEnd);
    // Texture 0 stands for the whole set here: it is the fallback that the icon row in Draw shows
    // first.
    if (m_media->GetTexture(0) == nullptr) {
        missing = "graphics/gui/selection/dummy.fab";
        return false;
    }
    // A fixed moment of the animation clocks.
    m_media->time = 1.25f;
    m_media->slow_phase = 0.3f;
    m_media->fast_phase = 0.6f;
    m_media->cycle_frame = 0;
    return true;
}

// Safe to repeat: the pointers are nulled after use, so a second call skips them. The media
// manager is switched away from the front-end set before it is deleted.
void qcGUIGalleryCard::Release()
{
    if (m_media != nullptr) {
        m_media->SwitchResources(nullptr, qcGUIMediaManager::kRace);
        delete m_media;
        m_media = nullptr;
    }
    if (m_panel != nullptr) {
        m_panel->Destroy();
        m_panel = nullptr;
    }
    m_font.Release();
}

// False until the font and media manager exist. Only the backdrop and title bar follow width and
// height; everything else has fixed coordinates, and the preview outlines reach x 622 and y 474,
// so a smaller target cuts them off.
bool qcGUIGalleryCard::Draw(u32 width, u32 height)
{
    FcFont* font = static_cast<FcFont*>(m_font.Get());
    if (font == nullptr || m_media == nullptr) {
        return false;
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    FsViewport whole;
    whole.width = static_cast<s32>(width);
    whole.height = static_cast<s32>(height);
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();

    // The background first, then the previews over it.
    batch.Begin(whole, FcTransform());
    const float backdrop[3] = {0.06f, 0.07f, 0.12f};
    DrawQuad(backdrop, 0.0f, 0.0f, w, h, 1.0f, nullptr);
    // The first pass closes before the previews render; the backdrop is opaque and full size, so
    // drawing it later would hide them.
    batch.End();

    FcMatrix3x3 turn;
    turn.SetRotationY(0.6f);
    m_media->SetPreviewViewport(static_cast<int>(kBladeView[0]), static_cast<int>(kBladeView[1]),
                                static_cast<u32>(kBladeView[2]), static_cast<u32>(kBladeView[3]), 1.0f, 200.0f, 1.5f);
    m_media->SetPreviewModelTransform(0, FcVector{0.0f, 0.0f, 30.0f}, turn);
    m_media->RenderPreview(0, 0.0f);
    m_media->SetPreviewViewport(static_cast<int>(kPilotView[0]), static_cast<int>(kPilotView[1]),
                                static_cast<u32>(kPilotView[2]), static_cast<u32>(kPilotView[3]), 1.0f, 200.0f, 2.0f);
    m_media->RenderPreview(12, 0.0f);

    batch.Begin(whole, FcTransform());
    // The 2D helpers.
    const float slate[3] = {0.2f, 0.3f, 0.5f};
    const float white[3] = {1.0f, 1.0f, 1.0f};
    DrawQuad(slate, 0.0f, 0.0f, w, 40.0f, 1.0f, nullptr);
    font->colour[0] = font->colour[1] = font->colour[2] = font->colour[3] = 1.0f;
    DrawTextCentred(font, 10.0f, "GUI gallery");
    // Text is held in the font until Flush, so each block of text is flushed while the batch is
    // still open.
    font->Flush();
    DrawCentredQuad(white, 90.0f, 60.0f, 120.0f, 30.0f, 0.8f, m_media->GetTexture(20));
    // DrawFadeBar takes no colour argument, so the batch colour is set ahead of it.
    batch.SetColour(kAmber[0], kAmber[1], kAmber[2], 1.0f);
    DrawFadeBar(170.0f, 60.0f, 150.0f, 30.0f, 1.0f, 1.0f);
    DrawSelectorArrows(kAmber, 340.0f, 65.0f, 200.0f, 20.0f, 1.0f, true, true);

    // A widget panel with wrapped text inside it, as tall as the lines: the
    // frame's rim lies half its border past the box, so a box shorter than
    // the text puts the rim over the last line.
    FcArray<FcString> lines;
    // The wrap width of 190 is the 200-wide panel less 5 on each side, matching the text's x of 65
    // against the panel's 60.
    WordWrap(FcString("Word wrap keeps every word whole across the lines of a panel."), lines, font, 190,
             FcString(" "));
    const float lineStep = font->height + 2.0f;
    // The 10 is 5 above and 5 below the text. With a line step of 20, three lines give exactly the
    // minimum of 70 and four give 90.
    m_panel->DrawFrame(60.0f, 140.0f, 200.0f, std::fmax(70.0f, 10.0f + lineStep * static_cast<float>(lines.count)));
    float y = 145.0f;
    for (const FcString& line : lines) {
        font->DrawText(65.0f, y, line.GetChars(), 0);
        y += lineStep;
    }
    font->Flush();

    // Sprites: the fade modes, a scrolled strip, the shimmer and clipped
    // quads.
    for (u32 mode = 0; mode < kFadeModes; ++mode) {
        // Each mode has its own texture, from 23 up, in 50-wide cells set 60 apart.
        DrawFadedQuad(mode, m_media->GetTexture(23 + mode), 300.0f + 60.0f * mode, 120.0f, 50.0f, 50.0f, 1.0f, 1, 1,
                      1);
    }
    DrawScrolledQuad(0, m_media->GetTexture(20), 0.25f, 300.0f, 180.0f, 290.0f, 20.0f, 1.0f, false, 0.6f, 0.8f, 1.0f);
    m_media->DrawPanel(300.0f, 210.0f, 290.0f, 24.0f, 1.0f);
    m_media->DrawClippedIcon(30, 20.0f, 100.0f, 0.0f, 250.0f, 100.0f, 40.0f, 1.0f, 1, 1, 1, 1);
    m_media->DrawClippedIcon(31, 400.0f, 330.0f, 300.0f, 250.0f, 100.0f, 40.0f, 1.0f, 1, 1, 1, 2);

    // A row of icons (the fallback first) and the animated medal icons.
    for (u32 i = 0; i < 8; ++i) {
        // Draws icon 0, then 61 to 67. The last starts at x 262 and ends at 294, just short of the
        // medal icons at 300.
        m_media->DrawIcon(i == 0 ? 0 : 60 + i, 10.0f + 36.0f * i, 300.0f, 32.0f, 32.0f, 1.0f, 1, 1, 1, 0);
    }
    for (u32 icon = 46; icon <= 48; ++icon) {
        m_media->DrawIcon(icon, 300.0f + 36.0f * (icon - 46), 300.0f, 32.0f, 32.0f, 1.0f, 1, 1, 1, 0);
    }
    // Every medal frame: gold, silver and bronze rows.
    for (u32 medal = 3; medal >= 1; --medal) {
        for (u32 frame = 0; frame < kMedalFrameCount; ++frame) {
            // The frame is chosen through the manager's shared cycle_frame, so it must be set
            // before each DrawMedal. Rows run downward as medal falls: 3 at y 345, 2 at 387, 1 at
            // 429.
            m_media->cycle_frame = frame;
            m_media->DrawMedal(medal, 10.0f + 34.0f * frame, 345.0f + 42.0f * (3 - medal), 0.66f, 1.0f);
        }
    }
    // Back to the value Load set, so the next Draw starts from the same frame.
    m_media->cycle_frame = 0;
    // The previews' rectangles, outlined.
    const float outline[3] = {kAmber[0], kAmber[1], kAmber[2]};
    for (const float* r : {kBladeView, kPilotView}) {
        // Four strips lie just outside the rectangle so they cover none of the preview. For the
        // blade view the top one starts at (448, 298) and is 174 wide, which fills both corners.
        DrawQuad(outline, r[0] - 2.0f, r[1] - 2.0f, r[2] + 4.0f, 2.0f, 1.0f, nullptr);
        DrawQuad(outline, r[0] - 2.0f, r[1] + r[3], r[2] + 4.0f, 2.0f, 1.0f, nullptr);
        DrawQuad(outline, r[0] - 2.0f, r[1], 2.0f, r[3], 1.0f, nullptr);
        DrawQuad(outline, r[0] + r[2], r[1], 2.0f, r[3], 1.0f, nullptr);
    }
    batch.End();
    return true;
}
