#include "platform/online/ScriptedLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform::online {

namespace {

struct ScriptedTask : Task {
    std::string kind;
    std::vector<Code> codes;
    std::size_t next = 0;
};

std::string Hex32(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", value);
    return text;
}

} // namespace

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

ScriptedTask* AsScripted(Task* task)
{
    return static_cast<ScriptedTask*>(task);
}

} // namespace

Code ScriptedLibrary::Begin(const std::string& kind, Task** task)
{
    *task = nullptr;
    Code answer = 0;
    auto starts = m_startAnswers.find(kind);
    if (starts != m_startAnswers.end() && !starts->second.empty()) {
        answer = starts->second.front();
        starts->second.pop_front();
    }
    if (answer < 0) {
        return answer;
    }
    auto made = std::make_unique<ScriptedTask>();
    made->kind = kind;
    auto sequences = m_sequences.find(kind);
    if (sequences != m_sequences.end() && !sequences->second.empty()) {
        made->codes = std::move(sequences->second.front());
        sequences->second.pop_front();
    }
    *task = made.get();
    m_tasks.push_back(std::move(made));
    return answer;
}

Code ScriptedLibrary::Start()
{
    log.push_back("Start");
    return start_answer;
}

Code ScriptedLibrary::CleanUp()
{
    log.push_back("CleanUp");
    return clean_up_answer;
}

Code ScriptedLibrary::Pump(Task* task)
{
    ScriptedTask* held = AsScripted(Find(task));
    if (held == nullptr) {
        log.push_back("Pump ?");
        return kUnexpected;
    }
    log.push_back("Pump " + held->kind);
    if (held->codes.empty()) {
        return kRunning;
    }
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
            log.push_back("Close " + AsScripted(task)->kind);
            m_tasks.erase(it);
            return true;
        }
    }
    return false;
}

Code ScriptedLibrary::ReadAcceptedInvite(InviteRecord* out)
{
    log.push_back("ReadAcceptedInvite");
    if (!has_invite) {
        return kFailure;
    }
    *out = invite;
    return 0;
}

int ScriptedLibrary::ListAccounts(AccountRecord* out, int max)
{
    log.push_back("ListAccounts");
    if (list_accounts_fails) {
        return -1;
    }
    const int count = std::min<int>(max, static_cast<int>(accounts.size()));
    std::copy_n(accounts.begin(), count, out);
    return count;
}

Code ScriptedLibrary::SignIn(const AccountRecord (&ports)[kPorts], const std::uint32_t* services, int count,
                             Task** task)
{
    std::string line = "SignIn";
    for (int i = 0; i < count; ++i) {
        line += (i == 0 ? " " : ",") + std::to_string(services[i]);
    }
    for (int p = 0; p < kPorts; ++p) {
        line += std::string(" ") + (ports[p].user_id != 0 ? ports[p].name : "-");
        last_request[p] = ports[p];
    }
    log.push_back(line);
    return Begin("signin", task);
}

Code ScriptedLibrary::ChangeSignIn(const AccountRecord (&ports)[kPorts], Task** task)
{
    std::string line = "ChangeSignIn";
    for (int p = 0; p < kPorts; ++p) {
        line += std::string(" ") + (ports[p].user_id != 0 ? ports[p].name : "-");
        last_request[p] = ports[p];
    }
    log.push_back(line);
    return Begin("change", task);
}

bool ScriptedLibrary::ReadSignedInUsers(AccountRecord (&out)[kPorts])
{
    log.push_back("ReadSignedInUsers");
    if (!signed_in_users_readable) {
        return false;
    }
    for (int p = 0; p < kPorts; ++p) {
        out[p] = last_request[p];
        out[p].user_result = user_results[p];
    }
    return true;
}

Code ScriptedLibrary::ReadChangeResults(Code (&out)[kPorts])
{
    log.push_back("ReadChangeResults");
    std::copy_n(change_results, kPorts, out);
    return 0;
}

