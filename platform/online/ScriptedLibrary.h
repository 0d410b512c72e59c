#pragma once

#include "platform/online/OnlineLibrary.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::online {

// The online library for tests: in-process and deterministic. Each kind of
// request answers from a queue of code sequences (a task takes the next
// sequence when it starts and answers its codes one pump at a time, the
// last one from then on); the start of a request answers the next code of
// its own queue (0 when empty). Accounts, the per-user results, the change
// results, the configuration value, created sessions, key registration
// answers and the tick clock are set by the test; every call is written
// to the log as one line "call arguments".
//
// Set up as the stand-in service (StandIn), it lets a console play online
// without a service: its accounts sign in and its requests finish, finding
// nothing.
class ScriptedLibrary : public Library {
public:
    // The stand-in service: "Player" signs in, "Busy" is turned away as
    // though the servers were too busy; every request finishes at its second
    // pump (searches, boards and reads find nothing); the console's
    // automatic sign-in is off; nothing is logged, so that it runs for as
    // long as the console does.
    static std::unique_ptr<ScriptedLibrary> StandIn();

    // Task kinds: "signin", "change", "silent", "passcode", "friends",
    // "mutes", "feedback", "create", "update", "delete".
    void QueueTask(const std::string& kind, std::vector<Code> codes) { m_sequences[kind].push_back(std::move(codes)); }
    void QueueStart(const std::string& kind, Code answer) { m_startAnswers[kind].push_back(answer); }

    std::vector<AccountRecord> accounts;
    bool list_accounts_fails = false;
    // The per-user results of the signed-in users' records, by port; the
    // records are those of the last request's ports.
    Code user_results[kPorts] = {};
    bool signed_in_users_readable = true;
    Code change_results[kPorts] = {};
    Code start_answer = 0;
    Code clean_up_answer = 0;
    bool has_invite = false;
    InviteRecord invite;
    bool config_readable = true;
    std::uint32_t config_value = 0;
    std::uint32_t microphones = 0;
    std::uint32_t headphones = 0;
    ePassCodeAnswer pass_code_answer = ePassCodeAnswer::kMatch;
    std::uint32_t pass_code_wait = 0;
    // Sessions a finished create hands out, in order (then counting ids).
    std::deque<std::pair<SessionId, SessionKey>> created_sessions;
    // Answers of key registration, in order (then 0).
    std::deque<int> register_answers;
    std::uint32_t tick_ms = 0;

    // The social side. Calls answered at once take the next answer queued
    // with QueueStart under their kind ("friend-request", "friend-answer",
    // "friend-remove", "invite", "revoke", "invite-answer", "join-other",
    // "mute-add", "mute-remove"); task kinds: "enum", "enum-finish",
    // "muteread", "write", "read", "enumerate", "userreq", "upload",
    // "download", "search", "probe".
    std::uint32_t notices[kPorts][3] = {};
    // Refusals of social calls the service sends later, read oldest first.
    std::deque<SocialRefusal> refusals;
    std::vector<FriendRecord> friends[kPorts];
    std::vector<MuteEntry> mutes[kPorts];
    std::map<std::uint32_t, std::u16string> title_names;
    std::uint32_t this_title = 0x4D530064;
    // The last invitation's or revocation's records and invited count.
    std::vector<FriendRecord> last_invite;
    std::uint32_t last_invited = 0;
    // Statistics a read answers, by (user id, board); missing ones come
    // back with type 0.
    std::map<std::pair<std::uint64_t, std::uint32_t>, std::vector<StatValue>> stats;
    // The last write's requests, copied.
    std::vector<std::vector<StatValue>> last_write;
    // The page an enumeration answers, and its total.
    std::vector<BoardUser> page_users;
    std::vector<StatValue> page_values;
    std::uint32_t page_total = 0;
    std::uint32_t transfer_progress = 0;
    std::vector<std::uint8_t> download_head;
    std::vector<SearchRecord> search_records;
    // Per session id the result its host's probes end with (none: not
    // reached), and how many polls probes stay pending.
    std::map<SessionId, ProbeResult> probe_results;
    int probe_polls = 1;

    // The codes a task answers when none are queued for its kind; a kind
    // without them runs on.
    std::map<std::string, std::vector<Code>> standing_codes;
    // Accounts, by user id, whose sign-in the service turns away with that
    // code (at the sign-in task's second pump).
    std::map<std::uint64_t, Code> refused_sign_ins;

    std::vector<std::string> log;
    bool keep_log = true;
    // The log lines that start with the prefix.
    std::vector<std::string> LogOf(const std::string& prefix) const;
    // The presses the last pass-code check was handed.
    std::uint8_t last_presses[4] = {};
    // Requests of the last sign-in or change.
    AccountRecord last_request[kPorts] = {};
    int OpenTasks() const { return static_cast<int>(m_tasks.size()); }

