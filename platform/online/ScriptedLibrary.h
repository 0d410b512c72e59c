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
class ScriptedLibrary : public Library {
public:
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

    std::vector<std::string> log;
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

    ~ScriptedLibrary() override;

private:
    // Starts a task of a kind: its start answer, and on 0 the task.
    Code Begin(const std::string& kind, Task** task);
    Task* Find(Task* task) const;

    std::map<std::string, std::deque<std::vector<Code>>> m_sequences;
    std::map<std::string, std::deque<Code>> m_startAnswers;
    std::vector<std::unique_ptr<Task>> m_tasks;
    std::uint8_t m_nextSessionByte = 1;
};

// Writes a session id as 16 hexadecimal digits (logs and tests).
std::string HexOf(const SessionId& id);

} // namespace platform::online
