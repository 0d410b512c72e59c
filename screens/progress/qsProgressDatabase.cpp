/*
 * Sets the profile name in both places that keep it.
 */
#include "screens/progress/qsProgressDatabase.h"

void qsProgressDatabase::SetProfileName(const FcUnicodeString& name)
{
    profile_name = name;
    records.player_name = name;
}
