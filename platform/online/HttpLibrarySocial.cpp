// The http backend's social calls: friends, invitations, mutes, statistics
// and attachments over the service's API.
#include "platform/online/AttachmentFiles.h"
#include "platform/online/HttpLibrary.h"
#include "platform/online/HttpSocialMessages.h"
#include "platform/online/HttpTask.h"

#include "platform/files/HostPaths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform::online {

namespace {

// QueryNotification tests this bit in FriendRecord::state for notification kind 0 and the bit
// below for every other kind.
constexpr std::uint32_t kFriendRequestPending = 0x80000000u;
constexpr std::uint32_t kInviteReceived = 0x08000000u;
// Refusals kept until read.
constexpr std::size_t kMostRefusals = 32;

// Builds a flat JSON object of unsigned numbers, in the order given: {{"port", 1}, {"answer", 0}}
// becomes {"port":1,"answer":0}. Names are not escaped, so pass plain literals without quotes or
// backslashes.
std::string Json(std::initializer_list<std::pair<const char*, std::uint64_t>> members)
{
    std::string text = "{";
    for (const auto& [name, value] : members) {
        // A length above 1 means a member already follows the opening brace, so commas stand
        // between members and never before the first.
        text += (text.size() > 1 ? "," : "") + std::string("\"") + name + "\":" + std::to_string(value);
    }
    return text + "}";
}

// The shared body of sending and revoking an invitation. Records without a user id are left out:
// ids 5, 0 and 7 give "ids":[5,7], and a count of 0 gives an empty list. The records array must
// hold at least count entries.
std::string InviteBody(std::uint32_t port, const SessionId& session, const FriendRecord* records, int count)
{
    std::string ids;
    for (int i = 0; i < count; ++i) {
        if (records[i].user_id != 0) {
            ids += (ids.empty() ? "" : ",") + std::to_string(records[i].user_id);
        }
    }
    return "{\"port\":" + std::to_string(port) + ",\"session_id\":\"" + ToHex(session.data(), session.size()) +
           "\",\"ids\":[" + ids + "]}";
}

// Moved of total bytes as 0-99 (an unknown total is 0).
std::uint32_t TransferPercent(curl_off_t moved, curl_off_t total)
{
    if (total <= 0 || moved <= 0) {
        return 0;
    }
    // Multiplying before dividing keeps the fraction: 1 of 3 bytes gives 33, not 0. A full 1000 of
    // 1000 gives 99, because TransferProgress reports 100 itself once the task is done.
    return static_cast<std::uint32_t>(std::min<curl_off_t>(99, moved * 100 / total));
}

// Uploads are read from this folder, and downloads are written to it and their heads read back
// from it, so all three must use the same drive.
std::string CacheDrive()
{
    return HostPaths::DriveFolder('z');
}

} // namespace

Code HttpLibrary::Call(eSocialCall call, std::uint32_t port, const char* method, const std::string& path,
                       std::string body)
{
    // The call returns once the request is on its way: the pumps carry it,
    // and a refusal comes back through ReadRefusal.
    HttpTask* task = Begin(eKind::kSocialCall, method, path, std::move(body));
    task->internal = true;
    // The port and the call kind are what NoteSocialAnswer puts in a refusal and what
    // MutesOnTheirWay matches, so both have to be on the task before its answer is handled.
    task->port = port;
    task->social = call;
    if (task->code == kRunning && task->easy != nullptr) {
        return 0;
    }
    // Not sent at all (no sign-in, no connection handle): the call failed.
    const Code code = task->code < 0 ? task->code : kFailure;
    std::fprintf(stderr, "online: %s %s could not be sent (0x%08X)\n", method, path.c_str(),
                 static_cast<unsigned>(code));
    // The code was copied to a local first, so the return value does not depend on the task after
    // Close.
    Close(task);
    return code;
}

