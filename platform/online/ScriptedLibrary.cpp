/*
 * Answers the online library's calls from prepared data instead of a service, and logs most of
 * them as text lines. A call that starts a request goes through Begin, which makes a task holding
 * a list of codes; Pump hands these out one by one, and the Read calls return data from public
 * fields while the task is held. Social calls that need no task take their result from Answer,
 * which shares its queues with Begin. Tasks live in m_tasks until Close, and a handle is looked up
 * there before it is used. StandIn builds an instance with standing answers, which runs without
 * further preparation.
 */
#include "platform/online/ScriptedLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace platform::online {

namespace {

// A request in progress. The kind names it in the log, codes are the answers Pump gives in order,
// and next is the index of the following one.
struct ScriptedTask : Task {
    std::string kind;
    std::vector<Code> codes;
    std::size_t next = 0;
    // Copied in when the request begins, so later changes to probe_results do not reach a running
    // task.
    std::vector<ProbeResult> probes;
    // How many more ProbesPending calls report the hosts as pending.
    int polls = 0;
};

// Always eight upper-case digits: 0x1F becomes "0000001F".
std::string Hex32(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", value);
    return text;
}

} // namespace

// Gives 16 upper-case digits for the 8 bytes, in their order, so session ids in log lines can be
// compared as text.
std::string HexOf(const SessionId& id)
{
    std::string text;
    char pair[4];
    for (std::uint8_t b : id) {
        std::snprintf(pair, sizeof(pair), "%02X", b);
        text += pair;
    }
    return text;
}

ScriptedLibrary::~ScriptedLibrary() = default;

