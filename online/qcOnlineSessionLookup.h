#pragma once

#include "online/qcOnlineMatchSearch.h"

// The search for one advertised session by its id (an invitation, a friend's
// game): the match search's members for a single record, with the same
// reachability pass over the host found.
class qcOnlineSessionLookup : public qcOnlineMatchSearch {
public:
    qcOnlineSessionLookup() : qcOnlineMatchSearch(1) {}

    platform::online::Code StartLookup(const u8 (&sessionId)[8]);
};
