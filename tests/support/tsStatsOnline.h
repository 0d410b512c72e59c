#pragma once

// An online manager whose statistics tasks finish a few updates after they
// start: a board of board_size rows per leaderboard, filled into the task's
// list when it finishes. A task that runs refuses a second request.
#include "server/race/qiClientOnlineManager.h"

#include <string>

class tsStatsOnline : public qiClientOnlineManager {
public:
    static constexpr u32 kRead = 1;
    static constexpr u32 kEnumerate = 2;

    FiObject* Clone() const override { return nullptr; }
    void Update(float) override
    {
        for (u32 t = kRead; t <= kEnumerate; ++t) {
            tsTask& task = tasks[t];
            if (task.rows && --task.left == 0) {
                Finish(task);
            }
        }
    }
    bool IsLoggedOn() const override { return signed_in; }
    bool UpdateSession(u32, u32, u32, u32, u32, u32) override { return false; }
    const FcArray<qsOnlinePlayerInfo>* GetLoggedOnPlayers() const override { return &players; }
    bool GetFriendList(u8, FcArray<qsOnlinePlayerInfo>* out) override
    {
        *out = friends;
        return true;
    }

    bool ReadStats(FcArray<qsLeaderboardRow>* rows) override { return Start(kRead, rows, nullptr, 0, 0); }
    bool EnumerateLeaderboard(u32 board, const u64* pivot, u32 start, u32 count,
                              FcArray<qsLeaderboardRow>* rows) override
    {
        return Start(kEnumerate, rows, pivot, start, count, board);
    }
    bool GetStatsTaskState(u32 task, u32*) override { return tasks[task].rows == nullptr; }

    // The last request of each task (kept once it has finished).
    struct tsTask {
        FcArray<qsLeaderboardRow>* rows = nullptr;
        u32 left = 0;
        u32 board = 0;
        u32 start = 0;
        u32 count = 0;
        bool pivot = false;
        u64 pivot_id = 0;
    };

    bool Start(u32 t, FcArray<qsLeaderboardRow>* rows, const u64* pivot, u32 start, u32 count, u32 board = 0)
    {
        if (!signed_in || tasks[t].rows) {
            return false;
        }
        tasks[t] = tsTask{rows, delay, board, start, count, pivot != nullptr, pivot != nullptr ? *pivot : 0};
        ++started[t];
        return true;
    }
    // A read gives every row a result by its board; an enumeration the
    // rows "rider<rank>" from the start (from 1 around a player).
    void Finish(tsTask& task)
    {
        if (task.board == 0) {
            for (qsLeaderboardRow& row : *task.rows) {
                row.lap_time = 60.0f + static_cast<float>(row.leaderboard);
                row.top_speed = 5.5f;
                row.rank = 3;
                row.board_size = board_size;
            }
        } else {
            task.rows->count = 0;
            const u32 first = task.pivot ? 1 : task.start;
            for (u32 r = first; r < first + task.count && r <= board_size; ++r) {
                qsLeaderboardRow row;
                row.player.name = FcString(("rider" + std::to_string(r)).c_str());
                row.leaderboard = task.board;
                row.lap_time = 60.0f + static_cast<float>(r);
                row.top_speed = 400.0f - static_cast<float>(r);
                row.rank = r;
                row.board_size = board_size;
                task.rows->Add(row);
            }
        }
        task.rows = nullptr;
    }
    void AddPlayer(const char* name, u32 port, u64 id)
    {
        qsOnlinePlayerInfo player;
        player.name = FcString(name);
        player.port = port;
        player.user_id = id;
        players.Add(player);
    }

    bool signed_in = true;
    u32 delay = 3;
    u32 board_size = 20;
    tsTask tasks[3];
    u32 started[3] = {};
    FcArray<qsOnlinePlayerInfo> players;
    FcArray<qsOnlinePlayerInfo> friends;
};
