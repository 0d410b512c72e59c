#pragma once

#include "core/containers/FcArray.h"
#include "online/qcOnlineTask.h"
#include "server/race/qsLeaderboardRow.h"

// The statistics requests: a write of the local players' rows, a read of
// given players' rows, a page of a leaderboard, the per-user request, and
// the attachment upload and download they may start.
class qcOnlineStats {
public:
    static constexpr u32 kWrite = 0;
    static constexpr u32 kRead = 1;
    static constexpr u32 kEnumerate = 2;
    static constexpr u32 kRequest = 3;
    static constexpr u32 kUpload = 4;
    static constexpr u32 kDownload = 5;
    static constexpr u32 kTasks = 6;
    static constexpr u32 kValuesPerWrite = 3;

    void SetLibrary(platform::online::Library* library);

    bool Write(FcArray<qsLeaderboardRow>* rows);
    bool Read(FcArray<qsLeaderboardRow>* rows);
    bool Enumerate(u32 leaderboard, const u64* pivot, u32 firstRank, u32 count, FcArray<qsLeaderboardRow>* rows);
    bool Request(u32 value, const u64* id);
    bool GetState(u32 index, u32* progress) const;

    bool AnyTask() const;
    void CloseAll();
    // The statistics step of the manager's update: the last pump's answer.
    platform::online::Code Step();

    qcOnlineTask tasks[kTasks];
    bool idle[4] = {true, true, true, true};
    u32 upload_progress = 0;
    u32 download_progress = 0;
    u32 read_count = 0;
    platform::online::StatsRequest read_requests[platform::online::kMaxReadRows];
    platform::online::StatValue read_values[platform::online::kMaxReadRows][platform::online::kStatsPerRead];
    char download_path[260] = {};
    u32 page_size = 0;
    FcArray<qsLeaderboardRow>* read_rows = nullptr;
    FcArray<qsLeaderboardRow>* page_rows = nullptr;
    // The first bytes of the last download's data file, and how many.
    u8 download_head[4] = {};
    s32 download_head_size = -1;
    // The last write's final answer: 0 while none ended, negative when the
    // service refused it.
    platform::online::Code last_write_result = 0;

private:
    void FinishRead();
    platform::online::Code FinishEnumeration();
    void FailRead();

    platform::online::Library* m_library = nullptr;
};