// Turns the answer of a social call into an entry for ReadRefusal when its code is negative; a
// success leaves nothing behind. The adjusted code lives in a local, so the task's own code stays
// as it was.
void HttpLibrary::NoteSocialAnswer(const HttpTask& task)
{
    Code code = task.code;
    // An invitation the service delivered to nobody (none of them a friend,
    // or no longer) was turned down all the same.
    if (code >= 0 && task.social == eSocialCall::kInvite && HttpSocialReader::ReadSentCount(task.response) == 0) {
        code = kFailure;
    }
    if (code >= 0) {
        return;
    }
    std::fprintf(stderr, "online: %s %s was refused (0x%08X)\n", task.method.c_str(), task.path.c_str(),
                 static_cast<unsigned>(code));
    // Only the newest are kept for a caller that never reads them.
    if (m_refusals.size() >= kMostRefusals) {
        // With 32 refusals held, the oldest goes before the new one is added, so the queue never
        // grows past kMostRefusals.
        m_refusals.pop_front();
    }
    m_refusals.push_back(SocialRefusal{task.port, task.social, code});
}

// StartMuteRead asks this to decide whether its read must wait. A mute task stops counting as soon
// as its code leaves kRunning, even while it is still in m_tasks.
bool HttpLibrary::MutesOnTheirWay(std::uint32_t port) const
{
    return std::any_of(m_tasks.begin(), m_tasks.end(), [port](const auto& held) {
        return (held->social == eSocialCall::kMuteAdd || held->social == eSocialCall::kMuteRemove) &&
               held->port == port && held->code == kRunning;
    });
}

// Hands out each refusal once, oldest first; call it until it answers false to empty the queue. A
// null out removes nothing.
bool HttpLibrary::ReadRefusal(SocialRefusal* out)
{
    if (m_refusals.empty() || out == nullptr) {
        return false;
    }
    *out = m_refusals.front();
    m_refusals.pop_front();
    return true;
}

// Both arguments are bit masks with bit n standing for port n: friendPorts of 5 asks for the lists
// of ports 0 and 2. The answers reach the caches through FinishSocial.
void HttpLibrary::RefreshCaches(std::uint32_t friendPorts, std::uint32_t mutePorts)
{
    for (std::uint32_t port = 0; port < kPorts; ++port) {
        const std::uint32_t bit = 1u << port;
        if ((friendPorts & bit) == 0 && (mutePorts & bit) == 0) {
            continue;
        }
        bool friendsAsked = false;
        bool mutesAsked = false;
        for (const auto& held : m_tasks) {
            const auto kind = static_cast<eKind>(held->kind);
            // A handle marks a request in flight. A friend enumeration resting between two polls
            // has none, so it does not hold back a refresh.
            if (held->port == port && held->easy != nullptr) {
                friendsAsked = friendsAsked || kind == eKind::kFriends;
                mutesAsked = mutesAsked || kind == eKind::kMuteRead;
            }
        }
        // The requests begin after the walk over m_tasks has ended, so a task added by Begin
        // cannot disturb that loop.
        if ((friendPorts & bit) != 0 && !friendsAsked) {
            HttpTask* task = Begin(eKind::kFriends, "GET", "/friends?port=" + std::to_string(port), std::string());
            // FinishSocial picks the cache to replace by this port.
            task->port = port;
            task->internal = true;
        }
        if ((mutePorts & bit) != 0 && !mutesAsked) {
            HttpTask* task = Begin(eKind::kMuteRead, "GET", "/mutes?port=" + std::to_string(port), std::string());
            task->port = port;
            task->internal = true;
        }
    }
}

// Answers kPorts when nobody matches, which WriteStats takes as a refusal. User id 0 never
// matches, so an empty port is not mistaken for a user, and a port with any guest bit set is
// passed over.
std::uint32_t HttpLibrary::PortOf(std::uint64_t userId) const
{
    for (std::uint32_t p = 0; p < kPorts; ++p) {
        if (userId != 0 && m_signedIn[p].user_id == userId && (m_signedIn[p].user_flags & kGuestBits) == 0) {
            return p;
        }
    }
    return kPorts;
}

