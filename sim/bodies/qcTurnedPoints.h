#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcQuaternion.h"
#include "core/maths/FcVector.h"

#include <cstring>

// Body points turned by an orientation (FcQuaternion::RotateVector), kept
// for the last two orientations together with the points they were turned
// from: asked again for the same points and orientation, bit for bit, it
// answers without turning them again, so the answer is always the one
// turning them would give. A body's sweep turns its hull at the pose before
// and after each step, and the pose before a step is the pose after the one
// before it.
template <u32 N>
class qcTurnedPoints {
public:
    // The N points turned by q.
    const FcVector* Turn(const FcVector* points, const FcQuaternion& q)
    {
        for (u32 k = 0; k < 2; ++k) {
            sEntry& entry = m_entries[k];
            if (entry.valid && std::memcmp(&entry.orientation, &q, sizeof q) == 0 &&
                std::memcmp(entry.points, points, sizeof entry.points) == 0) {
                m_next = 1 - k;
                return entry.turned;
            }
        }
        sEntry& entry = m_entries[m_next];
        m_next = 1 - m_next;
        entry.valid = true;
        entry.orientation = q;
        for (u32 i = 0; i < N; ++i) {
            entry.points[i] = points[i];
        }
        if constexpr (N < 4) {
            for (u32 i = 0; i < N; ++i) {
                FcQuaternion::RotateVector(entry.turned[i], points[i], q);
            }
        } else {
            FcQuaternion::RotateVectors(entry.turned, points, N, q);
        }
        return entry.turned;
    }

private:
    struct sEntry {
        FcQuaternion orientation;
        FcVector points[N];
        FcVector turned[N];
        bool valid = false;
    };
    sEntry m_entries[2];
    u32 m_next = 0;
};
