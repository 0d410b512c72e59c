#include "graphics/interfaces/qsAdapterInfo.h"

#include <climits>

bool ChooseDisplayMode(const qsAdapterInfo& adapter, qsDisplayMode& out)
{
    s32 best = INT_MIN;
    const qsDisplayMode* chosen = nullptr;
    for (const qsDisplayMode& mode : adapter.modes) {
        if (mode.width != 640 || mode.bits_per_pixel != 32) {
            continue;
        }
        s32 score = 0;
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