// True means the kind was handled here, even when the answer could not be read; the outcome is in
// task.code. False leaves the task to the caller.
bool HttpLibrary::FinishSocial(HttpTask& task, std::string_view answer)
{
    std::string why;
    switch (static_cast<eKind>(task.kind)) {
    case eKind::kFriends: {
        // Read into a local first, so an unreadable answer leaves the port's earlier list in
        // place.
        std::vector<FriendRecord> read;
        if (!HttpSocialReader::ReadFriends(answer, read, why)) {
            std::fprintf(stderr, "online: the friends' answer: %s\n", why.c_str());
            task.code = kFailure;
            return true;
        }
        m_friends[task.port] = std::move(read);
        // Not kDone: PumpSocial reports this batch once and then sets the task running again for
        // the next poll.
        task.code = kResultsReady;
        // The names of the games friends play elsewhere are asked now, so
        // that they are in when the player looks.
        for (const FriendRecord& f : m_friends[task.port]) {
            if (f.title_id != 0 && !IsThisTitle(f.title_id)) {
                AskTitleName(f.title_id, ConsoleLanguage());
            }
        }
        return true;
    }
    case eKind::kMuteRead: {
        std::vector<MuteEntry> read;
        if (!HttpSocialReader::ReadMutes(answer, read, why)) {
            task.code = kFailure;
            return true;
        }
        m_mutes[task.port] = std::move(read);
        // A mute read ends with its first answer, unlike a friend enumeration, which repeats.
        task.code = kDone;
        return true;
    }
    case eKind::kWrite:
        if (!HttpSocialReader::ReadWrite(answer, task.attachment, why)) {
            task.code = kFailure;
            return true;
        }
        // The attachment name that the answer may carry stays on this task. StartUpload takes it
        // from there, so the write task must still be held when the upload starts.
        task.code = task.attachment.empty() ? kDone : kAttachmentWanted;
        return true;
    case eKind::kDownload:
        // Only what the sandbox takes is kept; the file is never run.
        task.code = AttachmentFiles::WriteDownload(CacheDrive(), task.attachment, answer, why) ? kDone : kFailure;
        if (task.code < 0) {
            std::fprintf(stderr, "online: the attachment was not kept: %s\n", why.c_str());
        }
        // Clearing a string leaves its old bytes in the buffer, so they are zeroed first. This has
        // to follow WriteDownload, since answer may be a view of this same buffer. It happens
        // whether or not the file was kept.
        sodium_memzero(task.response.data(), task.response.size());
        task.response.clear();
        return true;
    default:
        return false;
    }
}

// Other kinds simply report their code. A friend enumeration goes round: results ready, reported
// once, resting, sent again, until FinishFriendEnumeration sets finishing.
Code HttpLibrary::PumpSocial(HttpTask& task)
{
    if (static_cast<eKind>(task.kind) != eKind::kFriends) {
        return task.code;
    }
    // Each batch is answered once; the list is asked again at the poll
    // interval until the enumeration finishes.
    if (task.code == kResultsReady && !task.finishing) {
        task.code = kRunning;
        // With the interval at 2000 ms, a batch reported at tick 10000 is followed by running
        // answers until a pump at tick 12000 or later sends the request again.
        task.again_ms = TickCount() + m_pollIntervalMs;
        return kResultsReady;
    }
    // Finishing waits for a request still in flight. After that an error is passed on, and any
    // other code, an unreported batch included, becomes kDone.
    if (task.finishing && task.easy == nullptr) {
        return task.code < 0 ? task.code : kDone;
    }
    // A pending retry is left alone so the request is not sent twice. The signed difference
    // survives the tick counter's wrap: at tick 0xFFFFFF00 with again_ms at 0x100 it is -512, so
    // not due yet.
    if (task.code == kRunning && task.easy == nullptr && !task.retry_pending &&
        static_cast<std::int32_t>(TickCount() - task.again_ms) >= 0) {
        Send(task);
    }
    // A ready batch is reported by the first branch alone; one that arrives after finishing was
    // set shows as running here until its handle is gone.
    return task.code == kResultsReady ? kRunning : task.code;
}

