/*
 * Holds the shared book pointer and the page titles, ordered like the page index of the entries.
 */
#include "widgets/qsTrackRecordBook.h"

const qsRecordStat LocalRecordStats[qsTrackRecordBook::kPageCount] = {{"stat_lap_time", 0}, {"stat_max_speed", 1}};

namespace {
qsTrackRecordBook* g_book = nullptr;
}

qsTrackRecordBook* GetTrackRecordBook()
{
    return g_book;
}

void SetTrackRecordBook(qsTrackRecordBook* book)
{
    g_book = book;
}
