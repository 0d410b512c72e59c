/*
 * Keeps the state of the replay control panel and draws it from that state. HandleInput turns one
 * player's controls into a selection, an activation flag and the pause flag, and also runs the
 * timer that reveals the panel when playback reaches its end. Draw and its const helpers only read
 * that state, so input should be handled before the frame is drawn. The recording decides which
 * controls are available; while it is null, each control in range counts as available. Textures
 * may be null at any time, and the drawing then skips them or uses a plain quad.
 */
#include "client/replay/qsReplayOverlay.h"

#include "cameras/items/qcBumperCam.h"
#include "cameras/items/qcChaseCam.h"
#include "cameras/items/qcCockpitCam.h"
#include "cameras/items/qcHeadCam.h"
#include "cameras/items/qcTrackingCam.h"
#include "client/replay/qcRaceReplay.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/PromptButtons.h"
#include "gui/qsGameFonts.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FiResource.h"
#include "sim/controls/qcYoke.h"

#include <algorithm>
#include <cmath>

namespace {

bool Pushed(const FsInputControlState& control, u8 pressed)
{
    // The value tells the direction and changed limits the answer to a transition, so holding a
    // direction moves the selection once and not on each frame.
    return control.changed != 0 && control.pressed == pressed;
}

}  // namespace

// The order matters: GetIconSlot returns indices into this table, and kTexButtonPlate (12) and
// kTexCorner (13) name its last two entries. Moving a line swaps pictures without any compile
// error.
const char* const qsReplayOverlay::kTextureNames[kTextures] = {
    "graphics/replay/beginning.fab",
    "graphics/replay/rewind.fab",
    "graphics/replay/play.fab",
    "graphics/replay/pause.fab",
    "graphics/replay/fastforward.fab",
    "graphics/replay/frameadvance.fab",
    "graphics/replay/end.fab",
    "graphics/replay/camera.fab",
    "graphics/replay/racer.fab",
    "graphics/replay/manmode.fab",
    "graphics/replay/dirmode.fab",
    "graphics/replay/eject.fab",
    "graphics/replay/buttonback.fab",
    "graphics/gui/corner.fab",
};

void qsReplayOverlay::Reset(qcRaceReplay* played)
{
    minimised = 0;
    keep_minimised = 0;
    selected = 0;
    activated = 0;
    activating_player = 0;
    paused = 0;
    // Zero means that the end has not been reached, so the reveal in HandleInput can happen again
    // for the new replay.
    end_timer = 0.0f;
    recording = played;
}

void qsReplayOverlay::LoadTextures()
{
    for (u32 i = 0; i < kTextures; ++i) {
        textures[i] = LoadResource(FiTextureImage::GetStaticClass(), kTextureNames[i]);
    }
}

void qsReplayOverlay::ReleaseTextures()
{
    // The test reads i before it is decremented, so the body sees 13 down to 0 and the unsigned
    // index never goes below zero inside it.
    for (u32 i = kTextures; i-- > 0;) {
        textures[i].Release();
    }
}

qsReplayOverlay::Layout qsReplayOverlay::GetLayout(float screenWidth, float screenHeight, float lineHeight)
{
    Layout layout;
    layout.line_height = lineHeight;
    // Two text lines plus 42 pixels for the bar, the buttons and the gaps. With a line height of
    // 12 the panel is 66 high, and on a 640 x 480 screen it starts at x = 276, y = 404.
    layout.height = 2.0f * lineHeight + 42.0f;
    layout.x0 = std::floor(screenWidth - kPanelWidth - kRightMargin);
    layout.y0 = std::floor(screenHeight - layout.height - kBottomMargin);
    return layout;
}

u32 qsReplayOverlay::GetIconSlot(u32 control, bool paused, bool directorManual)
{
    // Slots 0 to 11 of the texture table; play and pause, manual and
    // director mode each have two pictures.
    static const u32 kSlots[kControls] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 11};
    // One past the last slot, which GetTexture answers with null, so Draw leaves the icon out.
    if (control >= kControls) {
        return kTextures;
    }
    // The picture shows what a press will do: play (2) while paused, pause (3) while running.
    // GetLabelKey follows the same rule, so the two must change together.
    if (control == kPlayPause) {
        return paused ? 2 : 3;
    }
    if (control == kCameraMode) {
        return directorManual ? 10 : 9;
    }
    return kSlots[control];
}

