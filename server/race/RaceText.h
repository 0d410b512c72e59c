#pragma once

#include "core/string/FcString.h"

// The text shown for a key of the localised string registry (player names
// made by the race server). Until a registry is loaded the key itself is the
// text, as the registry shows a missing key.
FcString LookupRaceText(const FcString& key);
