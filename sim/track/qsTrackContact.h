#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcVector.h"

class qcTrackSegment;

// The result of a contact query. The caller sets t to kNoContact before the
// first query; the other members are written only with a contact.
struct qsTrackContact {
    static constexpr float kNoContact = 3.40282347e38f;

    qcTrackSegment* segment = nullptr;
    FcVector point;
    FcVector normal;
    float t = kNoContact;
    s32 surface_type = 0;

    bool HasContact() const { return t != kNoContact; }
};