const char* qsReplayOverlay::GetLabelKey(u32 control, bool paused, bool directorManual)
{
    static const char* const kKeys[kControls] = {
        "replay_beginning",
        "replay_rewind",
        "replay_play",
        "replay_fastforward",
        "replay_frame_advance",
        "replay_end",
        "replay_change_camera",
        "replay_change_blade",
        "replay_director_mode",
        "replay_eject",
    };
    if (control >= kControls) {
        return "";
    }
    if (control == kPlayPause) {
        return paused ? "replay_play" : "replay_pause";
    }
    if (control == kCameraMode) {
        return directorManual ? "replay_director_mode" : "replay_manual_control";
    }
    return kKeys[control];
}

const char* qsReplayOverlay::GetCameraNameKey(const FiObject* camera)
{
    if (camera == nullptr) {
        return nullptr;
    }
    // The tests run in order and the first match names the camera.
    if (CastObject<qcTrackingCam>(camera) != nullptr) {
        return "replay_tracking_cam";
    }
    if (CastObject<qcChaseCam>(camera) != nullptr) {
        return "replay_chase_cam";
    }
    if (CastObject<qcHeadCam>(camera) != nullptr) {
        return "replay_character_cam";
    }
    if (CastObject<qcCockpitCam>(camera) != nullptr) {
        return "replay_cockpit_cam";
    }
    if (CastObject<qcBumperCam>(camera) != nullptr) {
        return "replay_bumper_cam";
    }
    // GetCaption takes null as a sign to show the replay time instead.
    return nullptr;
}

void qsReplayOverlay::HandleInput(const qcYoke& controls, s32 player, const Context& context)
{
    // A minimised panel ignores both the selection and A, but the end check further down still
    // runs, so the panel can open itself.
    if (!minimised) {
        if (Pushed(controls.dpad_left, 1) || Pushed(controls.menu_stick_x, FsInputControlState::kPressedNegative)) {
            // The selection wraps: left from 0 goes to 9, and right from 9 goes to 0.
            selected = selected <= 0 ? static_cast<s32>(kControls) - 1 : selected - 1;
        } else if (Pushed(controls.dpad_right, 1) || Pushed(controls.menu_stick_x, 1)) {
            selected = selected >= static_cast<s32>(kControls) - 1 ? 0 : selected + 1;
        }
        if (controls.menu_a.pressed == 1) {
            bool available = true;
            if (recording != nullptr) {
                available = recording->GetControlAvailability(static_cast<u32>(selected), context.playback_time,
                                                              context.manual_cameras);
            }
            // Rewind and fast forward latch while A is held; the others
            // answer the press alone.
            const bool latches = selected == static_cast<s32>(kRewind) || selected == static_cast<s32>(kFastForward);
            // Recomputed on each frame that A is down. With rewind selected it stays 1 while A is
            // held; with eject it is 1 on the press and 0 on the next held frame. Releasing A does
            // not touch it.
            activated = (available && (latches || controls.menu_a.changed != 0)) ? 1 : 0;
            activating_player = player;
        }
        // Play and pause is used up here. This test runs whether or not A is down, so without
        // clearing the flag the pause would flip again on the next frame.
        if (activated && selected == static_cast<s32>(kPlayPause)) {
            paused = paused ? 0 : 1;
            activated = 0;
        }
    }
    if (recording == nullptr) {
        return;
    }
    // Going back before the end, by rewinding for example, arms the reveal again.
    if (context.playback_time < recording->data.GetLatestTime()) {
        end_timer = 0.0f;
    } else if (end_timer != kEndFinished) {
        // The timer has three states: 0 is not yet at the end, a positive value is blinking, and
        // kEndFinished is done. Only the first opens the panel and selects eject.
        if (end_timer == 0.0f) {
            // keep_minimised holds back one reveal and is then used up; eject is selected and
            // blinks all the same.
            if (!keep_minimised) {
                minimised = 0;
            }
            keep_minimised = 0;
            selected = static_cast<s32>(kEject);
            end_timer = kEndBlinkSeconds;
        }
        end_timer -= context.frame_time;
        if (end_timer <= 0.0f) {
            // Set to the exact constant because the test above compares for equality. A timer left
            // at 0 would start the reveal over on the next frame.
            end_timer = kEndFinished;
        }
    }
}