// Counts in the cached friend list without asking the service, so the number is as fresh as the
// last friends answer for that port. A port out of range counts 0.
std::uint32_t HttpLibrary::QueryNotification(std::uint32_t port, std::uint32_t kind)
{
    if (port >= kPorts) {
        return 0;
    }
    const std::uint32_t bit = kind == 0 ? kFriendRequestPending : kInviteReceived;
    return static_cast<std::uint32_t>(std::count_if(m_friends[port].begin(), m_friends[port].end(),
                                                    [bit](const FriendRecord& f) { return (f.state & bit) != 0; }));
}

Code HttpLibrary::RequestFriend(std::uint32_t port, std::uint64_t userId)
{
    return Call(eSocialCall::kFriendRequest, port, "POST", "/friends/request", Json({{"port", port}, {"user_id", userId}}));
}

Code HttpLibrary::AnswerFriendRequest(std::uint32_t port, const FriendRecord& who, std::uint32_t answer)
{
    return Call(eSocialCall::kFriendAnswer, port, "POST", "/friends/answer", Json({{"port", port}, {"user_id", who.user_id}, {"answer", answer}}));
}

Code HttpLibrary::RemoveFriend(std::uint32_t port, const FriendRecord& who)
{
    // The DELETE carries no body, so the port travels in the query: user 42 on port 1 gives
    // /friends/42?port=1.
    return Call(eSocialCall::kFriendRemove, port, "DELETE", "/friends/" + std::to_string(who.user_id) + "?port=" + std::to_string(port), std::string());
}

Code HttpLibrary::SendInvite(std::uint32_t port, const SessionId& session, std::uint32_t invited,
                             const FriendRecord* records, int count)
{
    // The invited count serves as a gate only: at 0 nothing is sent and the call succeeds. Who is
    // invited comes from the records.
    if (invited == 0) {
        return 0;
    }
    return Call(eSocialCall::kInvite, port, "POST", "/invites", InviteBody(port, session, records, count));
}

Code HttpLibrary::RevokeInvite(std::uint32_t port, const SessionId& session, std::uint32_t invited,
                               const FriendRecord* records, int count)
{
    if (invited == 0) {
        return 0;
    }
    return Call(eSocialCall::kRevoke, port, "POST", "/invites/revoke", InviteBody(port, session, records, count));
}

Code HttpLibrary::AnswerInvite(std::uint32_t port, const FriendRecord& who, std::uint32_t answer)
{
    return Call(eSocialCall::kInviteAnswer, port, "POST", "/invites/answer", Json({{"port", port}, {"user_id", who.user_id}, {"answer", answer}}));
}

Code HttpLibrary::JoinOtherTitle(std::uint32_t /*port*/, const FriendRecord& who)
{
    // Another game is not this program's to start: the player is told its
    // name, nothing more.
    std::fprintf(stderr, "online: the friend plays another game (title %08X)\n", who.title_id);
    return 0;
}

// Never waits for the service: a title still to be asked for is requested now, and a later call
// finds the name. The request goes out even when out is null or max is 0.
bool HttpLibrary::TitleName(std::uint32_t titleId, std::uint32_t language, char16_t* out, int max)
{
    std::u16string name;
    const TitleNames::eState state = m_titleNames.Find(titleId, language, TickCount(), &name);
    if (state == TitleNames::eState::kAsk) {
        AskTitleName(titleId, language);
    }
    if (state != TitleNames::eState::kKnown || out == nullptr || max <= 0) {
        return false;
    }
    // One place is kept for the terminating zero: with max 8, a name of 10 units is cut to 7 and
    // then terminated.
    const int length = std::min<int>(max - 1, static_cast<int>(name.size()));
    std::copy_n(name.begin(), length, out);
    out[length] = 0;
    return true;
}

