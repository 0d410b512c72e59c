/*
 * Compares display modes and works out their title-safe rectangle.
 */
#include "graphics/interfaces/qsDisplayMode.h"

bool qsDisplayMode::operator==(const qsDisplayMode& other) const
{
    // The safe area counts too, so two otherwise equal modes differ when only one has had
    // SetTitleSafeArea called.
    return width == other.width && height == other.height && bits_per_pixel == other.bits_per_pixel &&
           refresh_rate == other.refresh_rate && video_standard == other.video_standard &&
           pixel_aspect == other.pixel_aspect && flags == other.flags && safe_left == other.safe_left &&
           safe_right == other.safe_right && safe_top == other.safe_top && safe_bottom == other.safe_bottom;
}

void qsDisplayMode::SetTitleSafeArea()
{
    const bool progressive = (flags & kProgressive) != 0;
    const float fx = progressive ? 0.9f : 0.93f;
    const float fy = progressive ? 0.9f : 0.85f;
    // Single precision throughout: (1 - 0.85f) x 480 x 0.5 falls just below
    // 36 and truncates to 35, as on the console.
    safe_left = static_cast<s32>((1.0f - fx) * static_cast<float>(width) * 0.5f);
    // Right and bottom are edges, not margins: a 640 x 480 mode that is not progressive gets left
    // 22, right 618, top 35 and bottom 445.
    safe_right = static_cast<s32>(width) - safe_left;
    safe_top = static_cast<s32>((1.0f - fy) * static_cast<float>(height) * 0.5f);
    safe_bottom = static_cast<s32>(height) - safe_top;
}
