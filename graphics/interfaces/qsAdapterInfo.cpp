#include "graphics/interfaces/qsAdapterInfo.h"

#include <climits>

bool ChooseDisplayMode(const qsAdapterInfo& adapter, qsDisplayMode& out)
{
    s32 best = INT_MIN;
    const qsDisplayMode* chosen = nullptr;
    for (const qsDisplayMode& mode : adapter.modes) {
        // The host's picture is what the player sees: it wins over every
        // console mode, whose pixels a host shows the wrong shape.
        const bool host = (mode.flags & qsDisplayMode::kSquarePixels) != 0;
        if ((mode.width != 640 && !host) || mode.bits_per_pixel != 32) {
            continue;
        }
        s32 score = host ? 100 : 0;
        score += (mode.flags & qsDisplayMode::kWidescreen) ? 1 : 0;
        score += (mode.flags & qsDisplayMode::kProgressive) ? 1 : 0;
        score -= (mode.flags & qsDisplayMode::kFieldRendered) ? 1 : 0;
        score += mode.refresh_rate == 60 ? 1 : 0;
        if (score > best) {
            best = score;
            chosen = &mode;
        }
    }
    if (chosen == nullptr) {
        return false;
    }
    out = *chosen;
    return true;
}
