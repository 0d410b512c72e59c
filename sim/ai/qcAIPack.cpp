/*
 * Keeps the links and members of one pack. Members are borrowed pointers that no method here
 * destroys, so a blade has to be taken out with RemoveMember before it goes. The leading and
 * trailing blades are searched for at each call, so they follow the race positions of the moment.
 */
#include "sim/ai/qcAIPack.h"

#include "sim/blade/qcBladeSim.h"

FC_DEFINE_CLASS(qcAIPack, FiObject, GetGameModule)
{
    FC_FIELD(max_count);
    FC_FIELD(next_seperation_distance);
    FC_FIELD(p_next);
    FC_FIELD(p_prev);
}

// Until its links are reset, First and Last called on the copy walk into the original's chain.
qcAIPack::qcAIPack(const qcAIPack& other)
    : FiObject(),
      max_count(other.max_count),
      next_seperation_distance(other.next_seperation_distance),
      p_next(other.p_next),
      p_prev(other.p_prev)
{
    // Room for exactly the members; a copy without room has none.
    if (members.SetCapacity(other.members.count)) {
        for (qcBladeSim* blade : other.members) {
            members.Add(blade);
        }
    }
}

qcAIPack::~qcAIPack()
{
    if (p_next != nullptr && p_next->p_prev == this) {
        p_next->p_prev = p_prev;
    }
    if (p_prev != nullptr && p_prev->p_next == this) {
        p_prev->p_next = p_next;
    }
    p_next = nullptr;
    p_prev = nullptr;
}

qcAIPack* qcAIPack::First()
{
    // The walk ends only at a null link, so the chain must never form a ring.
    qcAIPack* pack = this;
    while (pack->p_prev != nullptr) {
        pack = pack->p_prev;
    }
    return pack;
}

qcAIPack* qcAIPack::Last()
{
    qcAIPack* pack = this;
    while (pack->p_next != nullptr) {
        pack = pack->p_next;
    }
    return pack;
}

qcBladeSim* qcAIPack::GetTrailingBlade() const
{
    qcBladeSim* found = nullptr;
    for (qcBladeSim* blade : members) {
        if (blade != nullptr && (found == nullptr || blade->race_position > found->race_position)) {
            found = blade;
        }
    }
    return found;
}

qcBladeSim* qcAIPack::GetLeadingBlade() const
{
    qcBladeSim* found = nullptr;
    for (qcBladeSim* blade : members) {
        if (blade != nullptr && (found == nullptr || blade->race_position < found->race_position)) {
            found = blade;
        }
    }
    return found;
}

void qcAIPack::RemoveMember(const qiSim* sim)
{
    u32 kept = 0;
    for (u32 i = 0; i < members.count; ++i) {
        if (static_cast<const qiSim*>(members[i]) != sim) {
            // The kept members close up in order: taking B out of A, B, C, B leaves A, C.
            members[kept++] = members[i];
        }
    }
    members.count = kept;
}
