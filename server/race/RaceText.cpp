/*
 * Hands back a copy of the key; empty stays empty.
 */
#include "server/race/RaceText.h"

FcString LookupRaceText(const FcString& key)
{
    return key;
}
