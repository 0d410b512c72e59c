/*
 * Resets each streak point to its default, with alpha 0.
 */
#include "cameras/qsAirStreakSet.h"

void qsAirStreakSet::ClearPoints()
{
    for (sPoint& point : points) {
        point = sPoint{};
    }
}
