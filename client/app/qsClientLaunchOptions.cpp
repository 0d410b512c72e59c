/*
 * Holds the one options object that all callers of Get share.
 */
#include "client/app/qsClientLaunchOptions.h"

qsClientLaunchOptions& qsClientLaunchOptions::Get()
{
    static qsClientLaunchOptions options;
    return options;
}
