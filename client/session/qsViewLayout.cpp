/*
 * Divides the display among one to four local players. The tables give each view's share and kind
 * by player count, PlaceView turns a share into pixels, and LayoutLocalViews hands the views out
 * to the slots that take part. The remaining functions adjust a view for its camera.
 */
#include "client/session/qsViewLayout.h"

#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"

namespace {

// Rows go by view count less one, and each entry holds left, top, right and bottom as fractions of
// the display. Entries past the count are all zero, so GetRect has to refuse them.
const qsViewLayout::sRect kRects[4][4] = {
    {{0.0f, 0.0f, 1.0f, 1.0f}},
    {{0.0f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.5f, 1.0f, 1.0f}},
    {{0.0f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.5f, 1.0f, 1.0f}},
    {{0.0f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 1.0f, 1.0f}},
};

// The third of three players has kind 1, as in a two-player split, because that view also spans
// the full width. Slots beyond the player count hold 3.
const u32 kKinds[4][4] = {
    {0, 3, 3, 3},
    {1, 1, 3, 3},
    {2, 2, 1, 3},
    {2, 2, 2, 2},
};

}  // namespace

bool qsViewLayout::GetRect(u32 viewCount, u32 view, sRect& out)
{
    // The count is tested for zero before 1 is taken from it, as the unsigned result would
    // otherwise index far outside the table.
    if (viewCount < 1 || viewCount > kMaxViews || view >= viewCount) {
        return false;
    }
    out = kRects[viewCount - 1][view];
    return true;
}

u32 qsViewLayout::GetViewKind(u32 localPlayers, u32 slot)
{
    if (localPlayers < 1 || localPlayers > kMaxViews || slot >= kMaxViews) {
        return kNoView;
    }
    return kKinds[localPlayers - 1][slot];
}

bool qsViewLayout::PlaceView(u32 viewCount, u32 view, u32 displayWidth, u32 displayHeight, float farDistance,
                             FsViewport& out)
{
    sRect rect;
    if (!GetRect(viewCount, view, rect)) {
        return false;
    }
    const float w = static_cast<float>(displayWidth);
    const float h = static_cast<float>(displayHeight);
    // On a 1280 by 720 display, view 1 of three becomes x 640, y 0, width 640 and height 360. The
    // fractions of a pixel are cut off.
    out.x = static_cast<s32>(rect.left * w);
    out.y = static_cast<s32>(rect.top * h);
    out.width = static_cast<s32>((rect.right - rect.left) * w);
    out.height = static_cast<s32>((rect.bottom - rect.top) * h);
    // The aspect stays the same whatever the shape of the rectangle.
    out.aspect = 4.0f / 3.0f;
    out.near = 0.1f;
    out.far = farDistance;
    return true;
}

bool qsViewLayout::IsActiveSlot(const qsLocalPlayer& slot)
{
    return slot.player != nullptr && qiPlayer::TakesPart(slot.player->state);
}

u32 qsViewLayout::LayoutLocalViews(qsLocalPlayer* slots, u32 slotCount, u32 displayWidth, u32 displayHeight,
                                   float farDistance)
{
    // The active slots are counted before any is placed, because every view's rectangle depends on
    // the total.
    u32 active = 0;
    for (u32 i = 0; i < slotCount; ++i) {
        if (IsActiveSlot(slots[i])) {
            ++active;
        }
    }
    if (active > kMaxViews) {
        active = kMaxViews;
    }
    u32 k = 0;
    // Here i walks the slots and k the views, so gaps close up: with only slots 0 and 2 active,
    // slot 2 gets view 1, the lower half. Slots that get no view keep their old values.
    for (u32 i = 0; i < slotCount && k < active; ++i) {
        if (!IsActiveSlot(slots[i])) {
            continue;
        }
        FsViewport viewport;
        if (PlaceView(active, k, displayWidth, displayHeight, farDistance, viewport)) {
            qsLocalPlayer::sView& view = slots[i].view;
            view.x = static_cast<u32>(viewport.x);
            view.y = static_cast<u32>(viewport.y);
            view.width = static_cast<u32>(viewport.width);
            view.height = static_cast<u32>(viewport.height);
            view.aspect = viewport.aspect;
            view.near_distance = viewport.near;
            view.far_distance = viewport.far;
        }
        ++k;
    }
    return active;
}

bool qsViewLayout::HidesPilot(const FcString& cameraName)
{
    return cameraName == FcString("CAM_Bumper");
}

float qsViewLayout::ViewFieldOfView(u32 viewKind, const FcString& cameraName, float fieldOfView)
{
    // Only half-screen views are rescaled, and the bumper camera keeps its own angle even there.
    if (HidesPilot(cameraName) || viewKind != kHalfScreen) {
        return fieldOfView;
    }
    return fieldOfView * kHalfScreenFovScale;
}