    Code Start() override;
    Code CleanUp() override;
    Code Pump(Task* task) override;
    bool Close(Task* task) override;
    Code ReadAcceptedInvite(InviteRecord* out) override;
    int ListAccounts(AccountRecord* out, int max) override;
    Code SignIn(const AccountRecord (&ports)[kPorts], const std::uint32_t* services, int count, Task** task) override;
    Code ChangeSignIn(const AccountRecord (&ports)[kPorts], Task** task) override;
    bool ReadSignedInUsers(AccountRecord (&out)[kPorts]) override;
    Code ReadChangeResults(Code (&out)[kPorts]) override;
    Code SilentSignIn(const std::uint32_t* services, int count, Task** task) override;
    Code CheckPassCode(std::uint64_t userId, const std::uint8_t (&presses)[4], Task** task) override;
    ePassCodeAnswer ReadPassCodeAnswer(Task* task, std::uint32_t* waitSeconds) override;
    Code StartTitleUpdate(std::uint32_t argument) override;
    bool ReadConfigValue(std::uint32_t index, std::uint32_t* value) override;
    void ReadPeripheralPorts(std::uint32_t* microphones, std::uint32_t* headphones) override;
    Code PublishPresence(std::uint32_t port, std::uint32_t flags, const SessionId& session) override;
    Code StartFriends(Task** task) override;
    Code StartMuteList(Task** task) override;
    Code SendFeedback(std::uint32_t port, std::uint64_t userId, std::uint32_t kind, Task** task) override;
    Code CreateSession(const SessionSlots& slots, int count, const SessionAttribute* attributes,
                       Task** task) override;
    Code UpdateSession(const SessionId& id, const SessionSlots& slots, int count, const SessionAttribute* attributes,
                       Task** task) override;
    Code DeleteSession(const SessionId& id, Task** task) override;
    Code ReadCreatedSession(Task* task, SessionId* id, SessionKey* key) override;
    int RegisterKey(const SessionId& id, const SessionKey& key) override;
    int UnregisterKey(const SessionId& id) override;
    int ListenForProbes(const SessionId& id, const void* data, std::uint16_t size, std::uint32_t bitRate,
                        std::uint32_t flags) override;
    std::uint32_t TickCount() override { return tick_ms; }

    std::uint32_t QueryNotification(std::uint32_t port, std::uint32_t kind) override;
    Code RequestFriend(std::uint32_t port, std::uint64_t userId) override;
    Code AnswerFriendRequest(std::uint32_t port, const FriendRecord& who, std::uint32_t answer) override;
    Code RemoveFriend(std::uint32_t port, const FriendRecord& who) override;
    Code SendInvite(std::uint32_t port, const SessionId& session, std::uint32_t invited, const FriendRecord* records,
                    int count) override;
    Code RevokeInvite(std::uint32_t port, const SessionId& session, std::uint32_t invited,
                      const FriendRecord* records, int count) override;
    Code AnswerInvite(std::uint32_t port, const FriendRecord& who, std::uint32_t answer) override;
    Code JoinOtherTitle(std::uint32_t port, const FriendRecord& who) override;
    bool TitleName(std::uint32_t titleId, std::uint32_t language, char16_t* out, int max) override;
    bool IsThisTitle(std::uint32_t titleId) override { return titleId == this_title; }
    Code StartFriendEnumeration(std::uint32_t port, Task** task) override;
    Code FinishFriendEnumeration(std::uint32_t port, Task* task) override;
    int ReadFriends(std::uint32_t port, FriendRecord* out, int max) override;
    Code StartMuteRead(std::uint32_t port, Task** task) override;
    int ReadMuteEntries(std::uint32_t port, MuteEntry* out, int max) override;
    Code AddMute(std::uint32_t port, std::uint64_t userId) override;
    bool ReadRefusal(SocialRefusal* out) override;
    Code RemoveMute(std::uint32_t port, std::uint64_t userId) override;
    Code WriteStats(int rows, const StatsRequest* requests, Task** task) override;
    Code ReadStats(int rows, const StatsRequest* requests, Task** task) override;
    Code ReadStatsResults(Task* task, int rows, StatsRequest* requests) override;
    Code EnumerateBoard(const std::uint64_t* pivot, std::uint32_t firstRank, std::uint32_t count,
                        std::uint32_t leaderboard, int statCount, const std::uint16_t* ids, Task** task) override;
    int ReadBoardResults(Task* task, int max, BoardUser* users, StatValue* values, int statCount,
                         std::uint32_t* total) override;
    Code UserStatsRequest(std::uint64_t userId, std::uint32_t value, Task** task) override;
    Code StartUpload(Task* write, Task** task) override;
    std::uint32_t TransferProgress(Task* task) override;
    Code StartDownload(const char* name, Task** task) override;
    int ReadDownloadHead(Task* task, std::uint8_t (&out)[4]) override;
    Code StartSearch(std::uint32_t procedure, std::uint32_t maxResults, int count, const SearchParameter* parameters,
                     Task** task) override;
    int ReadSearchResults(Task* task, SearchRecord* out, int max) override;
    Code RequestProbes(int count, const ProbeTarget* targets, std::uint32_t probes, std::uint32_t bitRate,
                       Task** task) override;
    int ProbesPending(Task* task) override;
    const ProbeResult* ProbeResultOf(Task* task, int host) override;

    ~ScriptedLibrary() override;

private:
    // Starts a task of a kind: its start answer, and on 0 the task.
    Code Begin(const std::string& kind, Task** task);
    Task* Find(Task* task) const;
    // The next answer queued for a call answered at once (0 when none).
    Code Answer(const std::string& kind);
    void Note(std::string line);

    std::map<std::string, std::deque<std::vector<Code>>> m_sequences;
    std::map<std::string, std::deque<Code>> m_startAnswers;
    std::vector<std::unique_ptr<Task>> m_tasks;
    std::uint8_t m_nextSessionByte = 1;
};

// Writes a session id as 16 hexadecimal digits (logs and tests).
std::string HexOf(const SessionId& id);

} // namespace platform::online
