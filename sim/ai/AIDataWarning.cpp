/*
 * Formats one line for standard error; putting the defaults in place is left to the caller.
 */
#include "sim/ai/AIDataWarning.h"

#include "core/string/FcString.h"

#include <cstdio>

void WarnAIDataDefaults(const FcString& fileName, const FcString& reason)
{
    std::fprintf(stderr, "warning: %s: %s; the defaults are used\n", fileName.GetChars(), reason.GetChars());
}