void HttpLibrary::AskTitleName(std::uint32_t titleId, std::uint32_t language)
{
    // Only a signed-in console may ask; a request already out is not sent twice.
    const bool wanted = m_titleNames.Find(titleId, language, TickCount(), nullptr) == TitleNames::eState::kAsk;
    // Leaving here records nothing in m_titleNames, so a title skipped for want of a sign-in can
    // be asked for later. FinishSocial calls without looking up the state first, which is why it
    // is checked here as well.
    if (m_token.empty() || m_multi == nullptr || !wanted) {
        return;
    }
    const std::string code = TitleNames::LanguageCode(language);
    // Marked before the request begins, so that the Failed below, for a request that never left,
    // is the last word on this title.
    m_titleNames.Asking(titleId, language);
    HttpTask* task = Begin(eKind::kTitle, "GET",
                           "/titles/" + std::to_string(titleId) + (code.empty() ? "" : "?language=" + code),
                           std::string());
    task->internal = true;
    // FinishTitleName files the outcome under this title and language, whatever the answer is.
    task->title_id = titleId;
    task->language = language;
    // A request that could not even go out is a failure now.
    if (task->easy == nullptr) {
        m_titleNames.Failed(titleId, language, TickCount());
    }
}

// Sorts the answer three ways: a readable 200 makes the name known, a 404 makes the title unknown,
// and everything else, a 200 that cannot be read included, counts as a failure.
void HttpLibrary::FinishTitleName(const HttpTask& task, long status, bool transportFailed)
{
    std::u16string name;
    std::string why;
    if (!transportFailed && status == 200 && HttpSocialReader::ReadTitleName(task.response, task.title_id, name, why)) {
        m_titleNames.Known(task.title_id, task.language, std::move(name));
    } else if (!transportFailed && status == 404) {
        m_titleNames.Unknown(task.title_id, task.language, TickCount());
    } else {
        if (!why.empty()) {
            std::fprintf(stderr, "online: the title's name: %s\n", why.c_str());
        }
        m_titleNames.Failed(task.title_id, task.language, TickCount());
    }
}

// A return of 0 means the task exists, not that the request went out; a failed start shows in the
// task's code at the pump. Each answer replaces the port's cached list, which ReadFriends copies.
Code HttpLibrary::StartFriendEnumeration(std::uint32_t port, Task** task)
{
    if (port >= kPorts) {
        *task = nullptr;
        return kFailure;
    }
    HttpTask* held = Begin(eKind::kFriends, "GET", "/friends?port=" + std::to_string(port), std::string());
    held->port = port;
    *task = held;
    return 0;
}

Code HttpLibrary::FinishFriendEnumeration(std::uint32_t /*port*/, Task* task)
{
    HttpTask* held = Held(task);
    if (held == nullptr) {
        return kUnexpected;
    }
    // Only a flag: the pumps bring the task to its end once no request is in flight.
    held->finishing = true;
    return 0;
}

// Copies from the port's cache, not from a task, so a background refresh can change the result
// between calls. Friends beyond max are left out.
int HttpLibrary::ReadFriends(std::uint32_t port, FriendRecord* out, int max)
{
    if (port >= kPorts) {
        return 0;
    }
    const int count = std::min<int>(max, static_cast<int>(m_friends[port].size()));
    std::copy_n(m_friends[port].begin(), count, out);
    return count;
}

