#pragma once

#include "platform/online/OnlineCodes.h"
#include "platform/online/SocialRecords.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::online {

// A running request of the online library. The backend owns it (each
// backend derives its own); the caller pumps it until it answers a final
// code and then closes it.
struct Task {
    virtual ~Task() = default;
};

using SessionId = std::array<std::uint8_t, 8>;
using SessionKey = std::array<std::uint8_t, 16>;

// One account of the console's list, or one port of a sign-in request.
// There is no pass code: the service alone keeps it.
struct AccountRecord {
    std::uint64_t user_id = 0;
    // Bits 0-1 the guest number; bit 16 set when the account may not use voice.
    std::uint32_t user_flags = 0;
    char name[16] = {};
    // Bit 0: the account requires its pass code.
    std::uint8_t options = 0;
    // Filled when a sign-in finishes.
    Code user_result = 0;
};
constexpr std::uint32_t kGuestBits = 0x3;
constexpr std::uint32_t kVoiceBarredBit = 0x10000;
constexpr std::uint8_t kRequiresPassCode = 0x1;
constexpr int kMaxAccounts = 16;
constexpr int kPorts = 4;

// A friend as the service reports one.
struct FriendRecord {
    std::uint64_t user_id = 0;
    char name[16] = {};
    SessionId session_id = {};
    std::uint32_t title_id = 0;
    std::uint32_t state = 0;
};

// The invitation accepted outside the game before it started.
struct InviteRecord {
    FriendRecord inviter;
    std::uint64_t accepted_user_id = 0;
    std::uint32_t accepted_user_flags = 0;
};

// An advertised session's attribute: an integer, or a wide text.
struct SessionAttribute {
    std::uint32_t id = 0;
    std::uint32_t changed = 0;
    std::int64_t integer = 0;
    const char16_t* text = nullptr;
    std::uint32_t length = 0;
};
constexpr std::uint32_t kTextAttribute = 0x00100000;

struct SessionSlots {
    std::uint32_t public_filled = 0;
    std::uint32_t public_open = 0;
    std::uint32_t private_filled = 0;
    std::uint32_t private_open = 0;
};

// Answer of a finished pass-code check.
enum class ePassCodeAnswer { kPending, kMatch, kWrong, kLocked };

// The console's online service library (and the parts of its network
// library that sessions need), as the online service manager calls it.
// Every call that starts a request gives a task; Pump answers 0 while it
// runs and then its final code, again on every later pump.
class Library {
public:
    virtual ~Library() = default;

    virtual Code Start() = 0;
    virtual Code CleanUp() = 0;
    virtual Code Pump(Task* task) = 0;
    // Closes a task (null: nothing); false when there was none to close.
    virtual bool Close(Task* task) = 0;

    // The latest invitation accepted outside the game; 0 when there is one.
    virtual Code ReadAcceptedInvite(InviteRecord* out) = 0;
    // The console's accounts: the count written, at most max; negative on failure.
    virtual int ListAccounts(AccountRecord* out, int max) = 0;
    virtual Code SignIn(const AccountRecord (&ports)[kPorts], const std::uint32_t* services, int count,
                        Task** task) = 0;
    virtual Code ChangeSignIn(const AccountRecord (&ports)[kPorts], Task** task) = 0;
    // The signed-in users, one record per port (user id 0: none there);
    // false when there are none.
    virtual bool ReadSignedInUsers(AccountRecord (&out)[kPorts]) = 0;
    virtual Code ReadChangeResults(Code (&out)[kPorts]) = 0;
    virtual Code SilentSignIn(const std::uint32_t* services, int count, Task** task) = 0;
    // Hands the four presses of an account's pass code to the service; the
    // caller zeroes them after the call.
    virtual Code CheckPassCode(std::uint64_t userId, const std::uint8_t (&presses)[4], Task** task) = 0;
    // A finished check's answer and, when locked, the seconds to wait.
    virtual ePassCodeAnswer ReadPassCodeAnswer(Task* task, std::uint32_t* waitSeconds) = 0;
    virtual Code StartTitleUpdate(std::uint32_t argument) = 0;
    // The console's configuration value (17: bit 4 set = automatic sign-in off).
    virtual bool ReadConfigValue(std::uint32_t index, std::uint32_t* value) = 0;
    // Ports with a microphone and with a headphone, one bit per port.
    virtual void ReadPeripheralPorts(std::uint32_t* microphones, std::uint32_t* headphones) = 0;
    virtual Code PublishPresence(std::uint32_t port, std::uint32_t flags, const SessionId& session) = 0;
    virtual Code StartFriends(Task** task) = 0;
    virtual Code StartMuteList(Task** task) = 0;
    virtual Code SendFeedback(std::uint32_t port, std::uint64_t userId, std::uint32_t kind, Task** task) = 0;

    virtual Code CreateSession(const SessionSlots& slots, int count, const SessionAttribute* attributes,
                               Task** task) = 0;
    virtual Code UpdateSession(const SessionId& id, const SessionSlots& slots, int count,
                               const SessionAttribute* attributes, Task** task) = 0;
    virtual Code DeleteSession(const SessionId& id, Task** task) = 0;
    virtual Code ReadCreatedSession(Task* task, SessionId* id, SessionKey* key) = 0;

    // The network library: key registration (kKeyTableFull when its table
    // is full) and probe listening (13 answer, 10 stop, 16 release).
    virtual int RegisterKey(const SessionId& id, const SessionKey& key) = 0;
    virtual int UnregisterKey(const SessionId& id) = 0;
    virtual int ListenForProbes(const SessionId& id, const void* data, std::uint16_t size, std::uint32_t bitRate,
                                std::uint32_t flags) = 0;
    // The system's millisecond tick count.
    virtual std::uint32_t TickCount() = 0;

