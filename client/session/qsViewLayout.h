#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"
#include "graphics/camera/FsViewport.h"

struct qsLocalPlayer;

// The split screen of the local players: which part of the screen each
// active view covers, the kind of view the camera director is told, and the
// few per-view camera rules that depend on that kind.
class qsViewLayout {
public:
    static constexpr u32 kMaxViews = 4;
    // View kinds.
    static constexpr u32 kFullScreen = 0;
    static constexpr u32 kHalfScreen = 1;
    static constexpr u32 kQuarterScreen = 2;
    static constexpr u32 kNoView = 3;
    // A half-screen view is as tall as a quarter but twice as wide: a wider
    // lens keeps the blade the same size on screen.
    static constexpr float kHalfScreenFovScale = 1.5f;

    // A fraction rectangle of the screen.
    struct sRect {
        float left = 0.0f;
        float top = 0.0f;
        float right = 1.0f;
        float bottom = 1.0f;
    };

    // The rectangle of active view k of n (1 to 4); false, and out left as
    // it was, outside the table.
    static bool GetRect(u32 viewCount, u32 view, sRect& out);
    // The kind of the view of a local slot with that many local players in
    // the race; kNoView for slots beyond them and counts outside 1 to 4.
    static u32 GetViewKind(u32 localPlayers, u32 slot);
    // The viewport of active view k of n on a display: whole pixels, always
    // 4:3, near 0.1 and the given far distance. False outside the table.
    static bool PlaceView(u32 viewCount, u32 view, u32 displayWidth, u32 displayHeight, float farDistance,
                          FsViewport& out);
    // Lays out the active local slots (player present and taking part) in
    // slot order; inactive slots keep their view records. Returns the number
    // of active views.
    static u32 LayoutLocalViews(qsLocalPlayer* slots, u32 slotCount, u32 displayWidth, u32 displayHeight,
                                float farDistance);
    // Whether a local slot shows a view of its own.
    static bool IsActiveSlot(const qsLocalPlayer& slot);

    // The bumper camera sits where the pilot is: the pilot is hidden in that
    // view only.
    static bool HidesPilot(const FcString& cameraName);
    // The field of view a view draws with: widened in half-screen views,
    // unless the camera is the bumper camera.
    static float ViewFieldOfView(u32 viewKind, const FcString& cameraName, float fieldOfView);
};