Code HttpLibrary::StartMuteRead(std::uint32_t port, Task** task)
{
    if (port >= kPorts) {
        *task = nullptr;
        return kFailure;
    }
    // A read after a mute or unmute of the port waits for its answer, so
    // that it reads what the mute changed.
    const bool wait = MutesOnTheirWay(port);
    // A read that must wait is begun as kIdle and given its real kind right after, so FinishSocial
    // treats its answer as a mute list either way. after_mutes marks the ones held back.
    HttpTask* held = Begin(wait ? eKind::kIdle : eKind::kMuteRead, "GET", "/mutes?port=" + std::to_string(port),
                           std::string());
    held->kind = static_cast<int>(eKind::kMuteRead);
    held->port = port;
    held->after_mutes = wait;
    *task = held;
    return 0;
}

int HttpLibrary::ReadMuteEntries(std::uint32_t port, MuteEntry* out, int max)
{
    if (port >= kPorts) {
        return 0;
    }
    const int count = std::min<int>(max, static_cast<int>(m_mutes[port].size()));
    std::copy_n(m_mutes[port].begin(), count, out);
    return count;
}

Code HttpLibrary::AddMute(std::uint32_t port, std::uint64_t userId)
{
    // While this call runs, MutesOnTheirWay is true for the port and a new mute read started there
    // waits.
    return Call(eSocialCall::kMuteAdd, port, "PUT", "/mutes/" + std::to_string(userId) + "?port=" + std::to_string(port), std::string());
}

Code HttpLibrary::RemoveMute(std::uint32_t port, std::uint64_t userId)
{
    return Call(eSocialCall::kMuteRemove, port, "DELETE", "/mutes/" + std::to_string(userId) + "?port=" + std::to_string(port), std::string());
}

// Each row's user is matched to a signed-in port before anything is sent, so one row of a guest or
// a stranger turns down the whole write.
Code HttpLibrary::WriteStats(int rows, const StatsRequest* requests, Task** task)
{
    std::uint32_t ports[kMaxWriteRows] = {};
    for (int r = 0; r < rows && r < kMaxWriteRows; ++r) {
        ports[r] = PortOf(requests[r].user_id);
        if (ports[r] >= kPorts) {
            *task = nullptr;
            return kFailure;  // only a signed-in holder's own row
        }
    }
    *task = Begin(eKind::kWrite, "POST", "/stats/write", HttpSocialWriter::WriteStats(rows, requests, ports));
    return 0;
}

Code HttpLibrary::ReadStats(int rows, const StatsRequest* requests, Task** task)
{
    *task = Begin(eKind::kRead, "POST", "/stats/read", HttpSocialWriter::ReadStats(rows, requests));
    return 0;
}

// The stored answer is parsed when the caller asks for it, straight into the caller's requests. A
// task that is unknown, still running or failed gives kFailure.
Code HttpLibrary::ReadStatsResults(Task* task, int rows, StatsRequest* requests)
{
    HttpTask* held = Held(task);
    std::string why;
    if (held == nullptr || held->code != kDone ||
        !HttpSocialReader::ReadStats(held->response, rows, requests, why)) {
        return kFailure;
    }
    return 0;
}

Code HttpLibrary::EnumerateBoard(const std::uint64_t* pivot, std::uint32_t firstRank, std::uint32_t count,
                                 std::uint32_t leaderboard, int /*statCount*/, const std::uint16_t* /*ids*/,
                                 Task** task)
{
    *task = Begin(eKind::kEnumerate, "POST", "/stats/enumerate",
                  HttpSocialWriter::Enumerate(pivot, firstRank, count, leaderboard));
    return 0;
}

