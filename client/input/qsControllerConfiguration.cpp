/*
 * Holds the single empty configuration that failed lookups return by reference.
 */
#include "client/input/qsControllerConfiguration.h"

const qsControllerConfiguration& qsControllerConfiguration::GetEmpty()
{
    static const qsControllerConfiguration empty;
    return empty;
}