bool qsReplayOverlay::IsDrawnSelected(u32 control) const
{
    // The parity of fifths of a second makes the blink, 0.2 seconds per phase: 1.9 gives 9, odd
    // and lit, while 1.7 gives 8, even and dark.
    if (end_timer > 0.0f && control == kEject) {
        return (static_cast<s32>(end_timer * 5.0f) & 1) != 0;
    }
    return static_cast<s32>(control) == selected;
}

float qsReplayOverlay::GetProgress(float playbackTime) const
{
    if (recording == nullptr) {
        return 0.0f;
    }
    const float earliest = recording->data.GetEarliestTime();
    const float span = recording->data.GetLatestTime() - earliest;
    // Written as a negation so that a span that is not a number also ends here and is never
    // divided by.
    if (!(span > 0.0f)) {
        return playbackTime >= earliest ? 1.0f : 0.0f;
    }
    const float f = (playbackTime - earliest) / span;
    // Clamping would let a NaN through, so it is caught first. For a recording from 2 to 12
    // seconds, time 7 gives 0.5.
    return std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
}

float qsReplayOverlay::GetButtonAlpha(u32 control, const Context& context) const
{
    if (recording == nullptr) {
        return 1.0f;
    }
    return recording->GetControlAvailability(control, context.playback_time, context.manual_cameras) ? 1.0f : 0.5f;
}

bool qsReplayOverlay::RequestReplayOverlayMode(u32 control, const Context& context)
{
    // The range is checked first, so the recording is never asked about a control that does not
    // exist.
    if (control < kControls &&
        (recording == nullptr ||
         recording->GetControlAvailability(control, context.playback_time, context.manual_cameras))) {
        selected = static_cast<s32>(control);
    }
    // Also true when the control was selected already, even if it is unavailable now.
    return selected == static_cast<s32>(control);
}