// Matches from the start of the line and keeps the order of the calls: "SignIn" finds sign-ins but
// not "SilentSignIn", while an empty prefix gives the whole log.
std::vector<std::string> ScriptedLibrary::LogOf(const std::string& prefix) const
{
    std::vector<std::string> lines;
    for (const std::string& line : log) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Compares addresses and never reads through the argument, so a null or already closed handle
// simply gives null. Callers must look a handle up here before they cast and use it.
Task* ScriptedLibrary::Find(Task* task) const
{
    for (const auto& held : m_tasks) {
        if (held.get() == task) {
            return task;
        }
    }
    return nullptr;
}

namespace {

// The cast holds because Begin makes each task as a ScriptedTask. Null stays null, so it can wrap
// Find directly.
ScriptedTask* AsScripted(Task* task)
{
    return static_cast<ScriptedTask*>(task);
}

} // namespace

// Starts a request of a kind. A queued start answer is used up first; then the task takes the next
// queued code sequence, or else the kind's standing codes. With neither, its codes stay empty and
// Pump reports it as running until it is closed.
Code ScriptedLibrary::Begin(const std::string& kind, Task** task)
{
    *task = nullptr;
    Code answer = 0;
    auto starts = m_startAnswers.find(kind);
    if (starts != m_startAnswers.end() && !starts->second.empty()) {
        answer = starts->second.front();
        starts->second.pop_front();
    }
    // A refused start gives no task and leaves *task null. The queued code sequence is not used up
    // and serves the next start of that kind.
    if (answer < 0) {
        return answer;
    }
    auto made = std::make_unique<ScriptedTask>();
    made->kind = kind;
    auto sequences = m_sequences.find(kind);
    if (sequences != m_sequences.end() && !sequences->second.empty()) {
        made->codes = std::move(sequences->second.front());
        sequences->second.pop_front();
    } else if (auto standing = standing_codes.find(kind); standing != standing_codes.end()) {
        made->codes = standing->second;
    }
    *task = made.get();
    // The vector may move its pointers as it grows, but not the tasks themselves, so the handle
    // given to the caller stays valid until Close.
    m_tasks.push_back(std::move(made));
    return answer;
}

// The tables here are all an instance needs. "friends" and "mutes" have no entry, which is what
// keeps those two requests running; "enum" reports one batch and then runs until it is finished.
std::unique_ptr<ScriptedLibrary> ScriptedLibrary::StandIn()
{
    auto library = std::make_unique<ScriptedLibrary>();
    const struct {
        const char* name;
        std::uint64_t id;
    } accounts[] = {{"Player", 1}, {"Busy", 2}};
    for (const auto& account : accounts) {
        AccountRecord record;
        record.user_id = account.id;
        // One byte less than the field is copied; the record starts zeroed, so the name keeps its
        // terminator even when cut.
        std::strncpy(record.name, account.name, sizeof(record.name) - 1);
        library->accounts.push_back(record);
    }
    // A sign-in that includes account 2 runs for one pump and then answers this code.
    library->refused_sign_ins[2] = kServersTooBusy;
    // What the service answers when a request of each kind is done. The
    // friends' and mute lists' services run for as long as the sign-in.
    library->standing_codes = {
        {"signin", {kRunning, kConnected}}, {"change", {kRunning, kChangeDone}},
        {"silent", {kRunning, kConnected}}, {"enum", {kResultsReady, kRunning}},
    };
    for (const char* kind : {"passcode", "feedback", "create", "update", "delete", "muteread", "write", "read",
                             "enumerate", "userreq", "upload", "download", "search", "probe"}) {
        // The first pump answers running, the second and later ones done.
        library->standing_codes[kind] = {kRunning, kDone};
    }
    // The console's setting: no automatic sign-in at power-on.
    library->config_value = 4;
    // Nearly each call, every Pump included, adds a line when the log is on, so it would grow for
    // as long as the program runs.
    library->keep_log = false;
    return library;
}

// Callers build the line before this check, so turning the log off saves memory but not the
// formatting.
void ScriptedLibrary::Note(std::string line)
{
    if (keep_log) {
        log.push_back(std::move(line));
    }
}

Code ScriptedLibrary::Start()
{
    Note("Start");
    return start_answer;
}

Code ScriptedLibrary::CleanUp()
{
    Note("CleanUp");
    return clean_up_answer;
}

// Hands out the task's next code and repeats the last one from then on. With {kRunning, kDone},
// next goes 0, 1, 2 and the answers are running, done, done.
Code ScriptedLibrary::Pump(Task* task)
{
    ScriptedTask* held = AsScripted(Find(task));
    if (held == nullptr) {
        Note("Pump ?");
        return kUnexpected;
    }
    Note("Pump " + held->kind);
    // No codes means no end is planned. The check also protects the size() - 1 below, which would
    // wrap round for an empty list.
    if (held->codes.empty()) {
        return kRunning;
    }
    // Once all codes are given, next equals the size, one past the end; the minimum brings it back
    // to the last code.
    const Code code = held->codes[std::min(held->next, held->codes.size() - 1)];
    if (held->next < held->codes.size()) {
        ++held->next;
    }
    return code;
}

bool ScriptedLibrary::Close(Task* task)
{
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if (it->get() == task) {
            // Logged before the erase, because the kind is stored in the task that the erase
            // destroys. An unknown or null handle leaves no line.
            Note("Close " + AsScripted(task)->kind);
            m_tasks.erase(it);
            return true;
        }
    }
    return false;
}

Code ScriptedLibrary::ReadAcceptedInvite(InviteRecord* out)
{
    Note("ReadAcceptedInvite");
    // The invitation is not used up: it is given on each read until has_invite is cleared. On
    // failure, out is left as it was.
    if (!has_invite) {
        return kFailure;
    }
    *out = invite;
    return 0;
}

int ScriptedLibrary::ListAccounts(AccountRecord* out, int max)
{
    Note("ListAccounts");
    if (list_accounts_fails) {
        return -1;
    }
    // Writes the smaller of max and the accounts held; entries of out beyond the count are not
    // touched.
    const int count = std::min<int>(max, static_cast<int>(accounts.size()));
    std::copy_n(accounts.begin(), count, out);
    return count;
}

