#pragma once

#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"

class qcBladeSim;
class qiSim;

// A group of AI blades that the catch-up holds at a chosen distance behind
// the pack before it. Packs form a doubly linked chain owned by the track's
// catch-up record; the members are filled from the race order at every
// race-order update.
class qcAIPack : public FiObject {
    FC_DECLARE_CLASS(qcAIPack);

public:
    qcAIPack() = default;
    // The four fields (the links included) and a copy of the members.
    qcAIPack(const qcAIPack& other);
    qcAIPack& operator=(const qcAIPack&) = delete;
    // Takes the pack out of its chain: its neighbours are joined to each
    // other. A neighbour that does not link back to this pack (a copy that
    // kept the original's links) is left alone.
    ~qcAIPack() override;

    // The ends of the chain this pack is in.
    qcAIPack* First();
    qcAIPack* Last();

    // The members with the largest and the smallest race position number
    // (the last placed and the leading one), ties keeping the earlier
    // member; null when there is none.
    qcBladeSim* GetTrailingBlade() const;
    qcBladeSim* GetLeadingBlade() const;

    bool IsFull() const { return members.count >= max_count; }
    // Adds a member; false when memory runs out.
    bool AddMember(qcBladeSim* blade) { return members.Add(blade) != nullptr; }
    // Takes the sim out of the members (every place it holds). Found by
    // address: a blade being destroyed no longer answers as a blade.
    void RemoveMember(const qiSim* sim);

    // Registered.
    u32 max_count = 0;
    float next_seperation_distance = 0.0f;
    qcAIPack* p_next = nullptr;
    qcAIPack* p_prev = nullptr;

    // Not registered: the member blades.
    FcArray<qcBladeSim*> members;
};
