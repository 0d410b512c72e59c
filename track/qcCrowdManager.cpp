/*
 * Registers the class and finds the nearest crowd by a linear scan of crowd_positions.
 */
#include "track/qcCrowdManager.h"

#include <cfloat>

FC_DEFINE_CLASS(qcCrowdManager, FiObject, GetGameModule)
{
    FC_FIELD(enabled);
}

float qcCrowdManager::GetNearestDistanceSquared(const FcVector& p) const
{
    float nearest = FLT_MAX;
    for (u32 i = 0; i < crowd_positions.count; ++i) {
        // Squares keep the order of distances, so no root is needed.
        const float d = (crowd_positions.items[i] - p).LengthSquared();
        if (d < nearest) {
            nearest = d;
        }
    }
    return nearest;
}
