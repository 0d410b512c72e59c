#pragma once

#include "core/containers/FcArray.h"
#include "server/race/qsLeaderboardRow.h"
#include "widgets/qiTrackRecordWidget.h"

class FcFont;
class qiClientOnlineManager;

// The leaderboard table of the online record screen: the signed-in
// player's own row and one page of up to eight rows in one of three views
// (around the player, top scores, friends), read by the online manager's
// statistics tasks, which the table polls every frame.
//
// A running task writes into the list it was given: the table never frees
// such a list. A new track, or the table's end, retires the lists of
// running tasks; they are freed once their task has finished, and what
// they received is dropped.
class qcOnlineTrackRecordWidget : public qiTrackRecordWidget {
    FC_DECLARE_CLASS(qcOnlineTrackRecordWidget);

public:
    using tRows = FcArray<qsLeaderboardRow>;

    static constexpr u32 kAroundPlayer = 0;
    static constexpr u32 kTopScores = 1;
    static constexpr u32 kFriends = 3;
    static constexpr u32 kPageSize = 8;
    static constexpr u32 kRowText = 20;
    static constexpr u32 kStatColumnCount = 4;
    // The statistics' heading keys in column order: lap time, top speed,
    // rank and rating. The table draws the first three; a leaderboard read
    // never fills the rating.
    static const FcString OnlineRecordStats[kStatColumnCount];
    static constexpr u32 kDrawnStatColumns = 3;

    qcOnlineTrackRecordWidget();
    qcOnlineTrackRecordWidget(const qcOnlineTrackRecordWidget& other);
    qcOnlineTrackRecordWidget& operator=(const qcOnlineTrackRecordWidget&) = delete;
    ~qcOnlineTrackRecordWidget() override;

    void SetTrack(u32 trackNumber) override;
    bool PreviousPage();
    bool NextPage();
    void RequestPage();
    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;

    const tRows& GetOwnRows() const { return *own_rows; }
    const tRows& GetPageRows() const { return *page_rows; }
    // The rows the page shows: at most the page size.
    u32 GetShownRowCount() const;

    // The cells of a row: lap time ("-" for 0), top speed ("%05.2f", "-"
    // for 0), rank ("-" for 0); the name padded and cut to 16.
    static FcString FormatLapTime(float lapTime);
    static FcString FormatTopSpeed(float topSpeed);
    static FcString FormatRank(u32 rank);
    static FcString FormatName(const FcString& name);

    // Frees the retired lists whose tasks have finished; how many remain.
    static u32 CollectRetiredLists(qiClientOnlineManager* manager);

    tRows* own_rows = nullptr;
    bool own_pending = false;
    bool own_ready = false;
    // The own read of the track is still to be started (refused so far).
    bool own_read_wanted = false;
    tRows* page_rows = nullptr;
    bool page_pending = false;
    bool page_ready = false;
    u8 controller_port = 0;
    qiClientOnlineManager* online_manager = nullptr;
    u32 view = kAroundPlayer;
    u32 page_size = kPageSize;
    u32 first_row = 0;

private:
    u32 PageTask() const;
    void RetireRunningLists();
    bool StartOwnRead();
    void DrawRow(FcFont& font, float x, float y, float nameWidth, const qsLeaderboardRow& row) const;
};
