/*
 * Keeps one shared pointer, which the setter replaces and the getter returns unchecked.
 */
#include "widgets/qiChampionshipRecords.h"

namespace {
qiChampionshipRecords* g_records = nullptr;
}

qiChampionshipRecords* GetChampionshipRecords()
{
    return g_records;
}

void SetChampionshipRecords(qiChampionshipRecords* records)
{
    g_records = records;
}
