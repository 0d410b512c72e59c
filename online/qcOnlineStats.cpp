/*
 * Moves leaderboard data between the caller's rows and the online service, with one task for each
 * kind of work. Write, Read, Enumerate and Request start a task and clear its idle flag; Step
 * carries the running tasks on, fills in the rows and sets the flag again, which GetState reports.
 * Read and Enumerate keep the pointer to the caller's array, so that array must live until the
 * task has ended or been closed. A write can lead to an upload and a finished read to a download,
 * and both run on after their parent is idle.
 */
#include "online/qcOnlineStats.h"

#include <cstring>

using namespace platform::online;

namespace {

constexpr std::uint16_t kReadIds[kStatsPerRead] = {kStatLapTime, kStatTopSpeed, kStatExtra,
                                                   kStatRank,    kStatAttachmentSize, kStatAttachment};
// FinishEnumeration picks values by position, so this order must match its indices 0, 1 and 3. The
// ids of a read are looked up with FindValue instead.
constexpr std::uint16_t kPageIds[kStatsPerPageRow] = {kStatLapTime, kStatTopSpeed, kStatExtra, kStatRank};

// An entry of type 0 counts as absent, so null means either that the id was not asked for or that
// it has no value.
const StatValue* FindValue(const StatsRequest& request, std::uint16_t id)
{
    for (u32 i = 0; i < request.count; ++i) {
        if (request.values[i].id == id && request.values[i].type != 0) {
            return &request.values[i];
        }
    }
    return nullptr;
}

double RealOf(const StatValue& value)
{
    return value.type == kStatReal ? value.real : static_cast<double>(value.integer);
}

// The type tells which member holds the number; a real loses its fraction, so 12.9 becomes 12.
u32 WordOf(const StatValue& value)
{
    return value.type == kStatReal ? static_cast<u32>(value.real) : static_cast<u32>(value.integer);
}

// Service-made attachment names only: 1 to 40 of [a-z0-9].
bool IsAttachmentName(const char* text)
{
    // Counting up to 41 is what tells a name that is too long from one of exactly 40. Dots,
    // slashes and capitals fail at once, so "ab/1" is refused at its third character, and an empty
    // text fails on the length.
    std::size_t length = 0;
    for (; length < 41 && text[length] != 0; ++length) {
        const char c = text[length];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return length >= 1 && length <= 40;
}

} // namespace

void qcOnlineStats::SetLibrary(Library* library)
{
    m_library = library;
    for (qcOnlineTask& task : tasks) {
        task.library = library;
    }
}

bool qcOnlineStats::AnyTask() const
{
    for (const qcOnlineTask& task : tasks) {
        if (task.HasHandle()) {
            return true;
        }
    }
    return false;
}

// The caller's rows are left as they are: a read closed here neither fills nor zeroes them.
void qcOnlineStats::CloseAll()
{
    for (u32 i : {kRead, kWrite, kEnumerate, kRequest, kDownload, kUpload}) {
        tasks[i].Close();
    }
    // A request closed here has ended: the next one may start.
    for (bool& flag : idle) {
        flag = true;
    }
}

bool qcOnlineStats::Write(FcArray<qsLeaderboardRow>* rows)
{
    // A running write is never replaced, unlike a read or an enumeration; the caller has to try
    // again once it is idle.
    if (!idle[kWrite] || rows == nullptr || rows->count > static_cast<u32>(kMaxWriteRows)) {
        return false;
    }
    // Nothing to write counts as success, with no task started and the idle flag still set.
    if (rows->count == 0) {
        return true;
    }
    StatValue values[kMaxWriteRows][kValuesPerWrite];
    StatsRequest requests[kMaxWriteRows];
    for (u32 i = 0; i < rows->count; ++i) {
        const qsLeaderboardRow& row = (*rows)[i];
        values[i][0].id = kStatLapTime;
        values[i][0].type = kStatReal;
        values[i][0].real = row.lap_time;
        values[i][1].id = kStatTopSpeed;
        values[i][1].type = kStatReal;
        values[i][1].real = row.top_speed;
        values[i][2].id = kStatRating;
        values[i][2].type = kStatInteger;
        // The rating is taken from the field named reserved2.
        values[i][2].integer = row.reserved2;
        requests[i].user_id = row.player.user_id;
        requests[i].leaderboard = row.leaderboard;
        requests[i].count = kValuesPerWrite;
        requests[i].values = values[i];
    }
    const Code code = m_library->WriteStats(static_cast<int>(rows->count), requests, &tasks[kWrite].handle);
    if (code < 0) {
        tasks[kWrite].Close();
        return false;
    }
    idle[kWrite] = false;
    last_write_result = 0;
    return true;
}

bool qcOnlineStats::Read(FcArray<qsLeaderboardRow>* rows)
{
    if (rows == nullptr || rows->count > static_cast<u32>(kMaxReadRows)) {
        return false;
    }
    // A new read replaces the running one, whose rows then stay unfilled.
    if (!idle[kRead]) {
        tasks[kRead].Close();
        idle[kRead] = true;
    }
    read_rows = rows;
    read_count = rows->count;
    for (u32 i = 0; i < read_count; ++i) {
        // Requests and values are members because FinishRead hands the same ones to the library
        // for the results. Each is reset first, so that nothing of an earlier read is taken for an
        // answer.
        read_requests[i] = StatsRequest();
        read_requests[i].user_id = (*rows)[i].player.user_id;
        read_requests[i].leaderboard = (*rows)[i].leaderboard;
        read_requests[i].count = kStatsPerRead;
        read_requests[i].values = read_values[i];
        for (int v = 0; v < kStatsPerRead; ++v) {
            read_values[i][v] = StatValue();
            read_values[i][v].id = kReadIds[v];
        }
    }
    const Code code = m_library->ReadStats(static_cast<int>(read_count), read_requests, &tasks[kRead].handle);
    if (code < 0) {
        tasks[kRead].Close();
        return false;
    }
    idle[kRead] = false;
    return true;
}

bool qcOnlineStats::Enumerate(u32 leaderboard, const u64* pivot, u32 firstRank, u32 count,
                              FcArray<qsLeaderboardRow>* rows)
{
    // The upper limit is the size of the arrays FinishEnumeration reads into.
    if (count == 0 || count > static_cast<u32>(kMaxPageRows) || rows == nullptr) {
        return false;
    }
    if (!idle[kEnumerate]) {
        tasks[kEnumerate].Close();
        idle[kEnumerate] = true;
    }
    page_rows = rows;
    // A null pivot is passed on as null, not as id 0.
    const std::uint64_t pivotId = pivot != nullptr ? *pivot : 0;
    const Code code = m_library->EnumerateBoard(pivot != nullptr ? &pivotId : nullptr, firstRank, count, leaderboard,
                                                kStatsPerPageRow, kPageIds, &tasks[kEnumerate].handle);
    if (code < 0) {
        tasks[kEnumerate].Close();
        return false;
    }
    // Remembered so that the results are fetched with the same number of rows as was asked for.
    page_size = count;
    idle[kEnumerate] = false;
    return true;
}

bool qcOnlineStats::Request(u32 value, const u64* id)
{
    // A request still running is kept and the new one refused.
    if (id == nullptr || tasks[kRequest].HasHandle()) {
        return false;
    }
    const Code code = m_library->UserStatsRequest(*id, value, &tasks[kRequest].handle);
    if (code < 0) {
        tasks[kRequest].Close();
        return false;
    }
    idle[kRequest] = false;
    return true;
}

bool qcOnlineStats::GetState(u32 index, u32* progress) const
{
    // An index above kRequest is reported as idle and leaves progress untouched.
    if (index > kRequest) {
        return true;
    }
    if (progress != nullptr) {
        // The progress is that of the transfer that follows, not of the write or read itself: a
        // write is already idle while its upload still advances. For other indices the caller's
        // value is not changed.
        if (index == kWrite) {
            *progress = upload_progress;
        } else if (index == kRead) {
            *progress = download_progress;
        }
    }
    return idle[index];
}

// Only results are zeroed; player and leaderboard stay, so the same rows can be read again.
void qcOnlineStats::FailRead()
{
    if (read_rows == nullptr) {
        return;
    }
    for (qsLeaderboardRow& row : *read_rows) {
        row.reserved1 = 0;
        row.lap_time = 0.0f;
        row.top_speed = 0.0f;
        row.rank = 0;
    }
}

void qcOnlineStats::FinishRead()
{
    // The results are fetched through the handle, so this comes before the task is closed.
    const Code code = m_library->ReadStatsResults(tasks[kRead].handle, static_cast<int>(read_count), read_requests);
    tasks[kRead].Close();
    idle[kRead] = true;
    if (read_rows == nullptr) {
        return;
    }
    if (code < 0) {
        FailRead();
        return;
    }
    // The array is rebuilt from this copy, as player and leaderboard come from the caller and not
    // from the service. The bound on old.count below covers an array that became shorter during
    // the read.
    FcArray<qsLeaderboardRow> old = *read_rows;
    *read_rows = FcArray<qsLeaderboardRow>();
    for (u32 i = 0; i < read_count && i < old.count; ++i) {
        qsLeaderboardRow row;
        row.player = old[i].player;
        row.leaderboard = old[i].leaderboard;
        const StatValue* lap = FindValue(read_requests[i], kStatLapTime);
        const StatValue* speed = FindValue(read_requests[i], kStatTopSpeed);
        const StatValue* extra = FindValue(read_requests[i], kStatExtra);
        const StatValue* rank = FindValue(read_requests[i], kStatRank);
        // The values are taken together or not at all. A row lacking one is still added with its
        // defaults, which keeps row i the answer to request i.
        if (lap != nullptr && speed != nullptr && extra != nullptr && rank != nullptr) {
            row.lap_time = static_cast<float>(RealOf(*lap));
            row.top_speed = static_cast<float>(RealOf(*speed));
            row.rank = WordOf(*rank);
            // Only the low 16 bits are the board size: 65541 gives 5.
            row.board_size = WordOf(*extra) & 0xFFFFu;
        }
        read_rows->Add(row);
    }
    for (u32 i = 0; i < read_count; ++i) {
        const StatValue* name = FindValue(read_requests[i], kStatAttachment);
        // There is one download at a time, so the first name that is accepted and starts wins. If
        // its start fails the next row is tried, while a download left from an earlier read blocks
        // them all.
        if (name == nullptr || tasks[kDownload].HasHandle()) {
            continue;
        }
        // One byte longer than the field, so the text ends in 0 even when the name fills it.
        char text[sizeof(name->text) + 1] = {};
        std::memcpy(text, name->text, sizeof(name->text));
        // A name the service did not make never reaches the file system.
        if (!IsAttachmentName(text)) {
            continue;
        }
        std::memcpy(download_path, text, sizeof(text));
        if (m_library->StartDownload(download_path, &tasks[kDownload].handle) < 0) {
            tasks[kDownload].Close();
        }
    }
}

Code qcOnlineStats::FinishEnumeration()
{
    BoardUser users[kMaxPageRows];
    StatValue values[kMaxPageRows * kStatsPerPageRow];
    std::uint32_t total = 0;
    const u32 asked = page_size > static_cast<u32>(kMaxPageRows) ? kMaxPageRows : page_size;
    const int rows = m_library->ReadBoardResults(tasks[kEnumerate].handle, static_cast<int>(asked), users, values,
                                                 kStatsPerPageRow, &total);
    tasks[kEnumerate].Close();
    if (rows >= 0 && page_rows != nullptr) {
        *page_rows = FcArray<qsLeaderboardRow>();
        // The answer is held to the rows asked for: 12 rows reported for a page of 10 gives 10. A
        // negative answer leaves the caller's page as it was, while 0 empties it.
        const int count = rows > static_cast<int>(asked) ? static_cast<int>(asked) : rows;
        for (int r = 0; r < count; ++r) {
            qsLeaderboardRow row;
            char name[sizeof(users[r].name) + 1] = {};
            std::memcpy(name, users[r].name, sizeof(users[r].name));
            row.player.name = FcString(name);
            row.player.user_id = users[r].user_id;
            // Values lie row after row; with four stats to a row, row 2 begins at values[8].
            const StatValue* v = &values[r * kStatsPerPageRow];
            row.lap_time = static_cast<float>(RealOf(v[0]));
            row.top_speed = static_cast<float>(RealOf(v[1]));
            row.rank = WordOf(v[3]);
            row.board_size = total;
            page_rows->Add(row);
        }
    }
    idle[kEnumerate] = true;
    return rows < 0 ? rows : kDone;
}

// The order lets follow-up work begin in the same call: an upload started by the write and a
// download started by the read are stepped further down. The code returned is that of the last
// task stepped, so a write's outcome is to be read from last_write_result.
Code qcOnlineStats::Step()
{
    Code last = 0;
    // 1. The write, and the upload it may ask for.
    if (tasks[kWrite].HasHandle()) {
        last = tasks[kWrite].Continue();
        if (last == kAttachmentWanted) {
            upload_progress = 0;
            // The upload is started from the write's handle, so the write may be closed only after
            // this.
            if (m_library->StartUpload(tasks[kWrite].handle, &tasks[kUpload].handle) < 0) {
                tasks[kUpload].Close();
                upload_progress = 0;
            }
            idle[kWrite] = true;
            tasks[kWrite].Close();
        } else if (last < 0 || last == kDone) {
            // A refused write is told, never taken for a written one.
            last_write_result = last;
            idle[kWrite] = true;
            tasks[kWrite].Close();
        }
    }
    // 2. The read.
    if (tasks[kRead].HasHandle()) {
        last = tasks[kRead].Continue();
        if (last < 0) {
            idle[kRead] = true;
            tasks[kRead].Close();
            // Zeroes the rows, so that old times are not shown as the result of this read.
            FailRead();
        } else if (last == kDone) {
            FinishRead();
        }
    }
    // 3. The enumeration.
    if (tasks[kEnumerate].HasHandle()) {
        last = tasks[kEnumerate].Continue();
        if (last < 0) {
            idle[kEnumerate] = true;
            tasks[kEnumerate].Close();
        } else if (last == kDone) {
            last = FinishEnumeration();
        }
    }
    // 4. The per-user request.
    if (tasks[kRequest].HasHandle()) {
        last = tasks[kRequest].Continue();
        if (last < 0 || last == kDone) {
            idle[kRequest] = true;
            tasks[kRequest].Close();
        }
    }
    // 5. The upload.
    if (tasks[kUpload].HasHandle()) {
        last = tasks[kUpload].Continue();
        // Read after the step: a transfer that ends in it must not be left
        // at the progress it had before.
        upload_progress = m_library->TransferProgress(tasks[kUpload].handle);
        // Success and failure both end the upload; 0 means it is still running.
        if (last != 0) {
            tasks[kUpload].Close();
        }
    }
    // 6. The download: only its data file's first 4 bytes are read.
    if (tasks[kDownload].HasHandle()) {
        last = tasks[kDownload].Continue();
        download_progress = m_library->TransferProgress(tasks[kDownload].handle);
        if (last < 0) {
            tasks[kDownload].Close();
        } else if (last != 0) {
            // The head is read before closing, as it needs the handle; a failed download leaves
            // the earlier head and size in place.
            download_head_size = m_library->ReadDownloadHead(tasks[kDownload].handle, download_head);
            tasks[kDownload].Close();
        }
    }
    return last;
}