Code ScriptedLibrary::SilentSignIn(const std::uint32_t* services, int count, Task** task)
{
    std::string line = "SilentSignIn";
    for (int i = 0; i < count; ++i) {
        line += (i == 0 ? " " : ",") + std::to_string(services[i]);
    }
    log.push_back(line);
    // The silent sign-in signs in the first account that has no pass code.
    for (int p = 0; p < kPorts; ++p) {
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
    log.push_back("CheckPassCode " + std::to_string(userId));
    std::copy_n(presses, 4, last_presses);
    return Begin("passcode", task);
}

ePassCodeAnswer ScriptedLibrary::ReadPassCodeAnswer(Task* task, std::uint32_t* waitSeconds)
{
    if (Find(task) == nullptr) {
        return ePassCodeAnswer::kPending;
    }
    *waitSeconds = pass_code_answer == ePassCodeAnswer::kLocked ? pass_code_wait : 0;
    return pass_code_answer;
}

Code ScriptedLibrary::StartTitleUpdate(std::uint32_t argument)
{
    log.push_back("StartTitleUpdate " + std::to_string(argument));
    return 0;
}

bool ScriptedLibrary::ReadConfigValue(std::uint32_t index, std::uint32_t* value)
{
    log.push_back("ReadConfigValue " + std::to_string(index));
    if (!config_readable) {
        return false;
    }
    *value = config_value;
    return true;
}

void ScriptedLibrary::ReadPeripheralPorts(std::uint32_t* mics, std::uint32_t* phones)
{
    log.push_back("ReadPeripheralPorts");
    *mics = microphones;
    *phones = headphones;
}

Code ScriptedLibrary::PublishPresence(std::uint32_t port, std::uint32_t flags, const SessionId& session)
{
    log.push_back("PublishPresence " + std::to_string(port) + " " + Hex32(flags) + " " + HexOf(session));
    return 0;
}

Code ScriptedLibrary::StartFriends(Task** task)
{
    log.push_back("StartFriends");
    return Begin("friends", task);
}

Code ScriptedLibrary::StartMuteList(Task** task)
{
    log.push_back("StartMuteList");
    return Begin("mutes", task);
}

Code ScriptedLibrary::SendFeedback(std::uint32_t port, std::uint64_t userId, std::uint32_t kind, Task** task)
{
    log.push_back("SendFeedback " + std::to_string(port) + " " + std::to_string(userId) + " " + std::to_string(kind));
    return Begin("feedback", task);
}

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
            for (std::uint32_t c = 0; a.text != nullptr && a.text[c] != 0; ++c) {
                line += static_cast<char>(a.text[c] & 0x7F);
            }
        } else {
            line += std::to_string(a.integer);
        }
    }
    log.push_back(line);
    return Begin("create", task);
}

Code ScriptedLibrary::UpdateSession(const SessionId& id, const SessionSlots& slots, int count,
                                    const SessionAttribute* attributes, Task** task)
{
    std::string line = "UpdateSession " + HexOf(id) + " " + std::to_string(slots.public_filled) + " " +
                       std::to_string(slots.public_open) + " " + std::to_string(slots.private_filled) + " " +
                       std::to_string(slots.private_open);
    for (int i = 0; i < count; ++i) {
        if ((attributes[i].id & kTextAttribute) == 0) {
            line += " " + Hex32(attributes[i].id) + "=" + std::to_string(attributes[i].integer);
        }
    }
    log.push_back(line);
    return Begin("update", task);
}

Code ScriptedLibrary::DeleteSession(const SessionId& id, Task** task)
{
    log.push_back("DeleteSession " + HexOf(id));
    return Begin("delete", task);
}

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
        id->fill(0);
        (*id)[0] = 0xC0;
        (*id)[7] = m_nextSessionByte;
        key->fill(m_nextSessionByte);
        ++m_nextSessionByte;
    }
    log.push_back("ReadCreatedSession " + HexOf(*id));
    return 0;
}

int ScriptedLibrary::RegisterKey(const SessionId& id, const SessionKey& /*key*/)
{
    int answer = 0;
    if (!register_answers.empty()) {
        answer = register_answers.front();
        register_answers.pop_front();
    }
    log.push_back("RegisterKey " + HexOf(id) + " -> " + std::to_string(answer));
    return answer;
}

int ScriptedLibrary::UnregisterKey(const SessionId& id)
{
    log.push_back("UnregisterKey " + HexOf(id));
    return 0;
}

int ScriptedLibrary::ListenForProbes(const SessionId& id, const void* /*data*/, std::uint16_t size,
                                     std::uint32_t bitRate, std::uint32_t flags)
{
    log.push_back("Listen " + HexOf(id) + " " + std::to_string(flags) + " " + std::to_string(size) + " " +
                  std::to_string(bitRate));
    return 0;
}

} // namespace platform::online