// Logs the services and then the four ports, "-" for an empty one: services 5 and 9 with one
// player give "SignIn 5,9 Player - - -".
Code ScriptedLibrary::SignIn(const AccountRecord (&ports)[kPorts], const std::uint32_t* services, int count,
                             Task** task)
{
    std::string line = "SignIn";
    for (int i = 0; i < count; ++i) {
        line += (i == 0 ? " " : ",") + std::to_string(services[i]);
    }
    for (int p = 0; p < kPorts; ++p) {
        line += std::string(" ") + (ports[p].user_id != 0 ? ports[p].name : "-");
        // Kept before Begin decides, so even a refused start replaces the ports that
        // ReadSignedInUsers reports.
        last_request[p] = ports[p];
    }
    Note(line);
    const Code answer = Begin("signin", task);
    // A refused account on any port makes the whole request fail: its code replaces whatever
    // sequence Begin chose. With several refused accounts the highest port decides. The loop is
    // skipped when the start was refused and there is no task.
    for (int p = 0; p < kPorts && *task != nullptr; ++p) {
        auto refused = refused_sign_ins.find(ports[p].user_id);
        if (ports[p].user_id != 0 && refused != refused_sign_ins.end()) {
            AsScripted(*task)->codes = {kRunning, refused->second};
        }
    }
    return answer;
}

// Records the ports as SignIn does, but does not look at refused_sign_ins; only the "change"
// script decides the outcome.
Code ScriptedLibrary::ChangeSignIn(const AccountRecord (&ports)[kPorts], Task** task)
{
    std::string line = "ChangeSignIn";
    for (int p = 0; p < kPorts; ++p) {
        line += std::string(" ") + (ports[p].user_id != 0 ? ports[p].name : "-");
        last_request[p] = ports[p];
    }
    Note(line);
    return Begin("change", task);
}

bool ScriptedLibrary::ReadSignedInUsers(AccountRecord (&out)[kPorts])
{
    Note("ReadSignedInUsers");
    // The flag alone decides, not the ports or the state of a task, so true can come with four
    // empty records.
    if (!signed_in_users_readable) {
        return false;
    }
    for (int p = 0; p < kPorts; ++p) {
        out[p] = last_request[p];
        // The account comes from the latest request, its result from user_results, which is set
        // separately for each port.
        out[p].user_result = user_results[p];
    }
    return true;
}

Code ScriptedLibrary::ReadChangeResults(Code (&out)[kPorts])
{
    Note("ReadChangeResults");
    std::copy_n(change_results, kPorts, out);
    return 0;
}

Code ScriptedLibrary::SilentSignIn(const std::uint32_t* services, int count, Task** task)
{
    std::string line = "SilentSignIn";
    for (int i = 0; i < count; ++i) {
        line += (i == 0 ? " " : ",") + std::to_string(services[i]);
    }
    Note(line);
    // The silent sign-in signs in the first account that has no pass code.
    for (int p = 0; p < kPorts; ++p) {
        // Empties the ports first, so that no user of an earlier request remains when no account
        // qualifies. The request begins even then.
        last_request[p] = AccountRecord();
    }
    for (const AccountRecord& account : accounts) {
        if ((account.options & kRequiresPassCode) == 0) {
            last_request[0] = account;
            break;
        }
    }
    return Begin("silent", task);
}

Code ScriptedLibrary::CheckPassCode(std::uint64_t userId, const std::uint8_t (&presses)[4], Task** task)
{
    // The presses are kept out of the log. They are copied below because the caller zeroes its own
    // after the call.
    Note("CheckPassCode " + std::to_string(userId));
    std::copy_n(presses, 4, last_presses);
    return Begin("passcode", task);
}

ePassCodeAnswer ScriptedLibrary::ReadPassCodeAnswer(Task* task, std::uint32_t* waitSeconds)
{
    // For an unknown task the wait is not written. Otherwise it is non-zero only for a locked
    // account.
    if (Find(task) == nullptr) {
        return ePassCodeAnswer::kPending;
    }
    *waitSeconds = pass_code_answer == ePassCodeAnswer::kLocked ? pass_code_wait : 0;
    return pass_code_answer;
}

Code ScriptedLibrary::StartTitleUpdate(std::uint32_t argument)
{
    Note("StartTitleUpdate " + std::to_string(argument));
    return 0;
}

