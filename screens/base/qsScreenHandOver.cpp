/*
 * Holds the values one screen leaves for another, and puts them all back on Reset. InitialSearch
 * serves both the start value and Reset, so the search begins with auto_join set either way; the
 * other start values are written in both places and have to be changed together.
 */
#include "screens/base/qsScreenHandOver.h"

namespace {

qsSessionSearchRequest InitialSearch()
{
    qsSessionSearchRequest request;
    request.auto_join = 1;
    return request;
}

}  // namespace

qsSessionSearchRequest qsScreenHandOver::sSearchRequest = InitialSearch();
s32 qsScreenHandOver::sStartPort = 99;
bool qsScreenHandOver::sAutoAccept = false;
s32 qsScreenHandOver::sHostPort = -1;
bool qsScreenHandOver::sHostPending = false;
u8 qsScreenHandOver::sRecordsPort = 0;
FcArray<u32> qsScreenHandOver::sJoinControllers;
FcArray<u32> qsScreenHandOver::sJoinPorts;
FcArray<u64> qsScreenHandOver::sJoinUserIds;
bool qsScreenHandOver::sJoinListsApplied = false;

void qsScreenHandOver::Reset()
{
    sSearchRequest = InitialSearch();
    sStartPort = 99;
    sAutoAccept = false;
    sHostPort = -1;
    sHostPending = false;
    sRecordsPort = 0;
    sJoinControllers.count = 0;
    sJoinPorts.count = 0;
    sJoinUserIds.count = 0;
    sJoinListsApplied = false;
}
