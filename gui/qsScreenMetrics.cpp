/*
 * Builds the one shared metrics object on the first call.
 */
#include "gui/qsScreenMetrics.h"

qsScreenMetrics& qsScreenMetrics::Get()
{
    static qsScreenMetrics s_metrics;
    return s_metrics;
}
