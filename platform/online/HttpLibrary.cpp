/*
 * Carries the online calls to the service over HTTP with libcurl's multi interface. A call makes
 * an HttpTask through Begin, which keeps it in m_tasks and passes it to Send; Pump then drives the
 * transfers through Perform, and Finish turns an answer into the task's code and results, until
 * Close drops the task. Start has to succeed first, as it makes the multi handle and reads the
 * accounts. A sign-in yields m_token, which console requests carry and on which event polls and
 * session refreshes depend.
 */
#include "platform/online/HttpLibrary.h"

#include "platform/online/HttpTask.h"

#include "platform/online/CurlLibrary.h"

#include "platform/net/NetSettings.h"
#include "platform/net/ProbeListeners.h"
#include "platform/online/HttpSocialMessages.h"
#include "platform/online/ProbeService.h"

#include <curl/curl.h>
#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace platform::online {

namespace {

// Answers larger than this are not the service's.
constexpr std::size_t kMaxAnswerBytes = 1 << 20;
// The connect time is part of the request's whole time, not added to it: a request ends after 10
// seconds at the latest.
constexpr long kConnectTimeoutMs = 3000;
constexpr long kRequestTimeoutMs = 10000;
// A 429's wait: without one named, a second; beyond five seconds, or after
// three tries, the request fails as "servers too busy".
constexpr long long kDefaultRetryMs = 1000;
constexpr long long kLongestRetryWaitMs = 5000;
constexpr int kMostRetries = 3;
// Polls that fail without a good one between them; at the third the sign-in counts as lost.
constexpr int kFailedPollsLost = 3;
constexpr std::uint32_t kLongestRefreshMs = 60000;

// libcurl calls this for each piece of a body as it arrives, so the response grows over several
// calls. Returning a count other than the one offered makes libcurl stop the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user)
{
    auto* task = static_cast<HttpTask*>(user);
    const size_t bytes = size * count;
    // The sum is tested before appending: with 1,048,000 bytes held, a piece of 1,000 makes
    // 1,049,000, above the limit of 1,048,576, and the transfer ends there.
    if (task->response.size() + bytes > kMaxAnswerBytes) {
        return 0;  // ends the transfer with an error
    }
    task->response.append(data, bytes);
    return bytes;
}

void InitSodiumOnce()
{
    // Several libraries may be made, also from different threads; the flag is shared by them all,
    // and late callers wait until the first start is over.
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        if (sodium_init() < 0) {
            std::fprintf(stderr, "online: the random source could not start\n");
        }
    });
}

} // namespace

// The curl table may be null here; the constructor cannot report that, so Start does.
HttpLibrary::HttpLibrary(const OnlineSettings& settings) : m_settings(settings), m_curl(CurlLibrary::Get())
{
    InitSodiumOnce();
}

HttpLibrary::~HttpLibrary()
{
    CleanUp();
}

void HttpLibrary::LoadAccounts()
{
    // Emptied first, so that each early return below leaves no accounts rather than those of an
    // earlier read.
    m_accounts = LocalAccounts();
    std::string path = m_settings.accounts_file;
    if (path.empty()) {
        // qvaccount's default: the XDG data folder.
        const char* data = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        // Relative values are passed over, as the XDG rules ask; otherwise the list would depend
        // on the working folder.
        if (data != nullptr && *data == '/') {
            path = std::string(data) + "/quintavale/online-accounts.json";
        } else if (home != nullptr && *home == '/') {
            path = std::string(home) + "/.local/share/quintavale/online-accounts.json";
        } else {
            return;
        }
    }
    // A list others could have written is not trusted.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        std::fprintf(stderr, "online: %s: no account list read (missing, not a file, or writable by others)\n",
                     path.c_str());
        return;
    }
    std::ifstream file(path, std::ios::binary);
    std::string bytes;
    // The size is tested before the read, so a huge file is not taken into memory. An empty file
    // ends here too, as assign then gives a size of 0.
    if (info.st_size > static_cast<off_t>(kMaxAnswerBytes) || !file ||
        !bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()).size()) {
        std::fprintf(stderr, "online: %s: the account list cannot be read\n", path.c_str());
        return;
    }
    std::string why;
    if (!HttpResponseReader::ReadAccounts(bytes, m_accounts, why)) {
        std::fprintf(stderr, "online: %s: %s\n", path.c_str(), why.c_str());
        // The reader fills the list as it goes and may have stopped halfway, so whatever it left
        // is thrown away.
        m_accounts = LocalAccounts();
    }
    // sodium_memzero is used for secrets here because a plain memset before the string's end may
    // be optimised away.
    sodium_memzero(bytes.data(), bytes.size());
}

