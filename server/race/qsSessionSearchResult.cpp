/*
 * Looks up an advertised value by exact, case-sensitive name; the first match wins, and the
 * pointer aims into the list itself.
 */
#include "server/race/qsSessionSearchResult.h"

#include <cstring>

const FcString* qsSessionSearchResult::FindAttribute(const char* name) const
{
    for (const qsSessionAttribute& attribute : attributes) {
        if (std::strcmp(attribute.name.GetChars(), name) == 0) {
            return &attribute.value;
        }
    }
    return nullptr;
}
