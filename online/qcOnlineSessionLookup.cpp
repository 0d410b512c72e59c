#include "online/qcOnlineSessionLookup.h"

using namespace platform::online;

Code qcOnlineSessionLookup::StartLookup(const u8 (&sessionId)[8])
{
    // The service takes the id as one 64-bit integer, its bytes in order.
    SearchParameter value;
    u64 id = 0;
    for (int i = 0; i < 8; ++i) {
        id |= static_cast<u64>(sessionId[i]) << (8 * i);
    }
    value.value = static_cast<s64>(id);
    return Start(kLookupProcedure, 1, &value);
}