bool ScriptedLibrary::ReadConfigValue(std::uint32_t index, std::uint32_t* value)
{
    // The index is logged but does not choose anything: each readable index gives the same
    // config_value.
    Note("ReadConfigValue " + std::to_string(index));
    if (!config_readable) {
        return false;
    }
    *value = config_value;
    return true;
}

void ScriptedLibrary::ReadPeripheralPorts(std::uint32_t* mics, std::uint32_t* phones)
{
    Note("ReadPeripheralPorts");
    *mics = microphones;
    *phones = headphones;
}

Code ScriptedLibrary::PublishPresence(std::uint32_t port, std::uint32_t flags, const SessionId& session)
{
    Note("PublishPresence " + std::to_string(port) + " " + Hex32(flags) + " " + HexOf(session));
    return 0;
}

Code ScriptedLibrary::StartFriends(Task** task)
{
    Note("StartFriends");
    return Begin("friends", task);
}

Code ScriptedLibrary::StartMuteList(Task** task)
{
    Note("StartMuteList");
    return Begin("mutes", task);
}

Code ScriptedLibrary::SendFeedback(std::uint32_t port, std::uint64_t userId, std::uint32_t kind, Task** task)
{
    Note("SendFeedback " + std::to_string(port) + " " + std::to_string(userId) + " " + std::to_string(kind));
    return Begin("feedback", task);
}

// The line holds the four slot counts in field order, then each attribute as id=value, for example
// "CreateSession 1 7 0 0 00000001=5".
Code ScriptedLibrary::CreateSession(const SessionSlots& slots, int count, const SessionAttribute* attributes,
                                    Task** task)
{
    std::string line = "CreateSession " + std::to_string(slots.public_filled) + " " +
                       std::to_string(slots.public_open) + " " + std::to_string(slots.private_filled) + " " +
                       std::to_string(slots.private_open);
    for (int i = 0; i < count; ++i) {
        const SessionAttribute& a = attributes[i];
        line += " " + Hex32(a.id) + "=";
        if ((a.id & kTextAttribute) != 0) {
            // Reads up to the zero character and does not consult length, so a text needs its
            // terminator. A null text leaves just "id=". Characters are cut to 7 bits to fit the
            // plain log line.
            for (std::uint32_t c = 0; a.text != nullptr && a.text[c] != 0; ++c) {
                line += static_cast<char>(a.text[c] & 0x7F);
            }
        } else {
            line += std::to_string(a.integer);
        }
    }
    Note(line);
    return Begin("create", task);
}

Code ScriptedLibrary::UpdateSession(const SessionId& id, const SessionSlots& slots, int count,
                                    const SessionAttribute* attributes, Task** task)
{
    std::string line = "UpdateSession " + HexOf(id) + " " + std::to_string(slots.public_filled) + " " +
                       std::to_string(slots.public_open) + " " + std::to_string(slots.private_filled) + " " +
                       std::to_string(slots.private_open);
    for (int i = 0; i < count; ++i) {
        // Text attributes leave no trace in an update's line, unlike in a create's.
        if ((attributes[i].id & kTextAttribute) == 0) {
            line += " " + Hex32(attributes[i].id) + "=" + std::to_string(attributes[i].integer);
        }
    }
    Note(line);
    return Begin("update", task);
}

Code ScriptedLibrary::DeleteSession(const SessionId& id, Task** task)
{
    Note("DeleteSession " + HexOf(id));
    return Begin("delete", task);
}

// Takes the next prepared session, or makes one up. Either way a second read of the same task
// gives a different session, so callers should read it once and keep it.
Code ScriptedLibrary::ReadCreatedSession(Task* task, SessionId* id, SessionKey* key)
{
    if (Find(task) == nullptr) {
        return kUnexpected;
    }
    if (!created_sessions.empty()) {
        *id = created_sessions.front().first;
        *key = created_sessions.front().second;
        created_sessions.pop_front();
    } else {
        // With the counter at 3 the id reads C000000000000003 and the key is sixteen bytes of 3.
        // The counter then advances, so the next made-up session differs.
        id->fill(0);
        (*id)[0] = 0xC0;
        (*id)[7] = m_nextSessionByte;
        key->fill(m_nextSessionByte);
        ++m_nextSessionByte;
    }
    Note("ReadCreatedSession " + HexOf(*id));
    return 0;
}