namespace {

FcString Localise(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

// Nine pieces of the corner art round the rectangle: 30 x 30 corners
// centred on its top and bottom edges and standing out 30 to each side.
// A rectangle lower than two half corners lets the inner rows meet at its
// middle, so that no piece turns over and doubles the panel's tint.
void DrawRoundedPanel(FiTextureImage* corner, float x0, float y0, float x1, float y1, const float tint[3],
                      float alpha)
{
    if (corner == nullptr) {
        DrawQuad(tint, x0, y0, x1 - x0, y1 - y0, alpha, nullptr);
        return;
    }
    const float middle = (y0 + y1) * 0.5f;
    const float xs[4] = {x0 - 30.0f, x0, x1, x1 + 30.0f};
    // For a rectangle from 100 to 120 the middle is 110, so the rows are 85, 110, 110 and 135 and
    // the centre row has no height.
    const float ys[4] = {y0 - 15.0f, std::min(y0 + 15.0f, middle), std::max(y1 - 15.0f, middle), y1 + 15.0f};
    DrawCornerArtGrid(corner, xs, ys, tint, alpha);
}

void Text(FcFont* font, float x, float y, const FcString& text, u32 flags)
{
    if (font != nullptr) {
        font->DrawText(x, y, text.GetChars(), flags);
        font->Flush();
    }
}

}  // namespace

FcString qsReplayOverlay::GetCaption(const Context& context, const Subjects& subjects) const
{
    if (selected == static_cast<s32>(kChangeCamera) && context.director_manual) {
        if (const char* key = GetCameraNameKey(subjects.manual_camera)) {
            return Localise(key);
        }
    }
    if (selected == static_cast<s32>(kChangeBlade) && subjects.followed != nullptr) {
        return subjects.followed->GetName();
    }
    // The clock is shown relative to the recording's first frame: a playback time of 75 with an
    // earliest time of 10 is formatted as 65 seconds.
    const float earliest = recording != nullptr ? recording->data.GetEarliestTime() : 0.0f;
    char text[40];
    FormatMinutesSeconds(context.playback_time - earliest, text, sizeof(text));
    return FcString(text);
}

void qsReplayOverlay::Draw(const Context& context, const Subjects& subjects, float screenWidth,
                           float screenHeight) const
{
    FcFont* font = GetGameFonts().Get(3);
    if (font != nullptr) {
        font->Flush();
        // Other screens draw with the same font object, so its colour, scale and slant are set
        // here and not assumed.
        font->colour[0] = font->colour[1] = font->colour[2] = font->colour[3] = 1.0f;
        font->scale = 1.0f;
        font->slant = 0.0f;
    }
    // The fallback height lets the panel and buttons be laid out without a font; Text then draws
    // nothing.
    const float lineHeight = font != nullptr ? font->height : 12.0f;
    const Layout layout = GetLayout(screenWidth, screenHeight, lineHeight);
    const float x0 = layout.x0;
    const float y0 = layout.y0;
    FiTextureImage* corner = static_cast<FiTextureImage*>(GetTexture(kTexCorner));

    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    BeginScreenBatch(screenWidth, screenHeight);
    // The generated corner art is plain white (each user tints it); the
    // panel is a dark glass behind the white text.
    static const float kPanelTint[3] = {0.06f, 0.08f, 0.16f};
    static const float kPanelAlpha = 0.8f;

    if (minimised) {
        const FcString caption = WithPromptButtonIcons(Localise("replay") + " {a}");
        // The panel grows to the left with its text. A caption 100 wide starts at x0 + 232 and the
        // rectangle at x0 + 226, which leaves 6 pixels between them.
        const float w = font != nullptr ? font->MeasureTextNarrow(caption.GetChars()) * font->scale : 0.0f;
        DrawRoundedPanel(corner, x0 + 326.0f - w, y0 + lineHeight + 34.0f, x0 + kPanelWidth, y0 + layout.height,
                         kPanelTint, kPanelAlpha);
        Text(font, x0 + 332.0f, y0 + lineHeight + 40.0f, caption, FcFont::kAlignRight);
        // This early exit needs its own End to close the batch begun above.
        batch.End();
        return;
    }

    DrawRoundedPanel(corner, x0, y0, x0 + kPanelWidth, y0 + layout.height, kPanelTint, kPanelAlpha);
    // The progress bar.
    const float f = GetProgress(context.playback_time);
    if (f > 0.0f) {
        const float gold[3] = {1.0f, 205.0f / 255.0f, 41.0f / 255.0f};
        DrawQuad(gold, x0 + 2.0f, y0 + lineHeight, f * kBarWidth, kBarHeight, 1.0f, nullptr);
    }
    // The ten buttons: the plate, then the icon.
    FiTextureImage* plate = static_cast<FiTextureImage*>(GetTexture(kTexButtonPlate));
    const float buttonY = y0 + lineHeight + 6.0f;
    for (u32 i = 0; i < kControls; ++i) {
        // Brightness shows the selection and alpha shows availability, so a selected but
        // unavailable button is bright and half transparent.
        const float bright = IsDrawnSelected(i) ? 1.0f : 0.5f;
        const float tint[3] = {bright, bright, bright};
        const float alpha = GetButtonAlpha(i, context);
        // The tenth button starts at x0 + 299 and ends at x0 + 331, just inside the 334 wide
        // panel. A larger step or another button needs a wider panel.
        const float x = x0 + 2.0f + kButtonStep * static_cast<float>(i);
        FiTextureImage* icon =
            static_cast<FiTextureImage*>(GetTexture(GetIconSlot(i, paused != 0, context.director_manual)));
        if (plate != nullptr) {
            DrawQuad(tint, x, buttonY, kButtonSize, kButtonSize, alpha, plate);
        }
        if (icon != nullptr) {
            DrawQuad(tint, x, buttonY, kButtonSize, kButtonSize, alpha, icon);
        }
    }
    // The selected control's label, the hint and the caption.
    const u32 chosen = selected >= 0 && selected < static_cast<s32>(kControls) ? static_cast<u32>(selected) : 0;
    const FcString label =
        WithPromptButtonIcons(Localise(GetLabelKey(chosen, paused != 0, context.director_manual)) + " {a}");
    Text(font, x0 + 332.0f, y0 + lineHeight + 40.0f, label, FcFont::kAlignRight);
    const FcString hide = WithPromptButtonIcons(FcString("{b} ") + Localise("replay_quick_minimise"));
    Text(font, x0 + 2.0f, y0 + lineHeight + 40.0f, hide, 0);
    // The caption takes the first text line, directly above the progress bar.
    Text(font, x0 + 4.0f, y0, GetCaption(context, subjects), 0);
    batch.End();
}
