/*
 * Looks up a replay event kind's ranking, lead time and trace name in one constant table, with a
 * fallback for kinds past its end.
 */
#include "cameras/events/qsReplayEvent.h"

namespace {

struct KindRow {
    u32 computer;
    u32 human;
    float lead;
    const char* name;
};

// The kind is the row index, so rows must follow the enum's order. kCollision is 8: priority 20
// for a computer, 55 for a human, lead 3.
constexpr KindRow kKinds[qsReplayEvent::kKindCount] = {
    {30, 45, 2.0f, "overtake"},         {40, 60, 2.0f, "leader"},          {12, 36, 1.0f, "gesture"},
    {100, 100, 2.5f, "win"},            {35, 50, 2.0f, "lap"},             {5, 10, 2.0f, "boost"},
    {15, 50, 2.0f, "slam-left"},        {15, 50, 2.0f, "slam-right"},      {20, 55, 3.0f, "collision"},
    {90, 95, 3.0f, "destroyed"},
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

const char* qsReplayEvent::KindName(u32 kind)
{
    return kind < kKindCount ? kKinds[kind].name : "none";
}