// Values lie flat, kStatsPerPageRow to a user, so row r starts at r * kStatsPerPageRow and values
// needs room for max such rows. total must not be null, as the reader writes through it.
int HttpLibrary::ReadBoardResults(Task* task, int max, BoardUser* users, StatValue* values, int statCount,
                                  std::uint32_t* total)
{
    HttpTask* held = Held(task);
    std::vector<BoardUser> readUsers;
    std::vector<StatValue> readValues;
    std::string why;
    if (held == nullptr || held->code != kDone || statCount != kStatsPerPageRow ||
        !HttpSocialReader::ReadBoard(held->response, readUsers, readValues, *total, why)) {
        return kFailure;
    }
    const int rows = std::min<int>(max, static_cast<int>(readUsers.size()));
    std::copy_n(readUsers.begin(), rows, users);
    std::copy_n(readValues.begin(), rows * kStatsPerPageRow, values);
    for (int r = 0; r < rows; ++r) {
        // The third value of every row is replaced by the board's total from the same answer.
        values[r * kStatsPerPageRow + 2].integer = *total;
    }
    return rows;
}

Code HttpLibrary::UserStatsRequest(std::uint64_t userId, std::uint32_t value, Task** task)
{
    *task = Begin(eKind::kUserRequest, "POST", "/stats/user-request", Json({{"user_id", userId}, {"value", value}}));
    return 0;
}

Code HttpLibrary::StartUpload(Task* write, Task** task)
{
    HttpTask* held = Held(write);
    std::string data;
    std::string why;
    *task = nullptr;
    // The name comes from the answer to the write and becomes part of the request path, so it must
    // pass the name check first. A task without one gives kUnexpected, while an unreadable file
    // gives kFailure.
    if (held == nullptr || !HttpSocialReader::IsAttachmentName(held->attachment)) {
        return kUnexpected;
    }
    if (!AttachmentFiles::ReadUpload(CacheDrive(), data, why)) {
        std::fprintf(stderr, "online: no attachment goes up: %s\n", why.c_str());
        return kFailure;
    }
    *task = Begin(eKind::kUpload, "PUT", "/attachments/" + held->attachment, std::move(data));
    return 0;
}

std::uint32_t HttpLibrary::TransferProgress(Task* task)
{
    HttpTask* held = Held(task);
    if (held == nullptr) {
        return 0;
    }
    if (held->code == kDone) {
        return 100;
    }
    // Without a handle there is nothing to ask libcurl, so a task that failed or is not in flight
    // shows 0.
    if (held->easy == nullptr || held->code != kRunning) {
        return 0;
    }
    // On the way: the bytes moved of those announced, short of 100 until
    // the answer is in.
    const bool upload = static_cast<eKind>(held->kind) == eKind::kUpload;
    curl_off_t moved = 0;
    curl_off_t total = 0;
    // libcurl reports a length it does not know as -1, which TransferPercent turns into 0.
    m_curl->easyGetinfo(held->easy, upload ? CURLINFO_SIZE_UPLOAD_T : CURLINFO_SIZE_DOWNLOAD_T, &moved);
    m_curl->easyGetinfo(held->easy, upload ? CURLINFO_CONTENT_LENGTH_UPLOAD_T : CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                        &total);
    return TransferPercent(moved, total);
}

Code HttpLibrary::StartDownload(const char* name, Task** task)
{
    *task = nullptr;
    // The name ends up in the request path and again in the cache drive's file handling, so it is
    // checked before either use.
    if (name == nullptr || !HttpSocialReader::IsAttachmentName(name)) {
        return kFailure;
    }
    HttpTask* held = Begin(eKind::kDownload, "GET", std::string("/attachments/") + name, std::string());
    // FinishSocial stores the file under this name and ReadDownloadHead finds it again by it.
    held->attachment = name;
    *task = held;
    return 0;
}

int HttpLibrary::ReadDownloadHead(Task* task, std::uint8_t (&out)[4])
{
    HttpTask* held = Held(task);
    if (held == nullptr || held->code != kDone || static_cast<eKind>(held->kind) != eKind::kDownload) {
        return -1;
    }
    // Read from the kept file, because FinishSocial has already wiped the answer from memory.
    return AttachmentFiles::ReadHead(CacheDrive(), held->attachment, out);
}

} // namespace platform::online
