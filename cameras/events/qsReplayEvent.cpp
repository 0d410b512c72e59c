#include "cameras/events/qsReplayEvent.h"

namespace {

struct KindRow {
    u32 computer;
    u32 human;
    float lead;
};

constexpr KindRow kKinds[qsReplayEvent::kKindCount] = {
    {30, 45, 2.0f}, {40, 60, 2.0f}, {12, 36, 1.0f}, {100, 100, 2.5f}, {35, 50, 2.0f},
    {5, 10, 2.0f},  {15, 50, 2.0f}, {15, 50, 2.0f}, {20, 55, 3.0f},   {90, 95, 3.0f},
};

} // namespace

u32 qsReplayEvent::Priority(u32 kind, bool human)
{
    return kind < kKindCount ? (human ? kKinds[kind].human : kKinds[kind].computer) : 0;
}

float qsReplayEvent::LeadTime(u32 kind)
{
    return kind < kKindCount ? kKinds[kind].lead : 0.0f;
}
