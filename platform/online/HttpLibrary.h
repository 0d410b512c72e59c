#pragma once

#include "platform/online/HttpMessages.h"
#include "platform/online/ProbeService.h"
#include "platform/online/ServiceUrl.h"
#include "platform/online/SystemLibraryBase.h"
#include "platform/online/TitleNames.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace platform::online {

struct CurlLibrary;

struct HttpTask;

// The online library over the service qvonline: each request is a libcurl
// easy handle on one multi handle, advanced by the pumps (never waiting);
// the signed-in console's events are polled at the service's interval, and
// three failed polls in a row, or a refused token, end the sign-in.
class HttpLibrary : public SystemLibraryBase {
public:
    explicit HttpLibrary(const OnlineSettings& settings);
    ~HttpLibrary() override;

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
    Code StartSearch(std::uint32_t procedure, std::uint32_t maxResults, int count, const SearchParameter* parameters,
                     Task** task) override;
    int ReadSearchResults(Task* task, SearchRecord* out, int max) override;
    Code RequestProbes(int count, const ProbeTarget* targets, std::uint32_t probes, std::uint32_t bitRate,
                       Task** task) override;
    int ProbesPending(Task* task) override;
    const ProbeResult* ProbeResultOf(Task* task, int host) override;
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
    // From the names the service gave; a title not asked about yet is asked
    // for now and answers false until its name is in.
    bool TitleName(std::uint32_t titleId, std::uint32_t language, char16_t* out, int max) override;
    bool IsThisTitle(std::uint32_t titleId) override { return titleId == m_settings.title_id; }
    Code StartFriendEnumeration(std::uint32_t port, Task** task) override;
    Code FinishFriendEnumeration(std::uint32_t port, Task* task) override;
    int ReadFriends(std::uint32_t port, FriendRecord* out, int max) override;
    Code StartMuteRead(std::uint32_t port, Task** task) override;
    int ReadMuteEntries(std::uint32_t port, MuteEntry* out, int max) override;
    Code AddMute(std::uint32_t port, std::uint64_t userId) override;
    Code RemoveMute(std::uint32_t port, std::uint64_t userId) override;
    bool ReadRefusal(SocialRefusal* out) override;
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
    // Answering a session's probes starts the probe answerer.
    int ListenForProbes(const SessionId& id, const void* data, std::uint16_t size, std::uint32_t bitRate,
                        std::uint32_t flags) override;

    // The request building a task stands for (tests): method, path, body.
    static std::string Describe(Task* task);

private:
    enum class eKind {
        kSignIn, kChange, kSilent, kPassCode, kPresence, kCreate, kUpdate, kDelete, kEvents, kRefresh, kIdle,
        kSearch, kFeedback, kFriends, kMuteRead, kWrite, kRead, kEnumerate, kUserRequest, kUpload, kDownload,
        kSocialCall, kTitle
    };

    HttpTask* Begin(eKind kind, const char* method, const std::string& path, std::string body);
    // Sends (again) a task's request.
    void Send(HttpTask& task);
    // The social calls' answers: false when the task is none of theirs.
    bool FinishSocial(HttpTask& task, std::string_view answer);
    // A pump's answer: a friend enumeration's batch once, then running
    // until the next.
    Code PumpSocial(HttpTask& task);
    // Asks the service for a title's name unless it is known or asked.
    void AskTitleName(std::uint32_t titleId, std::uint32_t language);
    void FinishTitleName(const HttpTask& task, long status, bool transportFailed);
    // A social call: sent now, never waited for; negative only when it
    // could not be sent.
    Code Call(eSocialCall call, std::uint32_t port, const char* method, const std::string& path, std::string body);
    // A social call's answer: a refusal is kept for ReadRefusal.
    void NoteSocialAnswer(const HttpTask& task);
    // A mute or unmute of the port is still on its way.
    bool MutesOnTheirWay(std::uint32_t port) const;
    std::uint32_t PortOf(std::uint64_t userId) const;
    void Perform();
    void Finish(HttpTask& task, long status, bool transportFailed);
    void PollEvents();
    // The ports whose lists the event poll said changed: each list is read
    // again into the caches (the notices, the friends, the mutes), unless a
    // read of it is already on its way.
    void RefreshCaches(std::uint32_t friendPorts, std::uint32_t mutePorts);
    void RefreshSession();
    const LocalAccount* AccountOf(std::uint64_t userId) const;
    std::vector<HttpRequestWriter::sPort> PortsOf(const AccountRecord (&ports)[kPorts]);
    HttpTask* Held(Task* task) const;
    void LoadAccounts();
    // The console's bound address in host order (0: any).
    std::uint32_t BindAddress() const;

    OnlineSettings m_settings;
    ServiceUrl m_url;
    // libcurl, opened by the first http library; nullptr when it cannot be.
    const CurlLibrary* m_curl = nullptr;
    void* m_multi = nullptr;
    std::vector<std::unique_ptr<HttpTask>> m_tasks;
    LocalAccounts m_accounts;
    std::string m_token;
    std::string m_updateUrl;
    AccountRecord m_signedIn[kPorts];
    Code m_changeResults[kPorts] = {};
    // The sign-in task whose answer the event poll keeps up to date.
    HttpTask* m_signInTask = nullptr;
    HttpTask* m_poll = nullptr;
    std::uint32_t m_pollIntervalMs = 2000;
    std::uint32_t m_nextPollMs = 0;
    int m_failedPolls = 0;
    std::uint32_t m_eventCursor[kPorts] = {};
    // Presence as last sent, by port: the game publishes it every frame, the
    // service hears of changes only.
    struct sPresence {
        bool sent = false;
        std::uint32_t flags = 0;
        SessionId session = {};
    };
    sPresence m_presence[kPorts];
    // The advertised session: the service forgets a session not refreshed
    // for its lifetime, so the backend refreshes it at a third of that (at
    // most a minute apart) until it is deleted or the console signs out.
    bool m_advertising = false;
    SessionId m_advertised = {};
    std::uint32_t m_refreshEveryMs = 60000;
    std::uint32_t m_nextRefreshMs = 0;
    HttpTask* m_refresh = nullptr;
    // Unlock tickets of the last pass-code matches, by user id.
    std::vector<std::pair<std::uint64_t, std::string>> m_tickets;
    ProbeResponder m_responder;
    std::vector<FriendRecord> m_friends[kPorts];
    std::vector<MuteEntry> m_mutes[kPorts];
    // Social calls the service turned down, oldest first.
    std::deque<SocialRefusal> m_refusals;
    TitleNames m_titleNames;
    bool m_responding = false;
};

} // namespace platform::online