// Returns 0 when the service can be called. A second Start keeps the multi handle it finds but
// reads the address and the accounts again.
Code HttpLibrary::Start()
{
    std::string why;
    if (!ServiceUrl::Parse(m_settings.service_url, m_settings.allow_plaintext, m_url, why)) {
        std::fprintf(stderr, "online: %s: %s\n", m_settings.service_url.c_str(), why.c_str());
        return kCannotReachService;
    }
    if (m_curl == nullptr) {
        return kCannotReachService;
    }
    if (m_multi == nullptr) {
        m_multi = m_curl->multiInit();
        if (m_multi == nullptr) {
            return kOutOfMemory;
        }
        // Further transfers to the same host wait inside libcurl until one of the four connections
        // is free.
        m_curl->multiSetopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, 4L);
    }
    LoadAccounts();
    return 0;
}

Code HttpLibrary::CleanUp()
{
    // The sign-out and the presence still on their way get a short while,
    // bounded in time, so that the service ends the console's token now.
    for (int waits = 0; m_multi != nullptr && waits < 10; ++waits) {
        Perform();
        const bool pending = std::any_of(m_tasks.begin(), m_tasks.end(), [](const auto& task) {
            // Only the library's own requests that are really in transit hold up the end. A
            // request waiting for its retry has no easy handle and is not waited for.
            return task->internal && task->code == kRunning && task->easy != nullptr;
        });
        if (!pending) {
            break;
        }
        // Returns early when something arrives. Ten rounds of at most 100 ms bound the whole wait
        // to about one second.
        m_curl->multiPoll(m_multi, nullptr, 0, 100, nullptr);
    }
    // Closing the sign-in can add a sign-out task, so the loop runs until the list is empty rather
    // than over a count taken beforehand.
    while (!m_tasks.empty()) {
        Close(m_tasks.back().get());
    }
    // The multi handle goes last: libcurl wants its easy handles removed first, which Close has
    // done.
    if (m_multi != nullptr) {
        m_curl->multiCleanup(m_multi);
        m_multi = nullptr;
    }
    sodium_memzero(m_token.data(), m_token.size());
    m_token.clear();
    for (auto& ticket : m_tickets) {
        sodium_memzero(ticket.second.data(), ticket.second.size());
    }
    m_tickets.clear();
    m_titleNames.Clear();
    m_refusals.clear();
    return 0;
}

// Compares pointers without reading through the one given, so a null or a task already closed
// simply gives nullptr.
HttpTask* HttpLibrary::Held(Task* task) const
{
    for (const auto& held : m_tasks) {
        if (held.get() == task) {
            return held.get();
        }
    }
    return nullptr;
}

// The list owns the task. The raw pointer stays good while the vector grows, since the vector
// moves the unique_ptrs and not the tasks, and it ends with Close or, for internal tasks, with
// Perform. An idle task gets no request; it serves as a handle for work done elsewhere.
HttpTask* HttpLibrary::Begin(eKind kind, const char* method, const std::string& path, std::string body)
{
    auto task = std::make_unique<HttpTask>();
    task->kind = static_cast<int>(kind);
    task->method = method;
    task->path = path;
    task->body = std::move(body);
    HttpTask* raw = task.get();
    m_tasks.push_back(std::move(task));
    if (kind != eKind::kIdle) {
        Send(*raw);
    }
    return raw;
}

// Used for the first try and for repeats alike, so it clears what an earlier try left. Nothing is
// returned: a request that cannot start shows it in the task's code, which the caller meets as it
// would a failed answer.
void HttpLibrary::Send(HttpTask& task)
{
    HttpTask* raw = &task;
    const auto kind = static_cast<eKind>(task.kind);
    const std::string& path = task.path;
    const char* method = task.method.c_str();
    raw->code = kRunning;
    raw->response.clear();
    // A repeat still has the header list of the try before. It may go now because Perform has
    // already cleaned up the handle that used it.
    if (raw->headers != nullptr) {
        m_curl->slistFreeAll(raw->headers);
        raw->headers = nullptr;
    }
    // Console calls need the sign-in's token. Without one there is no
    // request: a delete is done (signing out ended the console's sessions),
    // anything else has lost the service.
    const bool console = kind != eKind::kSignIn && kind != eKind::kSilent && kind != eKind::kPassCode;
    if (console && m_token.empty()) {
        raw->code = kind == eKind::kDelete ? kDone : kConnectionLost;
        return;
    }
    CURL* easy = m_multi != nullptr ? m_curl->easyInit() : nullptr;
    if (easy == nullptr) {
        raw->code = m_multi != nullptr ? kOutOfMemory : kCannotReachService;
        return;
    }
    // From here a non-null easy means that the task has a transfer to remove, which Close and
    // CleanUp go by.
    raw->easy = easy;
    const std::string url = m_url.Base() + "/v1" + path;
    // libcurl copies string options such as this one, so the local url may end with this method.
    m_curl->easySetopt(easy, CURLOPT_URL, url.c_str());
    m_curl->easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    m_curl->easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
    m_curl->easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    m_curl->easySetopt(easy, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
    m_curl->easySetopt(easy, CURLOPT_TCP_NODELAY, 1L);
    m_curl->easySetopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    m_curl->easySetopt(easy, CURLOPT_WRITEDATA, raw);
    // The way back from a handle to its task, read again in Perform when the transfer is over.
    m_curl->easySetopt(easy, CURLOPT_PRIVATE, raw);
    m_curl->easySetopt(easy, CURLOPT_CUSTOMREQUEST, method);
    if (!m_settings.bind_address.empty() && m_settings.bind_address != "0.0.0.0") {
        m_curl->easySetopt(easy, CURLOPT_INTERFACE, m_settings.bind_address.c_str());
    }
    raw->headers = m_curl->slistAppend(raw->headers, "Content-Type: application/json");
    // A sign-in sent while a token is still held carries it too. The list keeps its own copy of
    // the header text.
    if (!m_token.empty()) {
        const std::string authorization = "Authorization: Bearer " + m_token;
        raw->headers = m_curl->slistAppend(raw->headers, authorization.c_str());
    }
    m_curl->easySetopt(easy, CURLOPT_HTTPHEADER, raw->headers);
    // POSTFIELDS gives the request a body, which a GET must not have; the verb itself comes from
    // CUSTOMREQUEST. An empty body is still set, with size 0, so that libcurl does not look for
    // data elsewhere.
    if (std::strcmp(method, "GET") != 0) {
        // This option is not copied: the task's body must stay unchanged until the transfer is
        // over, which is why Finish is the one to wipe it.
        m_curl->easySetopt(easy, CURLOPT_POSTFIELDS, raw->body.c_str());
        m_curl->easySetopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(raw->body.size()));
    }
    if (m_curl->multiAddHandle(m_multi, easy) != CURLM_OK) {
        raw->code = kFailure;
    }
}

