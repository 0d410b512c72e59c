/*
 * Picks the online library for the configured backend and holds the answers of calls that a
 * library does not support. CreateLibrary compares the backend's name and builds the matching
 * object. NoneLibrary fails at Start and refuses what is asked of it afterwards, while the Library
 * methods below are defaults for the social, stats, transfer and probe calls. In both, a refused
 * call that would hand out a task sets it to null, so the caller has nothing to pump or close.
 */
#include "platform/online/OnlineLibrary.h"

#include "platform/online/HttpLibrary.h"
#include "platform/online/ScriptedLibrary.h"
#include "platform/online/SystemLibraryBase.h"

namespace platform::online {

namespace {

// No service: the library does not start, so the game plays offline.
class NoneLibrary : public SystemLibraryBase {
public:
    // A negative code, so the caller sees a failed start and not a running library.
    Code Start() override { return kCannotReachService; }
    Code CleanUp() override { return 0; }
    Code Pump(Task*) override { return kUnexpected; }
    bool Close(Task*) override { return false; }
    Code ReadAcceptedInvite(InviteRecord*) override { return kFailure; }
    // -1 and not 0, which would read as a list without accounts.
    int ListAccounts(AccountRecord*, int) override { return -1; }
    Code SignIn(const AccountRecord (&)[kPorts], const std::uint32_t*, int, Task** task) override { return Refuse(task); }
    Code ChangeSignIn(const AccountRecord (&)[kPorts], Task** task) override { return Refuse(task); }
    bool ReadSignedInUsers(AccountRecord (&)[kPorts]) override { return false; }
    Code ReadChangeResults(Code (&)[kPorts]) override { return kUnexpected; }
    Code SilentSignIn(const std::uint32_t*, int, Task** task) override { return Refuse(task); }
    Code CheckPassCode(std::uint64_t, const std::uint8_t (&)[4], Task** task) override { return Refuse(task); }
    // CheckPassCode hands out no task here, so there is never an answer to read; the wait time is
    // left unwritten.
    ePassCodeAnswer ReadPassCodeAnswer(Task*, std::uint32_t*) override { return ePassCodeAnswer::kPending; }
    Code StartTitleUpdate(std::uint32_t) override { return kCannotReachService; }
    Code PublishPresence(std::uint32_t, std::uint32_t, const SessionId&) override { return kCannotReachService; }
    Code StartFriends(Task** task) override { return Refuse(task); }
    Code StartMuteList(Task** task) override { return Refuse(task); }
    Code SendFeedback(std::uint32_t, std::uint64_t, std::uint32_t, Task** task) override { return Refuse(task); }
    Code CreateSession(const SessionSlots&, int, const SessionAttribute*, Task** task) override { return Refuse(task); }
    Code UpdateSession(const SessionId&, const SessionSlots&, int, const SessionAttribute*, Task** task) override
    {
        return Refuse(task);
    }
    Code DeleteSession(const SessionId&, Task** task) override { return Refuse(task); }
    // The session's id and key are not written, so the caller must check the code before it uses
    // them.
    Code ReadCreatedSession(Task*, SessionId*, SessionKey*) override { return kUnexpected; }

private:
    // The task is cleared because callers may pass an uninitialised pointer; testing it for null
    // then works as well as testing the code. task itself must not be null.
    static Code Refuse(Task** task)
    {
        *task = nullptr;
        return kCannotReachService;
    }
};

} // namespace

// From here on come the answers of a library that does not define the call itself. Commands return
// kNotImplemented, a negative code, while queries return an empty result such as 0, false or null.
std::uint32_t Library::QueryNotification(std::uint32_t, std::uint32_t) { return 0; }
bool Library::ReadRefusal(SocialRefusal*) { return false; }
Code Library::RequestFriend(std::uint32_t, std::uint64_t) { return kNotImplemented; }
Code Library::AnswerFriendRequest(std::uint32_t, const FriendRecord&, std::uint32_t) { return kNotImplemented; }
Code Library::RemoveFriend(std::uint32_t, const FriendRecord&) { return kNotImplemented; }
Code Library::SendInvite(std::uint32_t, const SessionId&, std::uint32_t, const FriendRecord*, int)
{
    return kNotImplemented;
}
Code Library::RevokeInvite(std::uint32_t, const SessionId&, std::uint32_t, const FriendRecord*, int)
{
    return kNotImplemented;
}
Code Library::AnswerInvite(std::uint32_t, const FriendRecord&, std::uint32_t) { return kNotImplemented; }
Code Library::JoinOtherTitle(std::uint32_t, const FriendRecord&) { return kNotImplemented; }
bool Library::TitleName(std::uint32_t, std::uint32_t, char16_t*, int) { return false; }
bool Library::IsThisTitle(std::uint32_t) { return false; }
// Starting calls go through Refused, so they leave a null task along with the failure code.
Code Library::StartFriendEnumeration(std::uint32_t, Task** task) { return Refused(task); }
Code Library::FinishFriendEnumeration(std::uint32_t, Task*) { return kNotImplemented; }
// Zero entries, and the caller's array is left unwritten, so a display of friends simply stays
// empty.
int Library::ReadFriends(std::uint32_t, FriendRecord*, int) { return 0; }
Code Library::StartMuteRead(std::uint32_t, Task** task) { return Refused(task); }
int Library::ReadMuteEntries(std::uint32_t, MuteEntry*, int) { return 0; }
Code Library::AddMute(std::uint32_t, std::uint64_t) { return kNotImplemented; }
Code Library::RemoveMute(std::uint32_t, std::uint64_t) { return kNotImplemented; }
Code Library::WriteStats(int, const StatsRequest*, Task** task) { return Refused(task); }
Code Library::ReadStats(int, const StatsRequest*, Task** task) { return Refused(task); }
Code Library::ReadStatsResults(Task*, int, StatsRequest*) { return kNotImplemented; }
Code Library::EnumerateBoard(const std::uint64_t*, std::uint32_t, std::uint32_t, std::uint32_t, int,
                             const std::uint16_t*, Task** task)
{
    return Refused(task);
}
// Returns an error code where a row count is expected: 0x80004001 is -2147467263 as an int. A
// caller must test for a negative number, not only for zero.
int Library::ReadBoardResults(Task*, int, BoardUser*, StatValue*, int, std::uint32_t*) { return kNotImplemented; }
Code Library::UserStatsRequest(std::uint64_t, std::uint32_t, Task** task) { return Refused(task); }
Code Library::StartUpload(Task*, Task** task) { return Refused(task); }
std::uint32_t Library::TransferProgress(Task*) { return 0; }
Code Library::StartDownload(const char*, Task** task) { return Refused(task); }
int Library::ReadDownloadHead(Task*, std::uint8_t (&)[4]) { return -1; }
Code Library::StartSearch(std::uint32_t, std::uint32_t, int, const SearchParameter*, Task** task)
{
    return Refused(task);
}
int Library::ReadSearchResults(Task*, SearchRecord*, int) { return 0; }
Code Library::RequestProbes(int, const ProbeTarget*, std::uint32_t, std::uint32_t, Task** task)
{
    return Refused(task);
}
// Nothing outstanding, so a caller that waits for this to reach zero does not wait at all.
// ProbeResultOf then has no result to point to, and its null must be tested for.
int Library::ProbesPending(Task*) { return 0; }
const ProbeResult* Library::ProbeResultOf(Task*, int) { return nullptr; }

// Like NoneLibrary's Refuse but with another code: the call is not supported, as opposed to a
// service that cannot be reached.
Code Library::Refused(Task** task)
{
    *task = nullptr;
    return kNotImplemented;
}

// The names are compared exactly, so "HTTP" matches nothing. An unknown name gives null, which the
// caller must check before use; "none" is different, since it gives a real object whose Start
// fails.
std::unique_ptr<Library> CreateLibrary(const OnlineSettings& settings)
{
    if (settings.backend == "none") {
        return std::make_unique<NoneLibrary>();
    }
    if (settings.backend == "scripted") {
        return ScriptedLibrary::StandIn();
    }
    if (settings.backend == "http") {
        return std::make_unique<HttpLibrary>(settings);
    }
    return nullptr;
}

} // namespace platform::online
