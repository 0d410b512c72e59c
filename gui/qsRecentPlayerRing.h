#pragma once

// The ring of players met lives beside the online manager's interface,
// which keeps one too.
#include "server/race/qsRecentPlayerRing.h"