std::string HttpLibrary::Describe(Task* task)
{
    const auto* held = static_cast<HttpTask*>(task);
    return held == nullptr ? std::string() : held->method + " " + held->path + " " + held->body;
}

// One round of all the work, without waiting: move the transfers on, finish those that are over,
// send again those whose wait has ended, and last drop the library's own tasks. The dropping comes
// last so that the steps before it still find every task in place.
void HttpLibrary::Perform()
{
    if (m_multi == nullptr) {
        return;
    }
    int running = 0;
    m_curl->multiPerform(m_multi, &running);
    int left = 0;
    while (CURLMsg* message = m_curl->multiInfoRead(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        HttpTask* task = nullptr;
        m_curl->easyGetinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&task));
        if (task == nullptr) {
            continue;
        }
        long status = 0;
        m_curl->easyGetinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        // Result and status are read before the handle is removed, because the message belongs to
        // the multi handle and is not valid afterwards.
        const bool failed = message->data.result != CURLE_OK;
        m_curl->multiRemoveHandle(m_multi, task->easy);
        m_curl->easyCleanup(task->easy);
        task->easy = nullptr;
        Finish(*task, status, failed);
        // A task that Finish set to wait for a retry is still running and has no answer to note
        // yet.
        if (static_cast<eKind>(task->kind) == eKind::kSocialCall && task->code != kRunning) {
            NoteSocialAnswer(*task);
        }
    }
    // Requests the service asked to wait for go again once their wait is up.
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        HttpTask& waiting = *m_tasks[i];
        // The signed difference survives the tick counter's wrap: with a target of 0x10 and a tick
        // of 0xFFFFFFF0 it is -32, so the request waits, and at tick 0x10 it is 0 and goes. A
        // plain comparison would send it at once.
        if (waiting.retry_pending && static_cast<std::int32_t>(TickCount() - waiting.retry_at_ms) >= 0) {
            waiting.retry_pending = false;
            Send(waiting);
        }
    }
    // Mute-list reads go once the port's mutes are answered.
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        HttpTask& held = *m_tasks[i];
        if (held.after_mutes && !MutesOnTheirWay(held.port)) {
            held.after_mutes = false;
            Send(held);
        }
    }
    // The library's own requests go once answered.
    for (std::size_t i = 0; i < m_tasks.size();) {
        // A request waiting for its retry still has the code kRunning and stays. The index moves
        // on only when nothing was erased, since erasing brings the next task to the same place.
        if (m_tasks[i]->internal && m_tasks[i]->code != kRunning) {
            // Cleared before the erase: a pointer left behind would dangle and would keep
            // PollEvents from ever starting another poll.
            if (m_tasks[i].get() == m_poll) {
                m_poll = nullptr;
            }
            if (m_tasks[i].get() == m_refresh) {
                m_refresh = nullptr;
            }
            m_tasks.erase(m_tasks.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// Turns one finished transfer into the task's code and results. The order matters: a 429 is put
// off before the body is wiped, polls and title names are settled apart since their failures are
// not the caller's, then come transport failures, then refusals by status, and only a 2xx answer
// is parsed in the switch.
void HttpLibrary::Finish(HttpTask& task, long status, bool transportFailed)
{
    const auto kind = static_cast<eKind>(task.kind);
    const std::string_view answer(task.response);
    std::string why;
    const bool ok = !transportFailed && status >= 200 && status < 300;
    // A change of sign-in falls under the console calls here, although its answer is read like a
    // sign-in's below. The group also picks the code for a broken connection.
    const eCall call = kind == eKind::kSignIn || kind == eKind::kSilent || kind == eKind::kPassCode ? eCall::kSignIn
                       : kind == eKind::kCreate || kind == eKind::kUpdate || kind == eKind::kDelete
                           ? eCall::kSession
                           : eCall::kConsole;
    // Too many requests: the service says how long to wait; the request goes
    // again then (its body kept for it), a few times at most, and fails as
    // "servers too busy" only when the wait is too long or the tries are up.
    if (!transportFailed && status == 429 && kind != eKind::kEvents && kind != eKind::kTitle &&
        task.retries < kMostRetries) {
        // A negative value means that no wait was named. An answer of 2500 repeats the request
        // after 2.5 seconds, 0 becomes 1 ms, and 8000 is over the limit of 5000 and goes on to the
        // failure path.
        const long long wait = HttpResponseReader::ReadRetryAfterMs(answer);
        const long long ms = wait < 0 ? kDefaultRetryMs : std::max<long long>(wait, 1);
        if (ms <= kLongestRetryWaitMs) {
            task.retries += 1;
            task.retry_pending = true;
            task.retry_at_ms = TickCount() + static_cast<std::uint32_t>(ms);
            task.code = kRunning;
            return;
        }
    }
    // Credentials and pass codes are no longer needed.
    sodium_memzero(task.body.data(), task.body.size());
    if (kind == eKind::kTitle) {
        task.code = kDone;
        FinishTitleName(task, status, transportFailed);
        return;
    }
    if (kind == eKind::kEvents) {
        // A poll is done whatever came back, so that Perform drops it; what went wrong is told
        // through the sign-in's task instead.
        task.code = kDone;
        if (ok) {
            m_failedPolls = 0;
            std::uint32_t messages = 0;
            std::uint32_t friendPorts = 0;
            std::uint32_t mutePorts = 0;
            // The interval and the cursors are members and are updated in place, so the next poll
            // asks for what follows this answer.
            if (HttpResponseReader::ReadEvents(answer, m_pollIntervalMs, m_eventCursor, messages, friendPorts,
                                               mutePorts, why)) {
                RefreshCaches(friendPorts, mutePorts);
            }
        } else if (!transportFailed && (status == 401 || status == 409) && m_signInTask != nullptr) {
            // The service has spoken clearly here, so the sign-in ends at once without waiting for
            // three failures.
            m_signInTask->code = status == 401 ? kConnectionLost : kSignedInElsewhere;
        } else if (++m_failedPolls >= kFailedPollsLost && m_signInTask != nullptr) {
            m_signInTask->code = kConnectionLost;
        }
        // Counted from the answer, not from the sending, so a slow service gets a full pause
        // between two polls.
        m_nextPollMs = TickCount() + m_pollIntervalMs;
        return;
    }
    if (kind == eKind::kRefresh) {
        // A session the service no longer has is not refreshed again.
        if (!transportFailed && (status == 404 || status == 403)) {
            // RefreshSession looks at this flag and stops.
            m_advertising = false;
        }
    }
    if (transportFailed) {
        task.code = call == eCall::kSignIn ? kCannotReachService : kConnectionLost;
        return;
    }
    if (!ok) {
        task.code = HttpResponseReader::CodeFor(status, answer, call);
        if (kind == eKind::kSilent && status == 403) {
            // The service refuses the automatic sign-in of an account with a
            // pass code: a per-user refusal.
            m_signedIn[0] = AccountRecord();
            // The refusal is put in port 0 while the task itself reports kConnected, so a caller
            // learns of it from user_result alone. The method returns before the switch, and no
            // token is taken.
            m_signedIn[0].user_id = task.user_id;
            m_signedIn[0].user_result = kSilentRefused;
            task.code = kConnected;
        }
        // 426 means that the client must be upgraded; StartTitleUpdate prints the address kept
        // here.
        if (status == 426) {
            m_updateUrl = HttpResponseReader::ReadUpdateUrl(answer);
        }
        return;
    }
    switch (kind) {
    case eKind::kSignIn:
    case eKind::kSilent:
    case eKind::kChange: {
        SignInAnswer read;
        if (!HttpResponseReader::ReadSignIn(answer, read, why)) {
            std::fprintf(stderr, "online: the sign-in's answer: %s\n", why.c_str());
            task.code = kFailure;
            return;
        }
        bool perUserFailure = false;
        // A fresh sign-in replaces all the ports. A change clears just the results, so ports that
        // its answer leaves out keep their user.
        for (int p = 0; p < kPorts; ++p) {
            m_changeResults[p] = 0;
            if (kind != eKind::kChange) {
                m_signedIn[p] = AccountRecord();
            }
        }
        for (const SignedInUser& user : read.users) {
            AccountRecord& record = m_signedIn[user.port];
            record = AccountRecord();
            record.user_id = user.user_id;
            std::strncpy(record.name, user.name.c_str(), sizeof(record.name) - 1);
            record.user_flags = user.user_flags;
            record.user_result = user.result;
            // Whether a pass code is needed comes from the local list, not from the answer; a user
            // who is not in the list gets no such option.
            if (const LocalAccount* account = AccountOf(user.user_id)) {
                record.options = account->requires_pass_code ? kRequiresPassCode : 0;
            }
            m_changeResults[user.port] = user.result;
            perUserFailure = perUserFailure || user.result < 0;
        }
        // A change may come without a token, and then the old one stays in use. The old bytes are
        // wiped before the assignment, which may release them or overwrite just a part.
        if (kind != eKind::kChange || !read.token.empty()) {
            sodium_memzero(m_token.data(), m_token.size());
            m_token = read.token;
        }
        m_pollIntervalMs = read.poll_interval_ms;
        if (kind == eKind::kChange) {
            // One refused user is enough for kPerUserResults; ReadChangeResults then tells which
            // port it was.
            task.code = perUserFailure ? kPerUserResults : kChangeDone;
        } else {
            task.code = kConnected;
            // Without a token there is nothing to poll for. With one, this task stays the place
            // where later polls report a lost service, so the sign-in lasts as long as the task is
            // held open.
            if (!m_token.empty()) {
                m_signInTask = &task;
                m_failedPolls = 0;
                m_nextPollMs = TickCount() + m_pollIntervalMs;
            }
        }
        return;
    }
    case eKind::kPassCode: {
        std::string ticket;
        if (!HttpResponseReader::ReadPassCode(answer, task.pass_code, task.wait_seconds, ticket, why)) {
            task.code = kFailure;
            return;
        }
        // Kept under the user's id until PortsOf puts it into that user's next sign-in.
        if (task.pass_code == ePassCodeAnswer::kMatch) {
            m_tickets.emplace_back(task.user_id, ticket);
        }
        sodium_memzero(ticket.data(), ticket.size());
        task.code = kDone;
        return;
    }
    case eKind::kCreate: {
        std::uint32_t expiresSeconds = 180;
        if (!HttpResponseReader::ReadSessionCreated(answer, task.session_id, task.session_key, why,
                                                    &expiresSeconds)) {
            task.code = kFailure;
            return;
        }
        task.code = kDone;
        m_advertising = true;
        m_advertised = task.session_id;
        // A third of the lifetime, so that one lost refresh does not end the session: 30 seconds
        // give 10000 ms, 180 give 60000, 600 would give 200000 and are held to 60000. The lower
        // bound of 100 ms keeps a lifetime of 0 from refreshing without pause.
        m_refreshEveryMs = std::clamp<std::uint32_t>(expiresSeconds * 1000 / 3, 100, kLongestRefreshMs);
        m_nextRefreshMs = TickCount() + m_refreshEveryMs;
        return;
    }
    case eKind::kSearch:
        if (!HttpSocialReader::ReadSearch(answer, task.sessions, why)) {
            std::fprintf(stderr, "online: the search's answer: %s\n", why.c_str());
            task.code = kFailure;
            return;
        }
        task.code = kDone;
        return;
    case eKind::kUpdate:
        // An update refreshes the session too.
        task.code = kDone;
        m_nextRefreshMs = TickCount() + m_refreshEveryMs;
        return;
    default:
        // FinishSocial sets the code itself for the answers it takes; when it returns false the
        // task has no more to read and is simply done.
        if (!FinishSocial(task, answer)) {
            task.code = kDone;
        }
        return;
    }
}

void HttpLibrary::PollEvents()
{
    // One poll at a time, and none once the sign-in's code has turned negative. The time test uses
    // the signed difference, as for retries in Perform.
    if (m_signInTask == nullptr || m_token.empty() || m_poll != nullptr || m_signInTask->code < 0 ||
        static_cast<std::int32_t>(TickCount() - m_nextPollMs) < 0) {
        return;
    }
    std::string after;
    // One cursor for each port, in port order with commas between: 5, then 0, then 7 begin the
    // list as 5,0,7.
    for (int p = 0; p < kPorts; ++p) {
        after += (p == 0 ? "" : ",") + std::to_string(m_eventCursor[p]);
    }
    m_poll = Begin(eKind::kEvents, "GET", "/events?after=" + after, std::string());
    // Marking it after Begin is early enough, as tasks are dropped in Perform alone.
    m_poll->internal = true;
}

void HttpLibrary::RefreshSession()
{
    if (!m_advertising || m_token.empty() || m_refresh != nullptr ||
        static_cast<std::int32_t>(TickCount() - m_nextRefreshMs) < 0) {
        return;
    }
    // Set before the sending, so a refresh that fails waits a full interval instead of going again
    // at the next Pump.
    m_nextRefreshMs = TickCount() + m_refreshEveryMs;
    m_refresh = Begin(eKind::kRefresh, "PATCH", "/sessions/" + ToHex(m_advertised.data(), m_advertised.size()), "{}");
    m_refresh->internal = true;
}

// Pumping one task moves them all on. Perform runs first, so that the poll and the refresh see the
// codes and times that fresh answers have just set; what those two start goes out with the next
// Perform.
Code HttpLibrary::Pump(Task* task)
{
    HttpTask* held = Held(task);
    if (held == nullptr) {
        return kUnexpected;
    }
    Perform();
    PollEvents();
    RefreshSession();
    return PumpSocial(*held);
}

bool HttpLibrary::Close(Task* task)
{
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if (it->get() != task) {
            continue;
        }
        HttpTask* held = it->get();
        // The transfer writes into the task through Collect, so it has to end before the task is
        // erased. libcurl wants the handle taken out of the multi handle before its cleanup.
        if (held->easy != nullptr) {
            m_curl->multiRemoveHandle(m_multi, held->easy);
            m_curl->easyCleanup(held->easy);
            held->easy = nullptr;
        }
        if (held == m_poll) {
            m_poll = nullptr;
        }
        if (held == m_refresh) {
            m_refresh = nullptr;
        }
        // Remembered now, because the erase below destroys the task and makes the iterator
        // invalid.
        const bool signedOut = held == m_signInTask;
        m_tasks.erase(it);
        if (signedOut) {
            // Closing the sign-in signs the console out; the token dies,
            // and the service deletes the console's session.
            m_signInTask = nullptr;
            m_advertising = false;
            // The sign-out has to start while the token is still there: Send copies it into the
            // header, and without one it would make no request.
            if (!m_token.empty() && m_multi != nullptr) {
                Begin(eKind::kPresence, "POST", "/signout", std::string())->internal = true;
            }
            sodium_memzero(m_token.data(), m_token.size());
            m_token.clear();
            // Forgotten so that the next sign-in publishes its presence even if it equals the last
            // one sent.
            for (sPresence& presence : m_presence) {
                presence = sPresence();
            }
        }
        return true;
    }
    return false;
}

Code HttpLibrary::ReadAcceptedInvite(InviteRecord* out)
{
    if (!m_accounts.has_invite) {
        return kFailure;
    }
    *out = m_accounts.invite;
    return 0;
}

int HttpLibrary::ListAccounts(AccountRecord* out, int max)
{
    int count = 0;
    for (const LocalAccount& account : m_accounts.accounts) {
        if (count >= max) {
            break;
        }
        AccountRecord& record = out[count++];
        record = AccountRecord();
        record.user_id = account.user_id;
        // The guest bits belong to one sign-in, not to the account: PortsOf reads them from the
        // record that the caller passes in.
        record.user_flags = account.user_flags & ~kGuestBits;
        std::strncpy(record.name, account.name.c_str(), sizeof(record.name) - 1);
        record.options = account.requires_pass_code ? kRequiresPassCode : 0;
    }
    return count;
}

// The pointer leads into m_accounts and holds until the list is read again.
const LocalAccount* HttpLibrary::AccountOf(std::uint64_t userId) const
{
    for (const LocalAccount& account : m_accounts.accounts) {
        if (account.user_id == userId) {
            return &account;
        }
    }
    return nullptr;
}

std::vector<HttpRequestWriter::sPort> HttpLibrary::PortsOf(const AccountRecord (&ports)[kPorts])
{
    std::vector<HttpRequestWriter::sPort> list;
    for (std::uint32_t p = 0; p < kPorts; ++p) {
        // Ports without a user, and users who are not in the local list, are left out, so the
        // result can be shorter than kPorts or empty. Each entry carries its own port number for
        // that reason.
        const LocalAccount* account = ports[p].user_id != 0 ? AccountOf(ports[p].user_id) : nullptr;
        if (account == nullptr) {
            continue;
        }
        // The ticket starts empty. The loop below is skipped for a guest, so the user's ticket
        // stays for a sign-in that is not a guest's.
        HttpRequestWriter::sPort port{p, account, ports[p].user_flags & kGuestBits, std::string()};
        // An unlock ticket is used once.
        for (auto it = m_tickets.begin(); port.guest == 0 && it != m_tickets.end(); ++it) {
            if (it->first == account->user_id) {
                port.unlock_ticket = it->second;
                // Copied to the port first, then wiped where it was stored; the break is needed
                // because the erase makes the iterator invalid.
                sodium_memzero(it->second.data(), it->second.size());
                m_tickets.erase(it);
                break;
            }
        }
        list.push_back(std::move(port));
    }
    return list;
}

Code HttpLibrary::SignIn(const AccountRecord (&ports)[kPorts], const std::uint32_t* services, int count, Task** task)
{
    std::vector<HttpRequestWriter::sPort> list = PortsOf(ports);
    if (list.empty()) {
        *task = nullptr;
        return kInvalidUser;
    }
    *task = Begin(eKind::kSignIn, "POST", "/signin",
                  HttpRequestWriter::SignIn(m_settings.title_id, m_settings.title_version, services, count, list));
    // The request's body already holds the tickets, so these copies can go; Finish wipes the body.
    for (auto& port : list) {
        sodium_memzero(port.unlock_ticket.data(), port.unlock_ticket.size());
    }
    return 0;
}

Code HttpLibrary::ChangeSignIn(const AccountRecord (&ports)[kPorts], Task** task)
{
    *task = Begin(eKind::kChange, "POST", "/signin/change", HttpRequestWriter::Change(PortsOf(ports)));
    return 0;
}

bool HttpLibrary::ReadSignedInUsers(AccountRecord (&out)[kPorts])
{
    std::copy_n(m_signedIn, kPorts, out);
    // False means that no port has a user; the records are copied out in either case.
    return std::any_of(out, out + kPorts, [](const AccountRecord& r) { return r.user_id != 0; });
}

Code HttpLibrary::ReadChangeResults(Code (&out)[kPorts])
{
    std::copy_n(m_changeResults, kPorts, out);
    return 0;
}

Code HttpLibrary::SilentSignIn(const std::uint32_t* services, int count, Task** task)
{
    *task = nullptr;
    const LocalAccount* chosen = nullptr;
    for (const LocalAccount& account : m_accounts.accounts) {
        if (account.name == m_accounts.auto_sign_in) {
            chosen = &account;
        }
    }
    if (chosen == nullptr) {
        return kInvalidUser;
    }
    // Never without the pass code: the service refuses it too.
    if (chosen->requires_pass_code) {
        return kSilentRefused;
    }
    HttpTask* started = Begin(eKind::kSilent, "POST", "/signin/silent",
                              HttpRequestWriter::Silent(m_settings.title_id, m_settings.title_version, services,
                                                        count, *chosen));
    // Finish needs the id if the service refuses, to say whom. Setting it after Begin is in time,
    // since answers are handled in Perform alone.
    started->user_id = chosen->user_id;
    *task = started;
    return 0;
}

Code HttpLibrary::CheckPassCode(std::uint64_t userId, const std::uint8_t (&presses)[4], Task** task)
{
    *task = nullptr;
    const LocalAccount* account = AccountOf(userId);
    if (account == nullptr) {
        return kInvalidUser;
    }
    HttpTask* started = Begin(eKind::kPassCode, "POST", "/passcode/check",
                              HttpRequestWriter::PassCodeCheck(*account, presses));
    // Finish files the unlock ticket under this id when the code matches.
    started->user_id = userId;
    *task = started;
    return 0;
}

ePassCodeAnswer HttpLibrary::ReadPassCodeAnswer(Task* task, std::uint32_t* waitSeconds)
{
    HttpTask* held = Held(task);
    if (held == nullptr) {
        // A task that is no longer held reads as pending, and waitSeconds is left untouched.
        return ePassCodeAnswer::kPending;
    }
    *waitSeconds = held->wait_seconds;
    return held->pass_code;
}

Code HttpLibrary::StartTitleUpdate(std::uint32_t)
{
    std::fprintf(stderr, "online: this game's version is too old for the online service%s%s\n",
                 m_updateUrl.empty() ? "" : "; the update: ", m_updateUrl.c_str());
    return 0;
}

bool HttpLibrary::ReadConfigValue(std::uint32_t index, std::uint32_t* value)
{
    if (index != 17) {
        return false;
    }
    *value = m_accounts.auto_sign_in.empty() ? 4 : 0;
    return true;
}

Code HttpLibrary::PublishPresence(std::uint32_t port, std::uint32_t flags, const SessionId& session)
{
    if (m_token.empty() || port >= kPorts) {
        return kUnexpected;
    }
    sPresence& last = m_presence[port];
    // Repeats of the same state make no request. The sent mark keeps a first publish from being
    // taken for a repeat when its flags and session equal the initial ones.
    if (last.sent && last.flags == flags && last.session == session) {
        return 0;
    }
    last = {true, flags, session};
    Begin(eKind::kPresence, "PUT", "/presence", HttpRequestWriter::Presence(port, flags, session))->internal = true;
    return 0;
}

Code HttpLibrary::StartFriends(Task** task)
{
    *task = Begin(eKind::kIdle, "", "", std::string());
    return 0;
}

Code HttpLibrary::StartMuteList(Task** task)
{
    *task = Begin(eKind::kIdle, "", "", std::string());
    return 0;
}

Code HttpLibrary::SendFeedback(std::uint32_t port, std::uint64_t userId, std::uint32_t kind, Task** task)
{
    // The values are all numbers, so nothing here needs JSON escaping.
    const std::string body = "{\"port\":" + std::to_string(port) + ",\"user_id\":" + std::to_string(userId) +
                             ",\"code\":" + std::to_string(kind) + "}";
    *task = Begin(eKind::kFeedback, "POST", "/feedback", body);
    return 0;
}

Code HttpLibrary::CreateSession(const SessionSlots& slots, int count, const SessionAttribute* attributes, Task** task)
{
    *task = Begin(eKind::kCreate, "POST", "/sessions", HttpRequestWriter::Session(slots, count, attributes));
    return 0;
}

Code HttpLibrary::UpdateSession(const SessionId& id, const SessionSlots& slots, int count,
                                const SessionAttribute* attributes, Task** task)
{
    *task = Begin(eKind::kUpdate, "PATCH", "/sessions/" + ToHex(id.data(), id.size()),
                  HttpRequestWriter::Session(slots, count, attributes));
    return 0;
}

Code HttpLibrary::DeleteSession(const SessionId& id, Task** task)
{
    // The refreshes stop as soon as the delete is asked for, not when it is answered, so none is
    // started for a session on its way out.
    if (m_advertising && id == m_advertised) {
        m_advertising = false;
    }
    *task = Begin(eKind::kDelete, "DELETE", "/sessions/" + ToHex(id.data(), id.size()), std::string());
    return 0;
}

Code HttpLibrary::ReadCreatedSession(Task* task, SessionId* id, SessionKey* key)
{
    HttpTask* held = Held(task);
    // The kind is checked as well, since another finished task would hold no session of its own to
    // give.
    if (held == nullptr || held->code != kDone || held->kind != static_cast<int>(eKind::kCreate)) {
        return kUnexpected;
    }
    *id = held->session_id;
    *key = held->session_key;
    return 0;
}

// maxResults is not passed on; the caller's limit takes effect in ReadSearchResults.
Code HttpLibrary::StartSearch(std::uint32_t procedure, std::uint32_t /*maxResults*/, int count,
                              const SearchParameter* parameters, Task** task)
{
    *task = Begin(eKind::kSearch, "POST", "/sessions/search", HttpSocialWriter::Search(procedure, count, parameters));
    return 0;
}

int HttpLibrary::ReadSearchResults(Task* task, SearchRecord* out, int max)
{
    HttpTask* held = Held(task);
    if (held == nullptr || held->code != kDone || held->kind != static_cast<int>(eKind::kSearch)) {
        return 0;
    }
    // With 30 sessions found and room for 25, the first 25 are copied and 25 is returned.
    const int count = std::min<int>(max, static_cast<int>(held->sessions.size()));
    std::copy_n(held->sessions.begin(), count, out);
    return count;
}

Code HttpLibrary::RequestProbes(int count, const ProbeTarget* targets, std::uint32_t probes, std::uint32_t /*bitRate*/,
                                Task** task)
{
    // A host that names no port of its own listens where this console does
    // (--net-port): where the system link joins it too.
    NetSettings net;
    std::string why;
    NetSettings::Read(net, why);
    std::vector<ProbeRequest::sTarget> hosts;
    for (int i = 0; i < count; ++i) {
        ProbeRequest::sTarget host;
        // A record that names no host is probed nowhere: it stays unreached.
        if (!ProbeTargetOf(targets[i].address, net.data_port, host.address, host.port)) {
            // The host keeps its place in the list with address 0, so that index i in
            // ProbeResultOf still means targets[i].
            host.address = 0;
        }
        std::memcpy(host.session_id, targets[i].session_id, sizeof(host.session_id));
        std::memcpy(host.key, targets[i].key, sizeof(host.key));
        hosts.push_back(host);
    }
    HttpTask* held = Begin(eKind::kIdle, "", "", std::string());
    // The idle task owns the probes, so they end when it is closed.
    held->probes = std::make_unique<ProbeRequest>(std::move(hosts), probes, BindAddress());
    *task = held;
    return 0;
}

int HttpLibrary::ProbesPending(Task* task)
{
    HttpTask* held = Held(task);
    return held != nullptr && held->probes ? held->probes->Pending() : 0;
}

const ProbeResult* HttpLibrary::ProbeResultOf(Task* task, int host)
{
    HttpTask* held = Held(task);
    return held != nullptr && held->probes ? held->probes->ResultOf(host) : nullptr;
}

int HttpLibrary::ListenForProbes(const SessionId& id, const void* data, std::uint16_t size, std::uint32_t bitRate,
                                 std::uint32_t flags)
{
    const int answer = SystemLibraryBase::ListenForProbes(id, data, size, bitRate, flags);
    // The responder is started once, by the first successful call that asks for answers. If its
    // port cannot be opened, m_responding stays false and the next such call tries again, while
    // the caller still gets the base class's result.
    if (answer == 0 && flags == ProbeListeners::kStartAnswering && !m_responding) {
        NetSettings net;
        std::string why;
        NetSettings::Read(net, why);
        // Probes are answered one port above the game's data: a data port of 3000 gives 3001.
        m_responding = m_responder.Start(BindAddress(), static_cast<std::uint16_t>(net.data_port + 1));
        if (!m_responding) {
            std::fprintf(stderr, "online: probes cannot be answered on port %u\n", net.data_port + 1u);
        }
    }
    return answer;
}

std::uint32_t HttpLibrary::BindAddress() const
{
    std::uint32_t address = 0;
    unsigned parts[4];
    char rest = 0;
    if (std::sscanf(m_settings.bind_address.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3],
                    &rest) == 4 &&
        parts[0] < 256 && parts[1] < 256 && parts[2] < 256 && parts[3] < 256) {
        address = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
    }
    return address;
}

} // namespace platform::online
