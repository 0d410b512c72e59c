/*
 * Shows a track's online leaderboard, with the player's own row above one page of others. SetTrack
 * and the page methods start tasks in the online manager that fill heap lists of rows; Update
 * polls the tasks and turns a pending list into a ready one, which Render may then draw. If the
 * track changes or the widget is destroyed while a task runs, its list moves to a store shared by
 * the widgets and is deleted when the task ends, as the task still writes to it.
 */
#include "widgets/qcOnlineTrackRecordWidget.h"

#include "core/text/FcCharBufferSink.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "gui/GuiDrawing.h"
#include "gui/qsGameFonts.h"
#include "gui/qsScreenMetrics.h"
#include "server/race/qiClientOnlineManager.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FiResource.h"

#include <algorithm>
#include <cstdio>
#include <vector>

FC_DEFINE_CLASS(qcOnlineTrackRecordWidget, qiTrackRecordWidget, GetGameModule) {}

namespace {

// Owns rows until CollectRetiredLists deletes them; task is the kind of task to ask about.
struct tsRetired {
    qcOnlineTrackRecordWidget::tRows* rows;
    u32 task;
};

// Lists still being filled by a task, whoever made them.
std::vector<tsRetired>& Retired()
{
    static std::vector<tsRetired> retired;
    return retired;
}

FcString Localised(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

// How far a column's start lies from the next's: its heading's width and 20
// pixels. The top speeds end 80 pixels past their heading's start, so that
// column is at least those 80 pixels and 20 wide: under a short heading
// ("Speed") they ran into the rank beside them.
constexpr float kColumnGap = 20.0f;
constexpr float kSpeedEnd = 80.0f;

float ColumnAdvance(const FcFont& font, u32 column)
{
    const FcString heading = Localised(qcOnlineTrackRecordWidget::OnlineRecordStats[column].GetChars());
    const float width = font.MeasureTextNarrow(heading.GetChars());
    // Column 1 is the top speed: a heading 50 wide still advances 80 + 20 = 100, while in another
    // column it would advance 70.
    return (column == 1 ? std::max(width, kSpeedEnd) : width) + kColumnGap;
}

} // namespace

// The order is shared with ColumnAdvance, which treats index 1 as the top speed, and with DrawRow,
// which writes its values in the same order.
const FcString qcOnlineTrackRecordWidget::OnlineRecordStats[kStatColumnCount] = {
    FcString("stat_lap_time"), FcString("stat_max_speed"), FcString("stat_rank"), FcString("stat_rating")};

qcOnlineTrackRecordWidget::qcOnlineTrackRecordWidget()
    : own_rows(new tRows), page_rows(new tRows), online_manager(GetClientOnlineManager())
{
    x = 0.0f;
    y = 90.0f;
    start[0] = end[0] = 0;
    start[1] = end[1] = 90;
    width = 640;
    height = 182;
    panel_colour = FcColour(0.0f, 0.0f, 0.0f);
    texture = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/corner.fab");
}

// Each widget deletes its own lists, so the rows are copied into new ones; shared pointers would
// be deleted twice.
qcOnlineTrackRecordWidget::qcOnlineTrackRecordWidget(const qcOnlineTrackRecordWidget& other)
    : qiTrackRecordWidget(other), own_rows(new tRows(*other.own_rows)), own_ready(other.own_ready),
      page_rows(new tRows(*other.page_rows)), page_ready(other.page_ready), controller_port(other.controller_port),
      online_manager(other.online_manager), view(other.view), page_size(other.page_size), first_row(other.first_row)
{
    // The copy's lists are its own: no task fills them, so nothing is
    // pending for it.
}

qcOnlineTrackRecordWidget::~qcOnlineTrackRecordWidget()
{
    // Has to come before the deletes: it swaps each list a task still fills for an empty one, so
    // only lists without a running task are deleted here.
    RetireRunningLists();
    delete own_rows;
    delete page_rows;
    CollectRetiredLists(online_manager);
}

u32 qcOnlineTrackRecordWidget::CollectRetiredLists(qiClientOnlineManager* manager)
{
    std::vector<tsRetired>& retired = Retired();
    for (size_t i = 0; i < retired.size();) {
        u32 value = 0;
        // The pointer is compared with the current manager before it is used, so one that is gone
        // is not called; its lists are deleted without asking. Otherwise a list goes once its task
        // reports a state other than 0.
        if (manager == nullptr || manager != GetClientOnlineManager() ||
            manager->GetStatsTaskState(retired[i].task, &value)) {
            delete retired[i].rows;
            // i stays put after an erase, because the next entry has moved into its place.
            retired.erase(retired.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return static_cast<u32>(retired.size());
}

// Friends are read with the same task as the own row, while the other views enumerate the board.
// The answer follows the current view, so view must not change while a page is pending.
u32 qcOnlineTrackRecordWidget::PageTask() const
{
    return view == kFriends ? qiClientOnlineManager::kReadTask : qiClientOnlineManager::kEnumerateTask;
}

void qcOnlineTrackRecordWidget::RetireRunningLists()
{
    if (own_pending) {
        Retired().push_back({own_rows, qiClientOnlineManager::kReadTask});
        // A new list takes the retired one's place at once, so own_rows can be used without a null
        // test.
        own_rows = new tRows;
        own_pending = false;
    }
    if (page_pending) {
        Retired().push_back({page_rows, PageTask()});
        page_rows = new tRows;
        page_pending = false;
    }
}

bool qcOnlineTrackRecordWidget::StartOwnRead()
{
    // The flags change only if the read starts. After a refusal own_read_wanted stays set, and
    // Update tries again.
    if (online_manager && online_manager->ReadStats(own_rows)) {
        own_pending = true;
        own_ready = false;
        own_read_wanted = false;
        return true;
    }
    return false;
}

void qcOnlineTrackRecordWidget::SetTrack(u32 trackNumber)
{
    track = trackNumber;
    // Comes before the counts are cleared, so that clearing touches fresh lists and not ones a
    // task is still filling.
    RetireRunningLists();
    own_rows->count = 0;
    page_rows->count = 0;
    first_row = 0;
    own_ready = false;
    page_pending = false;
    page_ready = false;
    if (online_manager) {
        for (const qsOnlinePlayerInfo& player : *online_manager->GetLoggedOnPlayers()) {
            if (player.port == controller_port) {
                qsLeaderboardRow row;
                row.player = player;
                // Leaderboards are numbered from 1 and tracks from 0, so track 0 uses leaderboard
                // 1.
                row.leaderboard = track + 1;
                own_rows->Add(row);
            }
        }
    }
    own_read_wanted = true;
    // The own read goes first. While it runs RequestPage returns without starting anything, and
    // Update asks for the page once the own row is ready.
    StartOwnRead();
    RequestPage();
}

void qcOnlineTrackRecordWidget::RequestPage()
{
    if (!online_manager) {
        return;
    }
    u32 value = 0;
    // State 0 means that a read is still running, and the page is not requested on top of it.
    if (!online_manager->GetStatsTaskState(qiClientOnlineManager::kReadTask, &value)) {
        return;
    }
    bool started = false;
    if (view == kAroundPlayer) {
        u64 user = 0;
        for (const qsOnlinePlayerInfo& player : *online_manager->GetLoggedOnPlayers()) {
            if (player.port == controller_port) {
                user = player.user_id;
            }
        }
        started = online_manager->EnumerateLeaderboard(track + 1, &user, 1, page_size, page_rows);
    } else if (view == kTopScores) {
        // first_row counts from 0 and the leaderboard from 1: with first_row 10 the page starts at
        // place 11.
        started = online_manager->EnumerateLeaderboard(track + 1, nullptr, first_row + 1, page_size, page_rows);
    } else if (view == kFriends) {
        // ReadStats fills rows that already name their player, so the list is emptied and rebuilt
        // with one row per friend.
        page_rows->count = 0;
        FcArray<qsOnlinePlayerInfo> friends;
        online_manager->GetFriendList(controller_port, &friends);
        for (const qsOnlinePlayerInfo& entry : friends) {
            qsLeaderboardRow row;
            row.player.name = entry.name;
            row.player.user_id = entry.user_id;
            row.leaderboard = track + 1;
            page_rows->Add(row);
        }
        started = online_manager->ReadStats(page_rows);
    }
    // A request the manager refuses leaves both flags as they were.
    if (started) {
        page_pending = true;
        page_ready = false;
    }
}

bool qcOnlineTrackRecordWidget::PreviousPage()
{
    // first_row is unsigned, so a step back from before the second page would wrap to a huge
    // number.
    if (!page_ready || first_row < page_size) {
        return false;
    }
    first_row -= page_size;
    RequestPage();
    return true;
}

bool qcOnlineTrackRecordWidget::NextPage()
{
    if (!page_ready || view != kTopScores) {
        return false;
    }
    // Every row carries the size of the whole board, so the first one is enough; an empty page
    // counts as 0 and ends the paging. With 25 entries and pages of 10, first_row goes 0, 10, 20
    // and stops, as 25 is not above 30.
    const u32 boardSize = page_rows->count != 0 ? (*page_rows)[0].board_size : 0;
    if (boardSize <= first_row + page_size) {
        return false;
    }
    first_row += page_size;
    RequestPage();
    return true;
}

u32 qcOnlineTrackRecordWidget::GetShownRowCount() const
{
    if (!page_ready) {
        return 0;
    }
    // A friends page can hold more rows than fit, so the count is cut to page_size.
    return page_rows->count < page_size ? page_rows->count : page_size;
}

void qcOnlineTrackRecordWidget::Update(float dt, int state, float fade)
{
    qiWidget::Update(dt, state, fade);
    // Done before the test for a manager, so retired lists are also released when there is none.
    CollectRetiredLists(online_manager);
    if (!online_manager) {
        return;
    }
    u32 value = 0;
    if (own_pending && online_manager->GetStatsTaskState(qiClientOnlineManager::kReadTask, &value) != 0) {
        own_pending = false;
        own_ready = true;
    }
    if (page_pending && online_manager->GetStatsTaskState(PageTask(), &value) != 0) {
        page_pending = false;
        page_ready = true;
    }
    // An own read refused while an earlier track's read still ran is asked
    // again once the service is free.
    if (own_read_wanted && online_manager->GetStatsTaskState(qiClientOnlineManager::kReadTask, &value) != 0) {
        StartOwnRead();
    }
    // Requests the page that SetTrack could not start while the own read was running.
    if (own_ready && !page_ready && !page_pending) {
        RequestPage();
    }
}

FcString qcOnlineTrackRecordWidget::FormatLapTime(float lapTime)
{
    if (lapTime == 0.0f) {
        return FcString("-");
    }
    char text[10];
    return FcString(FormatMinutesSeconds(text, sizeof text, lapTime));
}

FcString qcOnlineTrackRecordWidget::FormatTopSpeed(float topSpeed)
{
    if (topSpeed == 0.0f) {
        return FcString("-");
    }
    char text[10];
    // At least five characters, filled with zeros, and two decimals: 7.5 becomes "07.50" and
    // 123.456 becomes "123.46".
    std::snprintf(text, sizeof text, "%0*.*f", 5, 2, static_cast<double>(topSpeed));
    return FcString(text);
}

FcString qcOnlineTrackRecordWidget::FormatRank(u32 rank)
{
    if (rank == 0) {
        return FcString("-");
    }
    char text[kRowText];
    FcCharBufferSink sink(text, sizeof text);
    sink.WriteUnsigned(rank);
    return FcString(text);
}

FcString qcOnlineTrackRecordWidget::FormatName(const FcString& name)
{
    // Sixteen blanks are added before the cut, so a short name is padded and a long one shortened
    // to exactly 16 characters.
    return (name + "                ").Left(16);
}

void qcOnlineTrackRecordWidget::DrawRow(FcFont& font, float left, float rowY, float nameWidth,
                                        const qsLeaderboardRow& row) const
{
    float cx = left;
    font.DrawText(cx, rowY, FormatName(row.player.name).GetChars(), 0);
    cx += nameWidth;
    font.DrawText(cx, rowY, FormatLapTime(row.lap_time).GetChars(), 0);
    // Steps by the same ColumnAdvance as the headings in Render, which keeps the values under
    // them.
    cx += ColumnAdvance(font, 0);
    font.DrawText(cx + kSpeedEnd, rowY, FormatTopSpeed(row.top_speed).GetChars(), 2);
    cx += ColumnAdvance(font, 1);
    font.DrawText(cx, rowY, FormatRank(row.rank).GetChars(), 0);
}

void qcOnlineTrackRecordWidget::Render(float, int, float fade)
{
    alpha = fade;
    DrawFrame(x, y, static_cast<float>(width), static_cast<float>(height));
    FcFont* font = GetGameFonts().Get(3);
    if (!font) {
        return;
    }
    font->colour[3] = fade;
    const float left = static_cast<float>(qsScreenMetrics::Get().display_mode.safe_left + 14);
    float rowY = y - font->height * 0.5f;
    // Fifteen wide letters set the name column, so the other columns do not shift with the names
    // shown.
    const float nameWidth = font->MeasureTextNarrow("WWWWWWWWWWWWWWW");
    font->DrawText(left, rowY, Localised("online_gamertag").GetChars(), 0);
    float colX = left + nameWidth;
    for (u32 column = 0; column < kDrawnStatColumns; ++column) {
        const FcString text = Localised(OnlineRecordStats[column].GetChars());
        font->DrawText(colX, rowY, text.GetChars(), 0);
        colX += ColumnAdvance(*font, column);
    }
    rowY += font->height + 4.0f;
    // The list already holds the player's name while the read runs, so the count alone does not
    // show that the statistics have arrived.
    if (own_rows->count != 0 && own_ready) {
        font->colour[0] = 1.0f;
        font->colour[1] = 1.0f;
        font->colour[2] = 0.0f;
        DrawRow(*font, left, rowY, nameWidth, (*own_rows)[0]);
        rowY += font->height * 0.8f + 8.0f;
        // Blue goes back to 1, turning the own row's yellow into white for the page rows.
        font->colour[2] = 1.0f;
        const float white[3] = {1.0f, 1.0f, 1.0f};
        // The dividing line is fainter than the text: alpha 0.8 gives 0.5. Below 0.3 the
        // difference is negative, hence the clamp.
        DrawQuad(white, 0.0f, rowY - 2.0f, static_cast<float>(width), 2.0f, ClampUnit(alpha - 0.3f), nullptr);
    }
    // This is 0 until the page is ready, so rows that are still being filled are not drawn.
    const u32 shown = GetShownRowCount();
    for (u32 i = 0; i < shown; ++i) {
        DrawRow(*font, left, rowY, nameWidth, (*page_rows)[i]);
        rowY += font->height * 0.8f;
    }
}