// Uses up one prepared answer per call and succeeds with 0 when none is left. The key is not
// stored or logged.
int ScriptedLibrary::RegisterKey(const SessionId& id, const SessionKey& /*key*/)
{
    int answer = 0;
    if (!register_answers.empty()) {
        answer = register_answers.front();
        register_answers.pop_front();
    }
    Note("RegisterKey " + HexOf(id) + " -> " + std::to_string(answer));
    return answer;
}

int ScriptedLibrary::UnregisterKey(const SessionId& id)
{
    Note("UnregisterKey " + HexOf(id));
    return 0;
}

int ScriptedLibrary::ListenForProbes(const SessionId& id, const void* /*data*/, std::uint16_t size,
                                     std::uint32_t bitRate, std::uint32_t flags)
{
    Note("Listen " + HexOf(id) + " " + std::to_string(flags) + " " + std::to_string(size) + " " +
                  std::to_string(bitRate));
    return 0;
}

// The result of a call that starts no task: the next queued answer of its kind, or 0 when the
// queue is empty. A kind passed to both this and Begin would draw from one queue.
Code ScriptedLibrary::Answer(const std::string& kind)
{
    auto answers = m_startAnswers.find(kind);
    if (answers == m_startAnswers.end() || answers->second.empty()) {
        return 0;
    }
    const Code answer = answers->second.front();
    answers->second.pop_front();
    return answer;
}

std::uint32_t ScriptedLibrary::QueryNotification(std::uint32_t port, std::uint32_t kind)
{
    // The table has a row per port and three kinds; anything outside it reports no notices. The
    // call is not logged, nor does it clear the notice.
    return port < kPorts && kind < 3 ? notices[port][kind] : 0;
}

bool ScriptedLibrary::ReadRefusal(SocialRefusal* out)
{
    if (refusals.empty() || out == nullptr) {
        return false;
    }
    *out = refusals.front();
    refusals.pop_front();
    return true;
}

Code ScriptedLibrary::RequestFriend(std::uint32_t port, std::uint64_t userId)
{
    Note("RequestFriend " + std::to_string(port) + " " + std::to_string(userId));
    return Answer("friend-request");
}

Code ScriptedLibrary::AnswerFriendRequest(std::uint32_t port, const FriendRecord& who, std::uint32_t answer)
{
    Note("AnswerFriendRequest " + std::to_string(port) + " " + std::to_string(who.user_id) + " " +
                  std::to_string(answer));
    return Answer("friend-answer");
}

Code ScriptedLibrary::RemoveFriend(std::uint32_t port, const FriendRecord& who)
{
    Note("RemoveFriend " + std::to_string(port) + " " + std::to_string(who.user_id));
    return Answer("friend-remove");
}

namespace {

// Lists user ids only up to the first record with id 0, so a list of 100 records with two friends
// in front gives two ids.
std::string InviteLine(const char* call, std::uint32_t port, const SessionId& session, std::uint32_t invited,
                       const FriendRecord* records, int count)
{
    std::string line = std::string(call) + " " + std::to_string(port) + " " + HexOf(session) + " " +
                       std::to_string(invited);
    for (int i = 0; i < count && records[i].user_id != 0; ++i) {
        line += " " + std::to_string(records[i].user_id);
    }
    return line;
}

} // namespace

Code ScriptedLibrary::SendInvite(std::uint32_t port, const SessionId& session, std::uint32_t invited,
                                 const FriendRecord* records, int count)
{
    Note(InviteLine("SendInvite", port, session, invited, records, count));
    // Keeps all count records, including those after an empty one that the log line leaves out.
    // SendInvite and RevokeInvite share these fields, so they show whichever was called last.
    last_invite.assign(records, records + count);
    last_invited = invited;
    return Answer("invite");
}

