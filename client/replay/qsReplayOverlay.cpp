#include "client/replay/qsReplayOverlay.h"

#include "client/replay/qcRaceReplay.h"
#include "sim/controls/qcYoke.h"

#include <algorithm>
#include <cmath>

namespace {

bool Pushed(const FsInputControlState& control, u8 pressed)
{
    return control.changed != 0 && control.pressed == pressed;
}

}  // namespace

void qsReplayOverlay::Reset(qcRaceReplay* played)
{
    *this = qsReplayOverlay();
    recording = played;
}

void qsReplayOverlay::HandleInput(const qcYoke& controls, s32 player, const Context& context)
{
    if (!minimised) {
        if (Pushed(controls.dpad_left, 1) || Pushed(controls.menu_stick_x, FsInputControlState::kPressedNegative)) {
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
            activated = (available && (latches || controls.menu_a.changed != 0)) ? 1 : 0;
            activating_player = player;
        }
        if (activated && selected == static_cast<s32>(kPlayPause)) {
            paused = paused ? 0 : 1;
            activated = 0;
        }
    }
    if (recording == nullptr) {
        return;
    }
    if (context.playback_time < recording->data.GetLatestTime()) {
        end_timer = 0.0f;
    } else if (end_timer != kEndFinished) {
        if (end_timer == 0.0f) {
            if (!keep_minimised) {
                minimised = 0;
            }
            keep_minimised = 0;
            selected = static_cast<s32>(kEject);
            end_timer = kEndBlinkSeconds;
        }
        end_timer -= context.frame_time;
        if (end_timer <= 0.0f) {
            end_timer = kEndFinished;
        }
    }
}

bool qsReplayOverlay::IsDrawnSelected(u32 control) const
{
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
    if (!(span > 0.0f)) {
        return playbackTime >= earliest ? 1.0f : 0.0f;
    }
    const float f = (playbackTime - earliest) / span;
    return std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
}

float qsReplayOverlay::GetButtonAlpha(u32 control, const Context& context) const
{
    if (recording == nullptr) {
        return 1.0f;
    }
    return recording->GetControlAvailability(control, context.playback_time, context.manual_cameras) ? 1.0f : 0.5f;
}

bool qsReplayOverlay::RequestMode(u32 control, const Context& context)
{
    if (control < kControls &&
        (recording == nullptr ||
         recording->GetControlAvailability(control, context.playback_time, context.manual_cameras))) {
        selected = static_cast<s32>(control);
    }
    return selected == static_cast<s32>(control);
}
