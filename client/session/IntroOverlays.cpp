/*
 * Draws two full-screen text overlays, the skip hint of the race intro and the attract mode's
 * frame. Each opens the shared screen batch, sets the shared fonts to white, draws, then flushes
 * the fonts before it ends the batch. The hint is chosen from the client state and the camera
 * director's current list, while the blinking prompt depends on one shared timer that advances
 * with each attract draw.
 */
#include "client/session/IntroOverlays.h"

#include "cameras/qcCameraDirector.h"
#include "client/session/qsStandingsRow.h"
#include "core/string/FcString.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/interfaces/qsDisplayMode.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/PromptButtons.h"
#include "gui/qsGameFonts.h"
#include "server/race/qiClientConnection.h"
#include "services/locale/FcLocalisedStringRegistry.h"

namespace {

constexpr s32 kTrackOverviewList = 6;
constexpr float kBlinkPeriod = 0.5f;

void SetWhite(FcFont* font)
{
    if (font != nullptr) {
        font->colour[0] = font->colour[1] = font->colour[2] = font->colour[3] = 1.0f;
        font->scale = 1.0f;
    }
}

}  // namespace

const char* IntroInstructionsKey(u32 clientState, s32 directorList)
{
    if (clientState != qiClientConnection::kStateIntro) {
        return nullptr;
    }
    // Any list other than the track overview's gets the grid text.
    return directorList == kTrackOverviewList ? "replay_track_overview_instructions" : "replay_grid_instructions";
}

FcString IntroInstructionsText(u32 clientState, s32 directorList)
{
    const char* key = IntroInstructionsKey(clientState, directorList);
    // No key gives an empty string, so the caller can draw the result without a check.
    return key != nullptr ? WithPromptButtons(GetLocalisedStringRegistry().Lookup(FcString(key))) : FcString();
}

void DrawIntroInstructions(u32 clientState, bool leftAligned)
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    const float width = device != nullptr ? static_cast<float>(device->GetWidth()) : 640.0f;
    const float height = device != nullptr ? static_cast<float>(device->GetHeight()) : 480.0f;
    BeginScreenBatch(width, height);
    qsGameFonts& fonts = GetGameFonts();
    FcFont* font = fonts.Get(3);
    SetWhite(font);
    const qcCameraDirector* director = qcCameraDirector::Get();
    // Without a director or font only the text is skipped; the flush and End below still close the
    // batch.
    if (director != nullptr && font != nullptr) {
        const char* key = IntroInstructionsKey(clientState, director->shot_state.list);
        const FcString text = IntroInstructionsText(clientState, director->shot_state.list);
        // Left alignment applies only when there is no key, so a real instruction is centred
        // whatever the caller asked for.
        const bool centred = key != nullptr || !leftAligned;
        font->DrawText(centred ? width / 2.0f : 30.0f, height - 55.0f, text.GetChars(),
                       centred ? FcFont::kAlignCentre : 0u);
    }
    FlushGameFonts(fonts);
    FcPrimitiveBatch::Get().End();
}

void qsAttractBlink::Step(float dt)
{
    timer += dt;
    // The excess is dropped, so a long frame flips the state once at most. With frames of 0.2
    // seconds the flip comes at 0.6.
    if (timer > kBlinkPeriod) {
        on = !on;
        timer = 0.0f;
    }
}

qsAttractBlink& qsAttractBlink::Shared()
{
    static qsAttractBlink blink;
    return blink;
}

void DrawAttractOverlay(const qsDisplayMode& mode, FiTextureImage* logo)
{
    qsAttractBlink& blink = qsAttractBlink::Shared();
    // The step belongs to the draw, so drawing twice in one frame would double the blink's speed.
    blink.Step(FcFrameClock::Global().application_frame_seconds);
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    const qsBoardScreen screen =
        qsBoardScreen::From(mode, device != nullptr ? device->GetWidth() : 640, device != nullptr ? device->GetHeight() : 480);
    BeginScreenBatch(screen.width, screen.height);
    qsGameFonts& fonts = GetGameFonts();
    FcFont* large = fonts.Get(2);
    FcFont* small = fonts.Get(3);
    SetWhite(large);
    SetWhite(small);
    if (logo != nullptr) {
        const float w = static_cast<float>(logo->GetWidth());
        const float h = static_cast<float>(logo->GetHeight());
        const float white[3] = {1.0f, 1.0f, 1.0f};
        // The logo keeps its texture size: one 256 wide on a 640 wide screen starts at x = 192.
        DrawQuad(white, screen.width / 2.0f - w / 2.0f, screen.safe_top + 20.0f, w, h, 1.0f, logo);
    }
    FcLocalisedStringRegistry& text = GetLocalisedStringRegistry();
    DrawTextCentred(large, screen.safe_bottom - 105.0f, text.Lookup(FcString("gui_demo")).GetChars());
    if (blink.on) {
        DrawTextCentred(large, screen.safe_bottom - 70.0f,
                        WithPromptButtons(text.Lookup(FcString("gui_press_start"))).GetChars());
    }
    FlushGameFonts(fonts);
    FcPrimitiveBatch::Get().End();
}