Code ScriptedLibrary::RevokeInvite(std::uint32_t port, const SessionId& session, std::uint32_t invited,
                                   const FriendRecord* records, int count)
{
    Note(InviteLine("RevokeInvite", port, session, invited, records, count));
    last_invite.assign(records, records + count);
    last_invited = invited;
    return Answer("revoke");
}

Code ScriptedLibrary::AnswerInvite(std::uint32_t port, const FriendRecord& who, std::uint32_t answer)
{
    Note("AnswerInvite " + std::to_string(port) + " " + std::to_string(who.user_id) + " " +
                  std::to_string(answer));
    return Answer("invite-answer");
}

Code ScriptedLibrary::JoinOtherTitle(std::uint32_t port, const FriendRecord& who)
{
    Note("JoinOtherTitle " + std::to_string(port) + " " + std::to_string(who.user_id) + " " +
                  Hex32(who.title_id));
    return Answer("join-other");
}

bool ScriptedLibrary::TitleName(std::uint32_t titleId, std::uint32_t /*language*/, char16_t* out, int max)
{
    auto found = title_names.find(titleId);
    // A max of 0 or less leaves no room even for the terminator, so nothing is written.
    if (found == title_names.end() || max <= 0) {
        return false;
    }
    // One place is held back for the terminator: with max 4, "Racer" is written as "Rac" and a
    // zero.
    const int length = std::min<int>(max - 1, static_cast<int>(found->second.size()));
    std::copy_n(found->second.begin(), length, out);
    out[length] = 0;
    return true;
}

Code ScriptedLibrary::StartFriendEnumeration(std::uint32_t port, Task** task)
{
    Note("StartFriendEnumeration " + std::to_string(port));
    return Begin("enum", task);
}

// Turns the running enumeration into its own finishing request: the caller keeps the same handle
// and pumps it on, now through new codes.
Code ScriptedLibrary::FinishFriendEnumeration(std::uint32_t port, Task* task)
{
    Note("FinishFriendEnumeration " + std::to_string(port));
    ScriptedTask* held = AsScripted(Find(task));
    if (held == nullptr) {
        return kUnexpected;
    }
    // The finishing task answers the sequence queued for finishes.
    held->kind = "enum";
    held->codes.clear();
    // Without this, Pump would go on from the old position and skip the start of the new codes.
    held->next = 0;
    auto sequences = m_sequences.find("enum-finish");
    if (sequences != m_sequences.end() && !sequences->second.empty()) {
        held->codes = std::move(sequences->second.front());
        sequences->second.pop_front();
    } else {
        held->codes = {kDone};
    }
    // Taken last, so even a negative answer leaves the task with its finishing codes, and it must
    // still be closed.
    return Answer("enum-finish");
}

int ScriptedLibrary::ReadFriends(std::uint32_t port, FriendRecord* out, int max)
{
    // The port indexes an array of one list per port, so a larger one is answered with no friends.
    // Reading does not empty the list.
    if (port >= kPorts) {
        return 0;
    }
    const int count = std::min<int>(max, static_cast<int>(friends[port].size()));
    std::copy_n(friends[port].begin(), count, out);
    return count;
}

Code ScriptedLibrary::StartMuteRead(std::uint32_t port, Task** task)
{
    Note("StartMuteRead " + std::to_string(port));
    return Begin("muteread", task);
}

int ScriptedLibrary::ReadMuteEntries(std::uint32_t port, MuteEntry* out, int max)
{
    if (port >= kPorts) {
        return 0;
    }
    const int count = std::min<int>(max, static_cast<int>(mutes[port].size()));
    std::copy_n(mutes[port].begin(), count, out);
    return count;
}

Code ScriptedLibrary::AddMute(std::uint32_t port, std::uint64_t userId)
{
    Note("AddMute " + std::to_string(port) + " " + std::to_string(userId));
    return Answer("mute-add");
}

Code ScriptedLibrary::RemoveMute(std::uint32_t port, std::uint64_t userId)
{
    Note("RemoveMute " + std::to_string(port) + " " + std::to_string(userId));
    return Answer("mute-remove");
}

