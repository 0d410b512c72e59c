/*
 * Compares two identifiers for equality, the three numeric parts first and then the eight bytes.
 */
#include "services/network/FsGuid.h"

bool GuidEquals(const FsGuid& a, const FsGuid& b)
{
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) {
        return false;
    }
    for (u32 i = 0; i < sizeof(a.data4); ++i) {
        if (a.data4[i] != b.data4[i]) {
            return false;
        }
    }
    return true;
}