    // Friends, invitations, mute lists (the default of each social call:
    // not provided, as a backend without the service's social side answers).
    // A friend request, answer or removal, an invitation, its revocation or
    // answer, and a mute or unmute return at once: negative only when the
    // call could not be sent. The service answers later; a refusal waits in
    // ReadRefusal.
    // The port's pending notices of a kind: non-zero when there are some.
    virtual std::uint32_t QueryNotification(std::uint32_t port, std::uint32_t kind);
    virtual Code RequestFriend(std::uint32_t port, std::uint64_t userId);
    // Answers 0 decline, 1 accept, 2 block.
    virtual Code AnswerFriendRequest(std::uint32_t port, const FriendRecord& who, std::uint32_t answer);
    virtual Code RemoveFriend(std::uint32_t port, const FriendRecord& who);
    virtual Code SendInvite(std::uint32_t port, const SessionId& session, std::uint32_t invited,
                            const FriendRecord* records, int count);
    virtual Code RevokeInvite(std::uint32_t port, const SessionId& session, std::uint32_t invited,
                              const FriendRecord* records, int count);
    virtual Code AnswerInvite(std::uint32_t port, const FriendRecord& who, std::uint32_t answer);
    virtual Code JoinOtherTitle(std::uint32_t port, const FriendRecord& who);
    // The title's name in the language (at most max - 1 characters and a
    // terminator); false when unknown.
    virtual bool TitleName(std::uint32_t titleId, std::uint32_t language, char16_t* out, int max);
    virtual bool IsThisTitle(std::uint32_t titleId);
    virtual std::uint32_t ConsoleLanguage() { return 1; }
    // A port's friend enumeration: answers kResultsReady with each new batch.
    virtual Code StartFriendEnumeration(std::uint32_t port, Task** task);
    virtual Code FinishFriendEnumeration(std::uint32_t port, Task* task);
    // The port's friends of the latest batch: the count written, at most max.
    virtual int ReadFriends(std::uint32_t port, FriendRecord* out, int max);
    virtual Code StartMuteRead(std::uint32_t port, Task** task);
    // The port's mute list as the last finished read left it.
    virtual int ReadMuteEntries(std::uint32_t port, MuteEntry* out, int max);
    virtual Code AddMute(std::uint32_t port, std::uint64_t userId);
    virtual Code RemoveMute(std::uint32_t port, std::uint64_t userId);
    // The oldest refusal of a social call not read yet, taken; false when
    // there is none.
    virtual bool ReadRefusal(SocialRefusal* out);

    // Statistics and attachments.
    virtual Code WriteStats(int rows, const StatsRequest* requests, Task** task);
    virtual Code ReadStats(int rows, const StatsRequest* requests, Task** task);
    // A finished read's values into the requests' value records (their ids
    // say which; a missing one gets type 0).
    virtual Code ReadStatsResults(Task* task, int rows, StatsRequest* requests);
    virtual Code EnumerateBoard(const std::uint64_t* pivot, std::uint32_t firstRank, std::uint32_t count,
                                std::uint32_t leaderboard, int statCount, const std::uint16_t* ids, Task** task);
    // A finished page: users and statCount values per row; the rows
    // written (at most max) or a failure.
    virtual int ReadBoardResults(Task* task, int max, BoardUser* users, StatValue* values, int statCount,
                                 std::uint32_t* total);
    virtual Code UserStatsRequest(std::uint64_t userId, std::uint32_t value, Task** task);
    // Uploads the cache drive's attachment folder for the write that asked.
    virtual Code StartUpload(Task* write, Task** task);
    virtual std::uint32_t TransferProgress(Task* task);
    virtual Code StartDownload(const char* name, Task** task);
    // The first bytes of the finished download's "data.bin" (at most 4);
    // the count read, negative when there is none.
    virtual int ReadDownloadHead(Task* task, std::uint8_t (&out)[4]);

    // Match search and probes.
    virtual Code StartSearch(std::uint32_t procedure, std::uint32_t maxResults, int count,
                             const SearchParameter* parameters, Task** task);
    virtual int ReadSearchResults(Task* task, SearchRecord* out, int max);
    // Probes hosts: probes 0 only checks they are reachable.
    virtual Code RequestProbes(int count, const ProbeTarget* targets, std::uint32_t probes, std::uint32_t bitRate,
                               Task** task);
    // Hosts still pending; the result of host i (null beyond the request).
    virtual int ProbesPending(Task* task);
    virtual const ProbeResult* ProbeResultOf(Task* task, int host);

protected:
    // A request this backend does not provide: no task, not implemented.
    static Code Refused(Task** task);
};

// Which backend and how it reaches the service.
struct OnlineSettings {
    // "http", "scripted" or "none".
    std::string backend = "none";
    // The service's base URL ("http://127.0.0.20:8080").
    std::string service_url;
    // The console's account list.
    std::string accounts_file;
    // The address the console's connections leave from (empty: any).
    std::string bind_address;
    // Plain HTTP to a service that is not on this machine.
    bool allow_plaintext = false;
    // The game's title id and version, sent with a sign-in.
    std::uint32_t title_id = 0x4D530064;
    std::uint32_t title_version = 1;
};

// The backend the settings name; null for an unknown name. "none" gives a
// library whose Start fails.
std::unique_ptr<Library> CreateLibrary(const OnlineSettings& settings);

} // namespace platform::online