Code ScriptedLibrary::WriteStats(int rows, const StatsRequest* requests, Task** task)
{
    Note("WriteStats " + std::to_string(rows));
    last_write.clear();
    for (int i = 0; i < rows; ++i) {
        // Copies the values row by row, since the requests point to the caller's memory, which may
        // change after the call.
        last_write.emplace_back(requests[i].values, requests[i].values + requests[i].count);
    }
    return Begin("write", task);
}

Code ScriptedLibrary::ReadStats(int rows, const StatsRequest* requests, Task** task)
{
    std::string line = "ReadStats " + std::to_string(rows);
    for (int i = 0; i < rows; ++i) {
        line += " " + std::to_string(requests[i].user_id) + "/" + std::to_string(requests[i].leaderboard) + "/" +
                std::to_string(requests[i].count);
    }
    Note(line);
    return Begin("read", task);
}

// Looks up each row by user and leaderboard, then each value by id. Values not found keep their id
// and are otherwise reset, so nothing the caller left there can pass for a result.
Code ScriptedLibrary::ReadStatsResults(Task* task, int rows, StatsRequest* requests)
{
    if (Find(task) == nullptr) {
        return kUnexpected;
    }
    for (int i = 0; i < rows; ++i) {
        auto found = stats.find({requests[i].user_id, requests[i].leaderboard});
        for (std::uint32_t v = 0; v < requests[i].count; ++v) {
            StatValue& value = requests[i].values[v];
            // Saved before the reset, which would wipe the id that tells which value is wanted.
            const std::uint16_t id = value.id;
            value = StatValue();
            value.id = id;
            if (found == stats.end()) {
                continue;
            }
            for (const StatValue& known : found->second) {
                if (known.id == id) {
                    // The search goes on after a match, so with duplicate ids the last one counts.
                    value = known;
                }
            }
        }
    }
    return 0;
}

Code ScriptedLibrary::EnumerateBoard(const std::uint64_t* pivot, std::uint32_t firstRank, std::uint32_t count,
                                     std::uint32_t leaderboard, int statCount, const std::uint16_t* /*ids*/,
                                     Task** task)
{
    // A null pivot is logged as "-", which tells a page by rank from one around a user.
    Note("EnumerateBoard " + (pivot != nullptr ? std::to_string(*pivot) : std::string("-")) + " " +
                  std::to_string(firstRank) + " " + std::to_string(count) + " " + std::to_string(leaderboard) +
                  " " + std::to_string(statCount));
    return Begin("enumerate", task);
}

int ScriptedLibrary::ReadBoardResults(Task* task, int max, BoardUser* users, StatValue* values, int statCount,
                                      std::uint32_t* total)
{
    if (Find(task) == nullptr) {
        return kUnexpected;
    }
    const int rows = std::min<int>(max, static_cast<int>(page_users.size()));
    for (int r = 0; r < rows; ++r) {
        users[r] = page_users[r];
        for (int v = 0; v < statCount; ++v) {
            // The values lie row after row: with 3 per row, value 1 of row 2 is at 2 * 3 + 1 = 7.
            // The statCount passed must therefore match the layout of page_values. Places beyond
            // its end get a default value.
            const std::size_t at = static_cast<std::size_t>(r * statCount + v);
            values[at] = at < page_values.size() ? page_values[at] : StatValue();
        }
    }
    *total = page_total;
    return rows;
}

Code ScriptedLibrary::UserStatsRequest(std::uint64_t userId, std::uint32_t value, Task** task)
{
    Note("UserStatsRequest " + std::to_string(userId) + " " + std::to_string(value));
    return Begin("userreq", task);
}

Code ScriptedLibrary::StartUpload(Task* write, Task** task)
{
    // An unknown write is marked with "?" in the log, but the upload begins all the same.
    Note(std::string("StartUpload") + (Find(write) != nullptr ? "" : " ?"));
    return Begin("upload", task);
}

std::uint32_t ScriptedLibrary::TransferProgress(Task* task)
{
    // A transfer that has answered done is whole, as with the real service.
    const ScriptedTask* held = AsScripted(Find(task));
    if (held == nullptr) {
        return 0;
    }
    // The code at next - 1 is the last one Pump gave; before the first pump there is none, hence
    // the check for 0. With {kRunning, kDone} the first pump leaves transfer_progress in force and
    // the second makes it 100.
    return held->next > 0 && held->codes[held->next - 1] == kDone ? 100 : transfer_progress;
}

Code ScriptedLibrary::StartDownload(const char* name, Task** task)
{
    Note(std::string("StartDownload ") + name);
    return Begin("download", task);
}

int ScriptedLibrary::ReadDownloadHead(Task* task, std::uint8_t (&out)[4])
{
    if (Find(task) == nullptr || download_head.empty()) {
        return -1;
    }
    // With fewer than four bytes prepared, the rest of out is left untouched, so the count must be
    // respected.
    const int count = std::min<int>(4, static_cast<int>(download_head.size()));
    std::copy_n(download_head.begin(), count, out);
    return count;
}

Code ScriptedLibrary::StartSearch(std::uint32_t procedure, std::uint32_t maxResults, int count,
                                  const SearchParameter* parameters, Task** task)
{
    std::string line = "StartSearch " + std::to_string(procedure) + " " + std::to_string(maxResults);
    for (int i = 0; i < count; ++i) {
        // An absent value carries the largest value in its field; anything
        // else there is shown.
        const bool none = parameters[i].type == kNoValue;
        // An absent value is logged as "none" when it holds the maximum and as "none:7" when it
        // holds 7; a present 12 is logged as "12".
        const bool plain = !none || parameters[i].value == std::numeric_limits<std::int64_t>::max();
        line += " " + (none ? std::string("none") : std::to_string(parameters[i].value)) +
                (plain ? std::string() : ":" + std::to_string(parameters[i].value));
    }
    Note(line);
    return Begin("search", task);
}

int ScriptedLibrary::ReadSearchResults(Task* task, SearchRecord* out, int max)
{
    // An unknown task looks the same as a search without matches: both give 0.
    if (Find(task) == nullptr) {
        return 0;
    }
    const int count = std::min<int>(max, static_cast<int>(search_records.size()));
    std::copy_n(search_records.begin(), count, out);
    return count;
}

Code ScriptedLibrary::RequestProbes(int count, const ProbeTarget* targets, std::uint32_t probes,
                                    std::uint32_t bitRate, Task** task)
{
    std::string line = "RequestProbes " + std::to_string(count) + " " + std::to_string(probes) + " " +
                       std::to_string(bitRate);
    for (int i = 0; i < count; ++i) {
        SessionId id;
        std::copy_n(targets[i].session_id, id.size(), id.begin());
        line += " " + HexOf(id);
    }
    Note(line);
    const Code answer = Begin("probe", task);
    // Begin leaves the handle null when the start is refused, and then there is no task to hold
    // results.
    if (*task != nullptr) {
        ScriptedTask* held = AsScripted(*task);
        held->probes.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            SessionId id;
            std::copy_n(targets[i].session_id, id.size(), id.begin());
            auto found = probe_results.find(id);
            // A host without a prepared result keeps the default one, so each index below count
            // has a result to return.
            if (found != probe_results.end()) {
                held->probes[static_cast<std::size_t>(i)] = found->second;
            }
        }
        held->polls = probe_polls;
    }
    return answer;
}

// Counts its own calls, independently of the codes Pump gives. With probe_polls 2 and three hosts
// it answers 3, 3 and then 0.
int ScriptedLibrary::ProbesPending(Task* task)
{
    ScriptedTask* held = AsScripted(Find(task));
    if (held == nullptr) {
        return 0;
    }
    if (held->polls > 0) {
        --held->polls;
        return static_cast<int>(held->probes.size());
    }
    return 0;
}

const ProbeResult* ScriptedLibrary::ProbeResultOf(Task* task, int host)
{
    ScriptedTask* held = AsScripted(Find(task));
    if (held == nullptr || host < 0 || host >= static_cast<int>(held->probes.size())) {
        return nullptr;
    }
    // Points into the task itself, so it must not be used after Close. It is available even while
    // ProbesPending still reports hosts.
    return &held->probes[static_cast<std::size_t>(host)];
}

} // namespace platform::online
